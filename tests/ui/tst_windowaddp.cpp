// The network settings of a Digi module from the window, driven as a user
// would: the dialog refuses bad input with its reason, shows a wrong password,
// sends on OK, and after the module's restart the window searches again and
// selects the module by its MAC at its new address; a request stopped while
// out is not repeated behind the corrected one. In a namespace of its
// own: the connection trovix0 is 10.77.9.1/24; the fake module answers from
// its factory address 192.168.77.60 (outside the subnet) and, once restarted
// with its new settings, from 10.77.9.50, where its controller listens.
#include "addp_codec.h"
#include "catalogue.h"
#include "controller_query_codec.h"
#include "fake_peers.h"
#include "fake_replies.h"
#include "main_window.h"
#include "network_settings_dialog.h"
#include "settings_format.h"
#include "texts.h"
#include "window_test_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString FactoryAddress = u"192.168.77.60"_s;
const QString NewAddress = u"10.77.9.50"_s;
const QString ModuleMAC = u"00:40:9D:00:77:60"_s;
const QByteArray MACBytes("\x00\x40\x9D\x00\x77\x60", 6);
const QByteArray Password = "s3cret-60";

QByteArray Field(int tag, const QByteArray& value) {
    return QByteArray(1, char(tag)) + QByteArray(1, char(value.size())) + value;
}

QByteArray Frame(int type, const QByteArray& payload) {
    QByteArray out("DIGI");
    for (const int byte :
         {type >> 8, type & 0xff, int(payload.size()) >> 8, int(payload.size()) & 0xff})
        out.append(char(byte));
    return out + payload;
}

QByteArray AddressBytes(const QString& ip) {
    QByteArray out;
    for (const QString& part : ip.split(u'.'))
        out.append(char(part.toInt()));
    return out;
}

// A Digi module that takes the static settings and applies them at its
// restart; told so, it takes requests without answering them.
class TFakeDigi {
public:
    QList<TFakeReply> Answer(const QByteArray& request) {
        const QMutexLocker lock(&FMutex);
        if (request == ADDPRequest()) {
            return {{FAddress, Frame(2, Field(1, MACBytes) + Field(2, AddressBytes(FAddress)) +
                                            Field(3, AddressBytes(u"255.255.255.0"_s)) +
                                            Field(13, "Connect ME"))}};
        }
        if (request.size() < 8 || !request.startsWith("DIGI"))
            return {};
        const int type = request[5];
        const qsizetype macAt = type == 3 ? 20 : 8;
        if ((type != 3 && type != 5) || request.size() < macAt + 7 ||
            request.mid(macAt, 6) != MACBytes)
            return {};
        const QByteArray password = request.mid(macAt + 7, quint8(request[macAt + 6]));
        const bool ok = password == Password;
        ++FRequests;
        const QByteArray response =
            Frame(type + 1, Field(1, MACBytes) + Field(10, QByteArray(1, ok ? '\0' : '\xff')) +
                                Field(17, QByteArray(1, ok ? '\0' : '\1')));
        const QString from = FAddress;
        if (ok && type == 3) {
            FPending = u"%1.%2.%3.%4"_s.arg(quint8(request[8]))
                           .arg(quint8(request[9]))
                           .arg(quint8(request[10]))
                           .arg(quint8(request[11]));
            FStaticRequests.append(FPending);
        }
        if (ok && type == 5 && !FPending.isEmpty())
            FAddress = FPending;
        if (FUnanswered > 0) {
            --FUnanswered;
            return {};
        }
        return {{from, response}};
    }
    int Requests() const {
        const QMutexLocker lock(&FMutex);
        return FRequests;
    }
    // The next requests are carried out, and their answers lost.
    void LeaveUnanswered(int requests) {
        const QMutexLocker lock(&FMutex);
        FUnanswered = requests;
    }
    // The address of each static request taken, in order, and the last.
    QStringList StaticRequests() const {
        const QMutexLocker lock(&FMutex);
        return FStaticRequests;
    }
    QString Pending() const {
        const QMutexLocker lock(&FMutex);
        return FPending;
    }

private:
    mutable QMutex FMutex;
    QString FAddress = FactoryAddress;
    QString FPending;
    QStringList FStaticRequests;
    int FRequests = 0;
    int FUnanswered = 0;
};

} // namespace

