#pragma once

#include <QTreeView>

class QAbstractItemView;

// Opens the actions of view (its context menu) at its current item, or at its
// top left corner when it has none: the keyboard's way to the context menu.
void PopupActionsAtCurrent(QAbstractItemView* view);

// The view of the device tree: nodes never collapse, so no branch indicators
// are drawn; the current node carries a clear frame while the view has the
// focus; Enter on it says so (EnterPressed), a double click (doubleClicked)
// too. Never activated: some desktops activate on a single click.
//
// Contract: GUI thread only.
class TDeviceTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TDeviceTreeView(QWidget* parent = nullptr);

Q_SIGNALS:
    void EnterPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
};

// The frame a focused view draws around its current row.
void DrawFocusFrame(QPainter* painter, const QWidget* view, const QRect& row);
