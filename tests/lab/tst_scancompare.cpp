// trovix-scan --compare in a lab of its own (lab.sh, one connection): the site
// of compare-visit1.json at a first visit, saved as its record with --json in
// Polish, then compared in English with the same site and, after the site has
// changed (compare-visit2.json: a controller's firmware updated, the standalone
// device gone, a new module, the Lantronix module moved, the PC's connection
// renamed), with the next visit. The reports saved by the scanner before they
// carried a header (compare-visit1-before-*.json) are records as good. Root
// only.

#include "lab_run.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int LabTimeoutMs = 60'000;
// A search here takes about two seconds; a busy machine may stretch it.
constexpr int ScanTimeoutMs = 60'000;
// A record that cannot be read is refused before any search.
constexpr int RefusalTimeoutMs = 20'000;

constexpr int ExitSame = 0;
constexpr int ExitUsage = 2;
constexpr int ExitDifferent = 3;

QString Prefix() {
    return QStringLiteral(TROVIX_COMPARE_LAB_PREFIX);
}

QString LabFile(const QString& name) {
    return QStringLiteral(TROVIX_LAB_DIR) + u'/' + name;
}

TRunResult Lab(const QString& command, const QString& config = {}) {
    return RunProgram(u"/bin/bash"_s, {QStringLiteral(TROVIX_LAB_SCRIPT), command},
                      {u"TROVIX_LAB_PREFIX="_s + Prefix(),
                       u"TROVIX_DEVSIM="_s + QStringLiteral(TROVIX_DEVSIM_PATH),
                       u"TROVIX_LAB_CONFIGS="_s + LabFile(config)},
                      LabTimeoutMs);
}

// The command line of the scanner in the lab's PC namespace.
QStringList ScanCommand(const QStringList& arguments) {
    return QStringList{u"netns"_s, u"exec"_s, Prefix() + u"-pc"_s,
                       QStringLiteral(TROVIX_SCAN_PATH)} +
           arguments;
}

// What the scanner must print for the next visit compared with the first, in
// this order: the new module, the moved one, the changed one, the missing one.
const QByteArray NextVisitLines =
    "{\"event\": \"new\", \"connection\": \"10.77.1.1\", \"ip\": \"10.77.1.40\", "
    "\"mac\": \"00:1A:2B:3C:80:40\"}\n"
    "{\"event\": \"moved\", \"connection\": \"10.77.1.1\", \"ip\": \"10.77.1.31\", "
    "\"mac\": \"00:20:4A:00:80:11\", \"was\": \"10.77.1.11\"}\n"
    "{\"event\": \"changed\", \"connection\": \"10.77.1.1\", \"ip\": \"10.77.1.10\", "
    "\"mac\": \"00:1A:2B:3C:80:10\", \"changes\": [{\"field\": \"controllerFirmware\", "
    "\"was\": \"3.05\", \"now\": \"3.06\"}]}\n"
    "{\"event\": \"missing\", \"connection\": \"10.77.1.1\", \"ip\": \"10.77.1.9\", "
    "\"mac\": \"\"}\n";

} // namespace

class TestScanCompare : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void savedRecord();
    void refused_data();
    void refused();
    void sameSite_data();
    void sameSite();
    void nextVisit_data();
    void nextVisit();
    void nextVisitAsJson();
    void watchComparesEverySearch();

private:
    TRunResult Scan(const QStringList& arguments, int timeoutMs = ScanTimeoutMs) const;
    // The lab of the next visit, once: compare-visit2.json, and the PC's
    // connection under a name of its own.
    QByteArray GoToNextVisit();
    void AddRecordRows() const;

    QTemporaryDir FFiles;
    // The scanner's own settings: none of the machine's notes or language.
    QTemporaryDir FConfigHome;
    QString FRecord; // the first visit saved by this scanner, in Polish
    bool FLabStarted = false;
    bool FNextVisit = false;
    bool FAnyFailed = false;
};

TRunResult TestScanCompare::Scan(const QStringList& arguments, int timeoutMs) const {
    return RunProgram(u"ip"_s, ScanCommand(arguments), {u"XDG_CONFIG_HOME="_s + FConfigHome.path()},
                      timeoutMs);
}

QByteArray TestScanCompare::GoToNextVisit() {
    if (FNextVisit)
        return {};
    const TRunResult up = Lab(u"up"_s, u"compare-visit2.json"_s);
    if (up.ExitCode != 0)
        return up.Describe();
    const TRunResult alias = RunProgram(u"ip"_s,
                                        {u"-n"_s, Prefix() + u"-pc"_s, u"link"_s, u"set"_s,
                                         u"lan1"_s, u"alias"_s, u"Site office"_s},
                                        {}, LabTimeoutMs);
    if (alias.ExitCode != 0)
        return alias.Describe();
    FNextVisit = true;
    return {};
}

