// trovix-bench: the real main window (offscreen) searching the PC's connections
// again and again, for scripts/bench.sh, which runs it inside a network lab. It
// prints, for the connections it finds:
//   - the time from Find to the finished tree of each search, against the
//     floor of a search: the one 800 ms wait after the requests, which every
//     search with an address takes (the quiet period and the controllers'
//     exchanges, side by side, mostly fall inside it);
//   - the context switches of the process while it idles (wake-ups a second);
//   - its resident memory every few searches, so growth from search to search
//     shows.
// A benchmark, not a test: it prints figures and judges nothing.
//
//   trovix-bench [--searches N] [--rss-every K] [--idle-seconds S]

#include "catalogue.h"
#include "main_window.h"
#include "search_run.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A search that has not finished after this long is reported and abandoned.
constexpr int SearchTimeoutMs = 120'000;

void Print(const QString& line) {
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

// Runs the event loop until done() holds or timeoutMs pass; done()'s last value.
bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start(10);
    if (!done())
        loop.exec();
    return done();
}

// Without a check timer: the idle count must see only the window's own wake-ups.
void RunFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// A number field ("Name:   123 kB") of a /proc status file.
qint64 StatusField(const QByteArray& status, const QByteArray& name) {
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double ResidentMiB() {
    return StatusField(ReadFile(u"/proc/self/status"_s), "VmRSS") / 1024.0;
}

struct TThreadSwitches {
    QString Name;
    qint64 Switches = 0; // voluntary and non-voluntary
};

// Every thread of this process, by thread id.
QMap<QString, TThreadSwitches> ContextSwitches() {
    QMap<QString, TThreadSwitches> threads;
    const QDir tasks(u"/proc/self/task"_s);
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray status = ReadFile(tasks.filePath(tid + u"/status"_s));
        threads.insert(tid,
                       {QString::fromUtf8(ReadFile(tasks.filePath(tid + u"/comm"_s)).trimmed()),
                        StatusField(status, "voluntary_ctxt_switches") +
                            StatusField(status, "nonvoluntary_ctxt_switches")});
    }
    return threads;
}

// Idles for seconds and prints the context switches meanwhile, per thread.
void MeasureIdle(int seconds) {
    const QMap<QString, TThreadSwitches> before = ContextSwitches();
    RunFor(seconds * 1000);
    const QMap<QString, TThreadSwitches> after = ContextSwitches();
    qint64 total = 0;
    QStringList perThread;
    for (auto it = after.begin(); it != after.end(); ++it) {
        const qint64 delta = it->Switches - before.value(it.key()).Switches;
        total += delta;
        perThread.append(u"%1 %2"_s.arg(it->Name).arg(delta));
    }
    Print(u"idle %1 s: %2 context switches, %3 a second; %4 threads: %5"_s.arg(seconds)
              .arg(total)
              .arg(static_cast<double>(total) / seconds, 0, 'f', 1)
              .arg(after.size())
              .arg(perThread.join(u", "_s)));
}

QString Census(const TDeviceList& devices) {
    int qel = 0, lantronix = 0, digi = 0, withRows = 0;
    for (const TDevice& device : devices) {
        qel += device.Kind == DiscoveryKind::QEL;
        lantronix += device.Kind == DiscoveryKind::Lantronix;
        digi += device.Kind == DiscoveryKind::Digi;
        withRows += device.NoAnswer == 0 && !device.DeviceType.isEmpty();
    }
    return u"%1 modules (%2 QEL, %3 Lantronix, %4 Digi), %5 with their controller's rows"_s
        .arg(devices.size())
        .arg(qel)
        .arg(lantronix)
        .arg(digi)
        .arg(withRows);
}

int ConnectionsWithAddress(const TNICHolder& nics) {
    int count = 0;
    for (const TNIC& nic : nics.NICs())
        count += nic.IP != u"0.0.0.0"_s;
    return count;
}

struct TSearchTimes {
    qint64 TreeMs = -1;     // the last rebuild of the tree
    qint64 FinishedMs = -1; // SearchFinished
};

