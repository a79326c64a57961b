// End-to-end runs of trovix-scan in the network lab (lab.sh): a PC namespace with
// three connections and two LANs of simulated modules and controllers
// (lan1.json, lan2.json). The scanner runs twice for JSON, in English and in
// Polish, and once each for the CSV table and the web page in English; every
// test checks the reports of those runs.
//
// The lab's simulators and the scanner are the build's own unless the
// environment names others (the installed package's): TROVIX_DEVSIM and
// TROVIX_SCAN give their paths, TROVIX_SCAN_USER a numeric user id the scanner
// then runs as, without any privilege.

#include "catalogue.h"
#include "lab_run.h"
#include "texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

TRunResult Run(const QString& program, const QStringList& arguments, int timeoutMs,
               const QStringList& environment = {}) {
    return RunProgram(
        program, arguments,
        QStringList{
            u"TROVIX_LAB_PREFIX="_s +
                qEnvironmentVariable("TROVIX_LAB_PREFIX", QStringLiteral(TROVIX_LAB_PREFIX)),
            u"TROVIX_DEVSIM="_s +
                qEnvironmentVariable("TROVIX_DEVSIM", QStringLiteral(TROVIX_DEVSIM_PATH))} +
            environment,
        timeoutMs);
}

TRunResult Lab(const QString& command) {
    constexpr int LabTimeoutMs = 60'000;
    return Run(u"/bin/bash"_s, {QStringLiteral(TROVIX_LAB_SCRIPT), command}, LabTimeoutMs);
}

QString LabPrefix() {
    return qEnvironmentVariable("TROVIX_LAB_PREFIX", QStringLiteral(TROVIX_LAB_PREFIX));
}

QString ScannerPath() {
#ifdef TROVIX_SCAN_PATH
    return qEnvironmentVariable("TROVIX_SCAN", QStringLiteral(TROVIX_SCAN_PATH));
#else
    return qEnvironmentVariable("TROVIX_SCAN");
#endif
}

// The command line of one scan in the lab's PC namespace, as the user
// TROVIX_SCAN_USER when it is set.
QStringList ScanCommand(const QString& language, const QString& format = u"--json"_s) {
    QStringList command{u"netns"_s, u"exec"_s, LabPrefix() + u"-pc"_s};
    const QString user = qEnvironmentVariable("TROVIX_SCAN_USER");
    if (!user.isEmpty())
        command << u"setpriv"_s << u"--reuid="_s + user << u"--regid="_s + user
                << u"--clear-groups"_s << u"--"_s;
    command << ScannerPath() << format << u"--lang"_s << language;
    return command;
}

QString Model(const QString& code) {
    const TTextSlot* slot = DM->FindDeviceTypeName(code);
    return slot ? slot->Text() : u"<no model name for "_s + code + u'>';
}

QString Label(std::uint8_t id) {
    return DM->PropertyLabel(id)->Text();
}

// One expected property row: group 0 device, 1 module; labelled by Id, or by
// Slot for the rows the search adds.
struct TRow {
    int Group;
    std::uint8_t Id;
    QString Value;
    const TTextSlot* Slot = nullptr;
};

// Every module whose rows hold a hardware address (a standalone device's are
// all in the device group) ends with its note row, empty here.
QJsonArray Rows(const QList<TRow>& rows) {
    QJsonArray array;
    bool mac = false;
    for (const TRow& row : rows) {
        array.append(QJsonObject{{u"group"_s, row.Group},
                                 {u"label"_s, row.Slot ? row.Slot->Text() : Label(row.Id)},
                                 {u"value"_s, row.Value}});
        mac = mac || (!row.Slot && row.Id == 1); // MAC
    }
    if (mac)
        array.append(
            QJsonObject{{u"group"_s, 1}, {u"label"_s, sNote.Text()}, {u"value"_s, QString()}});
    return array;
}

// The answer of python3 -c script to input, as JSON.
QJsonDocument Python(const char* script, const QByteArray& input, QByteArray* error) {
    const TRunResult run =
        RunProgram(u"python3"_s, {u"-c"_s, QString::fromUtf8(script)}, {}, 30'000, input);
    if (!run.Finished || run.ExitCode != 0) {
        *error = "python3: " + run.Describe();
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(run.Out, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        *error = parseError.errorString().toUtf8() + "\n" + run.Out;
    return document;
}

// The rows of a CSV table, by Python's own reader: strict, and without taking
// away a byte order mark, so that one would show in the first cell.
constexpr const char* CsvReader = R"py(
import csv, io, json, sys
text = io.TextIOWrapper(sys.stdin.buffer, encoding="utf-8", newline="")
json.dump(list(csv.reader(text, strict=True)), sys.stdout)
)py";

// The same with semicolons between the cells.
constexpr const char* SemicolonCsvReader = R"py(
import csv, io, json, sys
text = io.TextIOWrapper(sys.stdin.buffer, encoding="utf-8", newline="")
json.dump(list(csv.reader(text, delimiter=";", strict=True)), sys.stdout)
)py";

// A web page by Python's HTML parser: the lang attribute, every element's name,
// every run of text (references resolved), and where elements do not nest.
constexpr const char* HtmlReader = R"py(
import html.parser, json, sys
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
        "source", "track", "wbr"}
