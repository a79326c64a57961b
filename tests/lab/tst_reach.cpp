// trovix-scan --reach in the lab of a module at its factory address
// (lab.sh, TROVIX_LAB_SITE=reach): the PC's e0 in 10.89.0.0/24, the module
// at 192.168.1.77 on e0's LAN beside hosts owning .250 and .254, and e1 in
// 192.168.1.0/24 on another network with a host at .20. The temporary
// address, its lifetime and its host route are read with ip(8) before, while
// and after the scanner holds them; a run killed outright is followed by one
// that leaves nothing behind; an ordinary user without the right changes
// nothing. Root only: the lab is network namespaces, and the changes are the
// helper's (run directly as root, through pkexec otherwise).

#include "lab_run.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int LabTimeoutMs = 60'000;
// A search whose module's controller cannot be reached yet waits for its
// connection to fail (about 3 s); the reach and the second search add a few.
constexpr int ScanTimeoutMs = 90'000;
const QString Module = u"192.168.1.77"_s;
const QString Expected = u"192.168.1.253"_s; // .254 is taken: the next one down
const QStringList Taken{u"192.168.1.254"_s, u"192.168.1.250"_s, u"192.168.1.77"_s,
                        u"192.168.1.1"_s};
// The route protocol of the helper's host routes (TemporaryAddress::RouteProtocol).
const QString RouteProtocol = u"126"_s;
constexpr int NobodyId = 65534;

QString Prefix() {
    return QStringLiteral(TROVIX_REACH_LAB_PREFIX);
}

QString Pc() {
    return Prefix() + u"-pc"_s;
}

QStringList HelperEnvironment() {
    return {u"TROVIX_ADDRESS_HELPER="_s + QStringLiteral(TROVIX_ADDRESS_PATH)};
}

TRunResult Lab(const QString& command) {
    return RunProgram(u"/bin/bash"_s, {QStringLiteral(TROVIX_LAB_SCRIPT), command},
                      {u"TROVIX_LAB_PREFIX="_s + Prefix(),
                       u"TROVIX_DEVSIM="_s + QStringLiteral(TROVIX_DEVSIM_PATH),
                       u"TROVIX_LAB_SITE=reach"_s},
                      LabTimeoutMs);
}

// The scanner in the PC's namespace, as root unless user is given; wrapped
// in another command when given (with-polkit.sh).
TRunResult Scan(const QStringList& arguments, int user = -1, const QStringList& wrapper = {}) {
    QStringList command = wrapper;
    command << u"ip"_s << u"netns"_s << u"exec"_s << Pc();
    if (user >= 0)
        command << u"setpriv"_s << u"--reuid=%1"_s.arg(user) << u"--regid=%1"_s.arg(user)
                << u"--clear-groups"_s << u"--"_s;
    command << QStringLiteral(TROVIX_SCAN_PATH) << u"--lang"_s << u"en"_s << arguments;
    const QString program = command.takeFirst();
    return RunProgram(program, command, HelperEnvironment(), ScanTimeoutMs);
}

// What ip(8) says in the PC's namespace.
QString Ip(const QStringList& arguments) {
    return QString::fromUtf8(
        RunProgram(u"ip"_s, QStringList{u"-n"_s, Pc()} + arguments, {}, LabTimeoutMs).Out);
}

QString E0Addresses() {
    return Ip({u"-4"_s, u"-o"_s, u"addr"_s, u"show"_s, u"dev"_s, u"e0"_s});
}

QString OurRoutes() {
    return Ip({u"route"_s, u"show"_s, u"proto"_s, RouteProtocol}).trimmed();
}

QString RouteTo(const QString& address) {
    // The first line names the way; the cache line after it varies.
    return Ip({u"route"_s, u"get"_s, address}).section(u'\n', 0, 0).trimmed();
}

// The scanner reaching the module and searching through it every second,
// holding the address until it is stopped.
void StartHolding(QProcess& scan) {
    scan.setProcessEnvironment(EnvironmentWith(HelperEnvironment()));
    scan.start(u"ip"_s, {u"netns"_s, u"exec"_s, Pc(), QStringLiteral(TROVIX_SCAN_PATH),
                         u"--reach"_s, Module, u"--watch"_s, u"1"_s});
}

