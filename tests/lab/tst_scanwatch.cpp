// trovix-scan --watch in a lab of its own (lab.sh with watch.json on lan1 and
// watch-vanish.json on lan2): two modules that stay, and one that the test
// takes away and brings back by stopping and starting its simulator. The
// scanner's lines are read as they come. Root only.

#include "catalogue.h"
#include "lab_run.h"
#include "sanitizer_slowdown.h"
#include "texts.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int LabTimeoutMs = 60'000;
// A search here takes about a second and a half; a busy machine may stretch it.
constexpr int LineTimeoutMs = 30'000;
constexpr int ReadyTimeoutMs = 20'000;
// From the stop signal to the exit: the engine thread ends at once.
constexpr qint64 StopBoundMs = 3'000;

const QString Lan1 = u"10.77.1.1"_s;
const QString Lan2 = u"10.77.2.1"_s;
const QString ComingAndGoing = u"10.77.2.10"_s; // watch-vanish.json

QString Prefix() {
    return QStringLiteral(TROVIX_WATCH_LAB_PREFIX);
}

TRunResult Lab(const QString& command) {
    return RunProgram(u"/bin/bash"_s, {QStringLiteral(TROVIX_LAB_SCRIPT), command},
                      {u"TROVIX_LAB_PREFIX="_s + Prefix(),
                       u"TROVIX_DEVSIM="_s + QStringLiteral(TROVIX_DEVSIM_PATH),
                       u"TROVIX_LAB_CONFIGS="_s + QStringLiteral(TROVIX_LAB_DIR) +
                           u"/watch.json "_s + QStringLiteral(TROVIX_LAB_DIR) +
                           u"/watch-vanish.json"_s},
                      LabTimeoutMs);
}

QByteArray Compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString Model(const QString& code) {
    const TTextSlot* slot = DM->FindDeviceTypeName(code);
    return slot ? slot->Text() : u"<no model name for "_s + code + u'>';
}

// One line as the scanner must print it; model is what the tree shows in
// parentheses after the address.
QJsonObject Event(const QString& event, const QString& connection, const QString& ip,
                  const QString& mac, const QString& model) {
    return {{u"event"_s, event},
            {u"connection"_s, connection},
            {u"ip"_s, ip},
            {u"mac"_s, mac},
            {u"node"_s, ip + u" ("_s + model + u')'}};
}

// The module that comes and goes: a QEL module whose controller never answers.
QJsonObject ComingAndGoingEvent(const QString& event) {
    return Event(event, Lan2, ComingAndGoing, u"00:1A:2B:3C:70:10"_s, sOtherDevice.Text());
}

// A process of the lab whose output is read while it runs.
class TLiveProcess {
public:
    TLiveProcess() = default;
    TLiveProcess(const TLiveProcess&) = delete;
    TLiveProcess& operator=(const TLiveProcess&) = delete;
    ~TLiveProcess() {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }

    void Start(const QString& nameSpace, const QStringList& command,
               const QStringList& environment = {}) {
        FProcess.setProcessEnvironment(EnvironmentWith(environment));
        FProcess.start(u"ip"_s, QStringList{u"netns"_s, u"exec"_s, nameSpace} + command);
        FProcess.waitForStarted();
    }

    // The next whole line of standard output without its "\n"; nothing when
    // none came in time or the process ended first.
    std::optional<QByteArray> NextLine(int timeoutMs) {
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            FOut += FProcess.readAllStandardOutput();
            const qsizetype end = FOut.indexOf('\n');
            if (end >= 0) {
                const QByteArray line = FOut.left(end);
                FOut.remove(0, end + 1);
                return line;
            }
            if (deadline.hasExpired() || FProcess.state() == QProcess::NotRunning ||
                !FProcess.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                return std::nullopt;
        }
    }

