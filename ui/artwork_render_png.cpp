#include "artwork.h"

#include <QImage>

using namespace Qt::StringLiterals;

// Without Qt Svg (the Windows build) the build host renders every picture to
// PNG at its logical size and at twice that ("name.png", "name@2x.png" next to
// "name.svg" in the resources); the larger one that is needed is scaled to the
// size asked for.
QPixmap RenderArtwork(const QString& path, const QSize& logicalSize, qreal devicePixelRatio) {
    if (logicalSize.isEmpty() || devicePixelRatio <= 0 || !path.endsWith(u".svg"_s))
        return {};
    const QSize pixels(qRound(logicalSize.width() * devicePixelRatio),
                       qRound(logicalSize.height() * devicePixelRatio));
    if (pixels.isEmpty())
        return {};
    const QString stem = path.chopped(4);
    QImage image(stem + u".png"_s);
    if (image.isNull())
        return {};
    if (pixels.width() > image.width() || pixels.height() > image.height()) {
        const QImage twice(stem + u"@2x.png"_s);
        if (!twice.isNull())
            image = twice;
    }
    QPixmap pixmap =
        QPixmap::fromImage(image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}