class TestWindowADDP : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void moduleBroughtIntoItsSubnet();
    void restartSkippingTheCountdown();
    void stoppedThenCorrected();

private:
    bool WaitIdle() const;
    TTreeRef Tree() const { return DeviceTree(FWindow.get()); }
    TNodeRef Node(const QString& prefix) const { return FindNode(Tree(), prefix); }
    QAction* Action(const QString& name) const { return FWindow->findChild<QAction*>(name); }

    std::unique_ptr<TDM> FDM;
    TFakeDigi FDigi;
    std::unique_ptr<TFakeUDPResponder> FResponder;
    std::unique_ptr<TFakeController> FController;
    std::unique_ptr<TfMain> FWindow;
};

void TestWindowADDP::initTestCase() {
    FDM = std::make_unique<TDM>();
    DM = FDM.get();
    DM->Config.LanguageID = LangEnglish;
    // The restart wait is a setting; a test has no 15 s to spare.
    DM->Config.ModuleRestartSeconds = 1;
    FResponder = std::make_unique<TFakeUDPResponder>(
        ADDPPort,
        [this](const QByteArray& request, const QString&) { return FDigi.Answer(request); },
        ADDPGroup, "10.77.9.1");
    const QString controllerCode = DM->DeviceTypeNames.rbegin()->first;
    FController = std::make_unique<TFakeController>(
        NewAddress, QueryPort, TFakeController::TMode::Answer, QByteArray("Ok\x01", 3),
        FakeIdentification(controllerCode));
    FWindow = std::make_unique<TfMain>();
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    QVERIFY(WaitIdle());
}

void TestWindowADDP::cleanupTestCase() {
    FWindow.reset();
    FDM.reset();
    // The password typed is kept nowhere.
    const QSettings settings = OpenUserSettings();
    for (const QString& key : settings.allKeys())
        QVERIFY2(!settings.value(key).toString().contains(QString::fromLatin1(Password)),
                 qPrintable(key));
}

bool TestWindowADDP::WaitIdle() const {
    return QTest::qWaitFor(
        [this] { return !FWindow->Run().Busy() && !FWindow->Run().InRequestLoop(); },
        TDiscoveryRun::SafetyMs + 5000);
}