class Reader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lang, self.tags, self.texts, self.errors, self.open = None, [], [], [], []
    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        if tag == "html":
            self.lang = dict(attrs).get("lang")
        if tag not in VOID:
            self.open.append(tag)
    def handle_startendtag(self, tag, attrs):
        self.tags.append(tag)
        if tag not in VOID:
            self.errors.append("<%s/> is no void element" % tag)
    def handle_endtag(self, tag):
        if self.open and self.open[-1] == tag:
            self.open.pop()
        else:
            self.errors.append("</%s> with %s open" % (tag, self.open))
    def handle_data(self, data):
        if data.strip():
            self.texts.append(data.strip())
reader = Reader()
reader.feed(sys.stdin.buffer.read().decode("utf-8"))
reader.close()
if reader.open:
    reader.errors.append("never closed: %s" % reader.open)
json.dump({"lang": reader.lang, "tags": reader.tags, "texts": reader.texts,
           "errors": reader.errors}, sys.stdout)
)py";

// The module fields of the report, without "ip" and "properties".
QJsonObject Module(const QString& node, int image, bool unrecognized, int kind,
                   const QString& moduleType, const QString& deviceType, int noAnswer,
                   int standalone = 0) {
    return {
        {u"node"_s, node},         {u"image"_s, image},           {u"unrecognized"_s, unrecognized},
        {u"kind"_s, kind},         {u"moduleType"_s, moduleType}, {u"deviceType"_s, deviceType},
        {u"noAnswer"_s, noAnswer}, {u"standalone"_s, standalone}};
}

// The module whose address lies outside its connection's subnet (lan2).
const QString OutsideAddress = u"192.168.77.50"_s;

// Addresses whose answers a conforming scanner drops: cut, garbage only.
const QStringList DroppedAddresses = {u"10.77.1.30"_s, u"10.77.1.32"_s, u"10.77.1.33"_s,
                                      u"10.77.1.34"_s};
// Padded to 9500 bytes: a scanner may take it or drop it, but never twice.
const QString OversizedAddress = u"10.77.1.31"_s;

constexpr int ScanTimeoutMs = 120'000;
// The controller walk waits 2 s for the slow controller and gives up on the
// SYN-dropping one after about 5 s; discovery adds under 3 s. A scanner that
// leaves the connect to the system's own time-out (over a minute) breaks this.
constexpr qint64 ScanBoundMs = 20'000;

} // namespace

class TstLab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void connections_data();
    void connections();
    void moduleOrder_data();
    void moduleOrder();
    void modules_data();
    void modules();
    void brokenDatagramsIgnored_data();
    void brokenDatagramsIgnored();
    void scanFinishesInTime();
    void polishTexts();
    void outsideSubnet_data();
    void outsideSubnet();
    void csvReport();
    void htmlReport();
    void csvSeparator();
    void wrongUse_data();
    void wrongUse();

private:
    QJsonArray Connections(const QString& language) const;
    QJsonObject FindModule(const QString& language, int connection, const QString& ip,
                           int* count = nullptr) const;
    // Every module of the English JSON report but the oversized one, which a
    // run may take or drop, with the index of its connection.
    QList<std::pair<int, QJsonObject>> EnglishModules() const;

    std::unique_ptr<TDM> FDM;
    // The scanner's settings: none of the user's notes or language.
    QTemporaryDir FScanConfig;
    QHash<QString, QJsonDocument> FReports; // by language
    QHash<QString, QByteArray> FPages;      // the English CSV and HTML, by option
    qint64 FEnglishElapsedMs = 0;
    bool FAnyFailed = false;
    bool FLabStarted = false;
};

