#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QTreeView>

#include <optional>

class QAbstractItemView;
class QHelpEvent;
class QKeyEvent;
class QStyleOptionViewItem;

// Opens the actions of view (its context menu) at its current item, or at its
// top left corner when it has none: the keyboard's way to the context menu.
void PopupActionsAtCurrent(QAbstractItemView* view);

// The view's own actions (its context menu) run from their keys also where
// the window's shortcuts do not fire, as while no window is active without a
// window manager: a key the view gets that one of them takes triggers it, so
// the view's built-in meaning of the key (Ctrl+C copying a row's text) never
// stands in for the command. True when an action took the key.
bool TriggerActionOfKey(QWidget* view, const QKeyEvent* event);

// Enter (or the keypad's) without modifiers on a view with a current row: what
// opens that row, as a double click does.
bool EnterOnCurrent(const QAbstractItemView* view, const QKeyEvent* event);

// One current row, and it alone selected: what the focus frame marks is what
// the commands act on. Called by a view at every change of either; a current
// row without selection gets it, a selection without current row goes.
void SelectCurrentAlone(QAbstractItemView* view);

// The tooltip of the item under a help event of view's viewport: the item's
// whole text when the view cuts it (elided, or past the viewport's edge), then
// the item's own tooltip. Shown as plain text, never as markup (device texts
// are untrusted); nothing to show hides the tooltip. option: the view's item
// option (initViewItemOption).
void ShowItemToolTip(QAbstractItemView* view, QStyleOptionViewItem option, const QHelpEvent* event);

// The view of the device tree: nodes never collapse, so no branch indicators
// are drawn; the current node, the one selected, carries a clear frame while
// the view has the focus; Enter on it says so (EnterPressed), a double click
// (doubleClicked) too. Never activated: some desktops activate on a single
// click. Its column is as wide as its widest row, and at least as wide as the
// view, so a selected row is marked across the view; every row is measured
// once per text and look, and rows whose data change are measured alone
// (the header sizes the column to its contents at every change the model
// tells, and a build tells hundreds), so that a tree of a thousand modules
// sizes in a fraction of the time a measure of every row at every change
// takes. A row the view cuts shows its whole text as its tooltip.
//
// Contract: GUI thread only.
class TDeviceTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TDeviceTreeView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // Column 0: the widest row that shows, with its indentation; -1 without rows.
    int sizeHintForColumn(int column) const override;

Q_SIGNALS:
    void EnterPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = {}) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    void ForgetColumnWidth();
    // The width a shown row needs at level (0 for the root's children), its
    // indentation with it.
    int RowWidth(const QModelIndex& index, int level, const QStyleOptionViewItem& option) const;
    // A shown row's width is now width.
    void CountRowWidth(const QModelIndex& index, int level, int width) const;

    // Width of a row's content without its indentation, by text and look.
    mutable QHash<QString, int> FRowWidths;
    // Since the last measure of every row, until the rows change: each shown
    // row's level and width (indexes stay valid until then), and how many
    // rows are of each width, so a change of a row's data re-measures that
    // row alone, also when it was the widest.
    struct TShownRow {
        int Level = 0;
        int Width = 0;
    };
    mutable QHash<QModelIndex, TShownRow> FShownRows;
    mutable QMap<int, int> FWidthCounts;
    // The column's width until the rows change (its widest row's).
    mutable std::optional<int> FColumnWidth;
    QList<QMetaObject::Connection> FModelConnections;
};

// The frame a focused view draws around its current row.
void DrawFocusFrame(QPainter* painter, const QWidget* view, const QRect& row);
