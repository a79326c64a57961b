/*
 * Menu, key, selection, tooltip and focus frame helpers for item views, and a tree view that sizes
 * its column from cached measures. Row widths go from RowWidth through CountRowWidth into a count
 * of rows per width, whose largest key is the column's width. Expanding, collapsing and changes of
 * the model's rows drop those counts, so the next sizeHintForColumn walks the shown rows again,
 * while dataChanged re-measures just the rows it names. Both handlers for a changed current row or
 * selection end in SelectCurrentAlone, which keeps the two the same.
 */
#include "device_tree_view.h"

#include <QAbstractItemView>
#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

void PopupActionsAtCurrent(QAbstractItemView* view) {
    if (view->actions().isEmpty())
        return;
    QRect at = view->visualRect(view->currentIndex());
    // A current row scrolled out of sight still has a valid rectangle, but outside the viewport,
    // so it falls back to the corner just as no current row does.
    if (!at.isValid() || !view->viewport()->rect().intersects(at))
        at = QRect(0, 0, 1, 1);
    auto* menu = new QMenu(view);
    // popup() returns while the menu is still open, so the menu has to delete itself. The actions
    // in it stay with their owner.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("contextMenu"));
    menu->addActions(view->actions());
    menu->popup(view->viewport()->mapToGlobal(at.bottomLeft()));
}

bool TriggerActionOfKey(QWidget* view, const QKeyEvent* event) {
    // The key is compared with its modifiers, so Ctrl+Shift+C does not match Ctrl+C, and a
    // shortcut of several chords never matches.
    const QKeySequence pressed(event->keyCombination());
    for (QAction* action : view->actions()) {
        if (action->isEnabled() && action->shortcuts().contains(pressed)) {
            action->trigger();
            return true;
        }
    }
    return false;
}

