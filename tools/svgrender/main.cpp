// trovix-svgrender: renders SVG artwork to pixels at build time, for the places
// that take pixels only: the icon theme's fixed sizes, the Windows build (which
// has no Qt Svg) and its application icon. A build tool: never installed.
//
//   trovix-svgrender INPUT.svg OUTPUT.png SIZE          square, SIZE px
//   trovix-svgrender --scale N INPUT.svg OUTPUT.png     N times the picture's own size
//   trovix-svgrender --ico OUTPUT.ico INPUT.svg SIZE... a Windows icon, one PNG image a size

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int MaxSize = 4096;
constexpr int MaxScale = 8;
// An icon directory entry stores a side of 256 as 0.
constexpr int MaxIconSize = 256;

int Fail(const char* what, const QString& detail) {
    std::fprintf(stderr, "trovix-svgrender: %s: %s\n", what, detail.toLocal8Bit().constData());
    return 1;
}

int Usage() {
    std::fprintf(stderr, "usage: trovix-svgrender INPUT.svg OUTPUT.png SIZE\n"
                         "       trovix-svgrender --scale N INPUT.svg OUTPUT.png\n"
                         "       trovix-svgrender --ico OUTPUT.ico INPUT.svg SIZE...\n");
    return 2;
}

std::optional<int> Number(const QString& text, int max) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > max)
        return std::nullopt;
    return value;
}

QImage Render(QSvgRenderer& renderer, const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return image;
}

void Append16(QByteArray& bytes, int value) {
    bytes.append(char(value & 0xFF));
    bytes.append(char((value >> 8) & 0xFF));
}

void Append32(QByteArray& bytes, qsizetype value) {
    Append16(bytes, int(value & 0xFFFF));
    Append16(bytes, int((value >> 16) & 0xFFFF));
}

// ICONDIR, one ICONDIRENTRY per image, then the images as PNG (which Windows
// reads in icons since Vista).
QByteArray IconFile(const QList<QImage>& images) {
    QList<QByteArray> pngs;
    for (const QImage& image : images) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pngs.append(png);
    }
    QByteArray icon;
    Append16(icon, 0);
    Append16(icon, 1); // icon
    Append16(icon, int(images.size()));
    qsizetype offset = 6 + 16 * images.size();
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int side = images[i].width();
        icon.append(char(side >= MaxIconSize ? 0 : side));
        icon.append(char(side >= MaxIconSize ? 0 : side));
        icon.append(char(0)); // no palette
        icon.append(char(0));
        Append16(icon, 1);  // planes
        Append16(icon, 32); // bits per pixel
        Append32(icon, pngs[i].size());
        Append32(icon, offset);
        offset += pngs[i].size();
    }
    for (const QByteArray& png : pngs)
        icon += png;
    return icon;
}

} // namespace

int main(int argc, char* argv[]) {
    // No display at build time; the offscreen platform comes with Qt Gui.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() < 3)
        return Usage();

    if (arguments[0] == u"--ico"_s) {
        if (arguments.size() < 4)
            return Usage();
        QSvgRenderer renderer(arguments[2]);
        if (!renderer.isValid())
            return Fail("not a valid SVG picture", arguments[2]);
        QList<QImage> images;
        for (const QString& text : arguments.mid(3)) {
            const std::optional<int> side = Number(text, MaxIconSize);
            if (!side)
                return Fail("icon sizes must be 1 to 256", text);
            images.append(Render(renderer, QSize(*side, *side)));
        }
        QFile out(arguments[1]);
        if (!out.open(QIODevice::WriteOnly) || out.write(IconFile(images)) < 0)
            return Fail("cannot write", arguments[1]);
        return 0;
    }

    QString input, output;
    QSize size;
    std::optional<QSvgRenderer> renderer;
    if (arguments[0] == u"--scale"_s) {
        if (arguments.size() != 4)
            return Usage();
        const std::optional<int> scale = Number(arguments[1], MaxScale);
        if (!scale)
            return Fail("the scale must be 1 to 8", arguments[1]);
        input = arguments[2];
        output = arguments[3];
        renderer.emplace(input);
        size = renderer->defaultSize() * *scale;
    } else {
        if (arguments.size() != 3)
            return Usage();
        const std::optional<int> side = Number(arguments[2], MaxSize);
        if (!side)
            return Fail("the size must be 1 to 4096", arguments[2]);
        input = arguments[0];
        output = arguments[1];
        renderer.emplace(input);
        size = QSize(*side, *side);
    }
    if (!renderer->isValid())
        return Fail("not a valid SVG picture", input);
    if (size.isEmpty() || size.width() > MaxSize || size.height() > MaxSize)
        return Fail("the picture's size is out of range", input);
    if (!Render(*renderer, size).save(output, "PNG"))
        return Fail("cannot write", output);
    return 0;
}
