#include "artwork.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

// Where Qt Svg is at hand the pictures are drawn from their SVG at whatever
// size and ratio is asked for.
QPixmap RenderArtwork(const QString& path, const QSize& logicalSize, qreal devicePixelRatio) {
    if (logicalSize.isEmpty() || devicePixelRatio <= 0)
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    const QSize pixels(qRound(logicalSize.width() * devicePixelRatio),
                       qRound(logicalSize.height() * devicePixelRatio));
    if (pixels.isEmpty())
        return {};
    // Drawn into an image first: a QPixmap's own paint engine may lack
    // antialiasing on some platforms.
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}
