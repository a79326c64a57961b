// trovix-scan --address in the routed lab (lab.sh, TROVIX_LAB_ROUTED=1): the
// far LAN 10.77.50.0/24 lies behind a router, where no broadcast of the PC's
// reaches, so its modules answer only requests sent to their addresses. The
// lab is this test's own (its prefix names the build tree and this test).
// Root only.

#include "catalogue.h"
#include "lab_run.h"
#include "texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int LabTimeoutMs = 60'000;
constexpr int ScanTimeoutMs = 60'000;

// The far modules: address, discovery kind (Digi 1, Lantronix 2, QEL 3), the
// module's hardware address and its controller's type (routed.json).
struct TFarModule {
    QString IP;
    int Kind;
    QString MAC;
    QString DeviceType;
};

const QList<TFarModule> FarModules = {
    {u"10.77.50.10"_s, 3, u"00:1A:2B:3C:50:10"_s, u"ST40"_s},
    {u"10.77.50.11"_s, 2, u"00:20:4A:00:50:11"_s, u"SG80"_s},
    {u"10.77.50.12"_s, 1, u"00:40:9D:00:50:12"_s, u"PIS3"_s},
};

QStringList LabEnvironment() {
    return {u"TROVIX_LAB_PREFIX="_s + QStringLiteral(TROVIX_ADDRESS_LAB_PREFIX),
            u"TROVIX_DEVSIM="_s + QStringLiteral(TROVIX_DEVSIM_PATH), u"TROVIX_LAB_ROUTED=1"_s};
}

TRunResult Lab(const QString& command) {
    return RunProgram(u"/bin/bash"_s, {QStringLiteral(TROVIX_LAB_SCRIPT), command},
                      LabEnvironment(), LabTimeoutMs);
}

QJsonArray ConnectionsOf(const TRunResult& scan) {
    return QJsonDocument::fromJson(scan.Out)[u"connections"_s].toArray();
}

} // namespace

class TestScanAddress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void farModulesUnderOtherNetworks_data();
    void farModulesUnderOtherNetworks();
    void plainSearchStaysOnTheConnections();
    void largeBlockKeepsThePace();
    void listThatCannotBeSearched_data();
    void listThatCannotBeSearched();

private:
    TRunResult Scan(const QStringList& arguments) const;
    void VerifyFarModules(const TRunResult& scan, const QString& name, const QString& description);

    std::unique_ptr<TDM> FDM;
    // The scanner's own settings: none, so no technician's note or language of
    // this machine shows in its report.
    QTemporaryDir FConfigHome;
    bool FLabStarted = false;
    bool FAnyFailed = false;
};

void TestScanAddress::initTestCase() {
    if (geteuid() != 0)
        QSKIP("the lab needs root to build network namespaces");
    QVERIFY(FConfigHome.isValid());
    QStandardPaths::setTestModeEnabled(true);
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    DM = FDM.get();
    const TRunResult up = Lab(u"up"_s);
    QVERIFY2(up.ExitCode == 0, up.Describe().constData());
    FLabStarted = true;
}

void TestScanAddress::cleanup() {
    FAnyFailed = FAnyFailed || QTest::currentTestFailed();
}

void TestScanAddress::cleanupTestCase() {
    if (!FLabStarted)
        return;
    if (FAnyFailed)
        qInfo().noquote() << Lab(u"logs"_s).Out;
    const TRunResult down = Lab(u"down"_s);
    QVERIFY2(down.ExitCode == 0, down.Describe().constData());
    DM = nullptr;
}

TRunResult TestScanAddress::Scan(const QStringList& arguments) const {
    return RunProgram(u"ip"_s,
                      QStringList{u"netns"_s, u"exec"_s,
                                  QStringLiteral(TROVIX_ADDRESS_LAB_PREFIX) + u"-pc"_s,
                                  QStringLiteral(TROVIX_SCAN_PATH)} +
                          arguments,
                      {u"XDG_CONFIG_HOME="_s + FConfigHome.path()}, ScanTimeoutMs);
}

// The report has lan1, with nothing on it, and the connection of the modules
// found by address with the three far modules, each identified by its controller.
void TestScanAddress::VerifyFarModules(const TRunResult& scan, const QString& name,
                                       const QString& description) {
    QVERIFY2(scan.Finished && scan.ExitCode == 0, scan.Describe().constData());
    const QJsonArray connections = ConnectionsOf(scan);
    QCOMPARE(connections.size(), 2);
    const QJsonObject lan1 = connections[0].toObject();
    QCOMPARE(lan1[u"ip"_s].toString(), u"10.77.1.1"_s);
    QCOMPARE(lan1[u"remote"_s].toBool(true), false);
    QCOMPARE(lan1[u"modules"_s].toArray().size(), 0);

    const QJsonObject remote = connections[1].toObject();
    QCOMPARE(remote[u"remote"_s].toBool(), true);
    QCOMPARE(remote[u"name"_s].toString(), name);
    QVERIFY(remote[u"ip"_s].isString());
    QCOMPARE(remote[u"ip"_s].toString(), QString());
    QCOMPARE(remote[u"description"_s].toString(), description);
    const QJsonArray modules = remote[u"modules"_s].toArray();
    QCOMPARE(modules.size(), FarModules.size());
    // In tree order, which is ascending address text here.
    for (qsizetype i = 0; i < FarModules.size(); ++i) {
        const TFarModule& expected = FarModules[i];
        const QJsonObject module = modules[i].toObject();
        QCOMPARE(module[u"ip"_s].toString(), expected.IP);
        QCOMPARE(module[u"kind"_s].toInt(), expected.Kind);
        QCOMPARE(module[u"mac"_s].toString(), expected.MAC);
        QCOMPARE(module[u"deviceType"_s].toString(), expected.DeviceType);
        QCOMPARE(module[u"noAnswer"_s].toInt(-1), 0);
    }
}