void TstLab::initTestCase() {
    if (geteuid() != 0)
        QSKIP("the lab needs root to build network namespaces");
    if (ScannerPath().isEmpty())
        QSKIP("trovix-scan is not part of this build, and TROVIX_SCAN names none");
    const TRunResult netns = Run(u"ip"_s, {u"netns"_s, u"list"_s}, 10'000);
    if (netns.ExitCode != 0)
        QSKIP("'ip netns' is not available");

    QStandardPaths::setTestModeEnabled(true);
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    DM = FDM.get();

    // Under CTest the fixture has brought the lab up; run alone, bring it up here.
    if (qEnvironmentVariableIsEmpty("TROVIX_LAB_FIXTURE") || Lab(u"status"_s).ExitCode != 0) {
        const TRunResult up = Lab(u"up"_s);
        QVERIFY2(up.ExitCode == 0, up.Describe().constData());
    }
    FLabStarted = true;

    QVERIFY(FScanConfig.isValid());
    const QStringList scanEnvironment{u"XDG_CONFIG_HOME="_s + FScanConfig.path()};
    for (const QString& language : {u"en"_s, u"pl"_s}) {
        const TRunResult scan = Run(u"ip"_s, ScanCommand(language), ScanTimeoutMs, scanEnvironment);
        QVERIFY2(scan.Finished && scan.ExitCode == 0, scan.Describe().constData());
        QJsonParseError error;
        const QJsonDocument report = QJsonDocument::fromJson(scan.Out, &error);
        QVERIFY2(error.error == QJsonParseError::NoError,
                 qUtf8Printable(error.errorString() + u"\n"_s + QString::fromUtf8(scan.Out)));
        QVERIFY2(report.object()[u"connections"_s].isArray(), scan.Out.constData());
        FReports.insert(language, report);
        if (language == u"en"_s)
            FEnglishElapsedMs = scan.ElapsedMs;
    }
    for (const QString& format : {u"--csv"_s, u"--html"_s}) {
        const TRunResult scan =
            Run(u"ip"_s, ScanCommand(u"en"_s, format), ScanTimeoutMs, scanEnvironment);
        QVERIFY2(scan.Finished && scan.ExitCode == 0, scan.Describe().constData());
        FPages.insert(format, scan.Out);
    }
    const TRunResult semicolons =
        Run(u"ip"_s, ScanCommand(u"en"_s, u"--csv"_s) << u"--csv-separator"_s << u";"_s,
            ScanTimeoutMs, scanEnvironment);
    QVERIFY2(semicolons.Finished && semicolons.ExitCode == 0, semicolons.Describe().constData());
    FPages.insert(u"--csv-separator"_s, semicolons.Out);
}

void TstLab::cleanup() {
    FAnyFailed = FAnyFailed || QTest::currentTestFailed();
}

void TstLab::cleanupTestCase() {
    if (!FLabStarted)
        return;
    if (FAnyFailed) {
        for (const auto& [language, report] : FReports.asKeyValueRange())
            qInfo().noquote() << "report" << language << "\n" << report.toJson();
        for (const auto& [format, page] : FPages.asKeyValueRange())
            qInfo().noquote() << "report" << format << "\n" << page;
        qInfo().noquote() << Lab(u"logs"_s).Out;
    }
    const TRunResult down = Lab(u"down"_s);
    QVERIFY2(down.ExitCode == 0, down.Describe().constData());
    DM = nullptr;
}

QJsonArray TstLab::Connections(const QString& language) const {
    return FReports.value(language).object()[u"connections"_s].toArray();
}

QJsonObject TstLab::FindModule(const QString& language, int connection, const QString& ip,
                               int* count) const {
    QJsonObject found;
    int matches = 0;
    const QJsonArray modules = Connections(language)[connection][u"modules"_s].toArray();
    for (const QJsonValue& module : modules) {
        if (module[u"ip"_s].toString() == ip) {
            found = module.toObject();
            ++matches;
        }
    }
    if (count)
        *count = matches;
    return found;
}

void TstLab::connections_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("index");
    QTest::addColumn<QJsonObject>("expected");

    for (const QString& language : {u"en"_s, u"pl"_s}) {
        DM->LoadTexts(language == u"pl"_s ? LangPolish : LangEnglish);
        const QString up = OperStatusText(1).Text();
        QTest::addRow("%s: LAN one", qPrintable(language))
            << language << 0
            << QJsonObject{{u"name"_s, u"LAN one"_s},
                           {u"ip"_s, u"10.77.1.1"_s},
                           {u"mask"_s, u"255.255.255.0"_s},
                           {u"gateway"_s, u"10.77.1.254"_s},
                           {u"mac"_s, u"02:77:01:00:00:01"_s},
                           {u"dhcp"_s, sNo.Text()},
                           {u"status"_s, 1},
                           {u"statusText"_s, up}};
        QTest::addRow("%s: lan2", qPrintable(language))
            << language << 1
            << QJsonObject{{u"name"_s, u"lan2"_s},
                           {u"ip"_s, u"10.77.2.1"_s},
                           {u"mask"_s, u"255.255.255.0"_s},
                           {u"gateway"_s, QString()},
                           {u"mac"_s, u"02:77:02:00:00:01"_s},
                           {u"dhcp"_s, sNo.Text()},
                           {u"status"_s, 1},
                           {u"statusText"_s, up}};
        QTest::addRow("%s: lan3 without an address", qPrintable(language))
            << language << 2
            << QJsonObject{{u"name"_s, u"lan3"_s},
                           {u"ip"_s, u"0.0.0.0"_s},
                           {u"mask"_s, u"0.0.0.0"_s},
                           {u"gateway"_s, QString()},
                           {u"mac"_s, u"02:77:03:00:00:01"_s},
                           {u"dhcp"_s, sNo.Text()},
                           {u"status"_s, 1},
                           {u"statusText"_s, up},
                           {u"modules"_s, QJsonArray()}};
    }
}

// The PC namespace has loopback and three veth connections, listed in interface
// order with the alias as the name when one is set.
void TstLab::connections() {
    QFETCH(QString, language);
    QFETCH(int, index);
    QFETCH(QJsonObject, expected);

    const QJsonArray connections = Connections(language);
    QCOMPARE(connections.size(), 3);
    const QJsonObject connection = connections[index].toObject();
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(connection[it.key()] == it.value(),
                 qUtf8Printable(it.key() + u": "_s +
                                QString::fromUtf8(QJsonDocument(connection).toJson())));
    QVERIFY(!connection[u"description"_s].toString().isEmpty());
}

