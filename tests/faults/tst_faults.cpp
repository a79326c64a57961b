// The fault matrix: the real main window searching the network lab while
// simulated devices misbehave. Runs inside the PC namespace of one lab
// (in-lab.sh), named by TROVIX_FAULT_LAB:
//   udp  a flood of 10,000 garbage datagrams a second per protocol on the
//        connection the endpoints listen on to the end; empty and 65,507-byte
//        datagrams; replies after such junk; a controller that takes 4 s over
//        its identification; and an endpoint stopping under a flood (a known
//        fault, marked below);
//   tcp  controllers that never answer, drip one byte a second, close mid-reply
//        or answer the wrong handshake; modules whose address or controller
//        vanishes between discovery and query; the window closed in its request
//        loop, and while the query waits on a dripping controller.
// In both labs: no crash or sanitizer report, every well-behaved module found
// with its rows, the GUI thread never kept input waiting over 100 ms.

#include "catalogue.h"
#include "discovery_worker.h"
#include "fault_lab.h"
#include "main_window.h"
#include "texts.h"
#include "thread_order.h"
#include "window_test_support.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The window must take input within this long, also during a search.
constexpr qint64 InputLatencyBoundMs = 100 * SanitizerSlowdown;
// A worker told to stop while a flood goes on: its drain (at most 50 ms) plus
// the wait for the engine thread, which a busy machine may not schedule at
// once. An unbounded drain would take the flood's whole length (3 s).
constexpr qint64 StopUnderFloodBoundMs = 300 * SanitizerSlowdown;
// From closing the window to its end: the search stops, a TCP exchange is
// cancelled, the listeners stop. Nothing there may wait for the network.
constexpr qint64 ShutdownBoundMs = 1000 * SanitizerSlowdown;
// The slowest lab search: the dripped identification (21 s) after the lab's
// other controllers, one after the other. Below Qt Test's 5-minute limit for
// a test function, so that a search that never ends fails with its tree shown.
constexpr int SearchTimeoutMs = std::min(60'000 * SanitizerSlowdown, 240'000);
// Into the request loop of a search started with Find (800 ms per connection).
constexpr int CloseInRequestLoopMs = 400;

// Garbage to one port, from threads that send as fast as they can for a while:
// a flood without the pauses a reader could stop in. Stops by itself, since the
// thread that would stop it may be the one held.
class TBusyFlood {
public:
    TBusyFlood(const QString& fromIP, const QString& toIP, std::uint16_t port, int durationMs) {
        constexpr int Senders = 4; // one of them runs whenever others are preempted
        for (int i = 0; i < Senders; ++i)
            FThreads.emplace_back([=] { Send(fromIP, toIP, port, durationMs); });
    }
    ~TBusyFlood() {
        for (std::thread& thread : FThreads)
            thread.join();
    }
    TBusyFlood(const TBusyFlood&) = delete;
    TBusyFlood& operator=(const TBusyFlood&) = delete;

private:
    static void Send(const QString& fromIP, const QString& toIP, std::uint16_t port,
                     int durationMs) {
        const auto address = [](const QString& ip, std::uint16_t inPort) {
            sockaddr_in endpoint{};
            endpoint.sin_family = AF_INET;
            endpoint.sin_port = htons(inPort);
            inet_pton(AF_INET, ip.toLatin1().constData(), &endpoint.sin_addr);
            return endpoint;
        };
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const sockaddr_in from = address(fromIP, 0);
        const sockaddr_in to = address(toIP, port);
        bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from);
        // Turned down by every reply check: no "DIGI", no Lantronix header.
        const QByteArray garbage(20, '\xFF');
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < durationMs)
            sendto(fd, garbage.constData(), static_cast<std::size_t>(garbage.size()), 0,
                   reinterpret_cast<const sockaddr*>(&to), sizeof to);
        close(fd);
    }

    std::vector<std::thread> FThreads;
};

// A module the window's device list holds for ip, and how many.
const TDevice* FindRecord(const TfMain& window, const QString& ip, int* count = nullptr) {
    const TDevice* found = nullptr;
    int matches = 0;
    for (const TDevice& device : window.Run().Devices()) {
        if (device.IP == ip) {
            found = &device;
            ++matches;
        }
    }
    if (count)
        *count = matches;
    return found;
}