    // Waits until standard error holds text, looking only at what came since
    // the last text found.
    bool WaitForError(const QByteArray& text, int timeoutMs) {
        const QDeadlineTimer deadline(timeoutMs);
        FProcess.setReadChannel(QProcess::StandardError);
        bool found = false;
        for (;;) {
            FErr += FProcess.readAllStandardError();
            const qsizetype at = FErr.indexOf(text, FErrMark);
            if (at >= 0) {
                FErrMark = at + text.size();
                found = true;
                break;
            }
            if (deadline.hasExpired() || FProcess.state() == QProcess::NotRunning ||
                !FProcess.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                break;
        }
        FProcess.setReadChannel(QProcess::StandardOutput);
        return found;
    }

    // Forgets what standard error holds so far, also what still waits in the pipe.
    void SkipError() {
        while (FProcess.waitForReadyRead(0)) {
        }
        FErr += FProcess.readAllStandardError();
        FErrMark = FErr.size();
    }

    // True once the process catches sig (its handler is in place).
    bool Catches(int sig) const {
        QFile status(u"/proc/%1/status"_s.arg(FProcess.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1;
        }
        return false;
    }

    // Sends signal and waits for the end; how long it took, or -1 when the
    // process did not end within timeoutMs.
    qint64 Stop(int signal, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        ::kill(static_cast<pid_t>(FProcess.processId()), signal);
        if (!FProcess.waitForFinished(timeoutMs))
            return -1;
        FOut += FProcess.readAllStandardOutput();
        FErr += FProcess.readAllStandardError();
        return clock.elapsed();
    }

    bool Running() const { return FProcess.state() == QProcess::Running; }
    bool ExitedNormally() const { return FProcess.exitStatus() == QProcess::NormalExit; }
    int ExitCode() const { return FProcess.exitCode(); }
    // Standard output not taken as a line yet.
    QByteArray PendingOut() const { return FOut; }
    QByteArray Err() const { return FErr; }

private:
    QProcess FProcess;
    QByteArray FOut;
    QByteArray FErr;
    qsizetype FErrMark = 0;
};

} // namespace

class TestScanWatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void wrongArguments_data();
    void wrongArguments();
    void helpSpeaksTheLanguage_data();
    void helpSpeaksTheLanguage();
    void modulesComeAndGo();
    void stopInTheMiddleOfASearch_data();
    void stopInTheMiddleOfASearch();
    void withAddresses();

private:
    void StartScanner(TLiveProcess& scanner, const QStringList& arguments);
    void StartSimulator();
    void StopSimulator();
    // The next line of scanner, checked to be one event: exactly the five keys,
    // each a text.
    std::optional<QJsonObject> NextEvent(TLiveProcess& scanner);
    void VerifyStop(TLiveProcess& scanner, int signal);

    std::unique_ptr<TDM> FDM;
    // The scanner's own settings: none, so no technician's note or language of
    // this machine shows in its lines.
    QTemporaryDir FConfigHome;
    std::unique_ptr<TLiveProcess> FSimulator;
    bool FLabStarted = false;
    bool FAnyFailed = false;
};

