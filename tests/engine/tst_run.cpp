// Whole searches against in-process devices; runs in a namespace of its own
// whose one connection is 10.77.9.1 and whose devices are 10.77.9.20 and up.
#include "addp_codec.h"
#include "catalogue.h"
#include "controller_query.h"
#include "controller_query_codec.h"
#include "discovery_worker.h"
#include "fake_peers.h"
#include "fake_replies.h"
#include "lantronix_codec.h"
#include "qel_codec.h"
#include "sanitizer_slowdown.h"
#include "search_presentation.h"
#include "search_run.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <QMutex>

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
// Beyond the connection's subnet: only a request by address reaches it.
const QString FarModule = QStringLiteral("10.76.9.70");

// One more search of run, waited for to its end (finished spies on its
// SearchFinished); false when it did not end in time.
bool SearchToEnd(TDiscoveryRun& run, const QSignalSpy& finished) {
    const qsizetype searches = finished.size() + 1;
    run.Start();
    return QTest::qWaitFor([&] { return finished.size() == searches; },
                           TDiscoveryRun::SafetyMs + 5000);
}

const TDevice* Find(const TDeviceList& devices, const QString& ip) {
    for (const TDevice& device : devices) {
        if (device.IP == ip)
            return &device;
    }
    return nullptr;
}

bool Shown(const TDiscoveryRun& run, const QString& ip) {
    for (const TNIC& nic : run.NICs().NICs()) {
        for (const TDevice* device : nic.Devices) {
            if (device->IP == ip)
                return true;
        }
    }
    return false;
}

int Count(const TDeviceList& devices, const QString& ip) {
    int n = 0;
    for (const TDevice& device : devices)
        n += device.IP == ip ? 1 : 0;
    return n;
}

// QEL modules that answer the broadcast, each from its address with a MAC of
// its own; who answers may change between searches.
class TAnsweringModules {
public:
    TAnsweringModules(const QByteArray& code, const QList<QPair<QString, quint8>>& answering)
        : FCode(code), FAnswering(answering),
          FResponder(QELPort, [this](const QByteArray& request, const QString&) {
              QList<TFakeReply> replies;
              if (request != "QEL?")
                  return replies;
              const QMutexLocker lock(&FMutex);
              for (const auto& [ip, mac] : std::as_const(FAnswering))
                  replies.append({ip, FakeQELReply(FCode, false, mac)});
              return replies;
          }) {}

    void Answer(const QList<QPair<QString, quint8>>& answering) {
        const QMutexLocker lock(&FMutex);
        FAnswering = answering;
    }

private:
    QMutex FMutex;
    const QByteArray FCode;
    QList<QPair<QString, quint8>> FAnswering;
    TFakeUDPResponder FResponder; // last: it answers from its own thread at once
};

} // namespace

class TestRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void wholeSearch();
    void everyReplyOfABurstIsRecorded();
    void manyMACsAtOneAddressAreCounted();
    void nothingAnsweredEndsAfterTheWait();
    void noConnectionWithAnAddressEndsAtOnce();
    void noConnectionAtAllShowsNothing();
    void floodIsBounded_data();
    void floodIsBounded();
    void answersShowWhileASlowControllerIsAsked();
    void safetyEndShowsWhatWasFound();
    void nothingAddedAfterTheSafetyEnd();
    void changesBetweenSearches();
    void nextSearchKeepsWhatWasShown();
    void otherNetworksStayUntilMarked();
    void neighbourTableOverflow_data();
    void neighbourTableOverflow();
    void searchByAddress();
    void refusedSendSaysWhy();
    void requestsByAddressArePaced();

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
    run.Start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    // The wait after the requests, the late reply's quiet period and the
    // exchanges: well under two seconds, far from the safety end.
    QVERIFY2(clock.elapsed() < 2500 * SanitizerSlowdown,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!run.Busy());
    QCOMPARE(run.QueriesOutstanding(), 0);

    const TDeviceList& devices = run.Devices();
    QCOMPARE(devices.size(), 6);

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
    // Name and MAC, its address and maker, its firmware.
    QCOMPARE(lantronixModule->ModuleProperties.size(), 5);
    QCOMPARE(lantronixModule->ModuleType, QStringLiteral("X5"));

    const TDevice* digiModule = Find(devices, DigiModule);
    QVERIFY(digiModule);
    QCOMPARE(digiModule->Kind, DiscoveryKind::Digi);
    QCOMPARE(digiModule->ModuleType, QStringLiteral("Connect ME"));

    // Every device hangs on the connection with the address, sorted by IP text,
    // descending; its peer has none.
    QCOMPARE(run.NICs().Count(), 2);
    for (const TNIC& nic : run.NICs().NICs()) {
        QCOMPARE(nic.Devices.size(), nic.IP == Local ? 6 : 0);
        for (qsizetype i = 1; i < nic.Devices.size(); ++i)
            QVERIFY(nic.Devices[i - 1]->IP >= nic.Devices[i]->IP);
    }
}