// Whether the holding scanner printed its first line; a scanner that ended
// without one fails at once instead of at the timeout.
bool FirstLine(QProcess& scan) {
    return QTest::qWaitFor(
               [&] { return scan.canReadLine() || scan.state() == QProcess::NotRunning; },
               ScanTimeoutMs) &&
           scan.canReadLine();
}

QJsonObject ModuleOf(const QByteArray& report) {
    for (const QJsonValue& connection : QJsonDocument::fromJson(report)[u"connections"_s].toArray())
        for (const QJsonValue& module : connection[u"modules"_s].toArray())
            if (module[u"ip"_s].toString() == Module)
                return module.toObject();
    return {};
}

// The namespace's own records of the helper (under /run/trovix, by the
// namespace's inode): none once nothing is held.
QStringList HelperRecords() {
    const QString inode =
        QString::fromUtf8(RunProgram(u"ip"_s,
                                     {u"netns"_s, u"exec"_s, Pc(), u"stat"_s, u"-L"_s, u"-c"_s,
                                      u"%i"_s, u"/proc/self/ns/net"_s},
                                     {}, LabTimeoutMs)
                              .Out.trimmed());
    return QDir(u"/run/trovix"_s).entryList({u"net-"_s + inode + u"-*"_s}, QDir::Files);
}

} // namespace

class TestReach : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void beforeReachAfter();
    void whileHeld();
    void killedThenAgain();
    void ordinaryUserWithoutTheRight();
    void polkit_data();
    void polkit();
    void wrongUse_data();
    void wrongUse();

private:
    QString FE0Before;
    QString FRouteBefore;
    QString FE1RoutesBefore;
};

void TestReach::initTestCase() {
    if (::geteuid() != 0)
        QSKIP("needs root for the lab's network namespaces");
    const TRunResult up = Lab(u"up"_s);
    QVERIFY2(up.Finished && up.ExitCode == 0, up.Describe().constData());
    FE0Before = E0Addresses();
    FRouteBefore = RouteTo(Module);
    FE1RoutesBefore = Ip({u"route"_s, u"show"_s, u"dev"_s, u"e1"_s});
    QVERIFY2(FRouteBefore.contains(u"dev e1"_s), qPrintable(FRouteBefore));
}

void TestReach::cleanupTestCase() {
    if (::geteuid() == 0)
        Lab(u"down"_s);
}

void TestReach::beforeReachAfter() {
    const TRunResult before = Scan({u"--json"_s});
    QVERIFY2(before.Finished, before.Describe().constData());
    const QJsonObject unidentified = ModuleOf(before.Out);
    QVERIFY2(unidentified[u"outsideSubnet"_s].toBool(), before.Out.constData());
    QCOMPARE(unidentified[u"noAnswer"_s].toInt(), 1);
    QVERIFY(!unidentified.contains(u"reachedFrom"_s));

    const TRunResult reached = Scan({u"--reach"_s, Module, u"--json"_s});
    QVERIFY2(reached.Finished && reached.ExitCode == 0, reached.Describe().constData());
    const QJsonObject module = ModuleOf(reached.Out);
    QCOMPARE(module[u"deviceType"_s].toString(), u"ST40"_s);
    QCOMPARE(module[u"noAnswer"_s].toInt(), 0);
    // Still misconfigured: reached, not moved into the subnet.
    QVERIFY(module[u"outsideSubnet"_s].toBool());
    QCOMPARE(module[u"reachedFrom"_s].toString(), Expected);
    QVERIFY(!Taken.contains(module[u"reachedFrom"_s].toString()));
    bool row = false;
    for (const QJsonValue& property : module[u"properties"_s].toArray())
        row = row || (property[u"label"_s].toString() == u"Reached from"_s &&
                      property[u"value"_s].toString() == Expected + u" (temporary)"_s);
    QVERIFY2(row, reached.Out.constData());
    // The temporary address is no subnet of the connection's: e0 lists its own alone.
    QJsonArray e0Addresses;
    for (const QJsonValue& connection :
         QJsonDocument::fromJson(reached.Out)[u"connections"_s].toArray()) {
        if (connection[u"ip"_s].toString() == u"10.89.0.1"_s)
            e0Addresses = connection[u"addresses"_s].toArray();
    }
    QCOMPARE(e0Addresses.size(), 1);

    QCOMPARE(E0Addresses(), FE0Before);
    QCOMPARE(RouteTo(Module), FRouteBefore);
    QCOMPARE(OurRoutes(), QString());
    QCOMPARE(HelperRecords(), QStringList());
}