void TestScanWatch::initTestCase() {
    if (geteuid() != 0)
        QSKIP("the lab needs root to build network namespaces");
    QVERIFY(FConfigHome.isValid());
    QStandardPaths::setTestModeEnabled(true);
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    DM = FDM.get();
    DM->LoadTexts(LangEnglish);
    const TRunResult up = Lab(u"up"_s);
    QVERIFY2(up.ExitCode == 0, up.Describe().constData());
    FLabStarted = true;
    // lan2's simulator becomes this test's own, to stop and start at will. Its
    // module's address stays on lan2 all along: only the answers come and go.
    const QString lan2 = Prefix() + u"-lan2"_s;
    const TRunResult pids = RunProgram(u"ip"_s, {u"netns"_s, u"pids"_s, lan2}, {}, LabTimeoutMs);
    QVERIFY2(pids.ExitCode == 0 && !pids.Out.trimmed().isEmpty(), pids.Describe().constData());
    for (const QByteArray& pid : pids.Out.trimmed().split('\n'))
        ::kill(static_cast<pid_t>(pid.toInt()), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(RunProgram(u"ip"_s, {u"netns"_s, u"pids"_s, lan2}, {}, LabTimeoutMs)
                                 .Out.trimmed()
                                 .isEmpty(),
                             ReadyTimeoutMs);
    StartSimulator();
}

void TestScanWatch::cleanup() {
    FAnyFailed = FAnyFailed || QTest::currentTestFailed();
}

void TestScanWatch::cleanupTestCase() {
    if (!FLabStarted)
        return;
    if (FAnyFailed) {
        qInfo().noquote() << Lab(u"logs"_s).Out;
        if (FSimulator)
            qInfo().noquote() << FSimulator->Err();
    }
    FSimulator.reset();
    const TRunResult down = Lab(u"down"_s);
    QVERIFY2(down.ExitCode == 0, down.Describe().constData());
    DM = nullptr;
}

void TestScanWatch::StartSimulator() {
    FSimulator = std::make_unique<TLiveProcess>();
    FSimulator->Start(Prefix() + u"-lan2"_s,
                      {QStringLiteral(TROVIX_DEVSIM_PATH),
                       QStringLiteral(TROVIX_LAB_DIR) + u"/watch-vanish.json"_s});
    QVERIFY2(FSimulator->WaitForError("ready", ReadyTimeoutMs), FSimulator->Err().constData());
}

void TestScanWatch::StopSimulator() {
    QVERIFY(FSimulator->Stop(SIGTERM, ReadyTimeoutMs) >= 0);
}

void TestScanWatch::StartScanner(TLiveProcess& scanner, const QStringList& arguments) {
    scanner.Start(Prefix() + u"-pc"_s, QStringList{QStringLiteral(TROVIX_SCAN_PATH)} + arguments,
                  {u"XDG_CONFIG_HOME="_s + FConfigHome.path()});
}

std::optional<QJsonObject> TestScanWatch::NextEvent(TLiveProcess& scanner) {
    const std::optional<QByteArray> line = scanner.NextLine(LineTimeoutMs);
    if (!line) {
        qWarning().noquote() << "no line; standard error:" << scanner.Err();
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning().noquote() << "not a JSON object:" << *line;
        return std::nullopt;
    }
    // The keys in the order of the documented line.
    if (!line->startsWith("{\"event\": \"") || !line->contains("\", \"connection\": \"")) {
        qWarning().noquote() << "not in the documented form:" << *line;
        return std::nullopt;
    }
    const QJsonObject event = document.object();
    const QStringList keys{u"connection"_s, u"event"_s, u"ip"_s, u"mac"_s, u"node"_s};
    bool texts = true;
    for (const QJsonValue& value : event)
        texts = texts && value.isString();
    if (event.keys() != keys || !texts) {
        qWarning().noquote() << "not the five texts of an event:" << *line;
        return std::nullopt;
    }
    return event;
}

// Ends at once, with status 0, having written nothing but whole events.
void TestScanWatch::VerifyStop(TLiveProcess& scanner, int signal) {
    QVERIFY(scanner.Running());
    const qint64 elapsed = scanner.Stop(signal, LineTimeoutMs);
    qInfo("ended %lld ms after signal %d", elapsed, signal);
    QVERIFY2(elapsed >= 0, "did not end");
    QVERIFY2(elapsed < StopBoundMs * SanitizerSlowdown, qPrintable(u"%1 ms"_s.arg(elapsed)));
    QVERIFY2(scanner.ExitedNormally(), "crashed or killed");
    QCOMPARE(scanner.ExitCode(), 0);
    QVERIFY2(scanner.PendingOut().isEmpty() || scanner.PendingOut().endsWith('\n'),
             scanner.PendingOut().constData());
    QCOMPARE(scanner.Err(), QByteArray());
}

void TestScanWatch::wrongArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // a part of it

    const QString range = u"--watch takes whole seconds from 1 to 86400"_s;
    QTest::newRow("zero") << QStringList{u"--watch"_s, u"0"_s} << range;
    QTest::newRow("over a day") << QStringList{u"--watch"_s, u"86401"_s} << range;
    QTest::newRow("negative") << QStringList{u"--watch=-5"_s} << range;
    QTest::newRow("fraction") << QStringList{u"--watch"_s, u"1.5"_s} << range;
    QTest::newRow("empty") << QStringList{u"--watch="_s} << range;
    QTest::newRow("beyond int") << QStringList{u"--watch"_s, u"99999999999"_s} << range;
    QTest::newRow("no value") << QStringList{u"--watch"_s} << u"--watch"_s;
    QTest::newRow("with --json") << QStringList{u"--watch"_s, u"5"_s, u"--json"_s} << u"--json"_s;
    QTest::newRow("with a bad address list")
        << QStringList{u"--watch"_s, u"5"_s, u"--address"_s, u"10.77.1.300"_s}
        << sAddressBadItem.Text().arg(u"10.77.1.300"_s);
}

// Refused before any search: exit status 2, the reason on standard error.
void TestScanWatch::wrongArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const TRunResult scan =
        RunProgram(u"ip"_s,
                   QStringList{u"netns"_s, u"exec"_s, Prefix() + u"-pc"_s,
                               QStringLiteral(TROVIX_SCAN_PATH), u"--lang"_s, u"en"_s} +
                       arguments,
                   {u"XDG_CONFIG_HOME="_s + FConfigHome.path()}, 20'000);
    QVERIFY(scan.Finished);
    QCOMPARE(scan.ExitCode, 2);
    QCOMPARE(scan.Out, QByteArray());
    const QString err = QString::fromUtf8(scan.Err);
    QVERIFY2(err.startsWith(u"trovix-scan: "_s) && err.contains(message), qPrintable(err));
}

void TestScanWatch::helpSpeaksTheLanguage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("system"); // LC_ALL
    QTest::addColumn<QStringList>("lines");
    const QStringList english{u"Runs one search for display-controller network modules on every "
                              u"Ethernet and wireless"_s,
                              u"Options:"_s, u"Show this help."_s};
    const QStringList polish{u"Wykonuje jedno wyszukiwanie modułów sieciowych sterowników "
                             u"wyświetlaczy na każdym"_s,
                             u"Opcje:"_s, u"Pokaż tę pomoc."_s, u"--watch <sekundy>"_s};
    QTest::newRow("--lang pl") << QStringList{u"--help"_s, u"--lang"_s, u"pl"_s} << u"en_US.UTF-8"_s
                               << polish;
    QTest::newRow("--lang en") << QStringList{u"--lang=en"_s, u"-h"_s} << u"pl_PL.UTF-8"_s
                               << english;
    QTest::newRow("a Polish system") << QStringList{u"--help"_s} << u"pl_PL.UTF-8"_s << polish;
    QTest::newRow("an English system") << QStringList{u"--help"_s} << u"en_US.UTF-8"_s << english;
}

