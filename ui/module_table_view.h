#pragma once

#include <QTableView>

class QKeyEvent;

// The view of the module table: one row selected at a time, the whole row;
// the current row carries a clear frame while the view has the focus; Enter
// on it says so (EnterPressed), a double click (doubleClicked) too. A click on
// a header sorts by that column; columns can be moved and resized. The
// view's own actions (its context menu) take their keys as the tree's do
// (TriggerActionOfKey); Home and End go to the first and the last row, as
// in the tree (a table's own go along the row, which shows nothing when rows
// are selected whole). A cell the view cuts shows its whole text as its
// tooltip. Rows have one height, so that a table of a thousand modules lays
// out without measuring them.
//
// Contract: GUI thread only.
class TModuleTableView : public QTableView {
    Q_OBJECT
public:
    explicit TModuleTableView(QWidget* parent = nullptr);

Q_SIGNALS:
    void EnterPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    void FitRowHeight();
};