bool EnterOnCurrent(const QAbstractItemView* view, const QKeyEvent* event) {
    return event->modifiers() == Qt::NoModifier &&
           (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           view->currentIndex().isValid();
}

void SelectCurrentAlone(QAbstractItemView* view) {
    QItemSelectionModel* selection = view->selectionModel();
    // A view that was never given a model has no selection model yet.
    if (!selection)
        return;
    const QModelIndex current = view->currentIndex();
    if (!current.isValid()) {
        if (selection->hasSelection())
            selection->clearSelection();
        return;
    }
    const int columns = view->model()->columnCount(current.parent());
    // This check also ends the recursion: select() below comes back through the view's
    // selectionChanged and must find nothing left to do. The size test catches extra rows: with
    // one column and two selected rows, the current row is selected, but 2 is not 1, so the
    // selection is made anew.
    if (selection->isRowSelected(current.row(), current.parent()) &&
        selection->selectedIndexes().size() == columns)
        return;
    selection->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ShowItemToolTip(QAbstractItemView* view, QStyleOptionViewItem option,
                     const QHelpEvent* event) {
    const QModelIndex index = view->indexAt(event->pos());
    QStringList lines;
    QRect rect;
    if (index.isValid()) {
        // In viewport coordinates; QToolTip closes the tip once the mouse leaves this rectangle.
        rect = view->visualRect(index);
        const QString text = index.data(Qt::DisplayRole).toString();
        option.rect = rect;
        const int needed = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
        // right() is the last pixel inside, hence the + 1 below. In a viewport of 200 pixels a row
        // starting at 150 that needs 50 ends exactly at the edge and counts as whole; one that
        // needs 60 reaches 210 and is cut.
        const QRect visible = view->viewport()->rect();
        if (!text.isEmpty() && (needed > rect.width() || rect.left() < visible.left() ||
                                rect.left() + needed > visible.right() + 1))
            lines.append(text);
        if (const QString tip = index.data(Qt::ToolTipRole).toString(); !tip.isEmpty())
            lines.append(tip);
    }
    if (lines.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // Escaped into a paragraph that wraps: a long note reads on a small screen too.
    QToolTip::showText(event->globalPos(),
                       Qt::convertFromPlainText(lines.join(u'\n'), Qt::WhiteSpaceNormal),
                       view->viewport(), rect);
}

void DrawFocusFrame(QPainter* painter, const QWidget* view, const QRect& row) {
    painter->save();
    QColor color = view->palette().color(QPalette::Active, QPalette::Highlight).darker(160);
    painter->setPen(QPen(color, 2, Qt::SolidLine));
    painter->setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the line, so the inset of 1 keeps the whole stroke inside
    // the row.
    painter->drawRect(row.adjusted(1, 1, -1, -1));
    painter->restore();
}

TDeviceTreeView::TDeviceTreeView(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Qt takes one row's height for all rows, so a model must not mix rows of different heights.
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    // A long module text widens the tree's column and gets a scroll bar; it is never cut.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The selection stays as visible when the focus is elsewhere.
    QPalette treePalette = palette();
    treePalette.setColor(QPalette::Inactive, QPalette::Highlight,
                         treePalette.color(QPalette::Active, QPalette::Highlight));
    treePalette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         treePalette.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(treePalette);
    // The commands on what the tree shows, at the mouse and at the keyboard.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // Expanding and collapsing change which rows show without any signal from the model, so the
    // measures are dropped here.
    connect(this, &QTreeView::expanded, this, [this] { ForgetColumnWidth(); });
    connect(this, &QTreeView::collapsed, this, [this] { ForgetColumnWidth(); });
}

void TDeviceTreeView::setModel(QAbstractItemModel* model) {
    // Setting the same model again must not connect to it a second time.
    if (model == this->model())
        return;
    // Only the connections made here are cut, since Qt's view manages its own to the same model.
    for (const QMetaObject::Connection& connection : std::as_const(FModelConnections))
        disconnect(connection);
    FModelConnections.clear();
    QTreeView::setModel(model);
    ForgetColumnWidth();
    if (!model)
        return;
    // Before and after a change: whatever measures in between measures again.
    const auto forget = [this] { ForgetColumnWidth(); };
    // Qt's view connected first, so its handler of rowsInserted runs before this one and may ask
    // for the width. Forgetting at rowsAboutToBeInserted already keeps it from getting the old
    // one.
    for (const auto signal :
         {&QAbstractItemModel::rowsAboutToBeInserted, &QAbstractItemModel::rowsInserted,
          &QAbstractItemModel::rowsAboutToBeRemoved, &QAbstractItemModel::rowsRemoved})
        FModelConnections.append(connect(model, signal, this, forget));
    // Moves and layout changes may keep the number of rows, but they invalidate the indexes that
    // FShownRows has as keys.
    FModelConnections << connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, forget)
                      << connect(model, &QAbstractItemModel::rowsMoved, this, forget)
                      << connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, forget)
                      << connect(model, &QAbstractItemModel::layoutChanged, this, forget)
                      << connect(model, &QAbstractItemModel::modelAboutToBeReset, this, forget)
                      << connect(model, &QAbstractItemModel::modelReset, this, forget);
}

// The three go together, because dataChanged takes a set FColumnWidth as proof that the other two
// are current. FRowWidths stays: a text is as wide wherever its row stands.
void TDeviceTreeView::ForgetColumnWidth() {
    FColumnWidth.reset();
    FShownRows.clear();
    FWidthCounts.clear();
}

int TDeviceTreeView::RowWidth(const QModelIndex& index, int level,
                              const QStyleOptionViewItem& option) const {
    const QVariant font = index.data(Qt::FontRole);
    // What the delegate's measure depends on.
    const QString look = index.data().toString() + QChar(0x1F) +
                         (font.isValid() ? font.value<QFont>().key() : this->font().key()) +
                         QChar(0x1F) + (index.data(Qt::DecorationRole).isValid() ? u'i' : u'-');
    // The level is not part of the key, so the same text at two depths is measured once and its
    // indentation is added afterwards.
    auto known = FRowWidths.constFind(look);
    if (known == FRowWidths.cend())
        known =
            FRowWidths.insert(look, itemDelegateForIndex(index)->sizeHint(option, index).width());
    // With an indentation of 20 and no root decoration, a content of 100 at level 2 needs 140; at
    // level 0 it needs just 100.
    return *known + indentation() * (level + (rootIsDecorated() ? 1 : 0));
}

void TDeviceTreeView::CountRowWidth(const QModelIndex& index, int level, int width) const {
    if (const auto shown = FShownRows.constFind(index); shown != FShownRows.cend()) {
        const auto count = FWidthCounts.find(shown->Width);
        // A width no row has any more must leave the map, or lastKey() would still report it. With
        // rows of 100 and 140, changing the second to 90 removes 140 and leaves 100 as the widest.
        if (count != FWidthCounts.end() && --*count == 0)
            FWidthCounts.erase(count);
    }
    FShownRows.insert(index, {level, width});
    ++FWidthCounts[width];
}

int TDeviceTreeView::sizeHintForColumn(int column) const {
    if (column != 0 || !model())
        return QTreeView::sizeHintForColumn(column);
    if (FColumnWidth)
        return *FColumnWidth;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    FShownRows.clear();
    FWidthCounts.clear();
    // The lambda is handed to itself as self, because it cannot name itself while its auto type is
    // being deduced.
    const auto measure = [&](const auto& self, const QModelIndex& parent, int level) -> void {
        const int count = model()->rowCount(parent);
        for (int row = 0; row < count; ++row) {
            const QModelIndex index = model()->index(row, 0, parent);
            CountRowWidth(index, level, RowWidth(index, level, option));
            // Children of a collapsed node get no entry in FShownRows, which is how dataChanged
            // knows to pass over them.
            if (isExpanded(index))
                self(self, index, level + 1);
        }
    };
    measure(measure, rootIndex(), 0);
    // Texts that no row shows any more go now and then, so the measures stay
    // as many as the rows.
    if (FRowWidths.size() > 2 * FShownRows.size() + 256)
        FRowWidths.clear();
    // The map is sorted, so its last key is the widest row. The -1 for no rows is stored too, so
    // an empty tree is not walked again.
    FColumnWidth = FWidthCounts.isEmpty() ? -1 : FWidthCounts.lastKey();
    return *FColumnWidth;
}

// Without a stored width there is nothing to correct: the next full measure reads the new data
// anyway.
void TDeviceTreeView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles) {
    // Before Qt's view takes the change: it asks where the rows are, which
    // sizes the column to its contents again.
    if (FColumnWidth && topLeft.isValid() && bottomRight.isValid()) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            // Whichever columns changed, the row is looked up by column 0, the one the measures
            // are kept for.
            const QModelIndex index = topLeft.siblingAtRow(row).siblingAtColumn(0);
            // A row under a collapsed node was not measured and does not count.
            const auto shown = FShownRows.constFind(index);
            if (shown != FShownRows.cend())
                CountRowWidth(index, shown->Level, RowWidth(index, shown->Level, option));
        }
        // With 100 shown rows the texts are dropped once there are more than 456. The widths in
        // FShownRows do not depend on them and stay.
        if (FRowWidths.size() > 2 * FShownRows.size() + 256)
            FRowWidths.clear();
        FColumnWidth = FWidthCounts.isEmpty() ? -1 : FWidthCounts.lastKey();
    }
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}