void TstLab::moduleOrder_data() {
    QTest::addColumn<int>("connection");
    QTest::addColumn<QStringList>("expected");

    // Recognised modules first, then those under "Unrecognized devices", each in
    // address order, as numbers: 10.77.1.9 before 10.77.1.10.
    QTest::newRow("LAN one") << 0 << QStringList{u"10.77.1.9"_s,  u"10.77.1.10"_s, u"10.77.1.11"_s,
                                                 u"10.77.1.12"_s, u"10.77.1.20"_s, u"10.77.1.21"_s,
                                                 u"10.77.1.22"_s, u"10.77.1.23"_s, u"10.77.1.24"_s};
    QTest::newRow("lan2") << 1
                          << QStringList{u"10.77.2.10"_s, u"10.77.2.11"_s, u"10.77.2.13"_s,
                                         u"10.77.2.12"_s, OutsideAddress};
}

void TstLab::moduleOrder() {
    QFETCH(int, connection);
    QFETCH(QStringList, expected);

    QStringList order;
    const QJsonArray modules = Connections(u"en"_s)[connection][u"modules"_s].toArray();
    for (const QJsonValue& module : modules) {
        if (module[u"ip"_s].toString() != OversizedAddress)
            order.append(module[u"ip"_s].toString());
    }
    QCOMPARE(order, expected);
}