void TestScanCompare::initTestCase() {
    if (geteuid() != 0)
        QSKIP("the lab needs root to build network namespaces");
    QVERIFY(FFiles.isValid());
    QVERIFY(FConfigHome.isValid());
    const TRunResult up = Lab(u"up"_s, u"compare-visit1.json"_s);
    QVERIFY2(up.ExitCode == 0, up.Describe().constData());
    FLabStarted = true;

    const TRunResult save = Scan({u"--lang"_s, u"pl"_s, u"--json"_s});
    QVERIFY2(save.Finished && save.ExitCode == 0, save.Describe().constData());
    FRecord = FFiles.filePath(u"visit1-pl.json"_s);
    QFile record(FRecord);
    QVERIFY(record.open(QIODevice::WriteOnly));
    QCOMPARE(record.write(save.Out), save.Out.size());
}

void TestScanCompare::cleanup() {
    FAnyFailed = FAnyFailed || QTest::currentTestFailed();
}

void TestScanCompare::cleanupTestCase() {
    if (!FLabStarted)
        return;
    if (FAnyFailed)
        qInfo().noquote() << Lab(u"logs"_s).Out;
    const TRunResult down = Lab(u"down"_s);
    QVERIFY2(down.ExitCode == 0, down.Describe().constData());
}

// The record says what it is, when and where it was made, in which language;
// its modules carry their values in no language.
void TestScanCompare::savedRecord() {
    QFile file(FRecord);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(record[u"format"_s].toString(), u"trovix-report"_s);
    QCOMPARE(record[u"version"_s].toInt(), 1);
    QCOMPARE(record[u"language"_s].toString(), u"pl"_s);
    QCOMPARE(record[u"computer"_s].toString(), QSysInfo::machineHostName());
    const QString createdText = record[u"created"_s].toString();
    static const QRegularExpression withOffset(
        u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"_s);
    QVERIFY2(withOffset.match(createdText).hasMatch(), qPrintable(createdText));
    const QDateTime created = QDateTime::fromString(createdText, Qt::ISODate);
    QVERIFY(qAbs(created.secsTo(QDateTime::currentDateTime())) < 600);

    const QJsonArray modules = record[u"connections"_s][0][u"modules"_s].toArray();
    QCOMPARE(modules.size(), 4);
    // Modules come in address order: 10.77.1.9 before 10.77.1.10.
    const auto at = [&modules](const QString& ip) {
        for (const QJsonValue& module : modules)
            if (module[u"ip"_s].toString() == ip)
                return module.toObject();
        return QJsonObject();
    };
    const QJsonObject qel = at(u"10.77.1.10"_s);
    QCOMPARE(qel[u"ip"_s].toString(), u"10.77.1.10"_s);
    QCOMPARE(qel[u"protocol"_s].toString(), u"QEL"_s);
    QCOMPARE(qel[u"controllerFirmware"_s].toString(), u"3.05"_s);
    QCOMPARE(qel[u"controllerHardware"_s].toString(), u"1.5"_s);
    QCOMPARE(qel[u"controllerStatus"_s].toString(), u"answered"_s);
    QCOMPARE(modules[0][u"ip"_s].toString(), u"10.77.1.9"_s);
    const QJsonObject standalone = at(u"10.77.1.9"_s);
    QCOMPARE(standalone[u"ip"_s].toString(), u"10.77.1.9"_s);
    QCOMPARE(standalone[u"controllerStatus"_s].toString(), u"notAsked"_s);
    QCOMPARE(standalone[u"moduleFirmware"_s].toString(), u"4.02"_s);
}

void TestScanCompare::refused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // a part of it

    const auto file = [this](const QString& name, const QByteArray& content) {
        const QString path = FFiles.filePath(name);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(content);
        return path;
    };
    const QString missing = FFiles.filePath(u"none.json"_s);
    const QString text = file(u"notes.json"_s, "site visited on Monday\n");
    const QString other = file(u"other.json"_s, "{\"name\": \"a list of ours\", \"items\": []}");
    const QString newer = file(
        u"newer.json"_s, "{\"format\": \"trovix-report\", \"version\": 7, \"connections\": []}");
    const auto compare = [](const QString& path, const QString& language = u"en"_s) {
        return QStringList{u"--lang"_s, language, u"--compare"_s, path};
    };

    QTest::newRow("no such file") << compare(missing)
                                  << u"There is no file "_s + QDir::toNativeSeparators(missing);
    QTest::newRow("no such file, in Polish")
        << compare(missing, u"pl"_s) << u"Nie ma pliku "_s + QDir::toNativeSeparators(missing);
    QTest::newRow("not JSON") << compare(text) << u" is not a JSON document (error at byte "_s;
    QTest::newRow("JSON, not a report")
        << compare(other) << u"other.json is not a Trovix report: $.connections is missing"_s;
    QTest::newRow("a newer version, in Polish")
        << compare(newer, u"pl"_s)
        << u"zapisała nowsza wersja programu Trovix (wersja raportu 7;"_s;
    QTest::newRow("a folder") << compare(FFiles.path()) << u" is not a file."_s;
    QTest::newRow("with --csv") << (compare(FRecord) << u"--csv"_s)
                                << u"--compare prints differences: it does not go with --csv"_s;
    QTest::newRow("twice") << (compare(FRecord) + compare(FRecord))
                           << u"--compare takes one file"_s;
    QTest::newRow("no file") << compare(QString()) << u"--compare takes one file"_s;
    QTest::newRow("--watch with --json")
        << (compare(FRecord) << u"--watch"_s << u"5"_s << u"--json"_s) << u"--json"_s;
}