// The module is in the list as the search must leave it (rows compared as shown).
bool Complete(const TfMain& window, const TExpectedModule& expected) {
    const TDevice* device = FindRecord(window, expected.IP);
    return device && device->NoAnswer == expected.NoAnswer &&
           Describe(device->DeviceProperties) == Describe(expected.DeviceRows);
}

TNodeRef TopLevelOf(TNodeRef node) {
    while (node && node->parent())
        node = node->parent();
    return node;
}

} // namespace

// What every lab checks. Test functions run in declaration order, each lab's
// own (below) after these.
class TFaultMatrix : public QObject {
    Q_OBJECT

public:
    explicit TFaultMatrix(QString lab) : FLab(std::move(lab)) {}

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void search();
    void modules_data();
    void modules();
    void nothingFromJunk();
    void windowKeptAnswering();
    void faultsHappened();

protected:
    bool SearchComplete() const;
    bool Idle() const { return !FWindow->Run().Busy() && !FWindow->Run().Searching(); }
    TTreeRef Tree() const { return DeviceTree(FWindow.get()); }
    // Closes the window the way a user does while the application runs, and
    // destroys it as the application does once its loop has ended. Returns how
    // long that took from the close.
    qint64 CloseAsTheApplicationDoes(int closeAfterMs, bool* closedInRequestLoop);

    const QString FLab;
    QList<TExpectedModule> FExpected;
    std::unique_ptr<TDM> FDM;
    std::unique_ptr<TModalCatcher> FModals;
    std::unique_ptr<TLatencyProbe> FProbe;
    std::unique_ptr<TfMain> FWindow;
    qint64 FSearchMs = 0;
    bool FAnyFailed = false;
};

class TstUDPFaults : public TFaultMatrix {
    Q_OBJECT
public:
    TstUDPFaults() : TFaultMatrix(u"udp"_s) {}

private Q_SLOTS:
    void stoppingUnderAFlood_data();
    void stoppingUnderAFlood();
};

class TstTCPFaults : public TFaultMatrix {
    Q_OBJECT
public:
    TstTCPFaults() : TFaultMatrix(u"tcp"_s) {}

private Q_SLOTS:
    void closeDuringRequestLoop();
    void closeDuringSlowQuery();
};

void TFaultMatrix::initTestCase() {
    if (geteuid() != 0)
        QSKIP("the lab needs root");
    QStandardPaths::setTestModeEnabled(true);
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    DM = FDM.get();
    FModals = std::make_unique<TModalCatcher>();
}

void TFaultMatrix::cleanup() {
    FAnyFailed = FAnyFailed || QTest::currentTestFailed();
}

void TFaultMatrix::cleanupTestCase() {
    FWindow.reset();
    FProbe.reset();
    if (FAnyFailed)
        qInfo().noquote() << "simulator logs:\n" << LabLogs();
    if (FModals)
        QVERIFY2(FModals->Classes.isEmpty(), qUtf8Printable(FModals->Texts.join(u"; "_s)));
    DM = nullptr;
}

bool TFaultMatrix::SearchComplete() const {
    if (!Idle())
        return false;
    for (const TExpectedModule& expected : FExpected) {
        if (!Complete(*FWindow, expected))
            return false;
    }
    return true;
}