void TstLab::modules_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("connection");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QJsonObject>("expected");
    QTest::addColumn<QJsonArray>("properties");

    const QString mask = u"255.255.255.0"_s;
    for (const QString& language : {u"en"_s, u"pl"_s}) {
        DM->LoadTexts(language == u"pl"_s ? LangPolish : LangEnglish);
        const QString other = sOtherDevice.Text();
        const QString unknown = sUnknownDeviceCode.Text();
        // Its controller asked, and no answer: said first among its rows.
        const TRow noAnswer{0, 0, sControllerNoAnswer.Text(), &sController};
        const QString m1 = sM1.Text();
        const QString m2 = sM2.Text();
        const auto row = [&](const char* name, int connection, const QString& ip,
                             const QJsonObject& module, const QList<TRow>& properties) {
            QTest::addRow("%s: %s", qPrintable(language), name)
                << language << connection << ip << module << Rows(properties);
        };

        row("QEL module, short identification, extra garbage", 0, u"10.77.1.10"_s,
            Module(u"10.77.1.10 ("_s + Model(u"ST40"_s) + u')', 2, false, 3, u"QNE"_s, u"ST40"_s,
                   0),
            {{0, 0, Model(u"ST40"_s)},
             {0, 11, u"1.5"_s},
             {0, 10, u"2.05"_s},
             {0, 12, u"256"_s},
             {0, 13, m2},
             {1, 2, u"10.77.1.10"_s},
             {1, 7, u"QEL Technology"_s},
             {1, 14, Model(u"QNE"_s)},
             {1, 1, u"00:1A:2B:3C:4D:10"_s},
             {1, 6, u"2101"_s},
             {1, 3, mask},
             {1, 4, u"10.77.1.1"_s},
             {1, 5, u"1.05"_s},
             {1, 11, u"HW-A"_s},
             {1, 12, u"64"_s}});
        // Both Lantronix answers merged into one record; the firmware text ends
        // at its zero byte; the "Name" row shows the product id; its address
        // and maker whichever replies came.
        row("Lantronix module, long identification", 0, u"10.77.1.11"_s,
            Module(u"10.77.1.11 ("_s + Model(u"SG80"_s) + u')', 2, false, 2, u"X5"_s, u"SG80"_s, 0),
            {{0, 0, Model(u"SG80"_s)},
             {0, 11, u"H2.1"_s},
             {0, 10, u"3.10"_s},
             {0, 12, u"1024"_s},
             {0, 13, m2},
             {1, 0, u"X5"_s},
             {1, 1, u"00:20:4A:00:01:11"_s},
             {1, 2, u"10.77.1.11"_s},
             {1, 7, u"Lantronix"_s},
             {1, 5, u"V6.7.0.1"_s}});
        row("Digi module, late answer, slow controller", 0, u"10.77.1.12"_s,
            Module(u"10.77.1.12 ("_s + Model(u"PIS3"_s) + u')', 2, false, 1, u"Digi Connect ME"_s,
                   u"PIS3"_s, 0),
            {{0, 0, Model(u"PIS3"_s)},
             {0, 11, u"R1.0"_s},
             {0, 10, u"1.123"_s},
             {0, 12, u"512"_s},
             {0, 13, m1},
             {1, 7, u"DIGI"_s},
             {1, 1, u"00:40:9D:00:01:12"_s},
             {1, 2, u"10.77.1.12"_s},
             {1, 3, mask},
             {1, 4, u"10.77.1.1"_s},
             {1, 5, u"82001120_F"_s},
             {1, 0, u"Digi Connect ME"_s}});
        row("standalone QEL device", 0, u"10.77.1.9"_s,
            Module(u"10.77.1.9 ("_s + Model(u"T1"_s) + u')', 2, false, 3, u"T1"_s, QString(), 0, 1),
            {{0, 2, u"10.77.1.9"_s},
             {0, 7, u"QEL Technology"_s},
             {0, 14, Model(u"T1"_s)},
             {0, 1, u"00:1A:2B:3C:4D:09"_s},
             {0, 5, u"4.02"_s},
             {0, 11, u"T1-B"_s}});
        row("QEL module, connection refused", 0, u"10.77.1.20"_s,
            Module(u"10.77.1.20 ("_s + other + u')', 8, true, 3, u"QNW"_s, QString(), 1),
            {noAnswer,
             {1, 2, u"10.77.1.20"_s},
             {1, 7, u"QEL Technology"_s},
             {1, 14, Model(u"QNW"_s)},
             {1, 1, u"00:1A:2B:3C:4D:20"_s}});
        row("Lantronix module, wrong handshake", 0, u"10.77.1.21"_s,
            Module(u"10.77.1.21 (MatchPort b/g Pro)"_s, 1, true, 2, u"A9"_s, QString(), 1),
            {noAnswer,
             {1, 0, u"A9"_s},
             {1, 1, u"00:20:4A:00:01:21"_s},
             {1, 2, u"10.77.1.21"_s},
             {1, 7, u"Lantronix"_s},
             {1, 5, u"V7.0.0.0"_s}});
        row("Digi module, closed mid-reply", 0, u"10.77.1.22"_s,
            Module(u"10.77.1.22 (Digi Connect SP)"_s, 1, true, 1, u"Digi Connect SP"_s, QString(),
                   1),
            {noAnswer,
             {1, 7, u"DIGI"_s},
             {1, 1, u"00:40:9D:00:01:22"_s},
             {1, 2, u"10.77.1.22"_s},
             {1, 3, mask},
             {1, 4, u"10.77.1.1"_s},
             {1, 5, u"82001120_G"_s},
             {1, 0, u"Digi Connect SP"_s}});
        row("QEL module, SYN dropped", 0, u"10.77.1.23"_s,
            Module(u"10.77.1.23 ("_s + other + u')', 8, true, 3, u"QNG"_s, QString(), 1),
            {noAnswer,
             {1, 2, u"10.77.1.23"_s},
             {1, 7, u"QEL Technology"_s},
             {1, 14, Model(u"QNG"_s)},
             {1, 1, u"00:1A:2B:3C:4D:23"_s}});
        row("QEL module, silent controller", 0, u"10.77.1.24"_s,
            Module(u"10.77.1.24 ("_s + other + u')', 8, true, 3, u"QN4"_s, QString(), 1),
            {noAnswer,
             {1, 2, u"10.77.1.24"_s},
             {1, 7, u"QEL Technology"_s},
             {1, 14, Model(u"QN4"_s)},
             {1, 1, u"00:1A:2B:3C:4D:24"_s}});
        // The controller's rows go to the module; its "Name" row names the module.
        row("QEL module, controller named on the module", 1, u"10.77.2.10"_s,
            Module(u"10.77.2.10 ("_s + Model(u"SNET"_s) + u')', 2, false, 3, u"QNP"_s, u"SNET"_s,
                   0),
            {{1, 2, u"10.77.2.10"_s},
             {1, 7, u"QEL Technology"_s},
             {1, 14, Model(u"QNP"_s)},
             {1, 1, u"00:1A:2B:3C:4E:10"_s},
             {1, 6, u"2101"_s},
             {1, 0, Model(u"QNP"_s)},
             {1, 11, u"S1.0"_s},
             {1, 10, u"5.01"_s},
             {1, 12, u"128"_s},
             {1, 13, m2}});
        row("Digi module, type code padded with zero bytes", 1, u"10.77.2.11"_s,
            Module(u"10.77.2.11 ("_s + Model(u"Z1"_s) + u')', 2, false, 1, u"Digi One SP"_s,
                   u"Z1"_s, 0),
            {{0, 0, Model(u"Z1"_s)},
             {0, 11, u"3.4"_s},
             {0, 10, u"2.00"_s},
             {1, 7, u"DIGI"_s},
             {1, 1, u"00:40:9D:00:02:11"_s},
             {1, 2, u"10.77.2.11"_s},
             {1, 3, mask},
             {1, 4, u"10.77.2.1"_s},
             {1, 5, u"82001120_H"_s},
             {1, 0, u"Digi One SP"_s}});
        row("QEL module, controller type not in the catalogue", 1, u"10.77.2.12"_s,
            Module(u"10.77.2.12 ("_s + unknown.arg(u"XYZ"_s) + u')', 8, true, 3, u"QNE"_s, u"XYZ"_s,
                   0),
            {{0, 0, u"XYZ"_s},
             {0, 11, u"1.1"_s},
             {0, 10, u"1.01"_s},
             {1, 2, u"10.77.2.12"_s},
             {1, 7, u"QEL Technology"_s},
             {1, 14, Model(u"QNE"_s)},
             {1, 1, u"00:1A:2B:3C:4E:12"_s}});
        row("Lantronix module on the second connection", 1, u"10.77.2.13"_s,
            Module(u"10.77.2.13 ("_s + Model(u"ST10"_s) + u')', 2, false, 2, u"E5"_s, u"ST10"_s, 0),
            {{0, 0, Model(u"ST10"_s)},
             {0, 11, u"1.0"_s},
             {0, 10, u"1.02"_s},
             {1, 0, u"E5"_s},
             {1, 1, u"00:20:4A:00:02:13"_s},
             {1, 2, u"10.77.2.13"_s},
             {1, 7, u"Lantronix"_s},
             {1, 5, u"V8.1.0.2"_s}});
        // Found by the broadcast on lan2; the query of its controller goes the way
        // the PC routes to the address, through LAN one's default gateway, which
        // is not there: the controller never hears it.
        row("QEL module outside the connection's subnet", 1, OutsideAddress,
            Module(OutsideAddress + u" ("_s + other + u')', 8, true, 3, u"QNE"_s, QString(), 1),
            {noAnswer,
             {1, 2, OutsideAddress},
             {1, 7, u"QEL Technology"_s},
             {1, 14, Model(u"QNE"_s)},
             {1, 1, u"00:1A:2B:3C:4E:50"_s},
             {1, 5, u"1.07"_s},
             {1, 0, sOutsideSubnet.Text().arg(u"10.77.2.0/24"_s), &sSubnet}});
    }
}

