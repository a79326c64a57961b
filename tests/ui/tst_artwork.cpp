/*
 * Draws the program's SVG pictures with RenderArtwork() and checks that they parse, have the size
 * they are placed at and paint something at ratios 1 and 2. Rendered() brings results into one
 * pixel format, so that hoverPair() and treeImages() can require two pictures to differ and
 * artworkIcon() can require an icon to match a direct drawing. renderArtwork() covers rounding and
 * the inputs that must give a null pixmap.
 */
#include "artwork.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QSvgRenderer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Pixels of a picture that are not fully transparent.
int OpaquePixels(const QImage& image) {
    // A nearly transparent pixel counts as well; a blank picture and a null image both give 0.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                ++count;
    return count;
}

// QImage treats images of different formats as unequal, so both sides of a comparison need the
// same one. A picture that failed to draw stays null through the conversion, which callers can
// test for.
QImage Rendered(const QString& path, const QSize& size, qreal ratio) {
    return RenderArtwork(path, size, ratio).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestArtwork : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void picture_data();
    void picture();
    void hoverPair_data();
    void hoverPair();
    void treeImages();
    void renderArtwork_data();
    void renderArtwork();
    void artworkIcon();
};

// Every picture with the size the windows place it at. The icon bar's background
// is stretched across the bar: only its height of 37 is fixed.
void TestArtwork::picture_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");

    // One row for each index, so a picture added to the tree's range is tested without a change
    // here.
    for (int index = 0; index < Artwork::TreeImageCount; ++index)
        QTest::addRow("tree %d", index) << Artwork::TreeImage(index) << QSize(16, 16);

    // Buttons and flags share the bar's height of 37 and differ in width only.
    const QSize icon(36, 37);
    const QSize flag(24, 37);
    QTest::newRow("icon bar background") << Artwork::IconBarBackground << QSize(100, 37);
    QTest::newRow("find") << Artwork::Find << icon;
    QTest::newRow("find hover") << Artwork::FindHover << icon;
    QTest::newRow("settings") << Artwork::Settings << icon;
    QTest::newRow("settings hover") << Artwork::SettingsHover << icon;
    QTest::newRow("info") << Artwork::Info << icon;
    QTest::newRow("info hover") << Artwork::InfoHover << icon;
    QTest::newRow("flag pl") << Artwork::FlagPL << flag;
    QTest::newRow("flag pl hover") << Artwork::FlagPLHover << flag;
    QTest::newRow("flag gb") << Artwork::FlagGB << flag;
    QTest::newRow("flag gb hover") << Artwork::FlagGBHover << flag;
    QTest::newRow("hourglass") << Artwork::Hourglass << icon;
    QTest::newRow("about background") << Artwork::AboutBackground << QSize(495, 272);
    QTest::newRow("about logo") << Artwork::AboutLogo << QSize(79, 79);
    QTest::newRow("about close") << Artwork::AboutClose << QSize(100, 28);
    QTest::newRow("application icon") << Artwork::AppIcon << QSize(256, 256);
    QTest::newRow("conflict mark") << Artwork::ConflictMark << QSize(16, 16);
    QTest::newRow("asking mark") << Artwork::AskingMark << QSize(16, 16);
    QTest::newRow("no answer mark") << Artwork::NoAnswerMark << QSize(16, 16);
}

void TestArtwork::picture() {
    QFETCH(QString, path);
    QFETCH(QSize, size);

    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray source = file.readAll();
    // Drawn with shapes only: no fonts and no raster images to depend on.
    QVERIFY(!source.contains("<text"));
    QVERIFY(!source.contains("<image"));

    QSvgRenderer renderer(source);
    QVERIFY(renderer.isValid());
    // The viewBox has to start at (0, 0) and match the placement size; otherwise the drawing would
    // be shifted or stretched when placed.
    QCOMPARE(renderer.viewBoxF(), QRectF(QPointF(0, 0), QSizeF(size)));
    QCOMPARE(renderer.defaultSize(), size);

    for (qreal ratio : {1.0, 2.0}) {
        const QPixmap pixmap = RenderArtwork(path, size, ratio);
        QVERIFY(!pixmap.isNull());
        // A 36 x 37 icon at ratio 2 has 72 x 74 pixels and reports that ratio, so it still takes
        // up 36 x 37 in the window.
        QCOMPARE(pixmap.size(), size * ratio);
        QCOMPARE(pixmap.devicePixelRatio(), ratio);
        // A pixmap that is not null can still be blank, for instance when the shapes lie outside
        // the viewBox.
        QVERIFY(OpaquePixels(pixmap.toImage()) > 0);
    }
}

// The idle and the highlight picture of each icon pair lie at the same place.
void TestArtwork::hoverPair_data() {
    QTest::addColumn<QString>("idle");
    QTest::addColumn<QString>("hover");

    QTest::newRow("find") << Artwork::Find << Artwork::FindHover;
    QTest::newRow("settings") << Artwork::Settings << Artwork::SettingsHover;
    QTest::newRow("info") << Artwork::Info << Artwork::InfoHover;
    QTest::newRow("flag pl") << Artwork::FlagPL << Artwork::FlagPLHover;
    QTest::newRow("flag gb") << Artwork::FlagGB << Artwork::FlagGBHover;
    // The hourglass takes the place of the Find pair during a search.
    QTest::newRow("find and hourglass") << Artwork::Find << Artwork::Hourglass;
}