// Exit status 2, nothing on standard output, the reason on standard error in
// the language of the output.
void TestScanCompare::refused() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const TRunResult scan = Scan(arguments, RefusalTimeoutMs);
    QVERIFY2(scan.Finished, scan.Describe().constData());
    QCOMPARE(scan.ExitCode, ExitUsage);
    QCOMPARE(scan.Out, QByteArray());
    const QString err = QString::fromUtf8(scan.Err);
    QVERIFY2(err.startsWith(u"trovix-scan: "_s) && err.contains(message), qPrintable(err));
}

void TestScanCompare::AddRecordRows() const {
    QTest::addColumn<QString>("record");
    QTest::newRow("saved in Polish") << FRecord;
    QTest::newRow("saved before the header, in English")
        << LabFile(u"compare-visit1-before-en.json"_s);
    QTest::newRow("saved before the header, in Polish")
        << LabFile(u"compare-visit1-before-pl.json"_s);
}

void TestScanCompare::sameSite_data() {
    AddRecordRows();
}

// The site as recorded: nothing printed, exit status 0, whatever the language
// of the record and of the search.
void TestScanCompare::sameSite() {
    QFETCH(QString, record);
    const TRunResult scan = Scan({u"--lang"_s, u"en"_s, u"--compare"_s, record});
    QVERIFY2(scan.Finished && scan.ExitCode == ExitSame, scan.Describe().constData());
    QCOMPARE(scan.Out, QByteArray());
    QCOMPARE(scan.Err, QByteArray());
}

void TestScanCompare::nextVisit_data() {
    AddRecordRows();
}

// The four differences, exactly, and exit status 3; the connection's new name
// is none of them.
void TestScanCompare::nextVisit() {
    QFETCH(QString, record);
    const QByteArray moved = GoToNextVisit();
    QVERIFY2(moved.isEmpty(), moved.constData());
    const TRunResult scan = Scan({u"--compare"_s, record, u"--lang"_s, u"en"_s});
    QVERIFY2(scan.Finished && scan.ExitCode == ExitDifferent, scan.Describe().constData());
    QCOMPARE(scan.Out, NextVisitLines);
    QCOMPARE(scan.Err, QByteArray());
}

// With --json, the report of the next visit with the same differences in it.
void TestScanCompare::nextVisitAsJson() {
    const QByteArray moved = GoToNextVisit();
    QVERIFY2(moved.isEmpty(), moved.constData());
    const TRunResult scan = Scan({u"--compare"_s, FRecord, u"--json"_s, u"--lang"_s, u"pl"_s});
    QVERIFY2(scan.Finished && scan.ExitCode == ExitDifferent, scan.Describe().constData());
    const QJsonObject report = QJsonDocument::fromJson(scan.Out).object();
    QCOMPARE(report[u"format"_s].toString(), u"trovix-report"_s);
    QCOMPARE(report[u"connections"_s][0][u"name"_s].toString(), u"Site office"_s);
    QJsonArray expected;
    for (const QByteArray& line : NextVisitLines.trimmed().split('\n'))
        expected.append(QJsonDocument::fromJson(line).object());
    QCOMPARE(report[u"differences"_s].toArray(), expected);
}

// With --watch, each search compared with the record: the same lines after
// the first search and after the second; SIGTERM ends it with status 0.
void TestScanCompare::watchComparesEverySearch() {
    const QByteArray moved = GoToNextVisit();
    QVERIFY2(moved.isEmpty(), moved.constData());
    QProcess scanner;
    scanner.setProcessEnvironment(EnvironmentWith({u"XDG_CONFIG_HOME="_s + FConfigHome.path()}));
    scanner.start(u"ip"_s, ScanCommand({u"--watch"_s, u"1"_s, u"--compare"_s, FRecord, u"--lang"_s,
                                        u"en"_s}));
    QVERIFY(scanner.waitForStarted());
    const QByteArray twice = NextVisitLines + NextVisitLines;
    QByteArray out;
    const QDeadlineTimer deadline(2 * ScanTimeoutMs);
    while (out.size() < twice.size() && !deadline.hasExpired() &&
           scanner.state() == QProcess::Running) {
        scanner.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        out += scanner.readAllStandardOutput();
    }
    ::kill(static_cast<pid_t>(scanner.processId()), SIGTERM);
    QVERIFY(scanner.waitForFinished(ScanTimeoutMs));
    QCOMPARE(out.left(twice.size()), twice);
    QCOMPARE(scanner.exitStatus(), QProcess::NormalExit);
    QCOMPARE(scanner.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestScanCompare)
#include "tst_scancompare.moc"
