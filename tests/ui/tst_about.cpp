/*
 * Checks the About window by building a new TFAbout in each test and then reading its controls by
 * object name or sending it keys and mouse presses. main() points XDG_CONFIG_HOME at a temporary
 * directory first, so the data module that initTestCase() makes looks for its settings there.
 * Handlers for http and https turn an address the window opens into an entry in FUrls. cleanup()
 * empties that list and loads the English texts again after each data row, so rows do not depend
 * on each other. The two tests that call exec() queue their input on a timer beforehand, because
 * exec() returns only once the window has closed.
 */
#include "about_window.h"
#include "catalogue.h"
#include "texts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the browser: whatever the window opens lands here.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in the order the addresses were opened, so a test can compare the list with the whole
    // sequence it expects.
    QList<QUrl> Urls;
public Q_SLOTS:
    // QDesktopServices finds this slot by the name given to setUrlHandler() and passes one QUrl.
    // Renaming it or changing its parameter still compiles, but the addresses no longer arrive.
    void openUrl(const QUrl& url) { Urls.append(url); }
};

// The offscreen platform cannot move windows; this records each press that
// would start a move instead.
class TDragCountingAbout : public TFAbout {
public:
    using TFAbout::TFAbout;
    // Counts presses, not moves: a press adds one and the release after it must add nothing.
    int Drags = 0;

protected:
    // The base version is not called, so a press here is counted and has no other effect.
    void imgBkgMouseDown() override { ++Drags; }
};

// geometry() is relative to the parent, so the result is a point in the window as long as the
// control is its direct child. A missing control gives (-1, -1), which lies outside the window;
// NameAt() then finds nothing there and the caller's comparison fails without a null pointer being
// read.
QPoint CentreOf(const TFAbout& about, const char* name) {
    const auto* control = about.findChild<QWidget*>(QString::fromLatin1(name));
    return control != nullptr ? control->geometry().center() : QPoint(-1, -1);
}

// childAt() returns the topmost child at the point, which is the one a mouse press would reach
// where controls overlap. An empty name means that no child lies there.
QString NameAt(const TFAbout& about, const QPoint& point) {
    const QWidget* child = about.childAt(point);
    return child != nullptr ? child->objectName() : QString();
}

} // namespace

// The About window as its user meets it: what it shows, which keys and clicks
// close it, what drags it, and the web address.
class TestAbout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots in the order declared. It knows initTestCase(),
    // cleanupTestCase() and cleanup() by name and calls them around the tests, and a slot ending
    // in _data supplies the rows for the test it is named after.
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void window();
    void layout_data();
    void layout();
    void webAddressFitsItsField();
    void textsArePlain();
    void rightsLine_data();
    void rightsLine();
    void keys_data();
    void keys();
    void clickOnClosePictureEndsModalLoop();
    void dragSources_data();
    void dragSources();
    void webAddressOpensAndWindowStays();
    void twoRunsGiveTwoWindowsOneAfterTheOther();

private:
    std::unique_ptr<TDM> FDM;
    // QDesktopServices holds a pointer to this object, so it has to live until cleanupTestCase()
    // has removed both handlers.
    TUrlCatcher FUrls;
};

void TestAbout::initTestCase() {
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    FDM->LoadEnglishTexts();
    // The window opens an http address. With https caught as well, a change of scheme would show
    // up as a failed comparison and not start a real browser.
    QDesktopServices::setUrlHandler(u"http"_s, &FUrls, "openUrl");
    QDesktopServices::setUrlHandler(u"https"_s, &FUrls, "openUrl");
}

// Removes the handlers while FUrls still exists, so that no registered pointer outlives it.
void TestAbout::cleanupTestCase() {
    QDesktopServices::unsetUrlHandler(u"http"_s);
    QDesktopServices::unsetUrlHandler(u"https"_s);
}

// Runs after a failed row too. The language is therefore put back here and not at the end of
// rightsLine(), which a failed QCOMPARE leaves at once.
void TestAbout::cleanup() {
    FUrls.Urls.clear();
    FDM->LoadEnglishTexts();
}

