// trovix-svgrender: renders an SVG picture to a square PNG at build time, for
// the places that take pixels only (the icon theme's fixed sizes). A build
// tool: it is never installed.
//
//   trovix-svgrender INPUT.svg OUTPUT.png SIZE

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

constexpr int MaxSize = 4096;

int Fail(const char* what, const QString& detail) {
    std::fprintf(stderr, "trovix-svgrender: %s: %s\n", what, detail.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    // No display at build time; the offscreen platform comes with Qt Gui.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: trovix-svgrender INPUT.svg OUTPUT.png SIZE\n");
        return 2;
    }
    bool ok = false;
    const int size = arguments.at(3).toInt(&ok);
    if (!ok || size < 1 || size > MaxSize)
        return Fail("size must be 1 to 4096", arguments.at(3));

    QSvgRenderer renderer(arguments.at(1));
    if (!renderer.isValid())
        return Fail("not a valid SVG picture", arguments.at(1));
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    if (!image.save(arguments.at(2), "PNG"))
        return Fail("cannot write", arguments.at(2));
    return 0;
}
