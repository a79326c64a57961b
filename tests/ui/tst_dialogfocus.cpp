// The input dialogs at the keyboard alone: each opens with the focus in its
// first field, drawn with a focus frame, so that what is typed before any
// click lands there (in place of what the field offered); a reason the dialog
// gives for refused input goes as soon as its field changes, and only then.
#include "catalogue.h"
#include "input_dialogs.h"
#include "network_settings_dialog.h"
#include "texts.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

enum class TDialog { Note, Addresses, Settings, SettingsOutside, RestartOnly };

std::unique_ptr<QDialog> MakeDialog(TDialog which) {
    const QString module = u"10.77.9.50 (Digi Connect ME)"_s;
    TNetworkSettingsOffer offer{u"10.77.9.50"_s, u"255.255.255.0"_s, u"10.77.9.1"_s, QString(),
                                u"10.77.9.1"_s};
    switch (which) {
    case TDialog::Note:
        return std::make_unique<TFNote>(nullptr, module, u"platform 2"_s);
    case TDialog::Addresses:
        return std::make_unique<TFAddresses>(nullptr, u"10.77.9.20"_s);
    case TDialog::Settings:
        break;
    case TDialog::SettingsOutside:
        offer.IP.clear();
        offer.Placeholder = u"10.77.9.0/24"_s;
        break;
    case TDialog::RestartOnly:
        return std::make_unique<TFNetworkSettings>(nullptr, TFNetworkSettings::TMode::RestartOnly,
                                                   module, offer, "dbps");
    }
    return std::make_unique<TFNetworkSettings>(nullptr, TFNetworkSettings::TMode::Settings, module,
                                               offer, "dbps");
}

QString FieldText(const QWidget* field) {
    if (const auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    if (const auto* box = qobject_cast<const QPlainTextEdit*>(field))
        return box->toPlainText();
    return {};
}

// Pixels that differ between two pictures of a widget, on its outer two
// pixels: where a frame is drawn, away from the text and its cursor.
int FrameDifference(const QImage& a, const QImage& b) {
    constexpr int Ring = 2;
    int differing = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const bool onFrame =
                x < Ring || y < Ring || x >= a.width() - Ring || y >= a.height() - Ring;
            differing += onFrame && a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return differing;
}

} // namespace

Q_DECLARE_METATYPE(TDialog)

class TestDialogFocus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void typingLandsInTheFirstField_data();
    void typingLandsInTheFirstField();
    void reasonGoesWhenItsFieldChanges_data();
    void reasonGoesWhenItsFieldChanges();

private:
    std::unique_ptr<TDM> FDM;
};

void TestDialogFocus::initTestCase() {
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    DM = FDM.get();
    FDM->LoadTexts(LangEnglish);
}

void TestDialogFocus::typingLandsInTheFirstField_data() {
    QTest::addColumn<TDialog>("which");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");

    QTest::newRow("note") << TDialog::Note << u"edNote"_s << u"platform 3"_s;
    QTest::newRow("addresses") << TDialog::Addresses << u"edAddresses"_s << u"10.77.9.0/24"_s;
    QTest::newRow("network settings") << TDialog::Settings << u"edIP"_s << u"10.77.9.51"_s;
    QTest::newRow("network settings, module outside its subnet")
        << TDialog::SettingsOutside << u"edIP"_s << u"10.77.9.51"_s;
    QTest::newRow("restart") << TDialog::RestartOnly << u"edPassword"_s << u"s3cret"_s;
}

void TestDialogFocus::typingLandsInTheFirstField() {
    QFETCH(TDialog, which);
    QFETCH(QString, field);
    QFETCH(QString, typed);

    const std::unique_ptr<QDialog> dialog = MakeDialog(which);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QCOMPARE(focus->objectName(), field);

    // Typed at the window, as a user does before clicking anywhere; what the
    // field offered gives way to it.
    for (const QChar c : typed)
        QTest::keyClick(dialog->windowHandle(), c.toLatin1());
    QCOMPARE(FieldText(focus), typed);

    // The frame shows where the focus is.
    const QImage focused = focus->grab().toImage();
    focus->clearFocus();
    const QImage unfocused = focus->grab().toImage();
    QVERIFY2(FrameDifference(focused, unfocused) > 0, "no focus frame");
}