void TestAbout::window() {
    QWidget owner;
    TFAbout about(&owner, u"tagline"_s, u"QEL Trovix"_s, u"2.09"_s, u"rights"_s, QString());

    // The English texts are loaded at this point, so a Polish title shows that the caption does
    // not follow the language.
    QCOMPARE(about.windowTitle(), u"Informacje o producencie"_s);
    QVERIFY(about.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(about.windowType(), Qt::Dialog);
    QVERIFY(about.isModal());
    // Equal minimum and maximum sizes fix the window at 495 x 272, the size of the backdrop imgBkg
    // in layout_data().
    QCOMPARE(about.minimumSize(), QSize(495, 272));
    QCOMPARE(about.maximumSize(), QSize(495, 272));
    // Callers keep the window on the stack, where deletion on close would destroy it a second
    // time.
    QVERIFY(!about.testAttribute(Qt::WA_DeleteOnClose));

    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(about.size(), QSize(495, 272));
    // Compared with the whole screen: the window is centred there and not on its owner, which is
    // not shown in this test.
    QCOMPARE(about.geometry().center(), about.screen()->geometry().center());
    // No control takes the focus away from the window's own key handling.
    QCOMPARE(QApplication::focusWidget(), nullptr);
}

// Row names are the object names that layout() looks up through currentDataTag(), so renaming a
// row changes which control is tested. The rectangles may overlap: lnAppNAme covers y 200 to 220
// and lbAppVersion starts at y 220.
void TestAbout::layout_data() {
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<Qt::CursorShape>("cursor");

    const auto arrow = Qt::ArrowCursor;
    const auto hand = Qt::PointingHandCursor;
    QTest::newRow("imgBkg") << QRect(0, 0, 495, 272) << true << arrow;
    QTest::newRow("imgLogo") << QRect(208, 120, 79, 79) << true << arrow;
    QTest::newRow("lbAppVersion") << QRect(197, 220, 100, 21) << false << arrow;
    QTest::newRow("lbAllRights") << QRect(5, 240, 485, 13) << false << arrow;
    QTest::newRow("lbAdditionalInfo") << QRect(8, 254, 480, 13) << false << arrow;
    // This picture closes the window on a click, hence the hand. The web address has the hand too,
    // but its width depends on the font, so webAddressFitsItsField() checks it separately.
    QTest::newRow("Image") << QRect(385, 238, 100, 28) << true << hand;
    QTest::newRow("lbPolishManufacturer") << QRect(5, 93, 485, 20) << false << arrow;
    QTest::newRow("lnAppNAme") << QRect(97, 200, 300, 21) << false << arrow;
}

void TestAbout::layout() {
    QFETCH(QRect, geometry);
    QFETCH(bool, picture);
    QFETCH(Qt::CursorShape, cursor);

    TFAbout about(nullptr, u"tagline"_s, u"title"_s, u"2.09"_s, u"rights"_s, QString());
    const auto* control = about.findChild<QLabel*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(control != nullptr);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->cursor().shape(), cursor);
    QCOMPARE(control->focusPolicy(), Qt::NoFocus);
    if (picture) {
        QVERIFY(!control->pixmap().isNull());
        // Measured in logical units, so a backdrop of 990 x 544 pixels at a pixel ratio of 2 still
        // counts as 495 x 272.
        QCOMPARE(control->pixmap().deviceIndependentSize().toSize(), geometry.size());
    } else {
        // The texts lie over the backdrop picture, and a filled label background would cover it.
        QVERIFY(!control->autoFillBackground());
        QVERIFY(control->alignment().testFlag(Qt::AlignHCenter));
    }
}