void TstLab::modules() {
    QFETCH(QString, language);
    QFETCH(int, connection);
    QFETCH(QString, ip);
    QFETCH(QJsonObject, expected);
    QFETCH(QJsonArray, properties);

    int count = 0;
    const QJsonObject module = FindModule(language, connection, ip, &count);
    QCOMPARE(count, 1);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(
            module[it.key()] == it.value(),
            qUtf8Printable(it.key() + u": "_s + QString::fromUtf8(QJsonDocument(module).toJson())));
    const QJsonArray actual = module[u"properties"_s].toArray();
    QVERIFY2(actual == properties,
             qUtf8Printable(u"expected\n"_s +
                            QString::fromUtf8(QJsonDocument(properties).toJson()) + u"actual\n"_s +
                            QString::fromUtf8(QJsonDocument(actual).toJson())));
}

void TstLab::brokenDatagramsIgnored_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << u"en"_s;
    QTest::newRow("pl") << u"pl"_s;
}

// Cut and garbage answers give no module; a padded one at most one; nothing
// appears that no simulated device is.
void TstLab::brokenDatagramsIgnored() {
    QFETCH(QString, language);

    const QJsonArray connections = Connections(language);
    for (int c = 0; c < connections.size(); ++c) {
        const QString subnet = c == 0 ? u"10.77.1."_s : u"10.77.2."_s;
        QSet<QString> seen;
        for (const QJsonValue& module : connections[c][u"modules"_s].toArray()) {
            const QString ip = module[u"ip"_s].toString();
            QVERIFY2(ip.startsWith(subnet) || (c == 1 && ip == OutsideAddress), qUtf8Printable(ip));
            QVERIFY2(!DroppedAddresses.contains(ip), qUtf8Printable(ip));
            QVERIFY2(!seen.contains(ip), qUtf8Printable(ip + u" listed twice"_s));
            seen.insert(ip);
        }
    }
    int count = 0;
    const QJsonObject oversized = FindModule(language, 0, OversizedAddress, &count);
    QVERIFY(count <= 1);
    if (count == 1) {
        QCOMPARE(oversized[u"kind"_s].toInt(), 3);
        QCOMPARE(oversized[u"moduleType"_s].toString(), u"QNE"_s);
    }
}

void TstLab::scanFinishesInTime() {
    QVERIFY2(FEnglishElapsedMs < ScanBoundMs,
             qPrintable(u"the scan took %1 ms"_s.arg(FEnglishElapsedMs)));
}

// Literal Polish texts, so that a catalogue that failed to switch language in
// both the scanner and this test still shows.
void TstLab::polishTexts() {
    const QJsonObject connection = Connections(u"pl"_s)[0].toObject();
    QCOMPARE(connection[u"dhcp"_s].toString(), u"Nie"_s);
    QCOMPARE(connection[u"statusText"_s].toString(), u"Aktywne"_s);
    const QJsonObject refused = FindModule(u"pl"_s, 0, u"10.77.1.20"_s);
    QCOMPARE(refused[u"node"_s].toString(), u"10.77.1.20 (Inne urządzenie)"_s);
    QCOMPARE(refused[u"properties"_s][0][u"label"_s].toString(), u"Sterownik"_s);
    QCOMPARE(refused[u"properties"_s][0][u"value"_s].toString(), u"brak odpowiedzi"_s);
    QCOMPARE(refused[u"properties"_s][2][u"label"_s].toString(), u"Producent"_s);
    const QJsonObject unknownType = FindModule(u"pl"_s, 1, u"10.77.2.12"_s);
    QCOMPARE(unknownType[u"node"_s].toString(), u"10.77.2.12 (Nieznane urządzenie XYZ)"_s);
    const QJsonObject standalone = FindModule(u"en"_s, 0, u"10.77.1.9"_s);
    QCOMPARE(standalone[u"properties"_s][1][u"label"_s].toString(), u"Producer"_s);
}

void TstLab::outsideSubnet_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::newRow("en") << u"en"_s << u"Subnet"_s << u"outside 10.77.2.0/24"_s;
    QTest::newRow("pl") << u"pl"_s << u"Podsieć"_s << u"poza 10.77.2.0/24"_s;
}

