// trovix-scan on networks shaped like real sites (lab.sh, TROVIX_LAB_SITE and
// the sites-*.json configurations): cable and Wi-Fi on one LAN, a late single
// Lantronix reply, two addresses on one connection, three modules sharing one
// address, lost datagrams, a refused send, a search by address over a
// connected subnet, and one address answering with thousands of MACs. Each
// case builds its own lab and removes it afterwards, under a prefix that names
// the build tree. Root only.

#include "lab_run.h"
#include "sanitizer_slowdown.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int LabTimeoutMs = 60'000;
constexpr int ScanTimeoutMs = 60'000;
// A search that ends this early did not wait for the 15 s safety end, which no
// sanitizer stretches; these searches take one to four seconds on an idle
// machine.
constexpr qint64 WellBeforeSafetyEndMs = std::min(10'000 * SanitizerSlowdown, 13'000);
// The searches of a --watch run are counted in the simulators' log; a busy
// machine may make each of them slow.
constexpr int WatchTimeoutMs = 240'000;

QString Prefix() {
    return QStringLiteral(TROVIX_SITES_LAB_PREFIX);
}

QString LabFile(const QString& name) {
    return QStringLiteral(TROVIX_LAB_DIR) + u'/' + name;
}

TRunResult Lab(const QString& command, const QStringList& environment = {}) {
    return RunProgram(u"/bin/bash"_s, {QStringLiteral(TROVIX_LAB_SCRIPT), command},
                      QStringList{u"TROVIX_LAB_PREFIX="_s + Prefix(),
                                  u"TROVIX_DEVSIM="_s + QStringLiteral(TROVIX_DEVSIM_PATH)} +
                          environment,
                      LabTimeoutMs);
}

QStringList Configs(const QStringList& names) {
    QStringList paths;
    for (const QString& name : names)
        paths.append(LabFile(name));
    return {u"TROVIX_LAB_CONFIGS="_s + paths.join(u' ')};
}

QJsonArray ConnectionsOf(const TRunResult& scan) {
    return QJsonDocument::fromJson(scan.Out)[u"connections"_s].toArray();
}

QJsonObject ConnectionOf(const TRunResult& scan, const QString& ip) {
    for (const QJsonValue& connection : ConnectionsOf(scan)) {
        if (connection[u"ip"_s].toString() == ip)
            return connection.toObject();
    }
    return {};
}

// The connection of the modules found by address.
QJsonObject OtherNetworksOf(const TRunResult& scan) {
    for (const QJsonValue& connection : ConnectionsOf(scan)) {
        if (connection[u"remote"_s].toBool())
            return connection.toObject();
    }
    return {};
}

QList<QJsonObject> ModulesAt(const QJsonObject& connection, const QString& ip) {
    QList<QJsonObject> modules;
    for (const QJsonValue& module : connection[u"modules"_s].toArray()) {
        if (module[u"ip"_s].toString() == ip)
            modules.append(module.toObject());
    }
    return modules;
}

// The values of a module's property rows of one group (0 the controller's, 1
// the module's) with one label, in their order.
QStringList Rows(const QJsonObject& module, int group, const QString& label) {
    QStringList values;
    for (const QJsonValue& row : module[u"properties"_s].toArray()) {
        if (row[u"group"_s].toInt(-1) == group && row[u"label"_s].toString() == label)
            values.append(row[u"value"_s].toString());
    }
    return values;
}

QByteArray Compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The one module at ip on connection, identified by its controller of type
// deviceType: not marked as not answering, the controller's name row at most
// once (a controller named on its module has its rows among the module's).
QByteArray Unidentified(const QJsonObject& connection, const QString& ip,
                        const QString& deviceType) {
    const QList<QJsonObject> modules = ModulesAt(connection, ip);
    if (modules.size() != 1)
        return "not one module at " + ip.toLatin1() + " under " + Compact(connection);
    const QJsonObject& module = modules.first();
    if (module[u"deviceType"_s].toString() != deviceType || module[u"noAnswer"_s].toInt() != 0 ||
        Rows(module, 0, u"Name"_s).size() > 1)
        return "not identified as " + deviceType.toLatin1() + ": " + Compact(module);
    return {};
}

} // namespace

