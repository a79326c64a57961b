// trovix-scan's ADDP configuration in a lab of its own (addp-config.json): a
// Digi module on a factory address outside its connection's subnet is given a
// free address inside it and restarted, then found there by a new search and
// identified by its controller. A wrong password changes nothing, and the
// password shows in no output. A command stopped (SIGINT) while its request
// is out says the module may have taken it, and the request is never asked
// again behind a corrected one. Root only.

#include "lab_run.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <signal.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int LabTimeoutMs = 60'000;
constexpr int ScanTimeoutMs = 60'000;

const QString ModuleMAC = u"00:40:9D:00:77:60"_s;
const QString FactoryAddress = u"192.168.77.60"_s;
const QString NewAddress = u"10.77.1.50"_s;
const QByteArray Password = "s3cret-77";
// The module restarts in 1.5 s (addp-config.json); a search after this is sure to find it.
constexpr int RestartWaitMs = 4000;
// A module inside the subnet that carries out its first configuration request
// without answering it (addp-config.json).
const QString QuietMAC = u"00:40:9D:00:77:62"_s;
const QString QuietAddress = u"10.77.1.62"_s;
// The scanner asks a module again when 3 s pass without its answer.
constexpr int RepeatAfterMs = 3000;

QString Prefix() {
    return QStringLiteral(TROVIX_ADDP_LAB_PREFIX);
}

QStringList LabEnvironment() {
    return {u"TROVIX_LAB_PREFIX="_s + Prefix(),
            u"TROVIX_DEVSIM="_s + QStringLiteral(TROVIX_DEVSIM_PATH),
            u"TROVIX_LAB_CONFIGS="_s + QStringLiteral(TROVIX_LAB_DIR) + u"/addp-config.json"_s};
}

TRunResult Lab(const QString& command) {
    return RunProgram(u"/bin/bash"_s, {QStringLiteral(TROVIX_LAB_SCRIPT), command},
                      LabEnvironment(), LabTimeoutMs);
}

} // namespace

class TestADDPConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    // In this order: the refused attempts first, then the change.
    void wrongPasswordChangesNothing_data();
    void wrongPasswordChangesNothing();
    void unknownModuleIsReported();
    void addressIn0NetworkIsRefused();
    void stoppedRequestIsNotRepeated();
    void moduleBroughtIntoItsSubnet();

private:
    TRunResult Scan(const QStringList& arguments, const QStringList& environment = {}) const;
    QStringList ScanArguments(const QStringList& arguments) const;
    // The static settings requests the simulator took for the quiet module, as logged.
    QStringList QuietStaticRequests() const;
    // The module as a search's JSON report lists it, or an empty object.
    QJsonObject FindModule() const;
    void VerifyNoPassword(const TRunResult& run) const;

    QTemporaryDir FConfigHome;
    QTemporaryDir FFiles;
    bool FLabStarted = false;
    bool FAnyFailed = false;
};

void TestADDPConfig::initTestCase() {
    if (geteuid() != 0)
        QSKIP("the lab needs root to build network namespaces");
    QVERIFY(FConfigHome.isValid());
    QVERIFY(FFiles.isValid());
    const TRunResult up = Lab(u"up"_s);
    QVERIFY2(up.ExitCode == 0, up.Describe().constData());
    FLabStarted = true;
}

void TestADDPConfig::cleanup() {
    FAnyFailed = FAnyFailed || QTest::currentTestFailed();
}

void TestADDPConfig::cleanupTestCase() {
    if (!FLabStarted)
        return;
    const TRunResult logs = Lab(u"logs"_s);
    if (FAnyFailed)
        qInfo().noquote() << logs.Out;
    // The simulator logs every request; the password is never among it.
    QVERIFY(!logs.Out.contains(Password));
    const TRunResult down = Lab(u"down"_s);
    QVERIFY2(down.ExitCode == 0, down.Describe().constData());
}

QStringList TestADDPConfig::ScanArguments(const QStringList& arguments) const {
    // ip execs the scanner in the namespace: the process started is the scanner.
    return QStringList{u"netns"_s,          u"exec"_s,
                       Prefix() + u"-pc"_s, QStringLiteral(TROVIX_SCAN_PATH),
                       u"--lang"_s,         u"en"_s} +
           arguments;
}