void TestArtwork::hoverPair() {
    QFETCH(QString, idle);
    QFETCH(QString, hover);

    QVERIFY(idle != hover);
    const QSize size = QSvgRenderer(idle).defaultSize();
    // Equal sizes keep the icon from jumping when one picture replaces the other.
    QCOMPARE(QSvgRenderer(hover).defaultSize(), size);
    const QImage idleImage = Rendered(idle, size, 2.0);
    const QImage hoverImage = Rendered(hover, size, 2.0);
    // A null image differs from a drawn one, so without these two checks a picture that failed to
    // draw would pass the comparison below.
    QVERIFY(!idleImage.isNull());
    QVERIFY(!hoverImage.isNull());
    QVERIFY(idleImage != hoverImage);
}

void TestArtwork::treeImages() {
    // Valid indexes run from 0 to TreeImageCount - 1. One below and one past the end give an empty
    // path.
    QCOMPARE(Artwork::TreeImage(-1), QString());
    QCOMPARE(Artwork::TreeImage(Artwork::TreeImageCount), QString());

    QSet<QString> paths;
    QList<QImage> images;
    for (int index = 0; index < Artwork::TreeImageCount; ++index) {
        const QString path = Artwork::TreeImage(index);
        QVERIFY2(path.startsWith(u":/images/tree/"_s), qPrintable(path));
        paths.insert(path);
        images.append(Rendered(path, QSize(16, 16), 1.0));
        QVERIFY(!images.constLast().isNull());
    }
    // The set drops duplicates, so a full count means that no two indexes share a file.
    QCOMPARE(paths.size(), Artwork::TreeImageCount);
    // Distinct files could still hold the same picture; in the tree every index
    // must read differently at its real size.
    for (int a = 0; a < images.size(); ++a)
        for (int b = a + 1; b < images.size(); ++b)
            QVERIFY2(images[a] != images[b], qPrintable(u"%1 and %2"_s.arg(a).arg(b)));
}

void TestArtwork::renderArtwork_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("logicalSize");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("pixels"); // empty: a null pixmap

    QTest::newRow("1x") << Artwork::AboutClose << QSize(100, 28) << 1.0 << QSize(100, 28);
    QTest::newRow("2x") << Artwork::AboutClose << QSize(100, 28) << 2.0 << QSize(200, 56);
    // 79 x 1.25 = 98.75, rounded to 99.
    QTest::newRow("1.25x rounds") << Artwork::AboutLogo << QSize(79, 79) << 1.25 << QSize(99, 99);
    // 740 x 1.5 = 1110 exactly, and 37 x 1.5 = 55.5 is rounded up to 56. Width and height are
    // scaled separately from the picture's own proportions.
    QTest::newRow("stretched") << Artwork::IconBarBackground << QSize(740, 37) << 1.5
                               << QSize(1110, 56);
    QTest::newRow("missing file") << u":/images/tree/none.svg"_s << QSize(16, 16) << 1.0 << QSize();
    QTest::newRow("not a picture") << QString() << QSize(16, 16) << 1.0 << QSize();
    // One side of zero is enough for a null pixmap, even though the other is 28.
    QTest::newRow("empty size") << Artwork::AboutClose << QSize(0, 28) << 1.0 << QSize();
    QTest::newRow("zero ratio") << Artwork::AboutClose << QSize(100, 28) << 0.0 << QSize();
}

void TestArtwork::renderArtwork() {
    QFETCH(QString, path);
    QFETCH(QSize, logicalSize);
    QFETCH(qreal, ratio);
    QFETCH(QSize, pixels);

    const QPixmap pixmap = RenderArtwork(path, logicalSize, ratio);
    // A default QSize is (-1, -1), which isEmpty() accepts, so the rows with QSize() take this
    // branch.
    if (pixels.isEmpty()) {
        QVERIFY(pixmap.isNull());
        return;
    }
    QVERIFY(!pixmap.isNull());
    QCOMPARE(pixmap.size(), pixels);
    QCOMPARE(pixmap.devicePixelRatio(), ratio);
    // Drawn over the whole pixmap, not at its viewBox size in a corner: these
    // pictures cover the middle of every edge.
    const QImage image = pixmap.toImage();
    // Only the middle of each edge is sampled, so a picture with transparent corners still passes.
    const int midX = image.width() / 2;
    const int midY = image.height() / 2;
    for (const QPoint& edge : {QPoint(midX, 0), QPoint(midX, image.height() - 1), QPoint(0, midY),
                               QPoint(image.width() - 1, midY)})
        QVERIFY2(qAlpha(image.pixel(edge)) != 0,
                 qPrintable(u"%1,%2"_s.arg(edge.x()).arg(edge.y())));
}

void TestArtwork::artworkIcon() {
    // A missing file gives a null icon, not an icon that draws nothing.
    QVERIFY(ArtworkIcon(u":/images/tree/none.svg"_s).isNull());

    const QString path = Artwork::TreeImage(2);
    const QIcon icon = ArtworkIcon(path);
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (int side : {16, 32, 48})
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));

    // A high-DPI view gets the picture drawn for its pixels, not a scaled 16x16.
    for (qreal ratio : {1.0, 2.0, 3.0}) {
        // The ratios 1, 2 and 3 ask for 16, 32 and 48 pixels, the three sides required above. An
        // icon may return less than it is asked for, so the size is compared before the pixels.
        const QPixmap pixmap = icon.pixmap(QSize(16, 16), ratio);
        QCOMPARE(pixmap.size(), QSize(16, 16) * ratio);
        QCOMPARE(pixmap.toImage().convertToFormat(QImage::Format_ARGB32),
                 Rendered(path, QSize(16, 16), ratio));
    }
}

// QPixmap needs a GUI application, which this macro creates before the tests run.
QTEST_MAIN(TestArtwork)
#include "tst_artwork.moc"