class TestSites : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void cableAndWifi();
    void lateSingleLantronixReply();
    void twoAddresses();
    void threeModulesOnOneAddress();
    void datagramLoss();
    void refusedSend();
    void addressSearchOverAConnectedSubnet();
    void manyMACsAtOneAddress();

private:
    void Up(const QStringList& environment);
    TRunResult Scan(const QStringList& arguments) const;
    // Runs trovix-scan with arguments (--watch) until the simulators' log holds
    // searched times logLine, then stops it as Ctrl+C does and returns its lines.
    void Watch(const QStringList& arguments, const QByteArray& logLine, qsizetype searched,
               QList<QJsonObject>& events);

    // The scanner's own settings: none, so no note of this machine shows.
    QTemporaryDir FConfigHome;
    bool FLabUp = false;
};

void TestSites::initTestCase() {
    if (geteuid() != 0)
        QSKIP("the lab needs root to build network namespaces");
    QVERIFY(FConfigHome.isValid());
}

// Every case's lab comes down, whatever became of the case.
void TestSites::cleanup() {
    if (!FLabUp)
        return;
    FLabUp = false;
    if (QTest::currentTestFailed())
        qInfo().noquote() << Lab(u"logs"_s).Out;
    const TRunResult down = Lab(u"down"_s);
    QVERIFY2(down.ExitCode == 0, down.Describe().constData());
}

void TestSites::Up(const QStringList& environment) {
    FLabUp = true; // also a half-built lab is removed
    const TRunResult up = Lab(u"up"_s, environment);
    QVERIFY2(up.ExitCode == 0, up.Describe().constData());
}

TRunResult TestSites::Scan(const QStringList& arguments) const {
    return RunProgram(u"ip"_s,
                      QStringList{u"netns"_s, u"exec"_s, Prefix() + u"-pc"_s,
                                  QStringLiteral(TROVIX_SCAN_PATH), u"--lang"_s, u"en"_s} +
                          arguments,
                      {u"XDG_CONFIG_HOME="_s + FConfigHome.path()}, ScanTimeoutMs);
}

void TestSites::Watch(const QStringList& arguments, const QByteArray& logLine, qsizetype searched,
                      QList<QJsonObject>& events) {
    QProcess scanner;
    scanner.setProcessEnvironment(EnvironmentWith({u"XDG_CONFIG_HOME="_s + FConfigHome.path()}));
    scanner.start(u"ip"_s, QStringList{u"netns"_s, u"exec"_s, Prefix() + u"-pc"_s,
                                       QStringLiteral(TROVIX_SCAN_PATH), u"--lang"_s, u"en"_s} +
                               arguments);
    QVERIFY(scanner.waitForStarted());
    const QDeadlineTimer deadline(WatchTimeoutMs);
    qsizetype seen = 0;
    while (!deadline.hasExpired() && scanner.state() == QProcess::Running) {
        seen = Lab(u"logs"_s).Out.count(logLine);
        if (seen >= searched)
            break;
        scanner.waitForFinished(1000);
    }
    const bool ran = scanner.state() == QProcess::Running;
    // ip netns exec runs the scanner in its own place: the signal reaches it.
    ::kill(static_cast<pid_t>(scanner.processId()), SIGINT);
    QVERIFY(scanner.waitForFinished(ScanTimeoutMs));
    const QByteArray out = scanner.readAllStandardOutput();
    const QByteArray err = scanner.readAllStandardError();
    QVERIFY2(ran, "the scanner ended by itself:\n" + err);
    QVERIFY2(seen >= searched,
             "\"" + logLine + "\" " + QByteArray::number(seen) + " times in the simulators' log");
    QVERIFY2(scanner.exitStatus() == QProcess::NormalExit && scanner.exitCode() == 0, err);
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonDocument event = QJsonDocument::fromJson(line);
        QVERIFY2(event.isObject(), line);
        events.append(event.object());
    }
}