// Factory-fresh modules share one address and answer in one burst, each round
// of requests again: every module gets one record, however often it answered,
// and their one controller address is asked once. As many as one address may
// keep: nothing is left out, and the search is complete.
void TestRun::everyReplyOfABurstIsRecorded() {
    constexpr int Burst = TDiscoveryRun::MaxRecordsPerAddress;
    TFakeUDPResponder qel(QELPort, [&](const QByteArray&, const QString&) {
        QList<TFakeReply> replies;
        for (int i = 0; i < Burst; ++i)
            replies.append({QELModule, FakeQELReply(FModuleCode.toLatin1(), false, quint8(i))});
        return replies;
    });
    TFakeController controller(QELModule, QueryPort, TFakeController::TMode::Answer,
                               QByteArray("Ok\x01", 3), FakeIdentification(FControllerCode));
    TDiscoveryRun run;
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    QSignalSpy started(&run, &TDiscoveryRun::SearchStarting);
    // F5 pressed again while the requests still go out is ignored.
    QTimer::singleShot(300, &run, [&run] { run.Start(); });
    run.Start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(started.size(), 1);
    QCOMPARE(qel.Requests(), TDiscoveryWorker::RequestRounds);
    QCOMPARE(run.Devices().size(), Burst);
    QSet<QString> macs;
    for (const TDevice& device : run.Devices()) {
        QCOMPARE(device.DeviceProperties.size(), 3);
        macs.insert(DeviceMAC(device));
    }
    QCOMPARE(macs.size(), Burst);
    QCOMPARE(controller.Connections(), 1);
    QVERIFY(run.Problems().isEmpty());
}

// One address answers with far more MACs than modules share an address (a
// broken module, a looping bridge): it keeps MaxRecordsPerAddress records, the
// rest are counted and said once the search ends, and the module beside it is
// found and asked as usual.
void TestRun::manyMACsAtOneAddressAreCounted() {
    constexpr int MACs = 250;
    const QByteArray code = FModuleCode.toLatin1();
    TFakeUDPResponder qel(QELPort, [&](const QByteArray& request, const QString&) {
        QList<TFakeReply> replies;
        if (request != "QEL?")
            return replies;
        replies.append({LateModule, FakeQELReply(code, false, 0xF0)});
        for (int i = 0; i < MACs; ++i)
            replies.append({QELModule, FakeQELReply(code, false, quint8(i))});
        return replies;
    });
    const QByteArray handshake("Ok\x01", 3);
    TFakeController flooder(QELModule, QueryPort, TFakeController::TMode::Answer, handshake,
                            FakeIdentification(FControllerCode));
    TFakeController real(LateModule, QueryPort, TFakeController::TMode::Answer, handshake,
                         FakeIdentification(FControllerCode));
    TDiscoveryRun run;
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    QSignalSpy problems(&run, &TDiscoveryRun::Problem);
    QVERIFY(SearchToEnd(run, finished));

    QCOMPARE(Count(run.Devices(), QELModule), TDiscoveryRun::MaxRecordsPerAddress);
    QCOMPARE(Count(run.Devices(), LateModule), 1);
    QCOMPARE(Find(run.Devices(), LateModule)->DeviceType, FControllerCode);
    QCOMPARE(run.Problems().size(), 1);
    const TSearchProblem& problem = run.Problems().first();
    QCOMPARE(problem.Kind, TSearchProblem::TKind::TooManyAtAddress);
    QCOMPARE(problem.Address, QELModule);
    // Each round brings them all again: every MAC counted once.
    QCOMPARE(problem.Count, MACs);
    QCOMPARE(problem.Listed, TDiscoveryRun::MaxRecordsPerAddress);
    QCOMPARE(problems.size(), 1);
    QCOMPARE(flooder.Connections(), 1);

    // The next search counts afresh.
    QVERIFY(SearchToEnd(run, finished));
    QCOMPARE(run.Problems().size(), 1);
    QCOMPARE(run.Problems().first().Count, MACs);
    QCOMPARE(Count(run.Devices(), QELModule), TDiscoveryRun::MaxRecordsPerAddress);
}

// No device on the connection: the search ends once the wait after the
// requests is over, not by the safety end.
void TestRun::nothingAnsweredEndsAfterTheWait() {
    TDiscoveryRun run;
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    QSignalSpy busy(&run, &TDiscoveryRun::BusyChanged);
    QElapsedTimer clock;
    clock.start();
    run.Start();
    QVERIFY(run.Busy());
    QVERIFY(run.InRequestLoop());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TDiscoveryRun::SafetyMs + 5000);
    QVERIFY2(clock.elapsed() >= TDiscoveryRun::RequestSpacingMs &&
                 clock.elapsed() < 2000 * SanitizerSlowdown,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!run.Busy());
    QCOMPARE(busy.size(), 2);
    QVERIFY(run.Devices().isEmpty());
}

// Connections exist but none has an address: nothing can answer, and the
// search is over before Find returns.
void TestRun::noConnectionWithAnAddressEndsAtOnce() {
    TDiscoveryRun run;
    run.SetConnectionSource([] {
        TNIC unplugged;
        unplugged.ConnectionName = u"Unplugged"_s;
        unplugged.IP = u"0.0.0.0"_s;
        unplugged.Mask = u"0.0.0.0"_s;
        return QList<TNIC>{unplugged, unplugged};
    });
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    QSignalSpy busy(&run, &TDiscoveryRun::BusyChanged);
    run.Start();
    QCOMPARE(finished.size(), 1);
    QVERIFY(!run.Busy());
    QVERIFY(!run.InRequestLoop());
    QCOMPARE(busy.size(), 2);
    QCOMPARE(run.NICs().Count(), 2);
    QVERIFY(run.Devices().isEmpty());
    // And again: a second search of the same kind ends as promptly.
    run.Start();
    QCOMPARE(finished.size(), 2);
    QVERIFY(!run.NoConnection());
}

