// A search over two connections, in a namespace of its own: the veth pair
// trovix0 (10.77.9.1) and trovix0p (10.77.8.1), one module behind each.
#include "addp_codec.h"
#include "catalogue.h"
#include "controller_query_codec.h"
#include "discovery_worker.h"
#include "fake_peers.h"
#include "fake_replies.h"
#include "lantronix_codec.h"
#include "qel_codec.h"
#include "search_run.h"

#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
    void unusablePortsAreSaidOnceAndTheRestGoesOn();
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
    run.Start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    // The responder sleeps out each delay before it reads the next request.
    QTRY_COMPARE_WITH_TIMEOUT(requests.load(), 2 * TDiscoveryWorker::RequestRounds, 10000);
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

// Another program holds every port the system could give on the second
// connection's address: none of the three protocols can bind there. Each of
// them is said once, with its port and the address, and the first connection
// is searched as usual.
void TestTwoConnections::unusablePortsAreSaidOnceAndTheRestGoesOn() {
    QStandardPaths::setTestModeEnabled(true);
    TDM dm(TConfigPersistence::LoadOnly);
    DM = &dm;
    dm.LoadEnglishTexts();

    // This namespace's own range of ports for sockets bound to port 0.
    const QString rangeFile = QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range");
    QFile range(rangeFile);
    QVERIFY(range.open(QIODevice::ReadOnly));
    const QByteArray originalRange = range.readAll();
    range.close();
    constexpr int First = 40000, Last = 40002;
    const auto setRange = [&](const QByteArray& text) {
        QFile file(rangeFile);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    QVERIFY(setRange(QByteArray::number(First) + ' ' + QByteArray::number(Last)));
    std::vector<int> held;
    for (int port = First; port <= Last; ++port) {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, "10.77.8.1", &address.sin_addr);
        QCOMPARE(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        held.push_back(fd);
    }
    const auto release = qScopeGuard([&] {
        for (const int fd : held)
            close(fd);
        setRange(originalRange);
        DM = nullptr;
    });

    const QByteArray moduleCode = dm.DeviceTypeNames.begin()->first.toLatin1();
    TFakeUDPResponder qel(QELPort,
                          [&](const QByteArray& request, const QString& from) -> QList<TFakeReply> {
                              if (request != QELRequest())
                                  return {};
                              return {{ModuleFor(from), FakeQELReply(moduleCode)}};
                          });
    const QString controllerCode = dm.DeviceTypeNames.rbegin()->first;
    TFakeController first(QStringLiteral("10.77.9.20"), QueryPort, TFakeController::TMode::Answer,
                          QByteArray("Ok\x01", 3), FakeIdentification(controllerCode));

    TDiscoveryRun run;
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    QSignalSpy unusable(&run, &TDiscoveryRun::PortUnusable);
    run.Start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TDiscoveryRun::SafetyMs);
    QList<QPair<int, QString>> said;
    for (const QList<QVariant>& signal : unusable)
        said.append({signal.at(0).value<std::uint16_t>(), signal.at(1).toString()});
    std::sort(said.begin(), said.end());
    const QString second = QStringLiteral("10.77.8.1");
    const QList<QPair<int, QString>> expected{
        {ADDPPort, second}, {QELPort, second}, {LantronixPort, second}};
    QCOMPARE(said, expected);

    QCOMPARE(run.Devices().size(), 1);
    QCOMPARE(run.Devices().first().IP, QStringLiteral("10.77.9.20"));
    QCOMPARE(run.Devices().first().DeviceType, controllerCode);
}

QTEST_GUILESS_MAIN(TestTwoConnections)
#include "tst_twoconnections.moc"