// A laptop on one LAN by cable and by Wi-Fi: each module is found through both
// connections, and its controller, which serves one client at a time, answers
// for both records, so nothing shows as not answering.
void TestSites::cableAndWifi() {
    Up({u"TROVIX_LAB_SITE=wifi"_s});
    const TRunResult scan = Scan({u"--json"_s});
    QVERIFY2(scan.Finished && scan.ExitCode == 0, scan.Describe().constData());
    QVERIFY2(scan.ElapsedMs < WellBeforeSafetyEndMs, QByteArray::number(scan.ElapsedMs));
    const QList<std::pair<QString, QString>> modules = {{u"10.77.1.10"_s, u"ST40"_s},
                                                        {u"10.77.1.11"_s, u"SNET"_s},
                                                        {u"10.77.1.12"_s, u"SG80"_s},
                                                        {u"10.77.1.13"_s, u"PIS3"_s}};
    for (const QString& pc : {u"10.77.1.1"_s, u"10.77.1.2"_s}) {
        const QJsonObject connection = ConnectionOf(scan, pc);
        QVERIFY2(!connection.isEmpty(), "no connection " + pc.toLatin1() + "\n" + scan.Out);
        for (const auto& [ip, deviceType] : modules) {
            const QByteArray wrong = Unidentified(connection, ip, deviceType);
            QVERIFY2(wrong.isEmpty(), wrong.constData());
        }
        QCOMPARE(connection[u"modules"_s].toArray().size(), modules.size());
    }
}

// A Lantronix module answers only its product request, 1.5 s late, while a slow
// controller (2.5 s) is being asked: its controller is asked too, and the
// search ends soon after, not at the safety end.
void TestSites::lateSingleLantronixReply() {
    Up(Configs({u"sites-late.json"_s}));
    const TRunResult scan = Scan({u"--json"_s});
    QVERIFY2(scan.Finished && scan.ExitCode == 0, scan.Describe().constData());
    QVERIFY2(scan.ElapsedMs < WellBeforeSafetyEndMs, QByteArray::number(scan.ElapsedMs));
    const QJsonObject lan1 = ConnectionOf(scan, u"10.77.1.1"_s);
    QByteArray wrong = Unidentified(lan1, u"10.77.1.20"_s, u"SG80"_s);
    QVERIFY2(wrong.isEmpty(), wrong.constData());
    wrong = Unidentified(lan1, u"10.77.1.21"_s, u"ST40"_s);
    QVERIFY2(wrong.isEmpty(), wrong.constData());
    const QJsonObject lantronix = ModulesAt(lan1, u"10.77.1.20"_s).first();
    QCOMPARE(lantronix[u"mac"_s].toString(), u"00:20:4A:00:77:20"_s);
    QCOMPARE(Rows(lantronix, 1, u"Name"_s), QStringList{u"X5"_s});
}

// 192.168.1.1/24 beside 10.88.0.1/24 on one connection: the module at its
// factory address 192.168.1.50 lies in the connection's second subnet.
void TestSites::twoAddresses() {
    Up({u"TROVIX_LAB_SITE=twoaddr"_s});
    const TRunResult scan = Scan({u"--json"_s});
    QVERIFY2(scan.Finished && scan.ExitCode == 0, scan.Describe().constData());
    const QJsonObject lan1 = ConnectionOf(scan, u"10.88.0.1"_s);
    QVERIFY2(!lan1.isEmpty(), scan.Out.constData());
    QCOMPARE(lan1[u"mask"_s].toString(), u"255.255.255.0"_s);
    QSet<QString> addresses;
    for (const QJsonValue& address : lan1[u"addresses"_s].toArray())
        addresses.insert(address[u"ip"_s].toString() + u'/' + address[u"mask"_s].toString());
    QCOMPARE(addresses,
             QSet<QString>({u"10.88.0.1/255.255.255.0"_s, u"192.168.1.1/255.255.255.0"_s}));

    QByteArray wrong = Unidentified(lan1, u"192.168.1.50"_s, u"ST40"_s);
    QVERIFY2(wrong.isEmpty(), wrong.constData());
    const QJsonObject factory = ModulesAt(lan1, u"192.168.1.50"_s).first();
    QVERIFY2(!factory[u"outsideSubnet"_s].toBool(true), Compact(factory).constData());
    QVERIFY2(Rows(factory, 1, u"Subnet"_s).isEmpty(), Compact(factory).constData());
    wrong = Unidentified(lan1, u"10.88.0.20"_s, u"PIS3"_s);
    QVERIFY2(wrong.isEmpty(), wrong.constData());
}