// The one module whose address lies outside its connection's subnet says so,
// in a flag and in a module row; no other module does.
void TstLab::outsideSubnet() {
    QFETCH(QString, language);
    QFETCH(QString, label);
    QFETCH(QString, value);

    const QJsonArray connections = Connections(language);
    int outside = 0;
    for (int c = 0; c < connections.size(); ++c) {
        for (const QJsonValue& module : connections[c][u"modules"_s].toArray()) {
            const bool expected = c == 1 && module[u"ip"_s].toString() == OutsideAddress;
            QVERIFY2(module[u"outsideSubnet"_s] == QJsonValue(expected),
                     qUtf8Printable(module[u"ip"_s].toString()));
            QJsonArray subnetRows;
            for (const QJsonValue& row : module[u"properties"_s].toArray())
                if (row[u"label"_s].toString() == label)
                    subnetRows.append(row);
            QCOMPARE(subnetRows.size(), expected ? 1 : 0);
            if (expected) {
                QCOMPARE(subnetRows[0][u"group"_s].toInt(), 1);
                QCOMPARE(subnetRows[0][u"value"_s].toString(), value);
                ++outside;
            }
        }
    }
    QCOMPARE(outside, 1);
}

QList<std::pair<int, QJsonObject>> TstLab::EnglishModules() const {
    QList<std::pair<int, QJsonObject>> modules;
    const QJsonArray connections = Connections(u"en"_s);
    for (int c = 0; c < connections.size(); ++c)
        for (const QJsonValue& module : connections[c][u"modules"_s].toArray())
            if (module[u"ip"_s].toString() != OversizedAddress)
                modules.append({c, module.toObject()});
    return modules;
}

// The CSV table, read by Python's CSV reader, holds the modules of the JSON
// report in the same order, with the same addresses, hardware addresses and
// model names, whether their controllers answered and the subnet of the one
// outside it; each firmware column takes the right one of a module's two.
void TstLab::csvReport() {
    const QByteArray csv = FPages.value(u"--csv"_s);
    QVERIFY(!csv.startsWith("\xEF\xBB\xBF"));
    QVERIFY(csv.endsWith("\r\n"));
    QCOMPARE(csv.count('\n'), csv.count("\r\n"));
    QByteArray error;
    const QJsonArray rows = Python(CsvReader, csv, &error).array();
    QVERIFY2(error.isEmpty(), error.constData());

    DM->LoadEnglishTexts();
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows[0].toArray(),
             QJsonArray::fromStringList(
                 {u"Connection"_s, u"Connection address"_s, u"Module address"_s, u"MAC"_s,
                  u"Module"_s, u"Device"_s, u"Module firmware"_s, u"Device firmware"_s, u"Note"_s,
                  u"Last search"_s, u"Address conflict"_s, u"Controller"_s, u"Subnet"_s}));
    QJsonArray moduleRows;
    for (qsizetype i = 1; i < rows.size(); ++i)
        if (rows[i][2].toString() != OversizedAddress)
            moduleRows.append(rows[i]);
    const QList<std::pair<int, QJsonObject>> modules = EnglishModules();
    QCOMPARE(moduleRows.size(), modules.size());

    // Module and device firmware where the two differ in where they come from.
    const QHash<QString, QStringList> firmware = {
        {u"10.77.1.10"_s, {u"1.05"_s, u"2.05"_s}},     // both
        {u"10.77.1.11"_s, {u"V6.7.0.1"_s, u"3.10"_s}}, // Lantronix, text firmware
        {u"10.77.1.9"_s, {u"4.02"_s, QString()}},      // standalone: its own rows
        {u"10.77.2.10"_s, {QString(), u"5.01"_s}},     // controller rows on the module
        {OutsideAddress, {u"1.07"_s, QString()}},      // no controller answer
    };
    const QJsonArray connections = Connections(u"en"_s);
    for (qsizetype i = 0; i < modules.size(); ++i) {
        const auto& [c, module] = modules[i];
        const QJsonArray row = moduleRows[i].toArray();
        const QString deviceType = module[u"deviceType"_s].toString();
        const QString controller = module[u"standalone"_s].toInt() != 0 ? u"not asked"_s
                                   : module[u"noAnswer"_s].toInt() != 0 ? u"no answer"_s
                                                                        : u"answered"_s;
        const QString subnet =
            module[u"outsideSubnet"_s].toBool() ? u"outside 10.77.2.0/24"_s : QString();
        const QJsonArray expected = QJsonArray::fromStringList(
            {connections[c][u"name"_s].toString(), connections[c][u"ip"_s].toString(),
             module[u"ip"_s].toString(), module[u"mac"_s].toString(),
             DM->ModelNameOrCode(module[u"moduleType"_s].toString()),
             deviceType.isEmpty() ? QString() : DM->ModelNameOrCode(deviceType), row[6].toString(),
             row[7].toString(), QString(), QString(), QString(), controller, subnet});
        QVERIFY2(row == expected,
                 qUtf8Printable(QString::fromUtf8(QJsonDocument(row).toJson()) +
                                QString::fromUtf8(QJsonDocument(expected).toJson())));
        const QString ip = module[u"ip"_s].toString();
        if (firmware.contains(ip))
            QCOMPARE((QStringList{row[6].toString(), row[7].toString()}), firmware.value(ip));
    }
}