void TDeviceTreeView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The measured texts go as well, because their keys do not name the style. This comes
        // before Qt's handler, which may measure again.
        FRowWidths.clear();
        ForgetColumnWidth();
    }
    QTreeView::changeEvent(event);
}

bool TDeviceTreeView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip: {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        ShowItemToolTip(this, option, static_cast<QHelpEvent*>(event));
        // Handled here in full, so Qt does not show the item's tooltip a second way.
        return true;
    }
    case QEvent::Resize:
        // The column fills the view at least, so a selected row's mark does too.
        header()->setMinimumSectionSize(viewport()->width());
        break;
    default:
        break;
    }
    return QTreeView::viewportEvent(event);
}

void TDeviceTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    // A current row set without selecting it gets its selection here.
    SelectCurrentAlone(this);
}

void TDeviceTreeView::selectionChanged(const QItemSelection& selected,
                                       const QItemSelection& deselected) {
    QTreeView::selectionChanged(selected, deselected);
    SelectCurrentAlone(this);
}

void TDeviceTreeView::keyPressEvent(QKeyEvent* event) {
    // The view's actions come before Enter, and both before Qt's built-in keys. Enter on a current
    // row ends here, so Qt does not emit activated for it.
    if (TriggerActionOfKey(this, event))
        return;
    if (EnterOnCurrent(this, event)) {
        Q_EMIT EnterPressed();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TDeviceTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // The row is painted first, or it would cover the frame.
    QTreeView::drawRow(painter, option, index);
    if (hasFocus() && index == currentIndex())
        DrawFocusFrame(painter, this, option.rect);
}