// No connection at all (the adapter went): the search ends at once, and the
// lists show that, not what the search before found.
void TestRun::noConnectionAtAllShowsNothing() {
    TAnsweringModules modules(FModuleCode.toLatin1(), {{QELModule, 0x20}});
    bool connected = true;
    TDiscoveryRun run;
    run.SetConnectionSource([&connected] {
        TNIC nic;
        nic.ConnectionName = u"Lab"_s;
        nic.IP = Local;
        nic.Mask = u"255.255.255.0"_s;
        nic.OperStatus = 1;
        return connected ? QList<TNIC>{nic} : QList<TNIC>{};
    });
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    QSignalSpy changed(&run, &TDiscoveryRun::DevicesChanged);
    QSignalSpy busy(&run, &TDiscoveryRun::BusyChanged);
    QVERIFY(SearchToEnd(run, finished));
    QVERIFY(!run.NoConnection());
    QVERIFY(Shown(run, QELModule));

    connected = false;
    const qsizetype before = changed.size();
    busy.clear();
    run.Start();
    QCOMPARE(finished.size(), 2);
    QVERIFY(!run.Busy());
    // Busy and idle again, as after any search: the window's commands follow.
    QCOMPARE(busy.size(), 2);
    QVERIFY(run.NoConnection());
    QCOMPARE(run.NICs().Count(), 0);
    // The window builds anew from it: the tree the last search left goes.
    QVERIFY(changed.size() > before);
    QVERIFY(run.Devices().isEmpty());

    // Back again: a plain search.
    connected = true;
    QVERIFY(SearchToEnd(run, finished));
    QVERIFY(!run.NoConnection());
    QVERIFY(Shown(run, QELModule));
}

void TestRun::floodIsBounded_data() {
    QTest::addColumn<int>("atLeast"); // datagrams that must have reached the worker
    QTest::newRow("fewer than the cap") << TDiscoveryWorker::MaxRepliesPerSearch / 4;
    QTest::newRow("more than the cap") << TDiscoveryWorker::MaxRepliesPerSearch + 100;
}