// The window's own first search, started by its constructor as at start-up,
// with the probe watching the GUI thread from the request loop to the last row.
// A module whose controller answers in the end (a slow one too) is never
// shown as unrecognised while it is asked: at every change of the tree.
void TFaultMatrix::search() {
    FProbe = std::make_unique<TLatencyProbe>();
    QElapsedTimer clock;
    clock.start();
    FWindow = std::make_unique<TfMain>();
    // The window has loaded the texts that the expected rows name.
    FExpected = ExpectedModules(FLab);
    QStringList misplaced;
    const auto checkPlaces = [this, &misplaced] {
        for (const TNodeRef& node : Tree().Nodes()) {
            for (const TExpectedModule& expected : std::as_const(FExpected)) {
                if (!expected.Recognized || !node->text(0).startsWith(expected.IP + u" ("_s))
                    continue;
                const bool wrong = !TfMain::HolderOf(node->parent()) ||
                                   node->text(0).contains(sOtherDevice.Text());
                if (wrong && !misplaced.contains(node->text(0)))
                    misplaced.append(node->text(0));
            }
        }
    };
    QAbstractItemModel* model = Tree().View()->model();
    const QList<QMetaObject::Connection> watching = {
        connect(model, &QAbstractItemModel::rowsInserted, this, checkPlaces),
        connect(model, &QAbstractItemModel::rowsMoved, this, checkPlaces),
        connect(model, &QAbstractItemModel::dataChanged, this, checkPlaces)};
    // Showing the window for the first time is start-up work, not part of a search.
    FProbe->Pause();
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    FProbe->Resume();
    const bool complete = RunEventLoopUntil([this] { return SearchComplete(); }, SearchTimeoutMs);
    FSearchMs = clock.elapsed();
    FProbe->Pause();
    for (const QMetaObject::Connection& connection : watching)
        disconnect(connection);
    qInfo("%s lab: search complete after %lld ms; GUI thread worst delay %lld ms (at %lld ms, %lld "
          "ticks)",
          qPrintable(FLab), FSearchMs, FProbe->WorstDelayMs(), FProbe->WorstAtMs(),
          FProbe->Ticks());
    QVERIFY2(complete, qUtf8Printable(u"the search did not end with every module in place "
                                      u"within %1 ms; tree:\n"_s.arg(SearchTimeoutMs) +
                                      TreeOutline(Tree()).join(u'\n')));
    QVERIFY2(misplaced.isEmpty(),
             qUtf8Printable(u"shown as unrecognised while asked: "_s + misplaced.join(u", "_s)));
}

void TFaultMatrix::modules_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < FExpected.size(); ++i)
        QTest::addRow("%s", qPrintable(FExpected[i].IP)) << i;
}

// Each module once, from its connection, with its rows and in its place in the
// tree: under its connection, recognised or under "Unrecognized devices".
void TFaultMatrix::modules() {
    QFETCH(int, index);
    QVERIFY(FWindow);
    const TExpectedModule& expected = FExpected[index];

    int count = 0;
    const TDevice* device = FindRecord(*FWindow, expected.IP, &count);
    QCOMPARE(count, 1);
    QCOMPARE(device->LocalIP, expected.LocalIP);
    QCOMPARE(device->Kind, expected.Kind);
    QCOMPARE(device->NoAnswer, expected.NoAnswer);
    QCOMPARE(Describe(device->ModuleProperties), Describe(expected.ModuleRows));
    QCOMPARE(Describe(device->DeviceProperties), Describe(expected.DeviceRows));

    TNodeRef node = FindNode(Tree(), expected.IP + u" ("_s);
    QVERIFY2(node, qUtf8Printable(TreeOutline(Tree()).join(u'\n')));
    QCOMPARE(TopLevelOf(node)->text(0), expected.Connection);
    const bool underUnrecognized = TfMain::HolderOf(node->parent()) == nullptr;
    QCOMPARE(!underUnrecognized, expected.Recognized);
}

// Garbage, empty datagrams and floods leave no module behind.
void TFaultMatrix::nothingFromJunk() {
    QVERIFY(FWindow);
    QStringList expected;
    for (const TExpectedModule& module : FExpected)
        expected.append(module.IP);
    const QStringList tolerated = ToleratedAddresses(FLab);
    QStringList unexpected;
    for (const TDevice& device : FWindow->Run().Devices()) {
        if (!expected.contains(device.IP) && !tolerated.contains(device.IP))
            unexpected.append(device.IP);
    }
    QVERIFY2(unexpected.isEmpty(), qUtf8Printable(unexpected.join(u", "_s)));
}

void TFaultMatrix::windowKeptAnswering() {
    QVERIFY(FProbe);
    QVERIFY2(FProbe->Ticks() > FSearchMs / TLatencyProbe::IntervalMs / 4,
             "the probe hardly ran: the GUI thread was not in its event loop");
    QVERIFY2(FProbe->WorstDelayMs() <= InputLatencyBoundMs,
             qPrintable(u"the GUI thread kept input waiting %1 ms, %2 ms after the window was "
                        u"made"_s.arg(FProbe->WorstDelayMs())
                            .arg(FProbe->WorstAtMs())));
}

