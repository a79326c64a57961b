// A start by an ordinary user: searching needs no privilege on this platform,
// so the window runs its search and warns of nothing. CTest runs this program
// as user 65534 (nobody) in a namespace of its own, with a QEL module and its
// controller, a Lantronix module and a Digi module (multicast) beside it.
#include "addp_codec.h"
#include "catalogue.h"
#include "controller_query_codec.h"
#include "fake_peers.h"
#include "fake_replies.h"
#include "lantronix_codec.h"
#include "main_window.h"
#include "qel_codec.h"
#include "user_rights.h"
#include "window_test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString QELModule = u"10.77.9.20"_s;
const QString LantronixModule = u"10.77.9.30"_s;
const QString DigiModule = u"10.77.9.40"_s;

} // namespace

class TestUserRights : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ordinaryUserSearches();
};

void TestUserRights::ordinaryUserSearches() {
    QVERIFY2(geteuid() != 0 && getuid() != 0,
             "runs as an ordinary user (CTest starts it as uid 65534)");
    QVERIFY(UserMaySearch());

    TDM dm(TConfigPersistence::LoadOnly);
    DM = &dm;
    const QString controllerCode = u"ST10"_s;
    QVERIFY(DM->FindDeviceTypeName(controllerCode));
    TFakeUDPResponder qel(QELPort, [](const QByteArray& request, const QString&) {
        QList<TFakeReply> replies;
        if (request == "QEL?")
            replies.append({QELModule, FakeQELReply("QNE")});
        return replies;
    });
    TFakeUDPResponder lantronix(LantronixPort, [](const QByteArray& request, const QString&) {
        QList<TFakeReply> replies;
        if (request == LantronixRequest(LantronixFirmwareQuery))
            replies.append({LantronixModule, FakeLantronixF5()});
        if (request == LantronixRequest(LantronixProductQuery))
            replies.append({LantronixModule, FakeLantronixF7()});
        return replies;
    });
    TFakeUDPResponder digi(
        ADDPPort,
        [](const QByteArray&, const QString&) -> QList<TFakeReply> {
            return {{DigiModule, FakeADDPReply()}};
        },
        ADDPGroup, "10.77.9.1");
    TFakeController controller(QELModule, QueryPort, TFakeController::TMode::Answer,
                               QByteArray("Ok\x01", 3), FakeIdentification(controllerCode));

    TModalCatcher modals;
    auto window = std::make_unique<TfMain>();
    QVERIFY(!window->NotAdmin());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!window->Run().Busy() && !window->Run().Searching(), 20000);

    // Every module answered the unprivileged sockets, and the controller the
    // unprivileged query.
    const TTreeRef tree = DeviceTree(window.get());
    const QString outline = TreeOutline(tree).join(u'\n');
    for (const QString& module : {QELModule, LantronixModule, DigiModule})
        QVERIFY2(FindNode(tree, module), qPrintable(module + u" missing from:\n"_s + outline));
    QCOMPARE(controller.Connections(), 1);
    QVERIFY2(outline.contains(DM->FindDeviceTypeName(controllerCode)->Text()), qPrintable(outline));
    QCOMPARE(modals.Texts, QStringList());
    QVERIFY(window->isVisible());
    window.reset();
    DM = nullptr;
}

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u"config"_s)));
    qputenv("LC_ALL", "en_US.UTF-8");
    QApplication app(argc, argv);
    TestUserRights test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_userrights.moc"