// One Find, timed from the call to the last tree rebuild before the search
// reported its end.
std::optional<TSearchTimes> TimedSearch(TfMain& window) {
    const TDiscoveryRun& run = window.Run();
    TSearchTimes times;
    QElapsedTimer clock;
    bool finished = false;
    const QMetaObject::Connection tree =
        QObject::connect(&run, &TDiscoveryRun::DevicesChanged, &window, [&] {
            if (!finished)
                times.TreeMs = clock.elapsed();
        });
    const QMetaObject::Connection end =
        QObject::connect(&run, &TDiscoveryRun::SearchFinished, &window, [&] {
            if (!finished)
                times.FinishedMs = clock.elapsed();
            finished = true;
        });
    QTimer::singleShot(0, &window, [&] {
        clock.start();
        window.acFindExecute();
    });
    RunUntil([&] { return finished; }, SearchTimeoutMs);
    QObject::disconnect(tree);
    QObject::disconnect(end);
    if (!finished)
        return std::nullopt;
    return times;
}

qint64 Median(QList<qint64> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"trovix-bench"_s);
    QApplication::setApplicationDisplayName(u"QEL Trovix"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Times searches of the Trovix main window on this PC's connections (run it inside a "
        "network lab: scripts/bench.sh)."_s);
    parser.addHelpOption();
    const QCommandLineOption searchesOption(u"searches"_s, u"Timed searches (default 5)."_s, u"N"_s,
                                            u"5"_s);
    const QCommandLineOption rssOption(
        u"rss-every"_s, u"Print the resident memory every K searches (0: never, the default)."_s,
        u"K"_s, u"0"_s);
    const QCommandLineOption idleOption(
        u"idle-seconds"_s,
        u"Before the timed searches, count context switches while idling this long, once the "
        "start-up search and its safety timer are over (0: skip, the default)."_s,
        u"S"_s, u"0"_s);
    parser.addOptions({searchesOption, rssOption, idleOption});
    parser.process(app);
    const int searches = parser.value(searchesOption).toInt();
    const int rssEvery = parser.value(rssOption).toInt();
    const int idleSeconds = parser.value(idleOption).toInt();

    // No settings of the user's are read or written.
    QStandardPaths::setTestModeEnabled(true);
    TDM dm(TConfigPersistence::LoadOnly);
    DM = &dm;
    int status = 0;
    {
        QElapsedTimer startUp;
        startUp.start();
        TfMain window; // runs the start-up search's request loop
        window.show();
        const TDiscoveryRun& run = window.Run();
        RunUntil([&] { return !run.Busy() && !run.Searching(); }, SearchTimeoutMs);
        Print(u"start-up search: idle after %1 ms; %2"_s.arg(startUp.elapsed())
                  .arg(Census(run.Devices())));
        Print(u"resident memory after the start-up search: %1 MiB"_s.arg(ResidentMiB(), 0, 'f', 1));

        if (idleSeconds > 0) {
            // The start-up search's safety timer fires 15 s after its request loop.
            RunFor(std::max<qint64>(0, TDiscoveryRun::SafetyMs + 1000 - startUp.elapsed()));
            MeasureIdle(idleSeconds);
        }

        const int connections = ConnectionsWithAddress(run.NICs());
        // Requests go out on every connection at once, and one wait follows.
        const qint64 floorMs = connections > 0 ? TDiscoveryRun::RequestSpacingMs : 0;
        Print(u"connections with an address: %1; floor: the wait after the requests, %2 ms"_s
                  .arg(connections)
                  .arg(floorMs));

        QList<qint64> treeTimes;
        for (int i = 1; i <= searches; ++i) {
            const std::optional<TSearchTimes> times = TimedSearch(window);
            if (!times) {
                Print(u"search %1: no end within %2 ms"_s.arg(i).arg(SearchTimeoutMs));
                status = 1;
                break;
            }
            treeTimes.append(times->TreeMs);
            Print(u"search %1: tree %2 ms (floor %3 ms), finished %4 ms; %5"_s.arg(i)
                      .arg(times->TreeMs)
                      .arg(floorMs)
                      .arg(times->FinishedMs)
                      .arg(Census(run.Devices())));
            if (rssEvery > 0 && i % rssEvery == 0)
                Print(u"resident memory after %1 searches: %2 MiB"_s.arg(i).arg(ResidentMiB(), 0,
                                                                                'f', 1));
        }
        if (!treeTimes.isEmpty()) {
            const qint64 median = Median(treeTimes);
            Print(u"tree after Find over %1 searches: min %2, median %3, max %4 ms; floor %5 ms; "
                  "median - floor %6 ms"_s.arg(treeTimes.size())
                      .arg(*std::min_element(treeTimes.begin(), treeTimes.end()))
                      .arg(median)
                      .arg(*std::max_element(treeTimes.begin(), treeTimes.end()))
                      .arg(floorMs)
                      .arg(median - floorMs));
        }
    }
    DM = nullptr;
    return status;
}