// Three factory-fresh modules answer from 10.88.0.50: three modules, each
// marked as in conflict and told apart in the tree, their controller asked
// once.
void TestSites::threeModulesOnOneAddress() {
    Up({u"TROVIX_LAB_SITE=conflict"_s});
    const TRunResult scan = Scan({u"--json"_s});
    QVERIFY2(scan.Finished && scan.ExitCode == 0, scan.Describe().constData());
    const QJsonObject lan1 = ConnectionOf(scan, u"10.88.0.1"_s);
    QCOMPARE(lan1[u"modules"_s].toArray().size(), 3);
    const QList<QJsonObject> modules = ModulesAt(lan1, u"10.88.0.50"_s);
    QCOMPARE(modules.size(), 3);
    QSet<QString> macs;
    QSet<QString> nodes;
    for (const QJsonObject& module : modules) {
        QVERIFY2(module[u"conflict"_s].toBool(false), Compact(module).constData());
        QCOMPARE(module[u"deviceType"_s].toString(), u"ST40"_s);
        QCOMPARE(Rows(module, 0, u"Name"_s).size(), 1);
        macs.insert(module[u"mac"_s].toString());
        nodes.insert(module[u"node"_s].toString());
    }
    QCOMPARE(macs, QSet<QString>(
                       {u"00:1A:2B:3C:88:51"_s, u"00:1A:2B:3C:88:52"_s, u"00:1A:2B:3C:88:53"_s}));
    QCOMPARE(nodes.size(), 3);
    const QByteArray logs = Lab(u"logs"_s).Out;
    QVERIFY2(logs.count(" tcp identification to ") == 1, logs.constData());
}

// 5% of the discovery requests each module receives, and of its replies, are
// lost (trovix-devsim's seeded loss): 20 searches of 10 modules find all 10 in
// at least 19, and --watch reports none of them lost over 20 searches.
void TestSites::datagramLoss() {
    // Forty searches: the figures are the engine's, which the plain build checks.
    if (SanitizerSlowdown > 1)
        QSKIP("too long for a sanitizer build");
    Up(Configs({u"sites-loss.json"_s}));
    constexpr int searches = 20;
    constexpr int modules = 10;
    int complete = 0;
    QStringList counts;
    for (int i = 0; i < searches; ++i) {
        const TRunResult scan = Scan({u"--json"_s});
        QVERIFY2(scan.Finished && scan.ExitCode == 0, scan.Describe().constData());
        const qsizetype found = ConnectionOf(scan, u"10.77.1.1"_s)[u"modules"_s].toArray().size();
        complete += found == modules ? 1 : 0;
        counts.append(QString::number(found));
    }

    // Every search asks the controller of each module it found: the searches are
    // counted by the controllers' answers.
    const qsizetype before = Lab(u"logs"_s).Out.count(" tcp identification to ");
    QList<QJsonObject> events;
    Watch({u"--watch"_s, u"1"_s}, " tcp identification to ", before + searches * modules, events);
    QSet<QString> found;
    QStringList others;
    for (const QJsonObject& event : std::as_const(events)) {
        if (event[u"event"_s].toString() == u"found"_s)
            found.insert(event[u"ip"_s].toString());
        else
            others.append(QString::fromUtf8(Compact(event)));
    }
    // Both figures in one message, whichever fails.
    const QString figures = u"plain searches finding all %1 modules: %2 of %3 (%4); "
                            u"--watch lines other than found: %5"_s.arg(modules)
                                .arg(complete)
                                .arg(searches)
                                .arg(counts.join(u' '))
                                .arg(others.size()) +
                            (others.isEmpty() ? QString() : u"\n"_s + others.join(u'\n'));
    QVERIFY2(complete >= searches - 1 && others.isEmpty(), qUtf8Printable(figures));
    QCOMPARE(found.size(), modules);
}