void TestWindowADDP::moduleBroughtIntoItsSubnet() {
    TNodeRef factory = Node(FactoryAddress);
    QVERIFY2(factory, qPrintable(TreeOutline(Tree()).join(u'\n')));
    // Outside, and so out of reach of the controller's query.
    QCOMPARE(factory->toolTip(0), u"Subnet: outside 10.77.9.0/24\nController: no answer"_s);
    Tree()->setCurrentItem(factory);
    QVERIFY(Action(u"acNetworkSettings"_s)->isEnabled());
    QVERIFY(Action(u"acRestartModule"_s)->isEnabled());
    QCOMPARE(Action(u"acNetworkSettings"_s)->text(), u"Network settings…"_s);
    // The row that tells the module is outside offers the way in.
    bool offered = false;
    for (QTreeWidgetItemIterator it(PropertyList(FWindow.get())); *it; ++it)
        offered = offered || ((*it)->text(0) == u"Subnet"_s &&
                              (*it)->toolTip(1).startsWith(u"Network settings"_s));
    QVERIFY(offered);

    // What the user sees in the dialog, gathered while it is open.
    QString offeredIP, offeredMask, placeholder, defaultPassword, badIPReason, badMaskReason,
        wrongPassword;
    bool masked = false, restartOffered = false, stayedOpen = false;
    int requestsBeforeOK = -1;
    QTimer::singleShot(0, this, [&] {
        QPointer<TFNetworkSettings> dialog =
            qobject_cast<TFNetworkSettings*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        const auto edit = [&](const char* name) {
            return dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
        };
        const auto error = [&] { return dialog->findChild<QLabel*>(u"lbError"_s); };
        offeredIP = edit("edIP")->text();
        placeholder = edit("edIP")->placeholderText();
        offeredMask = edit("edMask")->text();
        defaultPassword = edit("edPassword")->text();
        masked = edit("edPassword")->echoMode() == QLineEdit::Password;
        restartOffered = dialog->findChild<QCheckBox*>(u"cbRestart"_s)->isChecked();

        edit("edIP")->setText(u"10.77.9.256"_s);
        dialog->accept();
        badIPReason = error()->isVisible() ? error()->text() : QString();
        edit("edIP")->setText(NewAddress);
        edit("edMask")->setText(u"255.255.0.255"_s);
        dialog->accept();
        badMaskReason = error()->isVisible() ? error()->text() : QString();
        stayedOpen = dialog->isVisible();
        requestsBeforeOK = FDigi.Requests();

        edit("edMask")->setText(u"255.255.255.0"_s);
        edit("edGateway")->setText(u"10.77.9.1"_s);
        dialog->accept(); // the offered default is not this module's password
        if (!QTest::qWaitFor([&] { return !dialog || error()->isVisible(); }, 20'000) || !dialog)
            return;
        wrongPassword = error()->text();
        edit("edPassword")->setText(QString::fromLatin1(Password));
        dialog->accept();
        // Closes itself once the module restarts; a safety net otherwise.
        if (!QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 30'000) && dialog)
            dialog->reject();
    });
    Action(u"acNetworkSettings"_s)->trigger();

    QCOMPARE(offeredIP, QString());
    QCOMPARE(placeholder, u"10.77.9.0/24"_s);
    QCOMPARE(offeredMask, u"255.255.255.0"_s);
    QCOMPARE(defaultPassword, u"dbps"_s);
    QVERIFY(masked);
    QVERIFY(restartOffered);
    QCOMPARE(badIPReason, u"\"10.77.9.256\" is not an IPv4 address."_s);
    QCOMPARE(badMaskReason,
             u"\"255.255.0.255\" is not a subnet mask (from 255.0.0.0 to 255.255.255.252)."_s);
    QVERIFY(stayedOpen);
    QCOMPARE(requestsBeforeOK, 0); // nothing went out before a valid OK
    QCOMPARE(wrongPassword, u"Wrong password: the module changed nothing."_s);

    // The outcome, and the countdown to the search.
    auto* wait = FWindow->findChild<QDialog*>(u"TFRestartWait"_s);
    QVERIFY(wait);
    QCOMPARE(wait->findChild<QLabel*>(u"lbOutcome"_s)->text(), u"Done: the module restarts."_s);
    QVERIFY2(wait->findChild<QLabel*>(u"lbCountdown"_s)
                 ->text()
                 .startsWith(u"The module restarts; searching again in "_s),
             qPrintable(wait->findChild<QLabel*>(u"lbCountdown"_s)->text()));

    // The search after the restart finds it at its new address and selects it.
    QTRY_VERIFY_WITH_TIMEOUT(Node(NewAddress) && Tree()->currentItem() == Node(NewAddress) &&
                                 !FWindow->Run().Busy(),
                             TDiscoveryRun::SafetyMs + 10'000);
    const TTVItemsHolder* holder = TfMain::HolderOf(Tree()->currentItem());
    QVERIFY(holder && holder->IsDevice);
    QCOMPARE(DeviceMAC(*holder->Device), ModuleMAC);
    QVERIFY(Node(NewAddress)->toolTip(0).isEmpty()); // no longer outside
    QVERIFY(!Node(FactoryAddress) || Node(FactoryAddress)->text(0).contains(u"[not found"_s));
}

// "Restart module" asks for the password alone; "Search now" cuts the wait.
void TestWindowADDP::restartSkippingTheCountdown() {
    DM->Config.ModuleRestartSeconds = 600;
    TNodeRef module = Node(NewAddress);
    QVERIFY(module);
    Tree()->setCurrentItem(module);
    QVERIFY(Action(u"acRestartModule"_s)->isEnabled());

    bool addressAsked = true, closed = false;
    QString wrongPassword;
    QTimer::singleShot(0, this, [&] {
        QPointer<TFNetworkSettings> dialog =
            qobject_cast<TFNetworkSettings*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        addressAsked = dialog->findChild<QLineEdit*>(u"edIP"_s) != nullptr;
        auto* password = dialog->findChild<QLineEdit*>(u"edPassword"_s);
        auto* error = dialog->findChild<QLabel*>(u"lbError"_s);
        dialog->accept(); // the default password
        if (!QTest::qWaitFor([&] { return !dialog || error->isVisible(); }, 20'000) || !dialog)
            return;
        wrongPassword = error->text();
        password->setText(QString::fromLatin1(Password));
        dialog->accept();
        closed = QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 20'000);
        if (!closed && dialog)
            dialog->reject();
    });
    Action(u"acRestartModule"_s)->trigger();
    QVERIFY(!addressAsked);
    QCOMPARE(wrongPassword, u"Wrong password: the module changed nothing."_s);
    QVERIFY(closed);

    auto* wait = FWindow->findChild<QDialog*>(u"TFRestartWait"_s);
    QVERIFY(wait);
    QCOMPARE(wait->findChild<QLabel*>(u"lbCountdown"_s)->text(),
             u"The module restarts; searching again in 600 seconds."_s);
    wait->findChild<QPushButton*>(u"btSearchNow"_s)->click();
    QVERIFY(FWindow->Run().InRequestLoop()); // at once, not in 600 s
    QTRY_VERIFY_WITH_TIMEOUT(!FWindow->Run().Busy() && Node(NewAddress) &&
                                 Tree()->currentItem() == Node(NewAddress),
                             TDiscoveryRun::SafetyMs + 10'000);
}

// The module takes a mistyped address without answering. Esc, while the
// request is out, stops it instead of closing: the dialog says the module may
// have taken it and takes input again; the corrected address sent next is the
// last the module gets, as no repetition of the stopped request follows it.
void TestWindowADDP::stoppedThenCorrected() {
    DM->Config.ModuleRestartSeconds = 600;
    TNodeRef module = Node(NewAddress);
    QVERIFY(module);
    Tree()->setCurrentItem(module);
    const qsizetype before = FDigi.StaticRequests().size();
    FDigi.LeaveUnanswered(1);

    QString cancelText, busyText, stoppedText, idleText, doneText;
    bool stayedOpen = false, okEnabled = false;
    QElapsedTimer sinceFirst;
    QTimer::singleShot(0, this, [&] {
        QPointer<TFNetworkSettings> dialog =
            qobject_cast<TFNetworkSettings*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        const auto edit = [&](const char* name) {
            return dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
        };
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
        cancelText = cancel->text();
        edit("edIP")->setText(u"10.77.9.51"_s);
        edit("edPassword")->setText(QString::fromLatin1(Password));
        dialog->findChild<QCheckBox*>(u"cbRestart"_s)->setChecked(false);
        dialog->accept();
        busyText = cancel->text();
        if (!QTest::qWaitFor([&] { return FDigi.StaticRequests().size() > before; }, 10'000))
            return;
        sinceFirst.start();
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        stayedOpen = dialog && dialog->isVisible();
        if (!stayedOpen)
            return;
        stoppedText = dialog->findChild<QLabel*>(u"lbError"_s)->text();
        idleText = cancel->text();
        okEnabled = buttons->button(QDialogButtonBox::Ok)->isEnabled();

        edit("edIP")->setText(NewAddress);
        QTest::keyClick(edit("edIP"), Qt::Key_Return);
        auto* outcome = dialog->findChild<QLabel*>(u"lbOutcome"_s);
        if (QTest::qWaitFor([&] { return !dialog || outcome->text() == sADDPDone.Text(); },
                            10'000) &&
            dialog)
            doneText = outcome->text();
        if (dialog)
            dialog->reject();
    });
    Action(u"acNetworkSettings"_s)->trigger();

    QCOMPARE(busyText, u"Stop"_s);
    QVERIFY(stayedOpen);
    QCOMPARE(
        stoppedText,
        u"Stopped before the module answered: it may have taken the new settings all the same."_s);
    QCOMPARE(idleText, cancelText);
    QVERIFY(okEnabled);
    QCOMPARE(doneText, u"Done: the module took the settings."_s);
    // Past the time the stopped request's repetition would have gone out.
    QTest::qWait(
        int(std::max<qint64>(0, TADDPConfigure::ResponseWaitMs + 700 - sinceFirst.elapsed())));
    QCOMPARE(FDigi.StaticRequests().mid(before), (QStringList{u"10.77.9.51"_s, NewAddress}));
    QCOMPARE(FDigi.Pending(), NewAddress);
}

TROVIX_WINDOW_TEST_MAIN(TestWindowADDP)

#include "tst_windowaddp.moc"
