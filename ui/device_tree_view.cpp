#include "device_tree_view.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

void PopupActionsAtCurrent(QAbstractItemView* view) {
    if (view->actions().isEmpty())
        return;
    QRect at = view->visualRect(view->currentIndex());
    if (!at.isValid() || !view->viewport()->rect().intersects(at))
        at = QRect(0, 0, 1, 1);
    auto* menu = new QMenu(view);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("contextMenu"));
    menu->addActions(view->actions());
    menu->popup(view->viewport()->mapToGlobal(at.bottomLeft()));
}

void DrawFocusFrame(QPainter* painter, const QWidget* view, const QRect& row) {
    painter->save();
    QColor color = view->palette().color(QPalette::Active, QPalette::Highlight).darker(160);
    painter->setPen(QPen(color, 2, Qt::SolidLine));
    painter->setBrush(Qt::NoBrush);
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
}

void TDeviceTreeView::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        currentIndex().isValid()) {
        Q_EMIT EnterPressed();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TDeviceTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QTreeView::drawRow(painter, option, index);
    if (hasFocus() && index == currentIndex())
        DrawFocusFrame(painter, this, option.rect);
}