// A device floods the worker with well-formed replies. Whatever share of them
// the kernel drops on a busy machine, the worker takes every one that reached
// it up to the cap, and never more than the cap.
void TestRun::floodIsBounded() {
    QFETCH(int, atLeast);
    TDiscoveryWorker worker(*ProtocolOf(DiscoveryKind::QEL));
    qsizetype taken = 0;
    QObject::connect(&worker, &TDiscoveryWorker::Replies, &worker,
                     [&](std::uint8_t, const QList<TDevice>& records) { taken += records.size(); });
    worker.Discover(Local);
    QCOMPARE(worker.Ports().size(), 1);
    const std::uint16_t port = worker.Ports().first();
    const QByteArray reply = FakeQELReply(FModuleCode.toLatin1());
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    // Sends until told to stop, paced so that most of the flood gets through.
    std::thread flood([&] {
        while (!stop) {
            SendDatagram(QELModule, Local, port, reply);
            if (++sent % 20 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(worker.DatagramsRead() >= atLeast, 120000);
    stop = true;
    flood.join();
    worker.StopListening();
    const int read = worker.DatagramsRead();
    QVERIFY2(read <= sent, qPrintable(u"%1 read, %2 sent"_s.arg(read).arg(sent.load())));
    QCOMPARE(taken, qsizetype(std::min(read, TDiscoveryWorker::MaxRepliesPerSearch)));
    QCOMPARE(worker.RepliesTaken(), int(taken));

    // The next search counts afresh.
    worker.Forget();
    QCOMPARE(worker.RepliesTaken(), 0);
    worker.Discover(Local);
    SendDatagram(QELModule, Local, worker.Ports().first(), reply);
    QTRY_COMPARE(worker.RepliesTaken(), 1);
    QCOMPARE(taken, qsizetype(std::min(read, TDiscoveryWorker::MaxRepliesPerSearch) + 1));
}

// Each controller's answer shows as soon as it comes: the quick module is in
// the tree with its rows while the slow one is still being asked.
void TestRun::answersShowWhileASlowControllerIsAsked() {
    const QByteArray reply = FakeQELReply(FModuleCode.toLatin1());
    TFakeUDPResponder qel(QELPort, [&](const QByteArray&, const QString&) {
        return QList<TFakeReply>{{QELModule, reply}, {LateModule, reply}};
    });
    const QByteArray handshake("Ok\x01", 3);
    constexpr int SlowMs = 2000;
    TFakeController quick(QELModule, QueryPort, TFakeController::TMode::Answer, handshake,
                          FakeIdentification(FControllerCode));
    TFakeController slow(LateModule, QueryPort, TFakeController::TMode::Answer, handshake,
                         FakeIdentification(FControllerCode), SlowMs);
    TDiscoveryRun run;
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    bool seenWhileAsking = false;
    QObject::connect(&run, &TDiscoveryRun::DevicesChanged, &run, [&] {
        if (run.QueriesOutstanding() == 1 && Shown(run, QELModule) && !Shown(run, LateModule)) {
            const TDevice* module = Find(run.Devices(), QELModule);
            seenWhileAsking = module->DeviceType == FControllerCode && module->NoAnswer == 0;
        }
    });
    run.Start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TDiscoveryRun::SafetyMs + 5000);
    QVERIFY(seenWhileAsking);
    QVERIFY(Shown(run, LateModule));
    QCOMPARE(Find(run.Devices(), LateModule)->DeviceType, FControllerCode);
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
    // The safety end comes before the connect limit of the controllers.
    constexpr int SafetyMs = TTCPQuery::ConnectTimeoutMs / 2;
    run.SetSafetyMs(SafetyMs);
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    QSignalSpy changed(&run, &TDiscoveryRun::DevicesChanged);
    run.Start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, SafetyMs + 5000);
    QCOMPARE(changed.size(), 1);
    QVERIFY(!run.Busy());
    QCOMPARE(run.QueriesOutstanding(), modules.size());
    // Still asked, and said not to answer: the search's end says so of them.
    for (const TDevice& device : run.Devices())
        QVERIFY(device.NoAnswer == 1 && device.Asking == 0);
    // Shown, but never passed off as a complete search.
    QCOMPARE(run.Problems().size(), 1);
    QCOMPARE(run.Problems().first().Kind, TSearchProblem::TKind::TimeRanOut);
    QCOMPARE(run.Problems().first().Count, modules.size());
    int attached = 0;
    for (const TNIC& nic : run.NICs().NICs())
        attached += nic.Devices.size();
    QCOMPARE(attached, modules.size());

    // The controllers' answers (none) come later and show too.
    // Answers that come together show together.
    QTRY_COMPARE_WITH_TIMEOUT(run.QueriesOutstanding(), 0, TTCPQuery::ConnectTimeoutMs + 5000);
    QTRY_VERIFY(changed.size() > 1);
    QVERIFY(changed.size() <= 1 + modules.size());
    QCOMPARE(finished.size(), 1);
    for (const TDevice& device : run.Devices())
        QCOMPARE(device.NoAnswer, 1);
}

// Replies still coming when the safety end comes (what the engine's sockets
// held, or had handed over on the way) are left out: what the search showed
// and counted as not answered at its end is what it shows afterwards, never a
// module that no controller was asked about and no count names.
void TestRun::nothingAddedAfterTheSafetyEnd() {
    const QStringList modules{u"10.77.9.60"_s, u"10.77.9.61"_s, u"10.77.9.62"_s, u"10.77.9.63"_s};
    const QByteArray code = FModuleCode.toLatin1();
    // A new module every few milliseconds, on past the safety end.
    TFakeUDPResponder qel(QELPort, [&](const QByteArray& request, const QString&) {
        QList<TFakeReply> replies;
        if (request != "QEL?")
            return replies;
        for (int mac = 0; mac < TDiscoveryRun::MaxRecordsPerAddress; ++mac)
            for (const QString& module : modules)
                replies.append({module, FakeQELReply(code, false, quint8(mac)), 5});
        return replies;
    });
    TDiscoveryRun run;
    run.SetSafetyMs(200);
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    run.Start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TDiscoveryRun::SafetyMs + 5000);
    const qsizetype atTheEnd = run.Devices().size();
    QVERIFY(atTheEnd > 0);
    QVERIFY(atTheEnd < modules.size() * TDiscoveryRun::MaxRecordsPerAddress);
    QCOMPARE(run.Problems().size(), 1);
    QCOMPARE(run.Problems().first().Kind, TSearchProblem::TKind::TimeRanOut);
    // None was asked yet (the replies kept the quiet period from ending): all counted.
    QCOMPARE(run.Problems().first().Count, atTheEnd);
    // The replies go on for a while yet.
    QTest::qWait(500);
    QCOMPARE(run.Devices().size(), atTheEnd);
    int shown = 0;
    for (const TNIC& nic : run.NICs().NICs())
        shown += nic.Devices.size();
    QCOMPARE(shown, atTheEnd);
}

// A module missed by two searches in a row is lost (one miss may be lost
// datagrams); one no earlier search found is new; one found at another address
// with the same hardware address has moved, and is neither.
void TestRun::changesBetweenSearches() {
    TAnsweringModules modules(FModuleCode.toLatin1(), {{QELModule, 0x20}, {SilentModule, 0x21}});
    const auto answer = [&modules](const QList<QPair<QString, quint8>>& answering) {
        modules.Answer(answering);
    };
    const auto change = [](const TDiscoveryRun& run, const QString& ip) {
        const TDevice* device = Find(run.Devices(), ip);
        return device ? int(device->Change) : -1;
    };
    TDiscoveryRun run;
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    const auto search = [&] { return SearchToEnd(run, finished); };

    // The first search has nothing to compare with.
    QVERIFY(search());
    QVERIFY(run.HasPrevious() == false);
    QCOMPARE(change(run, QELModule), int(DeviceChange::None));
    QCOMPARE(change(run, SilentModule), int(DeviceChange::None));
    QVERIFY(run.Lost().isEmpty());

    // Missed once: not lost yet, and not shown.
    answer({{QELModule, 0x20}, {StandaloneModule, 0x22}});
    QVERIFY(search());
    QVERIFY(run.HasPrevious());
    QCOMPARE(change(run, QELModule), int(DeviceChange::None));
    QCOMPARE(change(run, StandaloneModule), int(DeviceChange::New));
    QVERIFY(run.Lost().isEmpty());
    QVERIFY(!Shown(run, SilentModule));

    // Missed twice: lost, listed on its connection with the modules found, in
    // address order.
    QVERIFY(search());
    QCOMPARE(change(run, StandaloneModule), int(DeviceChange::None));
    QCOMPARE(run.Lost().size(), 1);
    QCOMPARE(run.Lost().first().IP, SilentModule);
    QCOMPARE(run.Lost().first().Change, DeviceChange::Lost);
    QVERIFY(Shown(run, SilentModule));
    const TNIC* nic = run.NICs().ConnectionOf(&run.Lost().first());
    QVERIFY(nic);
    QCOMPARE(nic->IP, Local);
    QCOMPARE(nic->Devices.size(), 3);
    QCOMPARE(nic->Devices[1]->IP, SilentModule);

    // Cleared: off the connection, while the record itself stays valid.
    QSignalSpy changed(&run, &TDiscoveryRun::DevicesChanged);
    run.ClearLost();
    QCOMPARE(changed.size(), 1);
    QVERIFY(!Shown(run, SilentModule));
    QCOMPARE(run.Lost().size(), 1);

    // Said once: the next search neither lists it again nor marks anything.
    QVERIFY(search());
    QVERIFY(run.Lost().isEmpty());
    QCOMPARE(change(run, StandaloneModule), int(DeviceChange::None));

    // A module that comes back after it was lost is found again, not new; a
    // search later it is neither.
    answer({{QELModule, 0x20}, {StandaloneModule, 0x22}, {SilentModule, 0x21}});
    QVERIFY(search());
    QCOMPARE(change(run, SilentModule), int(DeviceChange::FoundAgain));
    QVERIFY(search());
    QCOMPARE(change(run, SilentModule), int(DeviceChange::None));

    // Missed once and back: neither lost nor new.
    answer({{QELModule, 0x20}, {StandaloneModule, 0x22}});
    QVERIFY(search());
    answer({{QELModule, 0x20}, {StandaloneModule, 0x22}, {SilentModule, 0x21}});
    QVERIFY(search());
    QCOMPARE(change(run, SilentModule), int(DeviceChange::None));
    QVERIFY(run.Lost().isEmpty());

    // Moved: the same MAC from another address.
    answer({{QELModule, 0x20}, {StandaloneModule, 0x22}, {LateModule, 0x21}});
    QVERIFY(search());
    QCOMPARE(change(run, LateModule), int(DeviceChange::None));
    QCOMPARE(Find(run.Devices(), LateModule)->MovedFrom, SilentModule);
    QCOMPARE(Find(run.Devices(), QELModule)->MovedFrom, QString());
    QVERIFY(!Shown(run, SilentModule));
    QVERIFY(search());
    QVERIFY(run.Lost().isEmpty());
    QCOMPARE(Find(run.Devices(), LateModule)->MovedFrom, QString());
}

namespace {

// Every module row of a search's presentation, in tree order, as
// "key | text | image", and those under "Unrecognized devices" marked so.
QStringList ModuleRows(const TDiscoveryRun& run) {
    QStringList rows;
    const TSearchPresentation presentation = BuildPresentation(run);
    for (const TTreeNode& connection : presentation.Connections) {
        for (const TTreeNode& child : connection.Children.first().Children) {
            const QList<TTreeNode> modules =
                child.Kind == TNodeKind::Module ? QList<TTreeNode>{child} : child.Children;
            for (const TTreeNode& module : modules)
                rows.append(module.Key + u" | "_s + module.Text + u" | "_s +
                            QString::number(module.Image) +
                            (module.Unrecognized ? u" | unrecognized"_s : QString()));
        }
    }
    return rows;
}

} // namespace

// From the second search of a run on, what the search before showed stays on
// screen (ShownRecords, which the presentation shows) while the new search
// runs: each module until it answers again, then as it answered, each once. A
// module the new search misses stays, unmarked; missed twice, it is lost.
// The site is one technicians meet: a Lantronix module whose product reply
// (its MAC) comes after its firmware reply, a module answering QEL and
// Lantronix with a MAC of each, three factory-fresh modules sharing one
// address, slow controllers. While the first search asks a controller, its
// module keeps its place with the identified modules; at every view of the
// second, the tree shows what the first showed at its end: each module once,
// in its place, with its marks and texts.
void TestRun::nextSearchKeepsWhatWasShown() {
    const QString lantronixOnly = LantronixModule; // .30
    const QString bothProtocols = DigiModule;      // .40
    const QString shared = LateModule;             // .50
    TAnsweringModules modules(FModuleCode.toLatin1(), {{QELModule, 0x20},
                                                       {SilentModule, 0x21},
                                                       {bothProtocols, 0x40},
                                                       {shared, 0x51},
                                                       {shared, 0x52},
                                                       {shared, 0x53}});
    constexpr int ProductReplyDelayMs = 300;
    TFakeUDPResponder lantronix(LantronixPort, [&](const QByteArray& request, const QString&) {
        QList<TFakeReply> replies;
        if (request == LantronixRequest(LantronixFirmwareQuery))
            replies = {{lantronixOnly, FakeLantronixF5()}, {bothProtocols, FakeLantronixF5()}};
        if (request == LantronixRequest(LantronixProductQuery))
            replies = {{lantronixOnly, FakeLantronixF7(0x30), ProductReplyDelayMs},
                       {bothProtocols, FakeLantronixF7(0x40)}};
        return replies;
    });
    using TMode = TFakeController::TMode;
    const QByteArray handshake("Ok\x01", 3);
    constexpr int SlowMs = 500;
    std::vector<std::unique_ptr<TFakeController>> controllers;
    controllers.push_back(std::make_unique<TFakeController>(
        QELModule, QueryPort, TMode::Answer, handshake, FakeIdentification(FControllerCode)));
    for (const QString& ip : {lantronixOnly, bothProtocols, shared})
        controllers.push_back(std::make_unique<TFakeController>(
            ip, QueryPort, TMode::Answer, handshake, FakeIdentification(FControllerCode), SlowMs));

    TDiscoveryRun run;
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    const auto search = [&] { return SearchToEnd(run, finished); };
    const auto identities = [&run] {
        QStringList shown;
        for (const TDevice* device : run.ShownRecords())
            shown.append(DeviceIdentity(*device));
        return shown;
    };
    const auto shownRecord = [&run](const QString& ip) -> const TDevice* {
        for (const TDevice* device : run.ShownRecords())
            if (device->IP == ip)
                return device;
        return nullptr;
    };

    // The first search: a module whose controller is being asked is never
    // taken for an unrecognised one.
    QStringList firstViews;
    int askingViews = 0;
    const auto checkFirst = [&] {
        for (const TDevice* device : run.ShownRecords()) {
            if (device->IP == SilentModule)
                continue; // its controller is not there: unrecognised once asked
            askingViews += device->Asking;
            if (device->NoAnswer != 0)
                firstViews.append(device->IP + u" without an answer"_s);
        }
        for (const QString& row : ModuleRows(run))
            if (!row.contains(SilentModule) && row.contains(u"unrecognized"_s))
                firstViews.append(row);
    };
    QMetaObject::Connection onChanged =
        QObject::connect(&run, &TDiscoveryRun::DevicesChanged, &run, checkFirst);
    QMetaObject::Connection onFound =
        QObject::connect(&run, &TDiscoveryRun::ModulesFound, &run, checkFirst);
    QVERIFY(search());
    QObject::disconnect(onChanged);
    QObject::disconnect(onFound);
    QVERIFY2(firstViews.isEmpty(), qPrintable(firstViews.join(u'\n')));
    QVERIFY(askingViews > 0);

    // Each module once, in address order and then by MAC, the unrecognised
    // last; the three at one address each with its conflict mark.
    const QStringList first = ModuleRows(run);
    QCOMPARE(first.size(), 7);
    const QStringList order{QELModule, lantronixOnly, bothProtocols, shared,
                            shared,    shared,        SilentModule};
    for (qsizetype i = 0; i < order.size(); ++i)
        QVERIFY2(first[i].contains(u" | "_s + order[i]), qPrintable(first.join(u'\n')));
    for (const char* tag : {"\u20264D:51", "\u20264D:52", "\u20264D:53"})
        QVERIFY2(first.filter(QString::fromUtf8(tag)).size() == 1, qPrintable(first.join(u'\n')));
    QVERIFY(first.last().endsWith(u"unrecognized"_s));
    const QString controllerName = DM->ModelNameOrCode(FControllerCode);
    QCOMPARE(first.filter(u" ("_s + controllerName).size(), 6);
    // Both identities of the module answering two protocols in one record.
    const TDevice* both = Find(run.Devices(), bothProtocols);
    QCOMPARE(Count(run.Devices(), bothProtocols), 1);
    QCOMPARE(both->Kind, DiscoveryKind::QEL);
    QCOMPARE(both->ModuleType, FModuleCode);
    QCOMPARE(DeviceMAC(*both), u"00:1A:2B:3C:4D:40"_s);
    QCOMPARE(DeviceMACs(*both).size(), 2);

    modules.Answer(
        {{QELModule, 0x20}, {bothProtocols, 0x40}, {shared, 0x51}, {shared, 0x52}, {shared, 0x53}});
    // Every view of the second search, up to and with its end.
    int views = 0;
    int heldViews = 0;
    QStringList wrong;
    const auto check = [&] {
        if (finished.size() != 1)
            return;
        ++views;
        const QStringList shown = identities();
        if (QSet<QString>(shown.cbegin(), shown.cend()).size() != shown.size())
            wrong.append(u"a module twice: "_s + shown.join(u' '));
        if (const QStringList rows = ModuleRows(run); rows != first)
            wrong.append(u"view "_s + QString::number(views) + u":\n"_s + rows.join(u'\n'));
        heldViews += run.Held().isEmpty() ? 0 : 1;
    };
    onChanged = QObject::connect(&run, &TDiscoveryRun::DevicesChanged, &run, check);
    onFound = QObject::connect(&run, &TDiscoveryRun::ModulesFound, &run, check);
    // Shown the moment the search starts, before anything has answered.
    QObject::connect(&run, &TDiscoveryRun::SearchStarting, &run,
                     [&] { QTimer::singleShot(0, &run, check); });
    QVERIFY(search());
    QObject::disconnect(onChanged);
    QObject::disconnect(onFound);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"\n\n"_s)));
    QVERIFY(views >= 3);
    QVERIFY(heldViews >= 1);
    // Found again: as it answered now. Missed once: held, unmarked.
    QCOMPARE(run.Held().size(), 1);
    QCOMPARE(run.Held().first().IP, SilentModule);
    QVERIFY(Find(run.Devices(), QELModule));
    QCOMPARE(shownRecord(SilentModule)->Change, DeviceChange::None);
    QCOMPARE(ModuleRows(run), first);

    // Missed twice: lost, marked, shown once.
    QVERIFY(search());
    QVERIFY(run.Held().isEmpty());
    QCOMPARE(shownRecord(SilentModule)->Change, DeviceChange::Lost);
    QCOMPARE(identities().size(), 7);
    // Gone once cleared.
    run.ClearLost();
    QVERIFY(!shownRecord(SilentModule));
}