// The address is wider than the field the layout gives it (8, 254, 137 x 13):
// the field keeps its place and height and grows to the right just enough.
void TestAbout::webAddressFitsItsField() {
    TFAbout about(nullptr, u"tagline"_s, u"title"_s, u"2.09"_s, u"rights"_s, QString());
    const auto* address = about.findChild<QLabel*>(u"lbWWW"_s);
    const auto* closePicture = about.findChild<QLabel*>(u"Image"_s);
    QVERIFY(address != nullptr && closePicture != nullptr);

    QCOMPARE(address->pos(), QPoint(8, 254));
    QCOMPARE(address->height(), 13);
    // The width follows the font in use, so it gets bounds and not a fixed value: at least the 137
    // of the layout, at least what the text needs, and an end to the left of the close picture,
    // which starts at x = 385.
    QVERIFY(address->width() >= 137);
    QVERIFY(address->width() >= address->fontMetrics().horizontalAdvance(address->text()));
    QVERIFY(address->geometry().right() < closePicture->geometry().left());
    QCOMPARE(address->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(address->focusPolicy(), Qt::NoFocus);
    QVERIFY(address->font().bold() && address->font().underline());
}

// Texts come from elsewhere and are shown exactly as given, markup included.
void TestAbout::textsArePlain() {
    const QString tagline = u"<b>x</b>"_s;
    const QString title = u"<i>QEL Trovix</i>"_s;
    const QString version = u"<u>2.09</u>"_s;
    const QString rights = u"&lt;rights&gt;"_s;
    const QString info = u"<a href=\"http://x.example\">info</a>"_s;
    TFAbout about(nullptr, tagline, title, version, rights, info);

    // A label that cannot be found reads as "(missing)", so it is reported as a wrong text and
    // does not crash the test.
    const auto text = [&about](const char* name) {
        const auto* label = about.findChild<QLabel*>(QString::fromLatin1(name));
        return label != nullptr ? label->text() : u"(missing)"_s;
    };
    QCOMPARE(text("lbPolishManufacturer"), tagline);
    QCOMPARE(text("lnAppNAme"), title);
    QCOMPARE(text("lbAppVersion"), version);
    QCOMPARE(text("lbAllRights"), rights);
    QCOMPARE(text("lbAdditionalInfo"), info);
    QCOMPARE(text("lbWWW"), u"www.qel-technology.example"_s);

    // Counting guards the loop below, which would also pass if it found no text label. The six are
    // the tagline, title, version, rights, additional information and web address; the other three
    // labels hold pictures.
    int textLabels = 0;
    for (const QLabel* label : about.findChildren<QLabel*>()) {
        if (!label->pixmap().isNull())
            continue;
        ++textLabels;
        // text() returns the raw string even from a label that renders rich text, so the
        // comparisons above cannot tell whether markup is interpreted. The format decides that.
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
        QVERIFY2(!label->openExternalLinks(), qPrintable(label->objectName()));
    }
    QCOMPARE(textLabels, 6);
}

void TestAbout::rightsLine_data() {
    QTest::addColumn<bool>("polish");
    QTest::addColumn<QString>("expected");

    QTest::newRow("English") << false << u"All rights reserved"_s;
    QTest::newRow("Polish") << true << u"Wszystkie prawa zastrzeżone"_s;
}

void TestAbout::rightsLine() {
    QFETCH(bool, polish);
    QFETCH(QString, expected);

    // The window receives finished strings, so the language has to be set before the constructor's
    // arguments are evaluated.
    if (polish)
        FDM->LoadPolishTexts();
    TFAbout about(nullptr, sTagline.Text(), u"QEL Trovix"_s, u"2.09"_s, sAllRightsReserved.Text(),
                  QString());
    const auto* rights = about.findChild<QLabel*>(u"lbAllRights"_s);
    QVERIFY(rights != nullptr);
    QCOMPARE(rights->text(), expected);
}

void TestAbout::keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("target"); // a control that receives the key, or the window
    QTest::addColumn<bool>("closes");

    const Qt::KeyboardModifiers none;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << QString() << true;
    QTest::newRow("Return") << int(Qt::Key_Return) << none << QString() << true;
    // Keypad Enter is a key code of its own and arrives with KeypadModifier, so a handler that
    // insists on no modifiers would miss it.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << QString() << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << none << QString() << true;
    QTest::newRow("Shift+Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                  << QString() << true;
    // The key is delivered to a label and closes the window only if it gets from there to the
    // window's own handling.
    QTest::newRow("Escape at a control") << int(Qt::Key_Escape) << none << u"lbWWW"_s << true;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << none << QString() << false;
    // Qt reports Shift+Tab as Key_Backtab, not as Key_Tab with Shift.
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                               << QString() << false;
    QTest::newRow("A") << int(Qt::Key_A) << none << QString() << false;
    QTest::newRow("F1") << int(Qt::Key_F1) << none << QString() << false;
    QTest::newRow("Left") << int(Qt::Key_Left) << none << QString() << false;
    QTest::newRow("Tab at a control") << int(Qt::Key_Tab) << none << u"Image"_s << false;
}

void TestAbout::keys() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, target);
    QFETCH(bool, closes);

    TFAbout about(nullptr, u"tagline"_s, u"title"_s, u"2.09"_s, u"rights"_s, QString());
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));

    if (target.isEmpty()) {
        // Through the window system, as a real key press travels.
        QTest::keyClick(about.windowHandle(), Qt::Key(key), modifiers);
    } else {
        auto* control = about.findChild<QWidget*>(target);
        QVERIFY(control != nullptr);
        QTest::keyClick(control, Qt::Key(key), modifiers);
    }
    // The window was exposed a moment ago, so a hidden window here is the result of the key.
    QCOMPARE(about.isVisible(), !closes);
}

