// trovix-bench: the real main window (offscreen) searching the PC's connections
// again and again, for scripts/bench.sh, which runs it inside a network lab. It
// prints, for the connections it finds:
//   - the time from Find to the complete tree of each search: the first moment
//     the tree holds every module (--expect-modules, else as many as it holds
//     once the search has ended), each showing its controller's answer
//     (--expect-answers, else as many as at the end); and to the end of the
//     search; both against the floor of a search: the one 800 ms wait after
//     the requests, which every search with an address takes (the quiet
//     period and the controllers' exchanges, side by side, mostly fall inside
//     it);
//   - the longest time the GUI thread was blocked (and how much of it the
//     thread ran on a CPU; the rest it waited, for a core or in a call) from
//     Find until the tree was complete and the search over, and in the
//     start-up search (which fills an empty tree) from the window's showing to
//     its end;
//   - the context switches of the process while it idles (wake-ups a second);
//   - its resident memory every few searches, so growth from search to search
//     shows.
// With --table-filter the window shows its module table instead of the tree,
// the text typed into its filter field, while it searches (the tree, behind
// its tab, is still what tells the search complete).
// A benchmark, not a test: it prints figures and judges nothing.
//
//   trovix-bench [--searches N] [--rss-every K] [--idle-seconds S]
//                [--expect-modules N [--expect-answers M]] [--table-filter TEXT]

#include "catalogue.h"
#include "device_tree.h"
#include "device_tree_model.h"
#include "main_window.h"
#include "search_run.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <ctime>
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

// ---- The window, as the bench sees it ----
// The one place that knows the window's members, to re-point when the window
// changes shape. It uses TfMain::acFindExecute, TfMain::Run() and its
// TDiscoveryRun::SearchFinished, the QTreeView named "tvDevices" (the tree
// model behind its filter: its change signals and its rows,
// TDeviceTreeModel::HeldRole) and TfMain::HolderOf with the records the rows
// keep; for the table, the QTabWidget "tcViews", the QTableView "tvModules"
// and the QLineEdit "edFilter". Besides, the print-out reads the search's
// lists through TfMain::Run(). The window keeps the last search's modules on
// screen until they answer again: those rows (HeldRole) do not count.

struct TTreeRows {
    int Modules = 0;  // module rows of modules this search found
    int Answered = 0; // of them, rows that show their controller's answer
    int Lost = 0;     // rows of modules earlier searches found and this one did not
};

class TWindowProbe {
public:
    explicit TWindowProbe(TfMain& window);
    // False when the window has no tree to watch.
    bool HasTree() const { return FTree != nullptr; }

    void Find() const;
    // The table shown, and text typed into the filter field key by key;
    // false when the window has neither.
    bool ShowTableFiltered(const QString& text) const;
    // The rows the table shows.
    int TableRows() const;
    // Each connection lasts until disconnected or context goes.
    QMetaObject::Connection WhenFinished(const QObject* context,
                                         const std::function<void()>& handler) const;
    QList<QMetaObject::Connection> WhenTreeChanges(const QObject* context,
                                                   const std::function<void()>& handler) const;
    TTreeRows Rows() const;

private:
    TfMain& FWindow;
    QTreeView* FTree = nullptr;
};

TWindowProbe::TWindowProbe(TfMain& window)
    : FWindow(window), FTree(window.findChild<QTreeView*>(u"tvDevices"_s)) {}

void TWindowProbe::Find() const {
    FWindow.acFindExecute();
}

bool TWindowProbe::ShowTableFiltered(const QString& text) const {
    auto* tabs = FWindow.findChild<QTabWidget*>(u"tcViews"_s);
    auto* table = FWindow.findChild<QTableView*>(u"tvModules"_s);
    auto* filter = FWindow.findChild<QLineEdit*>(u"edFilter"_s);
    if (!tabs || !table || !filter)
        return false;
    tabs->setCurrentWidget(table);
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(filter, &press);
    }
    return filter->text() == text;
}

int TWindowProbe::TableRows() const {
    const auto* table = FWindow.findChild<QTableView*>(u"tvModules"_s);
    return table ? table->model()->rowCount() : -1;
}

namespace {

// The tree model behind the view's filter: every row, whatever is typed.
const QAbstractItemModel* SourceOf(const QAbstractItemModel* model) {
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model))
        model = proxy->sourceModel();
    return model;
}

} // namespace