void TestReach::whileHeld() {
    QProcess scan;
    StartHolding(scan);
    // The first line comes from the search that asked the module from its address.
    QVERIFY2(FirstLine(scan), scan.readAllStandardError().constData());
    const QByteArray found = scan.readLine();
    QVERIFY2(found.contains("\"found\"") && found.contains(Module.toLatin1()), found.constData());

    const QString e0 = E0Addresses();
    static const QRegularExpression temporary(
        u"inet 192\\.168\\.1\\.253/32 .*e0:tvx.*valid_lft (\\d+)sec preferred_lft (\\d+)sec"_s);
    const QRegularExpressionMatch lifetime = temporary.match(e0);
    QVERIFY2(lifetime.hasMatch(), qPrintable(e0));
    QVERIFY(lifetime.captured(1).toInt() > 0 && lifetime.captured(1).toInt() <= 3600);
    QCOMPARE(OurRoutes(), u"192.168.1.77 dev e0 scope link src 192.168.1.253"_s);
    QVERIFY2(RouteTo(Module).contains(u"dev e0 src 192.168.1.253"_s), qPrintable(RouteTo(Module)));
    // The other network that shares the module's subnet keeps its traffic.
    QVERIFY2(RouteTo(u"192.168.1.20"_s).contains(u"dev e1"_s),
             qPrintable(RouteTo(u"192.168.1.20"_s)));
    QCOMPARE(Ip({u"route"_s, u"show"_s, u"dev"_s, u"e1"_s}), FE1RoutesBefore);
    QCOMPARE(HelperRecords().size(), 1);

    QVERIFY(::kill(static_cast<pid_t>(scan.processId()), SIGTERM) == 0);
    QVERIFY(scan.waitForFinished(ScanTimeoutMs));
    QCOMPARE(scan.exitCode(), 0);
    QCOMPARE(E0Addresses(), FE0Before);
    QCOMPARE(OurRoutes(), QString());
    QCOMPARE(HelperRecords(), QStringList());
}

void TestReach::killedThenAgain() {
    QProcess scan;
    StartHolding(scan);
    QVERIFY2(FirstLine(scan), scan.readAllStandardError().constData());
    // The scanner and its helper killed outright: the helper never removes
    // what it holds.
    const TRunResult helper = RunProgram(
        u"pgrep"_s, {u"-P"_s, QString::number(scan.processId()), u"-f"_s, u"trovix-address"_s}, {},
        LabTimeoutMs);
    const qint64 helperPid = helper.Out.trimmed().toLongLong();
    QVERIFY2(helperPid > 0, helper.Describe().constData());
    ::kill(static_cast<pid_t>(helperPid), SIGKILL);
    ::kill(static_cast<pid_t>(scan.processId()), SIGKILL);
    QVERIFY(scan.waitForFinished(ScanTimeoutMs));
    QVERIFY2(E0Addresses().contains(Expected + u"/32"_s), qPrintable(E0Addresses()));
    QVERIFY(!OurRoutes().isEmpty());
    QCOMPARE(HelperRecords().size(), 1);

    const TRunResult again = Scan({u"--reach"_s, Module, u"--json"_s});
    QVERIFY2(again.Finished && again.ExitCode == 0, again.Describe().constData());
    QCOMPARE(ModuleOf(again.Out)[u"reachedFrom"_s].toString(), Expected);
    QCOMPARE(E0Addresses(), FE0Before);
    QCOMPARE(OurRoutes(), QString());
    QCOMPARE(HelperRecords(), QStringList());
}