void TestDialogFocus::reasonGoesWhenItsFieldChanges_data() {
    QTest::addColumn<TDialog>("which");
    QTest::addColumn<QString>("field"); // given the refused value
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("other"); // a field whose change leaves the reason; may be empty
    QTest::addColumn<QString>("fix");   // where a key makes the reason go
    QTest::addColumn<int>("fixKey");

    QTest::newRow("address list") << TDialog::Addresses << u"edAddresses"_s << u"10.77.9.300"_s
                                  << u"\"10.77.9.300\" is not an IPv4 address, range or block."_s
                                  << QString() << u"edAddresses"_s << int(Qt::Key_Delete);
    QTest::newRow("module address, then its field")
        << TDialog::Settings << u"edIP"_s << u"10.77.9.256"_s
        << u"\"10.77.9.256\" is not an IPv4 address."_s << u"edGateway"_s << u"edIP"_s
        << int(Qt::Key_Backspace);
    QTest::newRow("address in 0.0.0.0/8")
        << TDialog::Settings << u"edIP"_s << u"0.77.9.50"_s
        << u"0.77.9.50 cannot be the address of a module in this subnet."_s << u"edMask"_s
        << u"edIP"_s << int(Qt::Key_Backspace);
    QTest::newRow("mask, then its field")
        << TDialog::Settings << u"edMask"_s << u"255.255.0.255"_s
        << u"\"255.255.0.255\" is not a subnet mask (from 255.0.0.0 to 255.255.255.252)."_s
        << u"edIP"_s << u"edMask"_s << int(Qt::Key_Backspace);
    QTest::newRow("module address, then DHCP")
        << TDialog::Settings << u"edIP"_s << u"10.77.9.256"_s
        << u"\"10.77.9.256\" is not an IPv4 address."_s << u"edPassword"_s << u"rbDHCP"_s
        << int(Qt::Key_Space);
    // 200 characters of two bytes each: the field takes them, the module not.
    QTest::newRow("password") << TDialog::RestartOnly << u"edPassword"_s << QString(200, u'ż')
                              << u"The password is longer than 255 characters."_s << QString()
                              << u"edPassword"_s << int(Qt::Key_Backspace);
}

void TestDialogFocus::reasonGoesWhenItsFieldChanges() {
    QFETCH(TDialog, which);
    QFETCH(QString, field);
    QFETCH(QString, refused);
    QFETCH(QString, reason);
    QFETCH(QString, other);
    QFETCH(QString, fix);
    QFETCH(int, fixKey);

    const std::unique_ptr<QDialog> dialog = MakeDialog(which);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    auto* input = dialog->findChild<QWidget*>(field);
    QVERIFY(input);
    if (auto* line = qobject_cast<QLineEdit*>(input)) {
        line->setText(refused);
    } else {
        qobject_cast<QPlainTextEdit*>(input)->setPlainText(refused);
    }
    dialog->accept();
    QVERIFY(dialog->isVisible());
    QLabel* error = nullptr;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == reason)
            error = label;
    }
    QVERIFY2(error, qPrintable(reason));

    if (!other.isEmpty()) {
        QTest::keyClick(dialog->findChild<QWidget*>(other), Qt::Key_0);
        QVERIFY2(error->isVisible(), "the reason went with another field");
    }
    QTest::keyClick(dialog->findChild<QWidget*>(fix), Qt::Key(fixKey));
    QVERIFY(!error->isVisible());
}

// The settings of the test's own, before Qt reads them.
int main(int argc, char* argv[]) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    TestDialogFocus test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogfocus.moc"