QMetaObject::Connection TWindowProbe::WhenFinished(const QObject* context,
                                                   const std::function<void()>& handler) const {
    return QObject::connect(&FWindow.Run(), &TDiscoveryRun::SearchFinished, context, handler);
}

QList<QMetaObject::Connection>
TWindowProbe::WhenTreeChanges(const QObject* context, const std::function<void()>& handler) const {
    const QAbstractItemModel* model = SourceOf(FTree->model());
    return {QObject::connect(model, &QAbstractItemModel::rowsInserted, context, handler),
            QObject::connect(model, &QAbstractItemModel::rowsRemoved, context, handler),
            QObject::connect(model, &QAbstractItemModel::modelReset, context, handler),
            QObject::connect(model, &QAbstractItemModel::layoutChanged, context, handler),
            QObject::connect(model, &QAbstractItemModel::dataChanged, context, handler)};
}

TTreeRows TWindowProbe::Rows() const {
    TTreeRows rows;
    const QAbstractItemModel* model = SourceOf(FTree->model());
    const auto visit = [&](const auto& self, const QModelIndex& parent) -> void {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex node = model->index(row, 0, parent);
            self(self, node);
            const TTVItemsHolder* holder = TfMain::HolderOf(node);
            if (!holder || !holder->IsDevice || node.data(TDeviceTreeModel::HeldRole).toBool())
                continue;
            const TDevice& device = *holder->Device;
            if (device.Change == DeviceChange::Lost) {
                ++rows.Lost;
                continue;
            }
            ++rows.Modules;
            // The row shows the answer when it reads as the answered record does.
            if (device.NoAnswer == 0 && !device.DeviceType.isEmpty() &&
                node.data().toString().startsWith(ModuleNodeFor(device).Text))
                ++rows.Answered;
        }
    };
    visit(visit, QModelIndex());
    return rows;
}

// ---- The GUI thread's turns ----

// The CPU time the calling thread has run.
qint64 ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Ticks of a short precise timer on the GUI thread: a turn of the event loop
// that takes long delays the next tick, so the longest gap between ticks, less
// the interval and less the bench's own work meanwhile (Exclude), is the
// longest the window could not have taken input or painted. Preemption by
// other processes on a busy machine counts too: note the load beside it.
class TLoopWatch {
public:
    static constexpr int IntervalMs = 2;
    static constexpr qint64 LongGapMs = 50;

    TLoopWatch();
    // A span to measure starts now (and the ticks, when they are stopped).
    void Begin();
    void End();
    void Stop();
    // Time the bench itself took on the GUI thread since the last tick.
    void Exclude(qint64 nanoseconds);
    qint64 Ticks() const { return FTicks; }

    // The span's figures. A gap's from: when it began, from Begin; on CPU:
    // how much of it the GUI thread ran (the rest it waited for a core, or
    // in the system): a long gap mostly off the CPU is the machine's load.
    struct TGap {
        qint64 FromNs = 0;
        qint64 BlockedNs = 0;
        qint64 OnCpuNs = 0;
    };
    const TGap& Longest() const { return FLongest; }
    // Every gap over LongGapMs, in order.
    const QList<TGap>& LongGaps() const { return FLongGaps; }

private:
    void Tick();

    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLastNs = 0;
    qint64 FLastCpuNs = 0;
    qint64 FExcludedNs = 0;
    qint64 FBeginNs = 0;
    qint64 FTicks = 0;
    bool FMeasuring = false;
    TGap FLongest;
    QList<TGap> FLongGaps;
};

TLoopWatch::TLoopWatch() {
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(IntervalMs);
    QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] { Tick(); });
    FClock.start();
}

void TLoopWatch::Begin() {
    if (!FTimer.isActive()) {
        FLastNs = FClock.nsecsElapsed();
        FLastCpuNs = ThreadCpuNs();
        FTimer.start();
    }
    FBeginNs = FClock.nsecsElapsed();
    FMeasuring = true;
    FLongest = {};
    FLongGaps.clear();
}

void TLoopWatch::End() {
    FMeasuring = false;
}

void TLoopWatch::Stop() {
    FMeasuring = false;
    FTimer.stop();
}

void TLoopWatch::Exclude(qint64 nanoseconds) {
    FExcludedNs += nanoseconds;
}

