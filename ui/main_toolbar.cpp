/*
 * Builds the window's icon bar out of actions made elsewhere. The bar's constructor lays out
 * spacers and buttons from left to right, and each button takes its picture, enabled state and
 * click from its default action. The action's icon must therefore hold the Normal, Active and
 * Disabled pictures that the button's painting chooses between, which is what PairIcon assembles.
 * Both bar and button paint themselves without the style's own drawing.
 */
#include "main_toolbar.h"

#include "artwork.h"

#include <QAction>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QStyleOptionToolButton>

using namespace Qt::StringLiterals;

namespace {

// The icon bar's designed size: its background is drawn for it and stretched.
constexpr int DesignedWidth = 734;
constexpr int BarHeight = 37;
const QSize IconSize(36, BarHeight);
const QSize FlagSize(24, BarHeight);

} // namespace

TToolBarButton::TToolBarButton(QAction* action, const QSize& size, QWidget* parent)
    : QToolButton(parent) {
    setDefaultAction(action);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
    setFixedSize(size);
    setIconSize(size);
    // Reached by Tab only: a mouse click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Named as its action in full (a button's own text drops a trailing "...").
    setAccessibleName(action->text());
    connect(action, &QAction::changed, this, [this, action] { setAccessibleName(action->text()); });
}

void TToolBarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Disabled is tested first, so a button that is off shows no highlight even under the mouse.
    const QIcon::Mode mode = !isEnabled()                 ? QIcon::Disabled
                             : underMouse() || hasFocus() ? QIcon::Active
                                                          : QIcon::Normal;
    icon().paint(&painter, rect(), Qt::AlignCenter, mode);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight).darker(160), 2));
        // The pen is 2 wide and centred on its line, so the inset of 1 keeps the frame whole: on a
        // 36 by 37 button it covers exactly the outer pixels.
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

void TToolBarButton::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    // Space and modified keys stay with the base class.
    QToolButton::keyPressEvent(event);
}

TMainToolBar::TMainToolBar(QWidget* parent, QAction* find, QAction* config, QAction* about,
                           QAction* polish, QAction* english)
    : QToolBar(parent) {
    setObjectName(u"Panel3"_s);
    setMovable(false);
    setFloatable(false);
    setFixedHeight(BarHeight);
    setContentsMargins(0, 0, 0, 0);
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(0);
    setIconSize(IconSize);
    // The icon bar's places: Find at 8, the page at 50, and at the right About,
    // then the two flags side by side, 4 from the edge.
    const auto gap = [this](int width) {
        auto* space = new QWidget(this);
        space->setFixedWidth(width);
        addWidget(space);
    };
    gap(8);
    AddButton(find, u"tbFind"_s, IconSize);
    // 8 + 36 + 6 = 50, the page button's place.
    gap(6);
    AddButton(config, u"tbConfig"_s, IconSize);
    auto* stretch = new QWidget(this);
    // Takes all the spare width, which pushes what follows to the right edge.
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(stretch);
    AddButton(about, u"tbAbout"_s, IconSize);
    gap(6);
    AddButton(polish, u"tbPL"_s, FlagSize);
    AddButton(english, u"tbEN"_s, FlagSize);
    gap(4);
}

TToolBarButton* TMainToolBar::AddButton(QAction* action, const QString& name, const QSize& size) {
    auto* button = new TToolBarButton(action, size, this);
    button->setObjectName(name);
    addWidget(button);
    return button;
}

QIcon TMainToolBar::PairIcon(const QString& idle, const QString& highlight, const QSize& size,
                             const QString& disabled) {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(RenderArtwork(idle, size, ratio), QIcon::Normal);
        icon.addPixmap(RenderArtwork(highlight, size, ratio), QIcon::Active);
        // Without a picture of its own, Disabled repeats idle; left out, Qt would derive a greyed
        // one.
        icon.addPixmap(RenderArtwork(disabled.isEmpty() ? idle : disabled, size, ratio),
                       QIcon::Disabled);
    }
    return icon;
}

void TMainToolBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Rendered at the first paint and kept for later ones; only the stretching is repeated.
    static const QPixmap background =
        RenderArtwork(Artwork::IconBarBackground, QSize(DesignedWidth, BarHeight), 2.0);
    painter.drawPixmap(rect(), background);
}
