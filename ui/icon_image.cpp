/*
 * A label that shows one rendered picture and turns mouse and key input into calls of replaceable
 * handlers. Mouse events go to QLabel first and then to the handler, if one is set. FPressed
 * carries a left press over to the release that may complete the click.
 */
#include "icon_image.h"

#include "artwork.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TIconImage::TIconImage(const QString& name, const QString& artwork, const QSize& size,
                       QWidget* parent)
    : QLabel(parent), FArtwork(artwork) {
    setObjectName(name);
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
    // Comes after setFixedSize, because Render draws the picture for the label's current size.
    Render();
}

void TIconImage::Render() {
    setPixmap(RenderArtwork(FArtwork, size(), devicePixelRatioF()));
}

void TIconImage::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    if (OnMouseEnter)
        OnMouseEnter();
}

void TIconImage::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    if (OnMouseLeave)
        OnMouseLeave();
}

void TIconImage::mousePressEvent(QMouseEvent* event) {
    FPressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TIconImage::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = FPressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // Cleared whichever button was released and wherever, so one press gives at most one click;
    // dragging off the picture before releasing gives none.
    FPressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click && OnClick)
        OnClick();
}

void TIconImage::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (event->modifiers() == Qt::NoModifier &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        if (OnKeyClick)
            OnKeyClick();
        else if (OnClick)
            OnClick();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TIconImage::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight).darker(160), 2));
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
}