void TLoopWatch::Tick() {
    const qint64 now = FClock.nsecsElapsed();
    const qint64 cpu = ThreadCpuNs();
    const qint64 blocked = std::max<qint64>(0, now - FLastNs - std::exchange(FExcludedNs, 0) -
                                                   qint64{IntervalMs} * 1'000'000);
    if (FMeasuring) {
        const TGap gap{std::max<qint64>(0, FLastNs - FBeginNs), blocked,
                       std::min(blocked, cpu - FLastCpuNs)};
        if (blocked > FLongest.BlockedNs)
            FLongest = gap;
        if (blocked > LongGapMs * 1'000'000)
            FLongGaps.append(gap);
    }
    FLastNs = now;
    FLastCpuNs = cpu;
    ++FTicks;
}

// ---- One search ----

struct TSearchFigures {
    qint64 CompleteMs = -1;   // -1: the tree never held what was expected
    qint64 FinishedMs = -1;   // SearchFinished
    TLoopWatch::TGap Longest; // the longest the GUI thread was blocked
    QList<TLoopWatch::TGap> LongGaps;
    TTreeRows Rows;   // at the end
    TTreeRows Target; // what made the tree complete
};

// One Find, timed from the call until the tree is complete and the search
// has ended. expected.Modules < 0: complete is what the tree holds at the end.
std::optional<TSearchFigures> TimedSearch(const TWindowProbe& probe, TLoopWatch& watch,
                                          const TTreeRows& expected) {
    TSearchFigures figures;
    QElapsedTimer clock;
    bool finished = false;
    bool checkQueued = false;
    // The tree after each burst of changes: when, and what it held.
    QList<std::pair<qint64, TTreeRows>> timeline;
    // Queued calls of a search that has returned go with it.
    QObject guard;
    const auto check = [&] {
        checkQueued = false;
        QElapsedTimer own;
        own.start();
        timeline.append({clock.elapsed(), probe.Rows()});
        watch.Exclude(own.nsecsElapsed());
    };
    // Once per burst, after the rebuild that caused it has returned.
    const auto changed = [&] {
        if (!std::exchange(checkQueued, true))
            QTimer::singleShot(0, &guard, check);
    };
    const QList<QMetaObject::Connection> tree = probe.WhenTreeChanges(&guard, changed);
    const QMetaObject::Connection end = probe.WhenFinished(&guard, [&] {
        if (finished)
            return;
        figures.FinishedMs = clock.elapsed();
        finished = true;
        changed();
    });
    QTimer::singleShot(0, &guard, [&] {
        watch.Begin();
        clock.start();
        probe.Find();
    });
    RunUntil([&] { return finished && !checkQueued; }, SearchTimeoutMs);
    // The gap that held the last rebuild ends with the next tick.
    const qint64 ticks = watch.Ticks();
    RunUntil([&] { return watch.Ticks() > ticks; }, SearchTimeoutMs);
    watch.End();
    for (const QMetaObject::Connection& connection : tree)
        QObject::disconnect(connection);
    QObject::disconnect(end);
    if (!finished)
        return std::nullopt;

    figures.Longest = watch.Longest();
    figures.LongGaps = watch.LongGaps();
    figures.Rows = timeline.isEmpty() ? TTreeRows() : timeline.last().second;
    figures.Target = figures.Rows;
    if (expected.Modules >= 0) {
        figures.Target.Modules = expected.Modules;
        figures.Target.Answered = expected.Answered;
    }
    for (const auto& [ms, rows] : timeline) {
        if (rows.Modules >= figures.Target.Modules && rows.Answered >= figures.Target.Answered) {
            figures.CompleteMs = ms;
            break;
        }
    }
    return figures;
}

QString ProblemText(const TSearchProblem& problem) {
    switch (problem.Kind) {
    case TSearchProblem::TKind::SendFailed:
        return u"send failed from %1: %2"_s.arg(problem.Address, problem.Reason.Words);
    case TSearchProblem::TKind::NeighbourTableFull:
        return u"neighbour table overflowed"_s;
    case TSearchProblem::TKind::TimeRanOut:
        return u"safety end with %1 controllers unanswered"_s.arg(problem.Count);
    case TSearchProblem::TKind::TooManyAtAddress:
        return u"%1 answered with %2 MACs, %3 listed"_s.arg(problem.Address)
            .arg(problem.Count)
            .arg(problem.Listed);
    }
    return {};
}

QString Milliseconds(qint64 nanoseconds) {
    return QString::number(static_cast<double>(nanoseconds) / 1e6, 'f', 1);
}

