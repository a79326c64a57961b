#include "icon_image.h"

#include "artwork.h"

#include <QEvent>
#include <QMouseEvent>

TIconImage::TIconImage(const QString& name, const QString& artwork, const QSize& size,
                       QWidget* parent)
    : QLabel(parent), FArtwork(artwork) {
    setObjectName(name);
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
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
    FPressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click && OnClick)
        OnClick();
}