TRunResult TestADDPConfig::Scan(const QStringList& arguments,
                                const QStringList& environment) const {
    return RunProgram(u"ip"_s, ScanArguments(arguments),
                      QStringList{u"XDG_CONFIG_HOME="_s + FConfigHome.path()} + environment,
                      ScanTimeoutMs);
}

QStringList TestADDPConfig::QuietStaticRequests() const {
    QStringList requests;
    const QString prefix = QuietAddress + u" addp static "_s;
    for (const QString& line : QString::fromUtf8(Lab(u"logs"_s).Out).split(u'\n')) {
        const qsizetype at = line.indexOf(prefix);
        if (at >= 0)
            requests.append(line.mid(at + prefix.size()).section(u'/', 0, 0));
    }
    return requests;
}

QJsonObject TestADDPConfig::FindModule() const {
    const TRunResult scan = Scan({u"--json"_s});
    if (scan.ExitCode != 0)
        return {};
    const QJsonArray connections = QJsonDocument::fromJson(scan.Out)[u"connections"_s].toArray();
    for (const QJsonValue& connection : connections) {
        for (const QJsonValue& module : connection[u"modules"_s].toArray()) {
            if (module[u"mac"_s].toString() == ModuleMAC)
                return module.toObject();
        }
    }
    return {};
}

void TestADDPConfig::VerifyNoPassword(const TRunResult& run) const {
    QVERIFY2(!run.Out.contains(Password) && !run.Err.contains(Password),
             run.Describe().constData());
}

void TestADDPConfig::wrongPasswordChangesNothing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("inFile");

    const QStringList set{u"--addp-set"_s, ModuleMAC,          u"--ip"_s,      NewAddress,
                          u"--mask"_s,     u"255.255.255.0"_s, u"--gateway"_s, u"10.77.1.1"_s};
    QTest::newRow("set, the default password") << set << QString() << false;
    QTest::newRow("set, from the environment") << set << u"wrong"_s << false;
    QTest::newRow("reboot, from a file")
        << QStringList{u"--addp-reboot"_s, ModuleMAC} << u"s3cret-78"_s << true;
    QTest::newRow("dhcp on, from the environment")
        << QStringList{u"--addp-dhcp"_s, ModuleMAC, u"on"_s} << u"S3CRET-77"_s << false;
}

