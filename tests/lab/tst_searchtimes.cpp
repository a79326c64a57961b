// How long whole searches take, in network labs of their own (tests/lab/lab.sh
// with the configurations of make-cases.sh): trovix-scan --json in the lab's PC
// namespace, timed from its start to its exit, and what it found. Root only.
#include "lab_run.h"
#include "sanitizer_slowdown.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct TScan {
    bool Finished = false;
    int ExitCode = -1;
    qint64 ElapsedMs = 0;
    int Modules = 0;
    int Identified = 0; // with their controller's type
    int NoAnswer = 0;
    int Connections = 0;
    QByteArray Err;
};

TScan Summary(const TRunResult& run) {
    TScan scan;
    scan.Finished = run.Finished;
    scan.ExitCode = run.ExitCode;
    scan.ElapsedMs = run.ElapsedMs;
    scan.Err = run.Err;
    const QJsonArray connections = QJsonDocument::fromJson(run.Out)[u"connections"_s].toArray();
    scan.Connections = static_cast<int>(connections.size());
    for (const QJsonValue& connection : connections) {
        for (const QJsonValue& module : connection[u"modules"_s].toArray()) {
            ++scan.Modules;
            scan.Identified += module[u"deviceType"_s].toString().isEmpty() ? 0 : 1;
            scan.NoAnswer += module[u"noAnswer"_s].toInt();
        }
    }
    return scan;
}

constexpr int ScanTimeoutMs = 60'000;

} // namespace

class TestSearchTimes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void search_data();
    void search();
    void noConnectionWithAnAddress();

private:
    TScan ScanInLab(const QStringList& configs, int maskLength);

    QTemporaryDir FCases;
    QString FPrefix;
};

void TestSearchTimes::initTestCase() {
    if (geteuid() != 0)
        QSKIP("the labs' network namespaces need root");
    QVERIFY(FCases.isValid());
    const TRunResult made = RunProgram(
        u"/bin/bash"_s, {QStringLiteral(TROVIX_CASES_SCRIPT), FCases.path()}, {}, 60'000);
    QVERIFY2(made.ExitCode == 0, made.Err.constData());
    // Unique per run, so two builds' tests never share a lab.
    FPrefix = u"tvs-%1"_s.arg(QCoreApplication::applicationPid());
}

TScan TestSearchTimes::ScanInLab(const QStringList& configs, int maskLength) {
    QStringList paths;
    for (const QString& config : configs)
        paths.append(QDir(FCases.path()).filePath(config));
    const QStringList environment{u"TROVIX_LAB_PREFIX="_s + FPrefix,
                                  u"TROVIX_DEVSIM="_s + QStringLiteral(TROVIX_DEVSIM_PATH),
                                  u"TROVIX_LAB_CONFIGS="_s + paths.join(u' '),
                                  u"TROVIX_LAB_MASKLEN="_s + QString::number(maskLength)};
    // The 400-module simulator holds two sockets per module.
    const TRunResult up = RunProgram(
        u"/bin/bash"_s,
        {u"-c"_s, u"ulimit -n 4096 && exec \"$0\" up"_s, QStringLiteral(TROVIX_LAB_SCRIPT)},
        environment, 60'000);
    const auto down = qScopeGuard([&] {
        RunProgram(u"/bin/bash"_s, {QStringLiteral(TROVIX_LAB_SCRIPT), u"down"_s}, environment,
                   60'000);
    });
    if (up.ExitCode != 0) {
        TScan failed;
        failed.Err = "lab up: " + up.Err;
        return failed;
    }
    return Summary(RunProgram(
        u"ip"_s,
        {u"netns"_s, u"exec"_s, FPrefix + u"-pc"_s, QStringLiteral(TROVIX_SCAN_PATH), u"--json"_s},
        environment, ScanTimeoutMs));
}

void TestSearchTimes::search_data() {
    QTest::addColumn<QStringList>("configs");
    QTest::addColumn<int>("maskLength");
    QTest::addColumn<int>("boundMs");
    QTest::addColumn<int>("identified");
    QTest::addColumn<int>("noAnswer");

    // The controllers of 8 of 40 modules drop every SYN: the other 32 are
    // identified while those 8 wait out their connect limit side by side.
    QTest::newRow("40 QEL modules, 8 dead controllers")
        << QStringList{u"dead.json"_s} << 24 << 7000 << 32 << 8;
    QTest::newRow("one connection, nothing on it")
        << QStringList{u"empty.json"_s} << 24 << 2000 << 0 << 0;
    QStringList eight;
    for (int k = 1; k <= 8; ++k)
        eight.append(u"eight-%1.json"_s.arg(k));
    QTest::newRow("8 connections, 10 modules each") << eight << 24 << 1500 << 80 << 0;
    // No slower than the serial engine's 1.05 s, with room for a busy machine.
    QTest::newRow("400 modules, one connection")
        << QStringList{u"scale.json"_s} << 22 << 3000 << 400 << 0;
}

void TestSearchTimes::search() {
    QFETCH(QStringList, configs);
    QFETCH(int, maskLength);
    QFETCH(int, boundMs);
    QFETCH(int, identified);
    QFETCH(int, noAnswer);
    const TScan scan = ScanInLab(configs, maskLength);
    qInfo("%lld ms: %d modules, %d identified, %d not answering", scan.ElapsedMs, scan.Modules,
          scan.Identified, scan.NoAnswer);
    QVERIFY2(scan.Finished && scan.ExitCode == 0, scan.Err.constData());
    QCOMPARE(scan.Connections, configs.size());
    QCOMPARE(scan.Modules, identified + noAnswer);
    QCOMPARE(scan.Identified, identified);
    QCOMPARE(scan.NoAnswer, noAnswer);
    QVERIFY2(scan.ElapsedMs < boundMs * SanitizerSlowdown,
             qPrintable(u"%1 ms"_s.arg(scan.ElapsedMs)));
}

// Connections exist but none has an address: the scanner reports them at once
// instead of waiting for replies that cannot come.
void TestSearchTimes::noConnectionWithAnAddress() {
    const QString setUp = u"ip link add tvs0 type veth peer name tvs1 && ip link set tvs0 up && "
                          "ip link set tvs1 up && exec \"$0\" --json"_s;
    const TScan scan = Summary(RunProgram(
        u"unshare"_s, {u"-n"_s, u"/bin/bash"_s, u"-c"_s, setUp, QStringLiteral(TROVIX_SCAN_PATH)},
        {}, ScanTimeoutMs));
    qInfo("%lld ms", scan.ElapsedMs);
    QVERIFY2(scan.Finished && scan.ExitCode == 0, scan.Err.constData());
    QCOMPARE(scan.Connections, 2);
    QCOMPARE(scan.Modules, 0);
    // Well under the wait after the requests, which a search with an address takes.
    QVERIFY2(scan.ElapsedMs < 800 * SanitizerSlowdown, qPrintable(u"%1 ms"_s.arg(scan.ElapsedMs)));
}

QTEST_GUILESS_MAIN(TestSearchTimes)
#include "tst_searchtimes.moc"