// The PC's firewall drops the discovery requests leaving by lan2: the search
// says so once, with the system's reason, finds lan1's modules all the same and
// ends with status 1.
void TestSites::refusedSend() {
    Up(Configs({u"sites-lan1.json"_s, u"sites-lan2.json"_s}) << u"TROVIX_LAB_REJECT=lan2"_s);
    const TRunResult scan = Scan({u"--json"_s});
    QVERIFY2(scan.Finished && scan.ExitCode == 1, scan.Describe().constData());
    const QByteArray reason = QByteArray(strerror(EPERM));
    QVERIFY2(scan.Err.count(reason) == 1, scan.Err.constData());
    const QByteArray line =
        scan.Err.mid(scan.Err.lastIndexOf('\n', scan.Err.indexOf(reason)) + 1).split('\n').first();
    QVERIFY2(line.contains("10.77.2.1") || line.contains("lan2"), line.constData());
    QVERIFY2(!line.contains("10.77.1.1"), line.constData());

    const QJsonObject lan1 = ConnectionOf(scan, u"10.77.1.1"_s);
    QByteArray wrong = Unidentified(lan1, u"10.77.1.10"_s, u"ST40"_s);
    QVERIFY2(wrong.isEmpty(), wrong.constData());
    wrong = Unidentified(lan1, u"10.77.1.11"_s, u"SG80"_s);
    QVERIFY2(wrong.isEmpty(), wrong.constData());
}

// 10.77.1.0/24 searched by address while the PC is connected to it: each
// module is listed once, under its connection, whole (the Lantronix module
// with both replies' rows, the one that answers only the product request with
// its MAC), and "Other networks" holds none of them; three searches in a row
// say the same, and a second search of --watch marks nothing new or lost.
void TestSites::addressSearchOverAConnectedSubnet() {
    Up(Configs({u"sites-address.json"_s}));
    const QStringList address{u"--address"_s, u"10.77.1.0/24"_s};
    QByteArray first;
    for (int run = 0; run < 3; ++run) {
        const TRunResult scan = Scan(QStringList{u"--json"_s} + address);
        QVERIFY2(scan.Finished && scan.ExitCode == 0, scan.Describe().constData());
        const QJsonObject lan1 = ConnectionOf(scan, u"10.77.1.1"_s);
        QVERIFY2(!lan1.isEmpty(), scan.Out.constData());
        QCOMPARE(lan1[u"modules"_s].toArray().size(), 3);
        QByteArray wrong = Unidentified(lan1, u"10.77.1.10"_s, u"ST40"_s);
        QVERIFY2(wrong.isEmpty(), wrong.constData());
        for (const QString& ip : {u"10.77.1.11"_s, u"10.77.1.12"_s}) {
            wrong = Unidentified(lan1, ip, u"SG80"_s);
            QVERIFY2(wrong.isEmpty(), wrong.constData());
        }
        const QJsonObject whole = ModulesAt(lan1, u"10.77.1.11"_s).first();
        QCOMPARE(Rows(whole, 1, u"Name"_s), QStringList{u"X5"_s});
        QCOMPARE(Rows(whole, 1, u"MAC"_s), QStringList{u"00:20:4A:00:77:41"_s});
        QCOMPARE(Rows(whole, 1, u"Firmware"_s), QStringList{u"V6.7.0.2"_s});
        const QJsonObject productOnly = ModulesAt(lan1, u"10.77.1.12"_s).first();
        QCOMPARE(productOnly[u"mac"_s].toString(), u"00:20:4A:00:77:42"_s);
        QCOMPARE(Rows(productOnly, 1, u"Name"_s), QStringList{u"X5"_s});

        const QJsonObject other = OtherNetworksOf(scan);
        QVERIFY2(!other.isEmpty(), scan.Out.constData());
        QVERIFY2(other[u"modules"_s].toArray().isEmpty(), Compact(other).constData());
        // The same site says the same, but for when it was said.
        QJsonObject report = QJsonDocument::fromJson(scan.Out).object();
        report.remove(u"created"_s);
        const QByteArray same = QJsonDocument(report).toJson();
        if (run == 0)
            first = same;
        else
            QCOMPARE(same, first);
    }

    // Two answers of its controller: two searches, one exchange each.
    const qsizetype before = Lab(u"logs"_s).Out.count("10.77.1.11 tcp identification to ");
    QList<QJsonObject> events;
    Watch(QStringList{u"--watch"_s, u"1"_s} + address, "10.77.1.11 tcp identification to ",
          before + 2, events);
    QStringList lines;
    for (const QJsonObject& event : std::as_const(events))
        lines.append(QString::fromUtf8(Compact(event)));
    const QString all = lines.join(u'\n');
    QSet<QString> records;
    for (const QJsonObject& event : std::as_const(events)) {
        QVERIFY2(event[u"event"_s].toString() == u"found"_s, qUtf8Printable(all));
        records.insert(event[u"connection"_s].toString() + u' ' + event[u"ip"_s].toString());
    }
    QCOMPARE(events.size(), 3);
    QCOMPARE(records, QSet<QString>({u"10.77.1.1 10.77.1.10"_s, u"10.77.1.1 10.77.1.11"_s,
                                     u"10.77.1.1 10.77.1.12"_s}));
}