void TestADDPConfig::wrongPasswordChangesNothing() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, password);
    QFETCH(bool, inFile);

    QStringList environment;
    if (inFile) {
        QFile file(FFiles.filePath(u"password"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(password.toUtf8() + "\nsecond line\n");
        file.close();
        arguments << u"--password-file"_s << file.fileName();
    } else if (!password.isEmpty()) {
        environment << u"TROVIX_ADDP_PASSWORD="_s + password;
    }
    const TRunResult run = Scan(arguments, environment);
    QVERIFY2(run.ExitCode == 1, run.Describe().constData());
    QVERIFY2(run.Err.contains("Wrong password"), run.Describe().constData());
    QVERIFY(run.Out.isEmpty());
    if (!password.isEmpty())
        QVERIFY(!run.Out.contains(password.toUtf8()) && !run.Err.contains(password.toUtf8()));

    // Nothing changed: the module answers as before, on its factory address
    // (a reboot would have silenced it for a while).
    const QJsonObject module = FindModule();
    QCOMPARE(module[u"ip"_s].toString(), FactoryAddress);
    QCOMPARE(module[u"outsideSubnet"_s].toBool(), true);
}

void TestADDPConfig::unknownModuleIsReported() {
    const TRunResult run = Scan({u"--addp-reboot"_s, u"00:40:9D:00:77:61"_s});
    QVERIFY2(run.ExitCode == 1, run.Describe().constData());
    QVERIFY2(run.Err.contains("was not found"), run.Describe().constData());
}

void TestADDPConfig::addressIn0NetworkIsRefused() {
    const TRunResult run = Scan({u"--addp-set"_s, ModuleMAC, u"--ip"_s, u"0.77.1.50"_s, u"--mask"_s,
                                 u"255.255.255.0"_s, u"--gateway"_s, u"0.0.0.0"_s});
    QVERIFY2(run.ExitCode == 2, run.Describe().constData());
    QVERIFY2(run.Err.contains("0.77.1.50 cannot be the address of a module in this subnet."),
             run.Describe().constData());
}

// The quiet module takes a mistyped address without answering; the scanner,
// stopped by SIGINT while it waits, says the module may have taken it. The
// corrected address sent next is the last the module gets and keeps.
void TestADDPConfig::stoppedRequestIsNotRepeated() {
    const QStringList environment{u"XDG_CONFIG_HOME="_s + FConfigHome.path(),
                                  u"TROVIX_ADDP_PASSWORD="_s + QString::fromLatin1(Password)};
    const auto set = [](const QString& ip) {
        return QStringList{u"--addp-set"_s, QuietMAC,           u"--ip"_s,      ip,
                           u"--mask"_s,     u"255.255.255.0"_s, u"--gateway"_s, u"10.77.1.1"_s};
    };
    QProcess stopped;
    stopped.setProcessEnvironment(EnvironmentWith(environment));
    stopped.start(u"ip"_s, ScanArguments(set(u"10.77.1.163"_s)));
    QVERIFY(stopped.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(QuietStaticRequests(), QStringList{u"10.77.1.163"_s}, 20'000);
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    QCOMPARE(::kill(pid_t(stopped.processId()), SIGINT), 0);
    QVERIFY(stopped.waitForFinished(10'000));
    const QByteArray err = stopped.readAllStandardError();
    QCOMPARE(stopped.exitStatus(), QProcess::NormalExit);
    QVERIFY2(stopped.exitCode() == 1, err.constData());
    QVERIFY2(err.contains("Stopped before the module answered: it may have taken the new "
                          "settings all the same."),
             err.constData());

    const TRunResult corrected = Scan(set(u"10.77.1.63"_s), environment);
    QVERIFY2(corrected.ExitCode == 0, corrected.Describe().constData());
    QTest::qWait(int(std::max<qint64>(0, RepeatAfterMs + 700 - sinceFirst.elapsed())));
    QCOMPARE(QuietStaticRequests(), (QStringList{u"10.77.1.163"_s, u"10.77.1.63"_s}));
}

void TestADDPConfig::moduleBroughtIntoItsSubnet() {
    const QJsonObject before = FindModule();
    QCOMPARE(before[u"ip"_s].toString(), FactoryAddress);
    QCOMPARE(before[u"outsideSubnet"_s].toBool(), true);
    QVERIFY(before[u"deviceType"_s].toString().isEmpty()); // its controller is out of reach

    const QStringList environment{u"TROVIX_ADDP_PASSWORD="_s + QString::fromLatin1(Password)};
    const TRunResult set = Scan({u"--addp-set"_s, ModuleMAC.toLower(), u"--ip"_s, NewAddress,
                                 u"--mask"_s, u"255.255.255.0"_s, u"--gateway"_s, u"10.77.1.1"_s},
                                environment);
    QVERIFY2(set.ExitCode == 0, set.Describe().constData());
    VerifyNoPassword(set);
    const TRunResult reboot = Scan({u"--addp-reboot"_s, ModuleMAC}, environment);
    QVERIFY2(reboot.ExitCode == 0, reboot.Describe().constData());
    QVERIFY2(reboot.Out.contains("restarts"), reboot.Describe().constData());
    VerifyNoPassword(reboot);

    QTest::qWait(RestartWaitMs);
    const QJsonObject after = FindModule();
    QCOMPARE(after[u"ip"_s].toString(), NewAddress);
    QCOMPARE(after[u"outsideSubnet"_s].toBool(), false);
    QCOMPARE(after[u"deviceType"_s].toString(), u"PIS3"_s);
    QCOMPARE(after[u"kind"_s].toInt(), 1);
}

QTEST_GUILESS_MAIN(TestADDPConfig)
#include "tst_addpconfig.moc"