// The simulators' logs show that each fault really happened, so that a passing
// test means the window withstood it. The floods must have run at their rate.
void TFaultMatrix::faultsHappened() {
    QString logs;
    if (FLab == u"udp"_s) {
        // Three floods: one per protocol, on the second connection.
        static const QRegularExpression ended(u"flood to \\S+ ended: (\\d+) sent"_s);
        const bool allEnded = RunEventLoopUntil(
            [&] {
                logs = LabLogs();
                return logs.count(ended) >= 3;
            },
            10'000);
        QVERIFY2(allEnded, qUtf8Printable(logs));
        for (const QRegularExpressionMatch& match : ended.globalMatch(logs)) {
            constexpr int FloodDatagrams = 10'000 * 3; // 10,000 a second for 3 s
            QVERIFY2(match.captured(1).toInt() >= FloodDatagrams * 9 / 10,
                     qUtf8Printable(match.captured(0)));
        }
    } else {
        logs = LabLogs();
    }
    for (const QString& evidence : FaultEvidence(FLab))
        QVERIFY2(logs.contains(QRegularExpression(evidence)), qUtf8Printable(evidence));
}

qint64 TFaultMatrix::CloseAsTheApplicationDoes(int closeAfterMs, bool* closedInRequestLoop) {
    TfMain* window = FWindow.get();
    QElapsedTimer clock;
    QTimer::singleShot(closeAfterMs, window, [window, closedInRequestLoop, &clock] {
        *closedInRequestLoop = window->Run().InRequestLoop();
        clock.start();
        window->close();
    });
    // The last window closed ends the application's loop; should the window not
    // close, the loop ends after a while all the same, and the checks tell.
    QTimer fallback;
    fallback.setSingleShot(true);
    connect(&fallback, &QTimer::timeout, qApp, &QCoreApplication::quit);
    fallback.start(closeAfterMs + 10'000);
    QApplication::exec();
    fallback.stop();
    FWindow.reset();
    return clock.isValid() ? clock.elapsed() : -1;
}

// Find (F5), and the window closed 400 ms later, in the middle of its request
// loop, while the endpoints listen on the first connection. (Not in the udp lab:
// the loop still sends its requests to the second connection, whose flood then
// meets the endpoints' drain as they stop; stoppingUnderAFlood shows that fault.)
void TstTCPFaults::closeDuringRequestLoop() {
    QVERIFY(FWindow);
    QVERIFY(RunEventLoopUntil([this] { return Idle(); }, SearchTimeoutMs));
    QAction* acFind = FWindow->findChild<QAction*>(u"acFind"_s);
    QVERIFY(acFind && acFind->isEnabled());
    QTimer::singleShot(0, acFind, &QAction::trigger);
    bool inRequestLoop = false;
    const qint64 shutdownMs = CloseAsTheApplicationDoes(CloseInRequestLoopMs, &inRequestLoop);
    qInfo("%s lab: window closed in the request loop, gone after %lld ms", qPrintable(FLab),
          shutdownMs);
    QVERIFY(inRequestLoop);
    QVERIFY(shutdownMs >= 0);
    QVERIFY2(shutdownMs <= ShutdownBoundMs, qPrintable(u"%1 ms"_s.arg(shutdownMs)));
    // Whatever a thread left behind would strike now.
    RunEventLoopFor(300);
}

// A new window, closed while its TCP query waits on the controller that drips
// its identification.
void TstTCPFaults::closeDuringSlowQuery() {
    FWindow = std::make_unique<TfMain>();
    FWindow->show();
    const QString slow = u"10.77.2.30"_s; // drips, and is asked last (tcp-lan2.json)
    // The query has taken the slow module (its mark is set) and has no answer yet.
    const bool queried = RunEventLoopUntil(
        [&] {
            const TDevice* device = FindRecord(*FWindow, slow);
            return device && device->NoAnswer == 1 && device->DeviceProperties.isEmpty();
        },
        SearchTimeoutMs);
    QVERIFY2(queried, qPrintable(slow + u" was never queried"_s));
    // Well into its exchange, still far from its end.
    RunEventLoopFor(1000);
    QVERIFY(FindRecord(*FWindow, slow)->DeviceProperties.isEmpty());
    bool inRequestLoop = true;
    const qint64 shutdownMs = CloseAsTheApplicationDoes(0, &inRequestLoop);
    qInfo("%s lab: window closed during a slow TCP query, gone after %lld ms", qPrintable(FLab),
          shutdownMs);
    QVERIFY(!inRequestLoop);
    QVERIFY2(shutdownMs >= 0 && shutdownMs <= ShutdownBoundMs,
             qPrintable(u"%1 ms"_s.arg(shutdownMs)));
    RunEventLoopFor(300);
}

void TstUDPFaults::stoppingUnderAFlood_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("Lantronix") << int(DiscoveryKind::Lantronix);
    QTest::newRow("Digi") << int(DiscoveryKind::Digi);
}

// The drain fault on its own: a worker stops listening (the search ends, the
// window closes) while a flood pours into its socket. The stop is asked for
// without waiting, and the worker's bounded drain ends it promptly on the
// engine thread even though the flood goes on.
void TstUDPFaults::stoppingUnderAFlood() {
    QFETCH(int, kind);
    QThread engine;
    engine.start();
    auto* worker = new TDiscoveryWorker(*ProtocolOf(static_cast<std::uint8_t>(kind)));
    worker->moveToThread(&engine);
    const auto end = qScopeGuard([&] {
        {
            const TThreadSend sent(TThreadHop::ToEngine);
            QMetaObject::invokeMethod(worker, [worker] {
                ThreadReceived(TThreadHop::ToEngine);
                delete worker;
            });
        }
        engine.quit();
        engine.wait();
    });
    std::atomic<int> port{0};
    std::atomic<qint64> stopMs{-1}; // on the clock below, when the stop was done
    {
        const TThreadSend sent(TThreadHop::ToEngine);
        QMetaObject::invokeMethod(worker, [worker, &port] {
            ThreadReceived(TThreadHop::ToEngine);
            worker->Discover(u"10.77.1.1"_s);
            port = worker->Ports().value(0);
        });
    }
    QVERIFY(RunEventLoopUntil([&] { return port != 0; }, 5000));
    // Long enough that the hold outlasts the bound of every build.
    constexpr int FloodMs = 3000;
    constexpr int FloodingBeforeMs = 300;
    {
        const TBusyFlood flood(u"10.77.2.1"_s, u"10.77.1.1"_s,
                               static_cast<std::uint16_t>(port.load()), FloodMs);
        RunEventLoopFor(FloodingBeforeMs);
        QElapsedTimer clock;
        clock.start();
        {
            const TThreadSend sent(TThreadHop::ToEngine);
            QMetaObject::invokeMethod(worker, [worker, &stopMs, &clock] {
                ThreadReceived(TThreadHop::ToEngine);
                worker->StopListening();
                stopMs = clock.elapsed();
            });
        }
        const qint64 askMs = clock.elapsed();
        QVERIFY(RunEventLoopUntil([&] { return stopMs >= 0; }, FloodMs));
        qInfo("asking took %lld ms, stopping %lld ms", askMs, stopMs.load());
        QVERIFY2(askMs <= InputLatencyBoundMs, qPrintable(u"%1 ms"_s.arg(askMs)));
        QVERIFY2(stopMs <= StopUnderFloodBoundMs, qPrintable(u"%1 ms"_s.arg(stopMs.load())));
    }
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QTEST_SET_MAIN_SOURCE_PATH
    const QString lab = qEnvironmentVariable("TROVIX_FAULT_LAB");
    std::unique_ptr<TFaultMatrix> test;
    if (lab == u"udp"_s)
        test = std::make_unique<TstUDPFaults>();
    else if (lab == u"tcp"_s)
        test = std::make_unique<TstTCPFaults>();
    if (!test) {
        std::fprintf(stderr, "TROVIX_FAULT_LAB must name the lab this runs in: udp or tcp\n");
        return 1;
    }
    return QTest::qExec(test.get(), argc, argv);
}

#include "tst_faults.moc"