// One address answers each request with 4000 valid replies, each with another
// MAC, beside one real module: the search stays small and quick (it once took
// half a gigabyte and printed 77 MB for 2000), lists the real module and 64 of
// the others, and says what it left out, with exit status 1.
void TestSites::manyMACsAtOneAddress() {
    Up(Configs({u"sites-flood.json"_s}));
    const TRunResult scan = Scan({u"--json"_s});
    rusage usage{};
    QCOMPARE(getrusage(RUSAGE_CHILDREN, &usage), 0);
    QVERIFY2(scan.Finished && scan.ExitCode == 1, scan.Describe().constData());
    QVERIFY2(scan.ElapsedMs < std::min<qint64>(20'000 * SanitizerSlowdown, 60'000),
             QByteArray::number(scan.ElapsedMs));
    QVERIFY2(scan.Out.size() < 2 * 1024 * 1024, QByteArray::number(scan.Out.size()));
    // The largest of the children run so far, the scanner among them (kB).
    if (SanitizerSlowdown == 1)
        QVERIFY2(usage.ru_maxrss < 150 * 1024, QByteArray::number(qint64(usage.ru_maxrss)));

    const QJsonObject lan1 = ConnectionOf(scan, u"10.77.1.1"_s);
    QVERIFY2(!lan1.isEmpty(), scan.Err.constData());
    const QByteArray wrong = Unidentified(lan1, u"10.77.1.10"_s, u"ST40"_s);
    QVERIFY2(wrong.isEmpty(), wrong.constData());
    const QList<QJsonObject> flood = ModulesAt(lan1, u"10.77.1.66"_s);
    QCOMPARE(flood.size(), 64);
    for (const QJsonObject& module : flood)
        QVERIFY2(module[u"conflict"_s].toBool(), Compact(module).constData());

    static const QRegularExpression said(
        u"10\\.77\\.1\\.66 answered with ([0-9]+) different hardware addresses; 64 are listed\\."_s);
    const QRegularExpressionMatch match = said.match(QString::fromUtf8(scan.Err));
    QVERIFY2(match.hasMatch(), scan.Err.constData());
    // Replies a busy machine drops aside, most of them arrive.
    const int counted = match.captured(1).toInt();
    QVERIFY2(counted > 1000 && counted <= 4000, scan.Err.constData());
    QCOMPARE(scan.Err.count("different hardware addresses"), 1);
}

QTEST_GUILESS_MAIN(TestSites)
#include "tst_sites.moc"
