// A search over two connections, in a namespace of its own: the veth pair
// trovix0 (10.77.9.1) and trovix0p (10.77.8.1), one module behind each.
#include "uDM.h"
#include "uFakePeers.h"
#include "uFakeReplies.h"
#include "uQELCodec.h"
#include "uTCPQueryCodec.h"
#include "uTDiscoveryRun.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

// The module on the subnet of the connection that asked.
QString ModuleFor(const QString& connection) {
    return connection.startsWith(QStringLiteral("10.77.9.")) ? QStringLiteral("10.77.9.20")
                                                             : QStringLiteral("10.77.8.20");
}

} // namespace

class TestTwoConnections : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lateReplyAfterAnEarlyQueryEnd();
};

void TestTwoConnections::lateReplyAfterAnEarlyQueryEnd() {
    QStandardPaths::setTestModeEnabled(true);
    TDM dm(TConfigPersistence::LoadOnly);
    DM = &dm;
    dm.LoadEnglishTexts();

    // The first connection's module answers at once and its controller takes
    // 400 ms, so the first query ends after the requests went out on the second
    // connection (at 800 ms), whose module answers 600 ms late. That reply
    // arrives while the search still listens there and must be recorded.
    const QByteArray moduleCode = dm.DeviceTypeNames.begin()->first.toLatin1();
    std::atomic<int> requests{0};
    TFakeUDPResponder qel(QELPort,
                          [&](const QByteArray& request, const QString& from) -> QList<TFakeReply> {
                              if (request != QELRequest())
                                  return {};
                              const int delay = requests++ == 0 ? 0 : 600;
                              return {{ModuleFor(from), FakeQELReply(moduleCode), delay}};
                          });
    const QString controllerCode = dm.DeviceTypeNames.rbegin()->first;
    const QByteArray handshake("Ok\x01", 3);
    TFakeController first(QStringLiteral("10.77.9.20"), QueryPort, TFakeController::TMode::Answer,
                          handshake, FakeIdentification(controllerCode), 400);
    TFakeController second(QStringLiteral("10.77.8.20"), QueryPort, TFakeController::TMode::Answer,
                           handshake, FakeIdentification(controllerCode), 400);

    TDiscoveryRun run;
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    QSignalSpy busy(&run, &TDiscoveryRun::BusyChanged);
    run.acFindExecute();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    QCOMPARE(requests.load(), 2);
    QCOMPARE(busy.size(), 2);

    QCOMPARE(run.Devices().size(), 2);
    for (const TDevice& device : run.Devices()) {
        QCOMPARE(device.IP, ModuleFor(device.LocalIP));
        QCOMPARE(device.NoAnswer, 0);
        QCOMPARE(device.DeviceType, controllerCode);
    }
    for (const TNIC& nic : run.NICs().NICs())
        QCOMPARE(nic.Devices.size(), 1);
    DM = nullptr;
}

QTEST_GUILESS_MAIN(TestTwoConnections)
#include "tst_twoconnections.moc"