void TestScanAddress::farModulesUnderOtherNetworks_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    QTest::newRow("block") << QStringList{u"--address"_s, u"10.77.50.0/24"_s, u"--lang"_s, u"en"_s}
                           << u"Other networks"_s << u"10.77.50.0/24"_s;
    // Each --address is a list of its own; they are searched as one.
    QTest::newRow("range and single address")
        << QStringList{u"--address"_s, u"10.77.50.10-10.77.50.11"_s,
                       u"--address"_s, u"10.77.50.12"_s,
                       u"--lang"_s,    u"en"_s}
        << u"Other networks"_s << u"10.77.50.10-10.77.50.11, 10.77.50.12"_s;
    // The description keeps both items as given; the modules show once each.
    QTest::newRow("short range and an address in it, in Polish")
        << QStringList{u"--address"_s, u"10.77.50.10-12 10.77.50.11"_s, u"--lang"_s, u"pl"_s}
        << u"Inne sieci"_s << u"10.77.50.10-10.77.50.12, 10.77.50.11"_s;
}

void TestScanAddress::farModulesUnderOtherNetworks() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, name);
    QFETCH(QString, description);
    VerifyFarModules(Scan(arguments << u"--json"_s), name, description);
}

// Without addresses the far LAN is out of reach: no connection of modules found
// by address, no far module anywhere.
void TestScanAddress::plainSearchStaysOnTheConnections() {
    const TRunResult scan = Scan({u"--json"_s, u"--lang"_s, u"en"_s});
    QVERIFY2(scan.Finished && scan.ExitCode == 0, scan.Describe().constData());
    const QJsonArray connections = ConnectionsOf(scan);
    QCOMPARE(connections.size(), 1);
    for (const QJsonValue& connection : connections) {
        QCOMPARE(connection[u"remote"_s].toBool(true), false);
        for (const QJsonValue& module : connection[u"modules"_s].toArray())
            QVERIFY2(!module[u"ip"_s].toString().startsWith(u"10.77.50."_s),
                     qPrintable(module[u"ip"_s].toString()));
    }
}

// 4094 addresses of four requests each at 2000 datagrams a second: over 8 s
// of sending, and the wait for replies only after the last request. One run:
// it is slow by design.
void TestScanAddress::largeBlockKeepsThePace() {
    constexpr int Addresses = 4094;
    constexpr int RequestsPerAddress = 4;
    constexpr qint64 SendingMs = qint64{Addresses} * RequestsPerAddress * 1000 / 2000;
    // A pacer may let a first tick's worth go at once.
    constexpr qint64 SlackMs = 100;
    const TRunResult scan =
        Scan({u"--address"_s, u"10.77.48.0/20"_s, u"--lang"_s, u"en"_s, u"--json"_s});
    qInfo("%lld ms", scan.ElapsedMs);
    QVERIFY2(scan.ElapsedMs >= SendingMs - SlackMs, qPrintable(u"%1 ms"_s.arg(scan.ElapsedMs)));
    VerifyFarModules(scan, u"Other networks"_s, u"10.77.48.0/20"_s);
}

void TestScanAddress::listThatCannotBeSearched_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    FDM->LoadTexts(LangEnglish);
    QTest::newRow("bad item") << QStringList{u"--address"_s, u"10.77.50.10, 10.77.50.300"_s}
                              << sAddressBadItem.Text().arg(u"10.77.50.300"_s);
    // 4096 in a range that keeps its ends, and one more in a list of its own.
    QTest::newRow("4097 addresses")
        << QStringList{u"--address"_s, u"10.77.48.0-10.77.63.255"_s, u"--address"_s,
                       u"10.77.50.10 10.77.64.1"_s}
        << u"The list holds 4097 addresses; at most 4096 can be searched at once."_s;
    QTest::newRow("empty") << QStringList{u"--address"_s, u" , "_s} << sAddressListEmpty.Text();
    QTest::newRow("reversed range") << QStringList{u"--address"_s, u"10.77.50.12-10.77.50.10"_s}
                                    << sAddressReversed.Text().arg(u"10.77.50.12-10.77.50.10"_s);
    QTest::newRow("multicast") << QStringList{u"--address"_s, u"224.0.5.128"_s}
                               << sAddressNotUnicast.Text().arg(u"224.0.5.128"_s);
    FDM->LoadTexts(LangPolish);
    QTest::newRow("bad item, in Polish")
        << QStringList{u"--lang"_s, u"pl"_s, u"--address"_s, u"10.77.50"_s}
        << sAddressBadItem.Text().arg(u"10.77.50"_s);
    FDM->LoadTexts(LangEnglish);
}

// Refused before anything is sent: the reason on standard error, nothing on
// standard output.
void TestScanAddress::listThatCannotBeSearched() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    if (!arguments.contains(u"--lang"_s))
        arguments << u"--lang"_s << u"en"_s;
    const TRunResult scan = Scan(arguments << u"--json"_s);
    QVERIFY(scan.Finished);
    QCOMPARE(scan.ExitCode, 2);
    QCOMPARE(scan.Out, QByteArray());
    QCOMPARE(QString::fromUtf8(scan.Err), u"trovix-scan: "_s + message + u'\n');
}

QTEST_GUILESS_MAIN(TestScanAddress)
#include "tst_scanaddress.moc"