// "12.5 ms (3.1 on CPU)"
QString BlockedText(const TLoopWatch::TGap& gap) {
    return u"%1 ms (%2 on CPU)"_s.arg(Milliseconds(gap.BlockedNs), Milliseconds(gap.OnCpuNs));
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
    const QCommandLineOption modulesOption(
        u"expect-modules"_s,
        u"The tree is complete when it holds N module rows (default: as many as it holds once "
        "the search has ended)."_s,
        u"N"_s);
    const QCommandLineOption answersOption(
        u"expect-answers"_s,
        u"Of them, M show their controller's answer (default: all N of --expect-modules)."_s,
        u"M"_s);
    const QCommandLineOption tableOption(
        u"table-filter"_s,
        u"Show the module table instead of the tree and type TEXT into the filter field "
        "before the timed searches."_s,
        u"TEXT"_s);
    parser.addOptions(
        {searchesOption, rssOption, idleOption, modulesOption, answersOption, tableOption});
    parser.process(app);
    const int searches = parser.value(searchesOption).toInt();
    const int rssEvery = parser.value(rssOption).toInt();
    const int idleSeconds = parser.value(idleOption).toInt();
    TTreeRows expected{-1, -1, 0};
    if (parser.isSet(modulesOption)) {
        expected.Modules = parser.value(modulesOption).toInt();
        expected.Answered =
            parser.isSet(answersOption) ? parser.value(answersOption).toInt() : expected.Modules;
    } else if (parser.isSet(answersOption)) {
        std::fprintf(stderr, "trovix-bench: --expect-answers needs --expect-modules\n");
        return 2;
    }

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
        // The first search fills an empty tree: every row is new.
        TLoopWatch watch;
        watch.Begin();
        RunUntil([&] { return !run.Busy() && !run.Searching(); }, SearchTimeoutMs);
        const qint64 shownTicks = watch.Ticks();
        RunUntil([&] { return watch.Ticks() > shownTicks; }, SearchTimeoutMs);
        watch.Stop(); // no ticks while the idle window is measured
        Print(u"start-up search: idle after %1 ms; %2; GUI blocked at most %3 from %4 ms "
              "after the window showed"_s.arg(startUp.elapsed())
                  .arg(Census(run.Devices()))
                  .arg(BlockedText(watch.Longest()))
                  .arg(watch.Longest().FromNs / 1'000'000));
        const QString startUpMiB = QString::number(ResidentMiB(), 'f', 1);
        Print(u"resident memory after the start-up search: %1 MiB"_s.arg(startUpMiB));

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

        const TWindowProbe probe(window);
        if (!probe.HasTree()) {
            std::fprintf(stderr, "trovix-bench: the window has no tree named tvDevices\n");
            return 1;
        }
        if (parser.isSet(tableOption)) {
            const QString text = parser.value(tableOption);
            if (!probe.ShowTableFiltered(text)) {
                std::fprintf(stderr, "trovix-bench: the window has no table with a filter\n");
                return 1;
            }
            Print(u"table shown, \"%1\" typed into the filter: %2 rows"_s.arg(text).arg(
                probe.TableRows()));
        }
        QList<qint64> completeTimes, finishedTimes, blocked;
        QStringList residentMiB, troubled;
        int incomplete = 0, withLongGaps = 0, worstSearch = 0;
        qint64 worstFromMs = 0;
        for (int i = 1; i <= searches; ++i) {
            const std::optional<TSearchFigures> figures = TimedSearch(probe, watch, expected);
            if (!figures) {
                Print(u"search %1: no end within %2 ms"_s.arg(i).arg(SearchTimeoutMs));
                status = 1;
                break;
            }
            QStringList problems;
            bool hindered = false;
            for (const TSearchProblem& problem : run.Problems()) {
                problems.append(ProblemText(problem));
                hindered = hindered || problem.Kind != TSearchProblem::TKind::TooManyAtAddress;
            }
            // A search the system hindered (an overflowing neighbour table, most
            // likely) says nothing of the window: it is left out of the figures.
            // A device answering with too many MACs is what the flood case measures.
            const bool counted = !hindered;
            if (!counted)
                troubled.append(QString::number(i));
            QString complete;
            if (figures->CompleteMs >= 0) {
                if (counted)
                    completeTimes.append(figures->CompleteMs);
                complete = u"complete %1 ms"_s.arg(figures->CompleteMs);
            } else {
                incomplete += counted;
                complete = u"never complete (%1 of %2 module rows, %3 of %4 with answers)"_s
                               .arg(figures->Rows.Modules)
                               .arg(figures->Target.Modules)
                               .arg(figures->Rows.Answered)
                               .arg(figures->Target.Answered);
            }
            const TLoopWatch::TGap& longest = figures->Longest;
            if (counted) {
                finishedTimes.append(figures->FinishedMs);
                if (blocked.isEmpty() ||
                    longest.BlockedNs > *std::max_element(blocked.begin(), blocked.end())) {
                    worstSearch = i;
                    worstFromMs = longest.FromNs / 1'000'000;
                }
                blocked.append(longest.BlockedNs);
                withLongGaps += !figures->LongGaps.isEmpty();
            }
            QStringList gaps;
            for (const TLoopWatch::TGap& gap : figures->LongGaps)
                gaps.append(u"%1 from %2 ms"_s.arg(BlockedText(gap)).arg(gap.FromNs / 1'000'000));
            Print(
                u"search %1: %2, finished %3 ms (floor %4 ms); GUI blocked at most %5 from "
                "%6 ms after Find; gaps over %7 ms: %8; tree: %9 module rows, %10 with answers%11;"
                " %12%13"_s.arg(i)
                    .arg(complete)
                    .arg(figures->FinishedMs)
                    .arg(floorMs)
                    .arg(BlockedText(longest))
                    .arg(longest.FromNs / 1'000'000)
                    .arg(TLoopWatch::LongGapMs)
                    .arg(gaps.isEmpty() ? u"none"_s : gaps.join(u", "_s))
                    .arg(figures->Rows.Modules)
                    .arg(figures->Rows.Answered)
                    .arg(figures->Rows.Lost > 0 ? u", %1 lost"_s.arg(figures->Rows.Lost)
                                                : QString())
                    .arg(Census(run.Devices()))
                    .arg(problems.isEmpty() ? QString()
                                            : u"; problems: "_s + problems.join(u", "_s)));
            if (rssEvery > 0 && i % rssEvery == 0) {
                residentMiB.append(QString::number(ResidentMiB(), 'f', 1));
                Print(
                    u"resident memory after %1 searches: %2 MiB"_s.arg(i).arg(residentMiB.last()));
            }
        }
        watch.Stop();
        if (parser.isSet(tableOption))
            Print(u"table after the searches: %1 rows shown"_s.arg(probe.TableRows()));
        if (!troubled.isEmpty())
            Print(u"searches with problems, left out of the figures below: %1 of %2 (%3)"_s
                      .arg(troubled.size())
                      .arg(searches)
                      .arg(troubled.join(u", "_s)));
        if (!completeTimes.isEmpty()) {
            const qint64 median = Median(completeTimes);
            Print(u"tree complete after Find over %1 searches: min %2, median %3, max %4 ms; "
                  "floor %5 ms; median - floor %6 ms%7"_s.arg(completeTimes.size())
                      .arg(*std::min_element(completeTimes.begin(), completeTimes.end()))
                      .arg(median)
                      .arg(*std::max_element(completeTimes.begin(), completeTimes.end()))
                      .arg(floorMs)
                      .arg(median - floorMs)
                      .arg(incomplete > 0 ? u"; %1 searches never complete"_s.arg(incomplete)
                                          : QString()));
        } else if (incomplete > 0) {
            Print(u"tree complete after Find: never, in all %1 searches"_s.arg(incomplete));
        }
        if (!finishedTimes.isEmpty()) {
            Print(u"search finished after Find over %1 searches: min %2, median %3, max %4 ms"_s
                      .arg(finishedTimes.size())
                      .arg(*std::min_element(finishedTimes.begin(), finishedTimes.end()))
                      .arg(Median(finishedTimes))
                      .arg(*std::max_element(finishedTimes.begin(), finishedTimes.end())));
            Print(u"GUI thread blocked, the longest of each search over %1 searches: median %2 "
                  "ms, max %3 ms (search %4, from %5 ms after Find); searches with a gap over "
                  "%6 ms: %7"_s.arg(blocked.size())
                      .arg(Milliseconds(Median(blocked)))
                      .arg(Milliseconds(*std::max_element(blocked.begin(), blocked.end())))
                      .arg(worstSearch)
                      .arg(worstFromMs)
                      .arg(TLoopWatch::LongGapMs)
                      .arg(withLongGaps));
        }
        if (!residentMiB.isEmpty())
            Print(u"resident memory every %1 searches: %2 MiB (after the start-up search: %3 MiB)"_s
                      .arg(rssEvery)
                      .arg(residentMiB.join(u' '))
                      .arg(startUpMiB));
    }
    DM = nullptr;
    return status;
}