// The zero timer is queued before exec() and fires inside the modal loop. closedByClick is stored
// before reject() runs, because after that call the window is hidden whether or not the click
// worked.
void TestAbout::clickOnClosePictureEndsModalLoop() {
    TDragCountingAbout about(nullptr, u"tagline"_s, u"title"_s, u"2.09"_s, u"rights"_s, QString());
    const QPoint closePicture = CentreOf(about, "Image");
    QCOMPARE(NameAt(about, closePicture), u"Image"_s);

    bool closedByClick = false;
    QTimer::singleShot(0, &about, [&about, &closedByClick, closePicture] {
        if (QTest::qWaitForWindowExposed(&about)) {
            QTest::mouseClick(about.windowHandle(), Qt::LeftButton, {}, closePicture);
            closedByClick = !about.isVisible();
        }
        // Never leave the modal loop hanging when the click did not close it.
        about.reject();
    });
    about.exec();

    QVERIFY(closedByClick);
    QCOMPARE(about.Drags, 0);
}

void TestAbout::dragSources_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("topControl");
    QTest::addColumn<bool>("drags");

    // Points where the named control is the topmost one (controls overlap).
    const auto left = Qt::LeftButton;
    QTest::newRow("backdrop") << QPoint(20, 20) << left << u"imgBkg"_s << true;
    QTest::newRow("backdrop, right button")
        << QPoint(20, 20) << Qt::RightButton << u"imgBkg"_s << true;
    QTest::newRow("backdrop, middle button")
        << QPoint(480, 150) << Qt::MiddleButton << u"imgBkg"_s << true;
    // The middle of the logo: 208 + 39 = 247 and 120 + 39 = 159.
    QTest::newRow("logo") << QPoint(247, 159) << left << u"imgLogo"_s << true;
    QTest::newRow("version") << QPoint(247, 230) << left << u"lbAppVersion"_s << true;
    QTest::newRow("rights") << QPoint(200, 246) << left << u"lbAllRights"_s << true;
    // This label and the web address both start at (8, 254). x = 250 is to the right of the
    // address, while x = 70, used below, is on it.
    QTest::newRow("additional information")
        << QPoint(250, 261) << left << u"lbAdditionalInfo"_s << true;
    QTest::newRow("tagline") << QPoint(247, 100) << left << u"lbPolishManufacturer"_s << true;
    QTest::newRow("title") << QPoint(120, 205) << left << u"lnAppNAme"_s << true;
    // These two controls act on the left button. With the right button they must neither drag the
    // window nor do their own work.
    QTest::newRow("web address, right button")
        << QPoint(70, 260) << Qt::RightButton << u"lbWWW"_s << false;
    QTest::newRow("close picture, right button")
        << QPoint(435, 252) << Qt::RightButton << u"Image"_s << false;
}

