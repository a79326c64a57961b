/*
 * Shows property rows as a two-level tree made to look like a flat list: group headers at the top,
 * rows with label and value beneath them. Show rebuilds all items each time, and FNodeKey tells it
 * whether the scroll position and the current row carry over from the previous contents. What
 * activating a row leads to is stored on the item itself under two data roles, which
 * OnRowActivated later turns into a signal. The overridden event handlers keep the selection with
 * the current row and add the focus frame, tooltips and action keys.
 */
#include "property_view.h"

#include "device_tree_model.h"
#include "device_tree_view.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QScrollBar>

namespace {

const QColor GroupHeaderBackground(0xE4, 0xE8, 0xEE);
// Qt::UserRole itself holds the group number on header items, so the roles for rows start one
// above it.
constexpr int NoteRole = Qt::UserRole + 1;
constexpr int SettingsRole = Qt::UserRole + 2;

} // namespace

TPropertyView::TPropertyView(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(2);
    setRootIsDecorated(false);
    // This stops only the user from folding a group; Show still opens the groups itself with
    // setExpanded.
    setItemsExpandable(false);
    setIndentation(0);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setIconSize(QSize(16, 16));
    // Labels take what they need, values the rest: a narrow window still shows
    // values of ordinary length without a scroll bar.
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(this, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* row) { OnRowActivated(row); });
}

void TPropertyView::Clear() {
    // With the key gone, the next Show counts as another node even if it is the same one, and
    // restores neither scroll position nor current row.
    FNodeKey.clear();
    clear();
}

void TPropertyView::Show(const QList<TPropertyRow>& rows, const TShowing& showing) {
    const bool sameNode = !FNodeKey.isEmpty() && FNodeKey == showing.NodeKey;
    const int vertical = verticalScrollBar()->value();
    const int horizontal = horizontalScrollBar()->value();
    // The row the user stood on, by its place, when the node stays.
    int currentGroup = -1;
    int currentRow = -1;
    // Kept as positions because clear() below deletes the items. The group position counts the
    // headers shown, not PropertyGroup values: with rows in groups 0 and 2 only, group 2 is at
    // position 1.
    if (QTreeWidgetItem* current = currentItem(); current && sameNode) {
        if (current->parent()) {
            currentGroup = indexOfTopLevelItem(current->parent());
            currentRow = current->parent()->indexOfChild(current);
        } else {
            currentGroup = indexOfTopLevelItem(current);
        }
    }
    // Painting is held back until the list is complete, so the emptied state between clear() and
    // the refill is not drawn.
    setUpdatesEnabled(false);
    clear();
    FNodeKey = showing.NodeKey;
    // A group shows only when it has rows, its rows under its header.
    QTreeWidgetItem* groups[PropertyGroup::Count] = {};
    for (const TPropertyRow& row : rows) {
        // Group indexes both groups and showing.Headers, so a row with a number outside them is
        // left out.
        if (row.Group < 0 || row.Group >= PropertyGroup::Count)
            continue;
        // A reference into the array: the header made for a group's first row is stored there and
        // found again by its later rows.
        QTreeWidgetItem*& group = groups[row.Group];
        if (!group) {
            group = new QTreeWidgetItem;
            group->setText(0, showing.Headers[static_cast<std::size_t>(row.Group)]);
            // Enabled but not selectable: a header can still be the current item, which the
            // restoring below and CurrentText allow for.
            group->setFlags(Qt::ItemIsEnabled);
            QFont font = this->font();
            font.setBold(true);
            group->setFont(0, font);
            group->setBackground(0, GroupHeaderBackground);
            group->setData(0, Qt::UserRole, row.Group);
        }
        auto* item = new QTreeWidgetItem(group);
        item->setIcon(0, ArtworkTreeIcon(row.Image));
        item->setText(0, row.Label);
        item->setText(1, row.Value);
        item->setData(0, NoteRole, row.Note);
        if (row.Note)
            item->setToolTip(1, showing.NoteTip);
        // The way out of a wrong subnet starts from the row that tells it.
        if (!showing.SettingsLabel.isEmpty() && row.Label == showing.SettingsLabel) {
            // Rows are matched by their label as shown, so SettingsLabel must be the very text the
            // row carries. If the row is also a note, this tooltip replaces the note's.
            item->setData(0, SettingsRole, true);
            item->setToolTip(1, showing.SettingsTip);
        }
    }
    // Headers join the tree in the order of their group numbers, whatever order the rows came in.
    // Spanning and expanding must follow addTopLevelItem, as both do nothing on an item that is
    // not yet in a tree.
    for (QTreeWidgetItem* group : groups) {
        if (!group)
            continue;
        addTopLevelItem(group);
        group->setFirstColumnSpanned(true);
        group->setExpanded(true);
    }
    // If the group now has fewer rows, its header becomes current: position 5 in a group of 3 rows
    // selects no row. If the group position is gone too, nothing is restored.
    if (currentGroup >= 0 && currentGroup < topLevelItemCount()) {
        QTreeWidgetItem* group = topLevelItem(currentGroup);
        setCurrentItem(
            currentRow >= 0 && currentRow < group->childCount() ? group->child(currentRow) : group);
    }
    // Comes after setCurrentItem, which can itself scroll the list to the current item.
    if (sameNode) {
        verticalScrollBar()->setValue(vertical);
        horizontalScrollBar()->setValue(horizontal);
    }
    setUpdatesEnabled(true);
}

QString TPropertyView::CurrentText() const {
    const QTreeWidgetItem* row = currentItem();
    if (!row)
        return {};
    return row->parent() ? row->text(1) : row->text(0);
}

QString TPropertyView::CurrentRowText() const {
    const QTreeWidgetItem* row = currentItem();
    if (!row)
        return {};
    return row->parent() ? row->text(0) + QStringLiteral(": ") + row->text(1) : row->text(0);
}

// The note is tested first, so a row with both marks emits only NoteRowActivated. Headers carry
// neither role and emit nothing.
void TPropertyView::OnRowActivated(QTreeWidgetItem* row) {
    if (row && row->data(0, NoteRole).toBool())
        Q_EMIT NoteRowActivated();
    else if (row && row->data(0, SettingsRole).toBool())
        Q_EMIT SettingsRowActivated();
}

void TPropertyView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QTreeWidget::drawRow(painter, option, index);
    // Compares row and parent instead of whole indexes, since the current index may be in the
    // other column. Drawn after the base class, the frame lies over the row's contents.
    if (hasFocus() && index.row() == currentIndex().row() &&
        index.parent() == currentIndex().parent())
        DrawFocusFrame(painter, this, option.rect);
}

bool TPropertyView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        ShowItemToolTip(this, option, static_cast<QHelpEvent*>(event));
        // Returning true ends the event here, so QTreeWidget does not put up a tooltip of its own
        // as well.
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

void TPropertyView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeWidget::currentChanged(current, previous);
    // Called here and in selectionChanged because either the current row or the selection can
    // change without the other.
    SelectCurrentAlone(this);
}

void TPropertyView::selectionChanged(const QItemSelection& selected,
                                     const QItemSelection& deselected) {
    QTreeWidget::selectionChanged(selected, deselected);
    SelectCurrentAlone(this);
}

void TPropertyView::keyPressEvent(QKeyEvent* event) {
    // The base class sees the key only when no action took it, so one key press does not both
    // trigger an action and move in the list.
    if (!TriggerActionOfKey(this, event))
        QTreeWidget::keyPressEvent(event);
}