// The modules found by address stay under "Other networks" when the next
// searches search no addresses: unmarked after the first, marked lost after
// the second, gone after the third.
void TestRun::otherNetworksStayUntilMarked() {
    const QByteArray code = FModuleCode.toLatin1();
    // The request to the far address comes from that address (see
    // searchByAddress): the far module answers it, the connection's module
    // the broadcasts.
    TFakeUDPResponder qel(QELPort, [&](const QByteArray& request, const QString& from) {
        QList<TFakeReply> replies;
        if (request == "QEL?")
            replies.append(
                {from == FarModule ? FarModule : QELModule, FakeQELReply(code, false, 0x20)});
        return replies;
    });
    TDiscoveryRun run;
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    const auto byAddress = [&run] {
        QList<std::uint8_t> changes;
        for (const TDevice* device : run.ShownRecords())
            if (device->LocalIP.isEmpty())
                changes.append(device->Change);
        return changes;
    };
    run.SearchAddresses({QHostAddress(FarModule).toIPv4Address()}, FarModule);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TDiscoveryRun::SafetyMs + 5000);
    QCOMPARE(byAddress(), QList<std::uint8_t>{DeviceChange::None});
    QVERIFY(!run.HeldRemote());

    const QList<QList<std::uint8_t>> after{{DeviceChange::None}, {DeviceChange::Lost}, {}};
    for (qsizetype i = 0; i < after.size(); ++i) {
        bool shownThroughout = true;
        const QMetaObject::Connection check =
            QObject::connect(&run, &TDiscoveryRun::DevicesChanged, &run,
                             [&] { shownThroughout = shownThroughout && !byAddress().isEmpty(); });
        run.Start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2 + i, TDiscoveryRun::SafetyMs + 5000);
        QObject::disconnect(check);
        QCOMPARE(byAddress(), after[i]);
        QCOMPARE(bool(run.HeldRemote()), !after[i].isEmpty());
        if (!after[i].isEmpty()) {
            QVERIFY(shownThroughout);
            QCOMPARE(run.HeldRemote()->Description, FarModule);
        }
    }
}

