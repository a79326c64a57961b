/*
 * Shows the module table as a list of whole rows and adapts QTableView's keys, focus frame and
 * tooltips to that. Key events are offered to the view's actions first, then to Enter, and then to
 * the base class. Changes of the current row or the selection both end in SelectCurrentAlone, and
 * a change of the current row also repaints the frame that paintEvent draws over the cells.
 */
#include "module_table_view.h"

#include "device_tree_view.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>

namespace {

// Room above and below a row's text.
constexpr int RowPadding = 4;

} // namespace

TModuleTableView::TModuleTableView(QWidget* parent) : QTableView(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(true);
    setWordWrap(false);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setIconSize(QSize(16, 16));
    // Tab leaves the table for the next widget instead of walking its cells.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Comes after setIconSize, because the height is taken from the icon size as well as the font.
    FitRowHeight();
    // The selection stays as visible when the focus is elsewhere, as the tree's.
    QPalette tablePalette = palette();
    tablePalette.setColor(QPalette::Inactive, QPalette::Highlight,
                          tablePalette.color(QPalette::Active, QPalette::Highlight));
    tablePalette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                          tablePalette.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(tablePalette);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TModuleTableView::FitRowHeight() {
    // A font 15 pixels high with 16 pixel icons gives 16 + 4 = 20; from a font height of 17 on,
    // the text decides.
    const int height = std::max(fontMetrics().height(), iconSize().height()) + RowPadding;
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
}

void TModuleTableView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        FitRowHeight();
    QTableView::changeEvent(event);
}

void TModuleTableView::keyPressEvent(QKeyEvent* event) {
    if (TriggerActionOfKey(this, event))
        return;
    if (EnterOnCurrent(this, event)) {
        Q_EMIT EnterPressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex TModuleTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    // An empty table goes to the base class, since rows - 1 would name no row.
    if ((action != MoveHome && action != MoveEnd) || rows == 0)
        return QTableView::moveCursor(action, modifiers);
    // In the column the user is in, so that the view does not scroll sideways.
    return model()->index(action == MoveHome ? 0 : rows - 1, std::max(0, currentIndex().column()),
                          rootIndex());
}

void TModuleTableView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid())
        return;
    // The position already allows for scrolling. The frame takes the viewport's width, not the
    // columns', so it stays whole when the table is scrolled sideways.
    const QRect row(0, rowViewportPosition(current.row()), viewport()->width(),
                    rowHeight(current.row()));
    QPainter painter(viewport());
    DrawFocusFrame(&painter, this, row);
}

bool TModuleTableView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        ShowItemToolTip(this, option, static_cast<QHelpEvent*>(event));
        // Handled here in full, so the base class does not show a tooltip of its own.
        return true;
    }
    return QTableView::viewportEvent(event);
}

void TModuleTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    SelectCurrentAlone(this);
    // The frame moves with the current row.
    viewport()->update();
}

void TModuleTableView::selectionChanged(const QItemSelection& selected,
                                        const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    // The selection can change while the current row stays, so currentChanged alone would not
    // catch it.
    SelectCurrentAlone(this);
}
