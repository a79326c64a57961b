// Whole searches against in-process devices; runs in a namespace of its own
// whose one connection is 10.77.9.1 and whose devices are 10.77.9.20 and up.
#include "uADDPCodec.h"
#include "uDM.h"
#include "uFakePeers.h"
#include "uFakeReplies.h"
#include "uLantronixCodec.h"
#include "uQELCodec.h"
#include "uTCPQueryCodec.h"
#include "uTDiscoveryRun.h"
#include "uTQELThread.h"
#include "uTTCPThread.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QString Local = QStringLiteral("10.77.9.1");
const QString QELModule = QStringLiteral("10.77.9.20");
const QString SilentModule = QStringLiteral("10.77.9.21");
const QString StandaloneModule = QStringLiteral("10.77.9.22");
const QString LantronixModule = QStringLiteral("10.77.9.30");
const QString DigiModule = QStringLiteral("10.77.9.40");
const QString LateModule = QStringLiteral("10.77.9.50");

const TDevice* Find(const TDeviceList& devices, const QString& ip) {
    for (const TDevice& device : devices) {
        if (device.IP == ip)
            return &device;
    }
    return nullptr;
}

int Count(const TDeviceList& devices, const QString& ip) {
    int n = 0;
    for (const TDevice& device : devices)
        n += device.IP == ip ? 1 : 0;
    return n;
}

} // namespace

class TestRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void wholeSearch();
    void everyReplyOfABurstIsRecorded();
    void nothingAnsweringEndsBySafety();
    void floodIsBounded();
    void safetyEndShowsWhatWasFound();

private:
    std::unique_ptr<TDM> FDM;
    QString FModuleCode;
    QString FControllerCode;
};

void TestRun::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    DM = FDM.get();
    DM->LoadEnglishTexts();
    FModuleCode = DM->DeviceTypeNames.begin()->first;
    // A controller with the three rows name, hardware and firmware, in the device list.
    for (const auto& [code, slot] : DM->DeviceTypeNames) {
        if (!DM->IsTypeNamedOnModule(code) && !DM->IsTypeWithMemoryAndSpeed(code) &&
            code.size() == 4) {
            FControllerCode = code;
            break;
        }
    }
    QVERIFY(!FControllerCode.isEmpty());
}

void TestRun::wholeSearch() {
    const QByteArray moduleCode = FModuleCode.toLatin1();
    TFakeUDPResponder qel(
        QELPort, [&](const QByteArray& request, const QString&) -> QList<TFakeReply> {
            if (request != "QEL?")
                return {};
            return {{QELModule, FakeQELReply(moduleCode)},
                    {SilentModule, FakeQELReply(moduleCode)},
                    {StandaloneModule, FakeQELReply(moduleCode, true)},
                    // Arrives after the first query has started: asked by a second one.
                    {LateModule, FakeQELReply(moduleCode), 650}};
        });
    TFakeUDPResponder lantronix(LantronixPort,
                                [](const QByteArray& request, const QString&) -> QList<TFakeReply> {
                                    if (request == LantronixRequest(LantronixFirmwareQuery))
                                        return {{LantronixModule, FakeLantronixF5()}};
                                    if (request == LantronixRequest(LantronixProductQuery))
                                        return {{LantronixModule, FakeLantronixF7()}};
                                    return {};
                                });
    TFakeUDPResponder digi(
        ADDPPort,
        [](const QByteArray&, const QString&) -> QList<TFakeReply> {
            return {{DigiModule, FakeADDPReply()}};
        },
        ADDPGroup, "10.77.9.1");
    using TMode = TFakeController::TMode;
    const QByteArray shortHandshake("Ok\x01", 3);
    TFakeController qelController(QELModule, QueryPort, TMode::Answer, shortHandshake,
                                  FakeIdentification(FControllerCode));
    TFakeController lateController(LateModule, QueryPort, TMode::Answer, shortHandshake,
                                   FakeIdentification(FControllerCode));
    TFakeController standaloneController(StandaloneModule, QueryPort, TMode::Answer, shortHandshake,
                                         FakeIdentification(FControllerCode));

    TDiscoveryRun run;
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    QElapsedTimer clock;
    clock.start();
    run.acFindExecute();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!run.Busy());

    const TDeviceList& devices = run.Devices();
    QCOMPARE(devices.size(), 6);
    // Sorted by IP text, descending.
    for (qsizetype i = 1; i < devices.size(); ++i)
        QVERIFY(devices[i - 1].IP >= devices[i].IP);

    const TDevice* module = Find(devices, QELModule);
    QVERIFY(module);
    QCOMPARE(module->NoAnswer, 0);
    QCOMPARE(module->DeviceType, FControllerCode);
    QCOMPARE(module->LocalIP, Local);
    QCOMPARE(module->DeviceProperties.size(), 3);

    const TDevice* late = Find(devices, LateModule);
    QVERIFY(late);
    QCOMPARE(late->DeviceType, FControllerCode);
    QCOMPARE(late->DeviceProperties.size(), 3);
    QCOMPARE(lateController.Connections(), 1);
    QCOMPARE(qelController.Connections(), 1); // a later query does not ask it again

    const TDevice* silent = Find(devices, SilentModule);
    QVERIFY(silent);
    QCOMPARE(silent->NoAnswer, 1);
    QVERIFY(silent->DeviceProperties.isEmpty());

    const TDevice* standalone = Find(devices, StandaloneModule);
    QVERIFY(standalone);
    QCOMPARE(standalone->Standalone, 1);
    QCOMPARE(standaloneController.Connections(), 0);

    QCOMPARE(Count(devices, LantronixModule), 1);
    const TDevice* lantronixModule = Find(devices, LantronixModule);
    QCOMPARE(lantronixModule->ModuleProperties.size(), 4);
    QCOMPARE(lantronixModule->ModuleType, QStringLiteral("X5"));

    const TDevice* digiModule = Find(devices, DigiModule);
    QVERIFY(digiModule);
    QCOMPARE(digiModule->Kind, DiscoveryKind::Digi);
    QCOMPARE(digiModule->ModuleType, QStringLiteral("Connect ME"));

    // Every device hangs on the connection with the address; its peer has none.
    QCOMPARE(run.NICs().Count(), 2);
    for (const TNIC& nic : run.NICs().NICs())
        QCOMPARE(nic.Devices.size(), nic.IP == Local ? 6 : 0);
}