void TestRun::neighbourTableOverflow_data() {
    QTest::addColumn<QList<quint64>>("counts"); // read at the start and at the end
    QTest::addColumn<bool>("said");
    QTest::newRow("unchanged") << QList<quint64>{7, 7} << false;
    QTest::newRow("rose") << QList<quint64>{7, 9} << true;
    QTest::newRow("cannot be read") << QList<quint64>{} << false;
}

// The system drops datagrams it reported as sent once its neighbour table is
// full: a search during which the table overflowed says its results may be
// incomplete, and only then.
void TestRun::neighbourTableOverflow() {
    QFETCH(QList<quint64>, counts);
    QFETCH(bool, said);
    TDiscoveryRun run;
    int reads = 0;
    run.SetOverflowSource([&]() -> std::optional<quint64> {
        if (counts.isEmpty())
            return std::nullopt;
        return counts.value(reads++, counts.last());
    });
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    QSignalSpy problem(&run, &TDiscoveryRun::Problem);
    run.Start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TDiscoveryRun::SafetyMs + 5000);
    QCOMPARE(problem.size(), said ? 1 : 0);
    QCOMPARE(run.Problems().size(), said ? 1 : 0);
    if (said)
        QCOMPARE(run.Problems().first().Kind, TSearchProblem::TKind::NeighbourTableFull);
}

