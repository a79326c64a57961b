#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// The pictures of the windows: hand-drawn SVG compiled into the program as Qt
// resources, rendered at the size the window places them at, so they stay sharp
// on high-DPI screens. Every picture's viewBox is its logical size in pixels.
// Rendering needs a QGuiApplication and runs on the GUI thread (QPixmap).
namespace Artwork {

// Path of the tree/list picture with index 0..9 (the indices of the tree images;
// see TreeImage:: in ui/device_tree.h); empty for another index.
QString TreeImage(int index);
inline constexpr int TreeImageCount = 10;

// Paths of the icon bar (idle and highlight picture of each pair), the About
// window and the application icon.
extern const QString IconBarBackground, Find, FindHover, Settings, SettingsHover, Info, InfoHover,
    FlagPL, FlagPLHover, FlagGB, FlagGBHover, Hourglass, AboutBackground, AboutLogo, AboutClose,
    AppIcon;

// Painted over a module's picture at the picture's size: its address is in
// conflict (transparent but for the mark in the upper left corner).
extern const QString ConflictMark;
// Painted the same way, in the lower left corner: its controller is being
// asked; its controller was asked and did not answer.
extern const QString AskingMark, NoAnswerMark;

} // namespace Artwork

// An SVG from the resources rendered at a logical size for a device pixel ratio:
// the pixmap holds logicalSize * devicePixelRatio pixels and carries the ratio.
// The picture is stretched to the size. A null pixmap when the path does not
// load or the size is empty.
QPixmap RenderArtwork(const QString& path, const QSize& logicalSize, qreal devicePixelRatio = 1.0);

// An icon for lists and trees, sharp at 16x16 and its multiples (pixmaps drawn
// for each, no icon-engine plugin needed). A null icon when the path does not load.
QIcon ArtworkIcon(const QString& path);