void TestAbout::dragSources() {
    QFETCH(QPoint, point);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, topControl);
    QFETCH(bool, drags);

    TDragCountingAbout about(nullptr, u"tagline"_s, u"title"_s, u"2.09"_s, u"rights"_s, QString());
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // Checks the table itself: if the layout changes and another control comes to the top, the row
    // fails here before a press is credited to the wrong control.
    QCOMPARE(NameAt(about, point), topControl);

    // Press and release are sent apart, so the first count shows that a drag starts on the press.
    QTest::mousePress(about.windowHandle(), button, {}, point);
    QCOMPARE(about.Drags, drags ? 1 : 0);
    QTest::mouseRelease(about.windowHandle(), button, {}, point);
    // A press that drags does nothing else; the left button on the web address
    // and the close picture is webAddressOpensAndWindowStays' and
    // clickOnClosePictureEndsModalLoop's.
    QCOMPARE(about.Drags, drags ? 1 : 0);
    QVERIFY(about.isVisible());
    QVERIFY(FUrls.Urls.isEmpty());
}

void TestAbout::webAddressOpensAndWindowStays() {
    TDragCountingAbout about(nullptr, u"tagline"_s, u"title"_s, u"2.09"_s, u"rights"_s, QString());
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    const QPoint address = CentreOf(about, "lbWWW");
    QCOMPARE(NameAt(about, address), u"lbWWW"_s);

    QTest::mouseClick(about.windowHandle(), Qt::LeftButton, {}, address);
    QCOMPARE(FUrls.Urls, QList<QUrl>{QUrl(u"http://www.qel-technology.example"_s)});
    QVERIFY(about.isVisible());
    QCOMPARE(about.Drags, 0);

    // Pressed on the address but released elsewhere: no click.
    QTest::mousePress(about.windowHandle(), Qt::LeftButton, {}, address);
    // Qt sends the release to the control that took the press, so that control has to check where
    // it happened. (300, 30) lies well outside it.
    QTest::mouseRelease(about.windowHandle(), Qt::LeftButton, {}, QPoint(300, 30));
    QCOMPARE(FUrls.Urls.size(), 1);
}

// The way the main window's About command uses the window: a fresh window on
// the stack for each run, modal, gone when exec() returns.
void TestAbout::twoRunsGiveTwoWindowsOneAfterTheOther() {
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    // Filled from inside each run, because after exec() the window is hidden and no longer modal.
    QList<qsizetype> windowsDuringRun;
    QList<bool> modalDuringRun;
    QList<QPointer<TFAbout>> shown;
    for (int run = 0; run < 2; ++run) {
        TFAbout about(&owner, sTagline.Text(), u"QEL Trovix"_s, u"2.09"_s,
                      sAllRightsReserved.Text(), QString());
        shown.append(&about);
        // Tied to the window as its context, so the timer cannot fire once that window is
        // destroyed.
        QTimer::singleShot(0, &about, [&] {
            // A window left over from the first run would make this 2 in the second.
            windowsDuringRun.append(owner.findChildren<TFAbout*>().size());
            modalDuringRun.append(QApplication::activeModalWidget() == &about);
            QTest::keyClick(&about, Qt::Key_Escape);
        });
        QTimer::singleShot(2000, &about, &QDialog::reject); // never hang on a failure
        about.exec();
        QVERIFY(!about.isVisible());
    }

    QCOMPARE(windowsDuringRun, (QList<qsizetype>{1, 1}));
    QCOMPARE(modalDuringRun, (QList<bool>{true, true}));
    // A QPointer becomes null when its object is destroyed, so null entries show that each window
    // ended with its pass through the loop.
    QVERIFY(shown.at(0).isNull());
    QVERIFY(shown.at(1).isNull());
    QVERIFY(owner.findChildren<TFAbout*>().isEmpty());
}

// The variable has to be set before QApplication and the data module exist, for which QTEST_MAIN
// leaves no room. configHome is declared first and therefore destroyed last, after the test object
// that owns the data module. Without a usable directory the program ends with 1 and does not run
// against the user's own settings.
int main(int argc, char** argv) {
    QTemporaryDir configHome;
    if (!configHome.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QApplication app(argc, argv);
    TestAbout test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_about.moc"