// A request by address the system refuses outright (no route leads to it in
// this namespace): the search says so, with the kind of refusal as a code and
// the system's words, for the window to say in the user's language.
void TestRun::refusedSendSaysWhy() {
    TDiscoveryRun run;
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    run.SearchAddresses({QHostAddress(u"192.0.2.1"_s).toIPv4Address()}, u"192.0.2.1"_s);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TDiscoveryRun::SafetyMs + 5000);
    QList<TSearchProblem> refused;
    for (const TSearchProblem& problem : run.Problems())
        if (problem.Kind == TSearchProblem::TKind::SendFailed)
            refused.append(problem);
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().Address, QString()); // the requests by address
    QCOMPARE(refused.first().Reason.Fault, TSystemFault::NetworkUnreachable);
    QVERIFY(!refused.first().Reason.Words.isEmpty());
}

// Requests by address reach a module however the system routes them; its
// replies (both Lantronix replies merged) and its controller's answer show
// under one more connection record, after the PC's own.
void TestRun::searchByAddress() {
    const QByteArray moduleCode = FModuleCode.toLatin1();
    std::atomic<int> qelRequests{0};
    // The responders here answer whatever reaches their port: a request to the
    // far address (which comes from that address itself, as the system sends
    // to its own addresses) is answered by the far module, any other by the
    // modules of the connection.
    TFakeUDPResponder qel(QELPort, [&](const QByteArray& request, const QString& from) {
        QList<TFakeReply> replies;
        if (request == "QEL?") {
            ++qelRequests;
            replies.append({from == FarModule ? FarModule : QELModule, FakeQELReply(moduleCode)});
        }
        return replies;
    });
    TFakeUDPResponder lantronix(LantronixPort, [&](const QByteArray& request, const QString& from) {
        QList<TFakeReply> replies;
        if (from == FarModule)
            return replies;
        if (request == LantronixRequest(LantronixFirmwareQuery))
            replies.append({LantronixModule, FakeLantronixF5()});
        if (request == LantronixRequest(LantronixProductQuery))
            replies.append({LantronixModule, FakeLantronixF7()});
        return replies;
    });
    TFakeController controller(QELModule, QueryPort, TFakeController::TMode::Answer,
                               QByteArray("Ok\x01", 3), FakeIdentification(FControllerCode));
    TFakeController far(FarModule, QueryPort, TFakeController::TMode::Answer,
                        QByteArray("Ok\x01", 3), FakeIdentification(FControllerCode));

    TDiscoveryRun run;
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    // Plain Find first: no record for the search by address.
    run.Start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TDiscoveryRun::SafetyMs + 5000);
    for (const TNIC& nic : run.NICs().NICs())
        QVERIFY(!nic.Remote);
    QCOMPARE(qelRequests.load(), TDiscoveryWorker::RequestRounds);

    // An address of the connection's subnet and one beyond it; each
    // protocol's requests go to each once.
    run.SearchAddresses(
        {QHostAddress(QELModule).toIPv4Address(), QHostAddress(FarModule).toIPv4Address()},
        u"10.77.9.20, 10.76.9.70"_s);
    QVERIFY(run.InRequestLoop());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, TDiscoveryRun::SafetyMs + 5000);
    // The first search's rounds, this one's rounds of broadcasts and the unicasts.
    QCOMPARE(qelRequests.load(), 2 * TDiscoveryWorker::RequestRounds + 2);

    const TNIC& remote = run.NICs().NICs().last();
    QVERIFY(remote.Remote);
    QCOMPARE(remote.IP, QString());
    QCOMPARE(remote.Description, u"10.77.9.20, 10.76.9.70"_s);
    // The modules of the connection's subnet answered both the broadcasts and
    // the requests by address: one record each, under the connection, whole.
    const TDevice* module = nullptr;
    const TDevice* lantronixModule = nullptr;
    for (const TNIC& nic : run.NICs().NICs()) {
        if (&nic != &remote)
            QVERIFY(!nic.Remote);
        if (nic.IP != Local)
            continue;
        QCOMPARE(nic.Devices.size(), 2);
        for (const TDevice* device : nic.Devices)
            (device->IP == QELModule ? module : lantronixModule) = device;
    }
    QVERIFY(module && lantronixModule);
    QCOMPARE(Count(run.Devices(), QELModule), 1);
    QCOMPARE(Count(run.Devices(), LantronixModule), 1);
    QCOMPARE(module->NoAnswer, 0);
    QCOMPARE(module->DeviceType, FControllerCode);
    // Both of its replies in one record, under its connection.
    QCOMPARE(lantronixModule->ModuleProperties.size(), 5);
    QCOMPARE(lantronixModule->ModuleType, QStringLiteral("X5"));
    // Once in each search.
    QCOMPARE(controller.Connections(), 2);

    // "Other networks" holds what only the requests by address reached.
    QCOMPARE(remote.Devices.size(), 1);
    const TDevice* farModule = remote.Devices.first();
    QCOMPARE(farModule->IP, FarModule);
    QCOMPARE(farModule->LocalIP, QString());
    QCOMPARE(farModule->DeviceType, FControllerCode);
    QCOMPARE(far.Connections(), 1);
}