// --help speaks the language of the rest of the output: --lang's, else the
// window's choice (none here), else the system's. It sends nothing.
void TestScanWatch::helpSpeaksTheLanguage() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, system);
    QFETCH(QStringList, lines);
    const TRunResult scan =
        RunProgram(QStringLiteral(TROVIX_SCAN_PATH), arguments,
                   {u"XDG_CONFIG_HOME="_s + FConfigHome.path(), u"LC_ALL="_s + system}, 20'000);
    QVERIFY(scan.Finished);
    QCOMPARE(scan.ExitCode, 0);
    const QString out = QString::fromUtf8(scan.Out);
    for (const QString& line : lines)
        QVERIFY2(out.contains(line), qPrintable(line + u"\n---\n"_s + out));
}

// Every module found first; then exactly the module that went, lost; then the
// same module found again; SIGTERM ends the watch with status 0.
void TestScanWatch::modulesComeAndGo() {
    const QJsonObject appeared = ComingAndGoingEvent(u"found"_s);
    const QList<QJsonObject> first = {
        Event(u"found"_s, Lan1, u"10.77.1.11"_s, u"00:20:4A:00:70:11"_s, Model(u"SG80"_s)),
        Event(u"found"_s, Lan1, u"10.77.1.12"_s, u"00:40:9D:00:70:12"_s, Model(u"PIS3"_s)),
        appeared,
    };
    const QJsonObject vanished = ComingAndGoingEvent(u"lost"_s);

    TLiveProcess scanner;
    StartScanner(scanner, {u"--watch"_s, u"1"_s, u"--lang"_s, u"en"_s});
    for (const QJsonObject& expected : first) {
        const std::optional<QJsonObject> event = NextEvent(scanner);
        QVERIFY(event);
        QCOMPARE(Compact(*event), Compact(expected));
    }

    StopSimulator();
    std::optional<QJsonObject> event = NextEvent(scanner);
    QVERIFY(event);
    QCOMPARE(Compact(*event), Compact(vanished));

    StartSimulator();
    event = NextEvent(scanner);
    QVERIFY(event);
    QCOMPARE(Compact(*event), Compact(appeared));

    VerifyStop(scanner, SIGTERM);
}

void TestScanWatch::stopInTheMiddleOfASearch_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int{SIGINT};
    QTest::newRow("SIGTERM") << int{SIGTERM};
}

// The signal comes while the first search waits for replies: its engine thread
// still runs and its sockets are open.
void TestScanWatch::stopInTheMiddleOfASearch() {
    QFETCH(int, signal);
    TLiveProcess scanner;
    StartScanner(scanner, {u"--watch"_s, u"1"_s});
    // Sent before, the signal would end it the system's way; and whatever the
    // module answered earlier scanners is past.
    QTRY_VERIFY_WITH_TIMEOUT(scanner.Catches(signal), ReadyTimeoutMs);
    FSimulator->SkipError();
    // The module has answered this scanner: the search goes on for a while yet.
    QVERIFY2(FSimulator->WaitForError("qel reply", LineTimeoutMs), FSimulator->Err().constData());
    VerifyStop(scanner, signal);
}

// A module found by address in a connection's subnet is that connection's
// module: found once, with the connection's address, not again with an empty
// one (the far modules of the routed lab have that); SIGINT while the watch
// waits for its next search.
void TestScanWatch::withAddresses() {
    TLiveProcess scanner;
    StartScanner(scanner,
                 {u"--address"_s, u"10.77.1.11"_s, u"--watch"_s, u"86400"_s, u"--lang"_s, u"en"_s});
    const QList<QJsonObject> first = {
        Event(u"found"_s, Lan1, u"10.77.1.11"_s, u"00:20:4A:00:70:11"_s, Model(u"SG80"_s)),
        Event(u"found"_s, Lan1, u"10.77.1.12"_s, u"00:40:9D:00:70:12"_s, Model(u"PIS3"_s)),
        ComingAndGoingEvent(u"found"_s),
    };
    for (const QJsonObject& expected : first) {
        const std::optional<QJsonObject> event = NextEvent(scanner);
        QVERIFY(event);
        QCOMPARE(Compact(*event), Compact(expected));
    }
    VerifyStop(scanner, SIGINT);
}

QTEST_GUILESS_MAIN(TestScanWatch)
#include "tst_scanwatch.moc"