// The web page, read by Python's HTML parser: its elements nest, it runs and
// loads nothing, and it shows every module and every property row of the JSON
// report, with the marks in words.
void TstLab::htmlReport() {
    QByteArray error;
    const QJsonObject page = Python(HtmlReader, FPages.value(u"--html"_s), &error).object();
    QVERIFY2(error.isEmpty(), error.constData());
    QVERIFY2(page[u"errors"_s].toArray().isEmpty(),
             QJsonDocument(page[u"errors"_s].toArray()).toJson().constData());
    QCOMPARE(page[u"lang"_s].toString(), u"en"_s);
    for (const QJsonValue& tag : page[u"tags"_s].toArray())
        QVERIFY2(
            !QStringList({u"script"_s, u"link"_s, u"img"_s, u"iframe"_s, u"object"_s, u"embed"_s})
                 .contains(tag.toString()),
            qUtf8Printable(tag.toString()));

    QSet<QString> texts;
    for (const QJsonValue& text : page[u"texts"_s].toArray())
        texts.insert(text.toString());
    const auto shows = [&texts](const QString& text) {
        return texts.contains(text) ? true : (qWarning().noquote() << "missing:" << text, false);
    };
    QVERIFY(shows(u"Trovix report"_s));
    const QString created = u" on the computer "_s + QSysInfo::machineHostName();
    QVERIFY(std::any_of(texts.cbegin(), texts.cend(), [&created](const QString& text) {
        return text.startsWith(u"Created "_s) && text.endsWith(created);
    }));
    for (const QJsonValue& connection : Connections(u"en"_s))
        QVERIFY(shows(connection[u"name"_s].toString()));
    QVERIFY(shows(u"No modules found"_s)); // lan3
    QVERIFY(shows(u"outside 10.77.2.0/24"_s));
    // Whether each controller answered, the standalone device's never asked.
    for (const QString& state : {u"answered"_s, u"no answer"_s, u"not asked"_s})
        QVERIFY(shows(state));
    for (const auto& [c, module] : EnglishModules()) {
        QVERIFY(shows(module[u"node"_s].toString()));
        for (const QJsonValue& row : module[u"properties"_s].toArray()) {
            QVERIFY(shows(row[u"label"_s].toString()));
            if (!row[u"value"_s].toString().isEmpty())
                QVERIFY(shows(row[u"value"_s].toString()));
        }
    }
}

// --csv-separator ';': the same table, semicolons between its cells, and
// still no byte order mark.
void TstLab::csvSeparator() {
    const QByteArray csv = FPages.value(u"--csv-separator"_s);
    QVERIFY(!csv.startsWith("\xEF\xBB\xBF"));
    QVERIFY(csv.startsWith("Connection;Connection address;Module address;MAC;"));
    QByteArray error;
    const QJsonArray semicolons = Python(SemicolonCsvReader, csv, &error).array();
    QVERIFY2(error.isEmpty(), error.constData());
    const QJsonArray commas = Python(CsvReader, FPages.value(u"--csv"_s), &error).array();
    QVERIFY2(error.isEmpty(), error.constData());
    // The module a run may take or drop left aside.
    const auto rows = [](const QJsonArray& table) {
        QJsonArray kept;
        for (const QJsonValue& row : table)
            if (row[2].toString() != OversizedAddress)
                kept.append(row);
        return kept;
    };
    QVERIFY(rows(commas).size() > 1);
    QCOMPARE(rows(semicolons), rows(commas));
}

void TstLab::wrongUse_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("error");

    const QString oneFormat = u"--json, --csv and --html"_s;
    QTest::newRow("--json --csv") << QStringList{u"--json"_s, u"--csv"_s} << oneFormat;
    QTest::newRow("--html --csv --json")
        << QStringList{u"--html"_s, u"--csv"_s, u"--json"_s} << oneFormat;
    const QString separator = u"--csv-separator takes one character other than a double quote"_s;
    QTest::newRow("separator a quote")
        << QStringList{u"--csv"_s, u"--csv-separator"_s, u"\""_s} << separator;
    QTest::newRow("separator of two characters")
        << QStringList{u"--csv"_s, u"--csv-separator"_s, u";;"_s} << separator;
    QTest::newRow("separator none")
        << QStringList{u"--csv"_s, u"--csv-separator"_s, QString()} << separator;
    QTest::newRow("separator a line end")
        << QStringList{u"--csv"_s, u"--csv-separator"_s, u"\n"_s} << separator;
    QTest::newRow("separator without --csv")
        << QStringList{u"--json"_s, u"--csv-separator"_s, u";"_s}
        << u"--csv-separator goes with --csv only"_s;
    QTest::newRow("separator twice")
        << QStringList{u"--csv"_s, u"--csv-separator"_s, u";"_s, u"--csv-separator"_s, u","_s}
        << u"--csv-separator is given more than once"_s;
}

// Refused before any search, with the reason; in the lab all the same, should
// it search.
void TstLab::wrongUse() {
    QFETCH(QStringList, options);
    QFETCH(QString, error);
    QStringList command = ScanCommand(u"en"_s, options.takeFirst());
    command += options;
    const TRunResult scan = Run(u"ip"_s, command, ScanTimeoutMs);
    QVERIFY2(scan.Finished && scan.ExitCode == 2, scan.Describe().constData());
    QVERIFY(scan.Out.isEmpty());
    QVERIFY2(scan.Err.contains(error.toUtf8()), scan.Err.constData());
}

QTEST_GUILESS_MAIN(TstLab)
#include "tst_lab.moc"