// The requests by address leave at most 2000 datagrams a second: a search of a
// thousand addresses takes two seconds of sending before its wait.
void TestRun::requestsByAddressArePaced() {
    QList<quint32> addresses;
    // Addresses of the connection's subnet nobody holds (the requests go out
    // and nobody answers) and of a network without a route (they fail at once,
    // and still spend their share of the pace).
    for (quint32 host = 100; host < 200; ++host)
        addresses.append(QHostAddress(u"10.77.9.0"_s).toIPv4Address() + host);
    for (quint32 host = 1; host <= 900; ++host)
        addresses.append(QHostAddress(u"10.78.0.0"_s).toIPv4Address() + host);
    constexpr int RequestsPerAddress = 4;
    const qint64 minimumMs =
        qint64(addresses.size()) * RequestsPerAddress * 1000 / TEngine::MaxDatagramsPerSecond;

    TDiscoveryRun run;
    QSignalSpy finished(&run, &TDiscoveryRun::SearchFinished);
    QElapsedTimer clock;
    clock.start();
    run.SearchAddresses(addresses, u"paced"_s);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= minimumMs + TDiscoveryRun::RequestSpacingMs - 100,
             qPrintable(u"%1 ms, at least %2 expected"_s.arg(elapsed).arg(minimumMs)));
    QVERIFY(!run.Busy());
    QVERIFY(run.NICs().NICs().last().Remote);
    QVERIFY(run.NICs().NICs().last().Devices.isEmpty());
}

QTEST_GUILESS_MAIN(TestRun)
#include "tst_run.moc"