void TestReach::ordinaryUserWithoutTheRight() {
    // No polkit agent and no rule grants it here: pkexec refuses (or is not
    // installed), and nothing changes.
    const TRunResult refused = Scan({u"--reach"_s, Module}, NobodyId);
    QVERIFY2(refused.Finished && refused.ExitCode == 1, refused.Describe().constData());
    QVERIFY2(refused.Err.contains("addresses were not changed"), refused.Describe().constData());
    QVERIFY(refused.Out.isEmpty());
    QCOMPARE(E0Addresses(), FE0Before);
    QCOMPARE(OurRoutes(), QString());
}

void TestReach::polkit_data() {
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("granted") << u"YES"_s << 0;
    QTest::newRow("refused") << u"NO"_s << 1;
}

// The way an ordinary user gets the right: pkexec asks a polkit authority of
// the test's own (with-polkit.sh: its own system bus and polkitd), which
// knows our action (its helper: the build tree's) and one rule for the user.
void TestReach::polkit() {
    QFETCH(QString, result);
    QFETCH(int, exitCode);
    QTemporaryDir config;
    QVERIFY(config.isValid());
    QVERIFY(QDir(config.path()).mkpath(u"actions"_s) && QDir(config.path()).mkpath(u"rules"_s));
    QFile policy(QStringLiteral(TROVIX_POLICY_TEMPLATE));
    QVERIFY(policy.open(QIODevice::ReadOnly));
    QFile action(config.filePath(u"actions/example.qel_technology.trovix.policy"_s));
    QVERIFY(action.open(QIODevice::WriteOnly));
    action.write(policy.readAll().replace("@TROVIX_ADDRESS_HELPER@", TROVIX_ADDRESS_PATH));
    action.close();
    QFile rule(config.filePath(u"rules/50-trovix-test.rules"_s));
    QVERIFY(rule.open(QIODevice::WriteOnly));
    rule.write("polkit.addRule(function(action, subject) {\n"
               "    if (action.id == \"example.qel_technology.trovix.address\" &&\n"
               "        subject.user == \"nobody\")\n"
               "        return polkit.Result." +
               result.toLatin1() + ";\n});\n");
    rule.close();
    // polkitd reads them as whatever user it is.
    QFile::setPermissions(config.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadOther | QFile::ExeOther);

    const TRunResult scan =
        Scan({u"--reach"_s, Module, u"--json"_s}, NobodyId,
             {QStringLiteral(TROVIX_WITH_POLKIT), u"--actions"_s, config.filePath(u"actions"_s),
              u"--rules"_s, config.filePath(u"rules"_s), u"--"_s});
    if (scan.ExitCode == 77)
        QSKIP(scan.Err.constData());
    QVERIFY2(scan.Finished && scan.ExitCode == exitCode, scan.Describe().constData());
    if (exitCode == 0) {
        QCOMPARE(ModuleOf(scan.Out)[u"reachedFrom"_s].toString(), Expected);
    } else {
        QVERIFY2(scan.Err.contains("addresses were not changed"), scan.Describe().constData());
        QVERIFY(scan.Out.isEmpty());
    }
    QCOMPARE(E0Addresses(), FE0Before);
    QCOMPARE(OurRoutes(), QString());
}

void TestReach::wrongUse_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said");

    QTest::newRow("not an address") << QStringList{u"--reach"_s, u"192.168.1"_s} << 2
                                    << QByteArray("--reach takes one IPv4 address");
    QTest::newRow("with --address")
        << QStringList{u"--reach"_s, Module, u"--address"_s, u"10.1.2.3"_s} << 2
        << QByteArray("--reach does not go with --address");
    QTest::newRow("no module there") << QStringList{u"--reach"_s, u"10.89.0.77"_s} << 1
                                     << QByteArray("no module was found at 10.89.0.77");
}

void TestReach::wrongUse() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    const TRunResult scan = Scan(arguments);
    QVERIFY2(scan.Finished && scan.ExitCode == exitCode, scan.Describe().constData());
    QVERIFY2(scan.Err.contains(said), scan.Describe().constData());
    QCOMPARE(E0Addresses(), FE0Before);
}

QTEST_GUILESS_MAIN(TestReach)
#include "tst_reach.moc"