void TestRun::everyReplyOfABurstIsRecorded() {
    constexpr int Burst = 120;
    const QByteArray reply = FakeQELReply(FModuleCode.toLatin1());
    TFakeUDPResponder qel(QELPort, [&](const QByteArray&, const QString&) {
        QList<TFakeReply> replies;
        for (int i = 0; i < Burst; ++i)
            replies.append({QELModule, reply});
        return replies;
    });
    TFakeController controller(QELModule, QueryPort, TFakeController::TMode::Answer,
                               QByteArray("Ok\x01", 3), FakeIdentification(FControllerCode));
    TDiscoveryRun run;
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    QSignalSpy started(&run, &TDiscoveryRun::SearchStarting);
    // F5 pressed again while the requests still go out is ignored.
    QTimer::singleShot(300, &run, [&run] { run.acFindExecute(); });
    run.acFindExecute();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(started.size(), 1);
    QCOMPARE(run.Devices().size(), Burst);
    for (const TDevice& device : run.Devices())
        QCOMPARE(device.DeviceProperties.size(), 3);
}

void TestRun::nothingAnsweringEndsBySafety() {
    TDiscoveryRun run;
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    QSignalSpy busy(&run, &TDiscoveryRun::BusyChanged);
    QElapsedTimer clock;
    clock.start();
    run.acFindExecute();
    QVERIFY(run.Busy());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TDiscoveryRun::SafetyMs + 5000);
    QVERIFY(clock.elapsed() >= TDiscoveryRun::SafetyMs);
    QVERIFY(!run.Busy());
    QCOMPARE(busy.size(), 2);
    QVERIFY(run.Devices().isEmpty());
}

void TestRun::floodIsBounded() {
    TDeviceList devices;
    QObject window;
    TQELThread worker(&window, devices);
    worker.SetActive(true);
    worker.Discover(Local);
    const std::uint16_t port = worker.UDPServer().Binding(0).Port;
    const QByteArray reply = FakeQELReply(FModuleCode.toLatin1());
    // A device floods us while the GUI thread runs its event loop.
    std::atomic<bool> sent{false};
    std::thread flood([&] {
        for (int i = 0; i < TBaseThread::MaxRepliesPerSearch + 100; ++i) {
            SendDatagram(QELModule, Local, port, reply);
            if (i % 20 == 0) // paced, so the kernel drops none of them before we read them
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        sent = true;
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (sent)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    flood.join();
    worker.SetActive(false);
    QCOMPARE(devices.size(), qsizetype(TBaseThread::MaxRepliesPerSearch));

    // The next search counts afresh.
    worker.SetActive(true);
    worker.Discover(Local);
    SendDatagram(QELModule, Local, worker.UDPServer().Binding(0).Port, reply);
    worker.SetActive(false);
    QCOMPARE(devices.size(), qsizetype(TBaseThread::MaxRepliesPerSearch + 1));
}

void TestRun::safetyEndShowsWhatWasFound() {
    // Four modules that never accept the connection keep the query busy longer
    // than the safety period; the safety end still shows them on their connection.
    const QStringList modules{u"10.77.9.60"_s, u"10.77.9.61"_s, u"10.77.9.62"_s, u"10.77.9.63"_s};
    const QByteArray reply = FakeQELReply(FModuleCode.toLatin1());
    TFakeUDPResponder qel(QELPort, [&](const QByteArray&, const QString&) {
        QList<TFakeReply> replies;
        for (const QString& module : modules)
            replies.append({module, reply});
        return replies;
    });
    std::vector<std::unique_ptr<TFakeController>> blackholes;
    for (const QString& module : modules)
        blackholes.push_back(std::make_unique<TFakeController>(
            module, QueryPort, TFakeController::TMode::NoAccept, QByteArray(), QByteArray()));

    TDiscoveryRun run;
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    QSignalSpy changed(&run, &TDiscoveryRun::DevicesChanged);
    run.acFindExecute();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TDiscoveryRun::SafetyMs + 5000);
    QCOMPARE(changed.size(), 1);
    QVERIFY(!run.Busy());
    int attached = 0;
    for (const TNIC& nic : run.NICs().NICs())
        attached += nic.Devices.size();
    QCOMPARE(attached, modules.size());

    // The walk ends later and its end is shown too.
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, 4 * TTCPThread::ConnectTimeoutMs + 5000);
    for (const TDevice& device : run.Devices())
        QCOMPARE(device.NoAnswer, 1);
}

QTEST_GUILESS_MAIN(TestRun)
#include "tst_run.moc"
