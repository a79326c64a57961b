#include "artwork.h"

#include <array>

using namespace Qt::StringLiterals;

namespace Artwork {

namespace {

// In the order of the tree image indices.
const std::array<QString, TreeImageCount> TreeImagePaths = {
    u":/images/tree/unrecognized-group.svg"_s,
    u":/images/tree/module-unanswered.svg"_s,
    u":/images/tree/module.svg"_s,
    u":/images/tree/adapter.svg"_s,
    u":/images/tree/connection.svg"_s,
    u":/images/tree/row-connection.svg"_s,
    u":/images/tree/row-module.svg"_s,
    u":/images/tree/row-device.svg"_s,
    u":/images/tree/module-unknown.svg"_s,
    u":/images/tree/connection-empty.svg"_s,
};

} // namespace

QString TreeImage(int index) {
    if (index < 0 || index >= TreeImageCount)
        return {};
    return TreeImagePaths[static_cast<std::size_t>(index)];
}

const QString IconBarBackground = u":/images/iconbar/background.svg"_s;
const QString Find = u":/images/iconbar/find.svg"_s;
const QString FindHover = u":/images/iconbar/find-hover.svg"_s;
const QString Settings = u":/images/iconbar/settings.svg"_s;
const QString SettingsHover = u":/images/iconbar/settings-hover.svg"_s;
const QString Info = u":/images/iconbar/info.svg"_s;
const QString InfoHover = u":/images/iconbar/info-hover.svg"_s;
const QString FlagPL = u":/images/iconbar/flag-pl.svg"_s;
const QString FlagPLHover = u":/images/iconbar/flag-pl-hover.svg"_s;
const QString FlagGB = u":/images/iconbar/flag-gb.svg"_s;
const QString FlagGBHover = u":/images/iconbar/flag-gb-hover.svg"_s;
const QString Hourglass = u":/images/iconbar/hourglass.svg"_s;
const QString AboutBackground = u":/images/about/background.svg"_s;
const QString AboutLogo = u":/images/about/logo.svg"_s;
const QString AboutClose = u":/images/about/close.svg"_s;
const QString AppIcon = u":/images/app/trovix.svg"_s;
const QString ConflictMark = u":/images/tree/mark-conflict.svg"_s;
const QString AskingMark = u":/images/tree/mark-asking.svg"_s;
const QString NoAnswerMark = u":/images/tree/mark-no-answer.svg"_s;

} // namespace Artwork

QIcon ArtworkIcon(const QString& path) {
    // Device pixel ratios of common screen scalings; the icon picks the pixmap
    // nearest to what a view asks for.
    static constexpr std::array<qreal, 5> Scales = {1.0, 1.5, 2.0, 3.0, 4.0};
    static constexpr int Side = 16;
    QIcon icon;
    for (qreal scale : Scales) {
        QPixmap pixmap = RenderArtwork(path, QSize(Side, Side), scale);
        if (pixmap.isNull())
            return {};
        // Added by its pixel size: QIcon matches pixmaps by size, and a ratio of
        // 1 keeps that size what the icon's lookup compares with.
        pixmap.setDevicePixelRatio(1.0);
        icon.addPixmap(pixmap);
    }
    return icon;
}
