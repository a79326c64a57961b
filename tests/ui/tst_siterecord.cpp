/*
 * Checks how a scan's modules become a site record, are saved in a report, are read back and are
 * compared with a later scan. Devices built by hand go through the presentation to a JSON report,
 * which ParseSiteRecord turns into module records again; CompareSite then lists the differences
 * between two lists of such records. Records and differences are flattened to lines of text, so a
 * failed check shows which value is off. Most tests are tables of a data function and a test
 * function, and the language loaded in DM is shared state that several of them switch on purpose.
 */
#include "site_comparison.h"
#include "site_record.h"

#include "presentation_fixture.h"

#include "catalogue.h"
#include "outcome_texts.h"
#include "reports.h"
#include "texts.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

// Lets Qt's meta-type system hold the record: compare_data has columns of lists of it, and QFETCH
// takes them out by type.
Q_DECLARE_METATYPE(TModuleRecord)

using namespace Qt::StringLiterals;

namespace {

// A module's values as one line, in TSiteField order: what a failure shows.
QString Line(const TModuleRecord& module) {
    // Connection, address and kind come first, then the values, so a line has 14 columns in the
    // tables below. An empty value still keeps its place: a module with neither mask nor gateway
    // shows three bars in a row before the standalone flag.
    QStringList values{module.Connection, module.IP, QString::number(module.Kind)};
    for (const QString& value : module.Values)
        values.append(value);
    return values.join(u'|');
}

// QCOMPARE on two string lists names the first entry that differs, which a list of records could
// not show as readably. The order of the modules counts.
QStringList Lines(const QList<TModuleRecord>& modules) {
    QStringList lines;
    for (const TModuleRecord& module : modules)
        lines.append(Line(module));
    return lines;
}

// "moved 10.0.0.6 was 10.0.0.5 controllerFirmware 3.05>3.06": the change, the
// address, where it was, each field changed.
QStringList Lines(const QList<TSiteDifference>& differences) {
    QStringList lines;
    for (const TSiteDifference& difference : differences) {
        QString line = SiteChangeCode(difference.Change) + u' ' + difference.Module.IP;
        // Was is empty unless the module moved, so other changes go straight from the address to
        // the fields.
        if (!difference.Was.isEmpty())
            line += u" was "_s + difference.Was;
        // A field that was empty leaves nothing before the sign, as in "moduleFirmware >1.07", and
        // one that is empty now leaves nothing after it.
        for (const TFieldChange& change : difference.Changes)
            line += u' ' + SiteFieldKey(change.Field) + u' ' + change.Was + u'>' + change.Now;
        lines.append(line);
    }
    return lines;
}

// The module records of the lab's first visit (compare-visit1.json), as the
// scanner before the header saw them: the values in TSiteField order.
QStringList FirstVisit() {
    return {
        u"10.77.1.1|10.77.1.10|3|QEL|00:1A:2B:3C:80:10|QNE|1.05|ST40|3.05|1.5|255.255.255.0|"
        u"10.77.1.1|0|answered"_s,
        u"10.77.1.1|10.77.1.11|2|Lantronix|00:20:4A:00:80:11|X5|V6.7.0.1|SG80|3.10|H2.1|||0|"
        u"answered"_s,
        u"10.77.1.1|10.77.1.12|1|ADDP|00:40:9D:00:80:12|Digi Connect ME|82001120_F|PIS3|1.123|"
        u"R1.0|255.255.255.0|10.77.1.1|0|answered"_s,
        u"10.77.1.1|10.77.1.9|3|QEL||T1|4.02||||||1|notAsked"_s,
    };
}

// A report of the form saved before the header: the header and the module
// keys it brought taken away.
QByteArray WithoutHeader(const QByteArray& report) {
    // Works on the finished JSON, so the rows stay exactly as the report writer made them, in the
    // language of the saving. A reader then has nothing but those rows for the keys removed here.
    QJsonObject root = QJsonDocument::fromJson(report).object();
    for (const QString& key :
         {u"format"_s, u"version"_s, u"created"_s, u"computer"_s, u"language"_s})
        root.remove(key);
    QJsonArray connections = root[u"connections"_s].toArray();
    // toObject and toArray return copies, so a change deep inside reaches the report only if each
    // level is put back in turn: fields into module, modules into object, object into connection,
    // connections into root. Leave out one of these assignments and the removed keys are still in
    // the result.
    for (QJsonValueRef connection : connections) {
        QJsonObject object = connection.toObject();
        QJsonArray modules = object[u"modules"_s].toArray();
        for (QJsonValueRef module : modules) {
            QJsonObject fields = module.toObject();
            // Address, kind, change, MAC, module type, device type and standalone are left alone;
            // only these seven fields have to be found again from the rows.
            for (const TSiteField field :
                 {TSiteField::Protocol, TSiteField::ModuleFirmware, TSiteField::ControllerFirmware,
                  TSiteField::ControllerHardware, TSiteField::Mask, TSiteField::Gateway,
                  TSiteField::ControllerStatus})
                fields.remove(SiteFieldKey(field));
            module = fields;
        }
        object[u"modules"_s] = modules;
        connection = object;
    }
    root[u"connections"_s] = connections;
    return QJsonDocument(root).toJson();
}

// One module of a report with the header, every key right.
QJsonObject NewModule() {
    // The refused cases change or remove a single key of this object. Because everything else is
    // right, the place named in the error can only be the key that was touched.
    return {{u"ip"_s, u"10.0.0.5"_s},
            {u"kind"_s, 3},
            {u"change"_s, u""_s},
            {u"protocol"_s, u"QEL"_s},
            {u"mac"_s, u"00:1A:2B:3C:4D:05"_s},
            {u"moduleType"_s, u"QNE"_s},
            {u"moduleFirmware"_s, u"1.05"_s},
            {u"deviceType"_s, u"ST40"_s},
            {u"controllerFirmware"_s, u"3.05"_s},
            {u"controllerHardware"_s, u"1.5"_s},
            {u"mask"_s, u""_s},
            {u"gateway"_s, u""_s},
            {u"standalone"_s, 0},
            {u"controllerStatus"_s, u"answered"_s}};
}

// One module of a report from before the header.
QJsonObject OldModule() {
    // In place of controllerStatus it has the number noAnswer, and the firmware is a row with a
    // group, a label in words and a value. Reading it therefore depends on knowing the labels of
    // the language.
    return {{u"ip"_s, u"10.0.0.5"_s},
            {u"kind"_s, 3},
            {u"change"_s, u""_s},
            {u"moduleType"_s, u"QNE"_s},
            {u"deviceType"_s, u"ST40"_s},
            {u"noAnswer"_s, 0},
            {u"standalone"_s, 0},
            {u"properties"_s,
             QJsonArray{QJsonObject{
                 {u"group"_s, 0}, {u"label"_s, u"Firmware"_s}, {u"value"_s, u"3.05"_s}}}}};
}

// The default is the version this program reads. The refused cases pass 2 for a report from a
// newer program and 0 for a version that a header may not state.
QJsonObject Header(int version = 1) {
    return {{u"format"_s, u"trovix-report"_s},
            {u"version"_s, version},
            {u"created"_s, u"2026-03-04T05:06:07+01:00"_s},
            {u"computer"_s, u"pc"_s},
            {u"language"_s, u"pl"_s}};
}

// Puts the module alone in a single connection, which is why the expected places start with
// $.connections[0].modules[0]. An empty root gives a report from before the header. The default
// connection has the two keys a connection needs besides its modules.
QByteArray Report(QJsonObject root, const QJsonObject& module,
                  const QJsonObject& connection = {{u"ip"_s, u"10.0.0.1"_s},
                                                   {u"remote"_s, false}}) {
    QJsonObject withModule = connection;
    withModule.insert(u"modules"_s, QJsonArray{module});
    root.insert(u"connections"_s, QJsonArray{withModule});
    return QJsonDocument(root).toJson();
}

// A module as a record holds it, answered, with a MAC unless mac is empty.
TModuleRecord Module(const QString& ip, const QString& mac, std::uint8_t kind = DiscoveryKind::QEL,
                     const QString& connection = u"10.0.0.1"_s) {
    TModuleRecord module;
    module.Connection = connection;
    module.IP = ip;
    module.Kind = kind;
    // The enum's number is the index into Values, so the order of TSiteField is also the order in
    // which Line prints them.
    const auto set = [&module](TSiteField field, const QString& value) {
        module.Values[static_cast<std::size_t>(field)] = value;
    };
    set(TSiteField::Protocol, kind == DiscoveryKind::Lantronix ? u"Lantronix"_s : u"QEL"_s);
    set(TSiteField::MAC, mac);
    set(TSiteField::ModuleType, u"QNE"_s);
    set(TSiteField::DeviceType, u"ST40"_s);
    set(TSiteField::ControllerFirmware, u"3.05"_s);
    set(TSiteField::ControllerHardware, u"1.5"_s);
    set(TSiteField::Standalone, u"0"_s);
    set(TSiteField::ControllerStatus, u"answered"_s);
    return module;
}

// Takes the record by value and returns the changed copy, so calls can be nested to change two
// fields while the original stays usable as the recorded side.
TModuleRecord With(TModuleRecord module, TSiteField field, const QString& value) {
    module.Values[static_cast<std::size_t>(field)] = value;
    return module;
}

// Not answered now: its controller's values are gone.
TModuleRecord Silent(TModuleRecord module) {
    // The module's own values, its MAC and type among them, stay as they were. Only what the
    // controller would have told is emptied, and the status says why.
    for (const TSiteField field :
         {TSiteField::DeviceType, TSiteField::ControllerFirmware, TSiteField::ControllerHardware})
        module = With(module, field, QString());
    return With(module, TSiteField::ControllerStatus, u"noAnswer"_s);
}

} // namespace

// The devices and connections are built anew before every row of every table, while the data
// module is started once and lives through them all. A test may therefore leave another language
// loaded.
class TestSiteRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void moduleRecord_data();
    void moduleRecord();
    void header_data();
    void header();
    void readBack_data();
    void readBack();
    void savedBefore_data();
    void savedBefore();
    void refused_data();
    void refused();
    void loadFile();
    void errorTexts();
    void compare_data();
    void compare();

private:
    // Declared before FDM, so the folder is destroyed after the data module that was started with
    // it.
    QTemporaryDir FConfigHome;
    std::unique_ptr<TDM> FDM;
    TDeviceList FDevices;
    TNICHolder FNICs;
};

// Runs once before everything else, and init already needs DM. If the check fails here, QTest runs
// none of the test functions.
void TestSiteRecord::initTestCase() {
    FDM = StartDataModule(FConfigHome);
    QVERIFY(FDM);
}

// Every kind of record the search makes, on one connection, one of them lost.
void TestSiteRecord::init() {
    // The row before may have left Polish loaded, so each one starts from the same texts when the
    // properties are made.
    DM->LoadEnglishTexts();
    // The controller's rows in the device group, the module's hardware of its own.
    TDevice qel =
        MakeDevice(u"10.0.0.10"_s, u"10.0.0.1"_s, DiscoveryKind::QEL, 0, u"QNE"_s, u"ST40"_s);
    // Hardware stands in both groups: HW-A is the module's and 1.5 the controller's. A record has
    // a place only for the controller's, so 1.5 is expected and HW-A must not slip in. The version
    // parts 1 and 5 become 1.05.
    qel.ModuleProperties = {{PropertyId::IP, u"10.0.0.10"_s},
                            MakerProperty(PropertyId::Producer),
                            CodeProperty(PropertyId::ID, TValueKind::ModelCode, u"QNE"_s),
                            {PropertyId::MAC, u"00:1A:2B:3C:4D:10"_s},
                            {PropertyId::Mask, u"255.255.255.0"_s},
                            {PropertyId::Gateway, u"10.0.0.254"_s},
                            VersionProperty(PropertyId::Firmware, 1, 5),
                            {PropertyId::Hardware, u"HW-A"_s}};
    // Memory capacity and speed have no field in a record. They are here to show that rows a
    // comparison does not use leave no trace in it.
    qel.DeviceProperties = {CodeProperty(PropertyId::Name, TValueKind::ControllerModel, u"ST40"_s),
                            {PropertyId::Hardware, u"1.5"_s},
                            VersionProperty(PropertyId::ControllerFirmware, 3, 5),
                            NumberProperty(PropertyId::MemoryCapacity, 256),
                            SpeedProperty(PropertyId::CommSpeed, u"ST40"_s, 1)};
    // A controller named on its module: its rows after the module's.
    TDevice named =
        MakeDevice(u"10.0.0.11"_s, u"10.0.0.1"_s, DiscoveryKind::QEL, 0, u"QNP"_s, u"SNET"_s);
    // Both Hardware rows are in one list here, so the group cannot tell them apart. The expected
    // record takes S1.0, which follows the controller's name, and not HW-B, which comes before it.
    named.ModuleProperties = {
        {PropertyId::IP, u"10.0.0.11"_s},
        CodeProperty(PropertyId::ID, TValueKind::ModelCode, u"QNP"_s),
        {PropertyId::MAC, u"00:1A:2B:3C:4D:11"_s},
        VersionProperty(PropertyId::Firmware, 1, 7),
        {PropertyId::Hardware, u"HW-B"_s},
        CodeProperty(PropertyId::Name, TValueKind::ControllerModel, u"SNET"_s),
        {PropertyId::Hardware, u"S1.0"_s},
        VersionProperty(PropertyId::ControllerFirmware, 5, 1)};
    TDevice standalone =
        MakeDevice(u"10.0.0.9"_s, u"10.0.0.1"_s, DiscoveryKind::QEL, 0, u"T1"_s, QString(), 1);
    // All rows are in the device group though there is no controller behind a module. The firmware
    // 4.02 must land in the module's column, and the hardware T1-B in none.
    standalone.DeviceProperties = {{PropertyId::IP, u"10.0.0.9"_s},
                                   VersionProperty(PropertyId::Firmware, 4, 2),
                                   {PropertyId::Hardware, u"T1-B"_s}};
    TDevice lantronix =
        MakeDevice(u"10.0.0.12"_s, u"10.0.0.1"_s, DiscoveryKind::Lantronix, 0, u"X5"_s, u"SG80"_s);
    // This list has a Name row too, but of the kind LantronixProduct. It must not be taken for a
    // controller's name: X5 is expected as the module type and SG80 as the device type.
    lantronix.ModuleProperties = {
        CodeProperty(PropertyId::Name, TValueKind::LantronixProduct, u"X5"_s),
        {PropertyId::MAC, u"00:20:4A:00:00:12"_s},
        {PropertyId::Producer, u"Lantronix"_s},
        {PropertyId::Firmware, u"V6.7.0.1"_s}};
    lantronix.DeviceProperties = {
        CodeProperty(PropertyId::Name, TValueKind::ControllerModel, u"SG80"_s),
        {PropertyId::Hardware, u"H2.1"_s},
        VersionProperty(PropertyId::ControllerFirmware, 3, 10)};
    // The 1 after the kind marks a controller that did not answer, which the record gives as
    // noAnswer. The kind Digi reads ADDP in the protocol column.
    TDevice silent = MakeDevice(u"10.0.0.13"_s, u"10.0.0.1"_s, DiscoveryKind::Digi, 1,
                                u"Digi Connect ME"_s, QString());
    silent.ModuleProperties = {{PropertyId::MAC, u"00:40:9D:00:00:13"_s},
                               {PropertyId::Firmware, u"82001120_F"_s}};
    TDevice lost =
        MakeDevice(u"10.0.0.14"_s, u"10.0.0.1"_s, DiscoveryKind::QEL, 0, u"QNE"_s, u"ST40"_s);
    lost.ModuleProperties = {{PropertyId::MAC, u"00:1A:2B:3C:4D:14"_s}};
    // A lost module is still in the list but was not found by this search. Records hold only what
    // is present, so readBack expects one record fewer than there are devices.
    lost.Change = DeviceChange::Lost;
    FDevices = {qel, named, standalone, lantronix, silent, lost};
    std::sort(FDevices.begin(), FDevices.end(), DeviceGreaterByIP);
    FNICs.Assign({MakeNIC(u"eth0"_s, u"Adapter"_s, u"10.0.0.1"_s, 1)});
    FNICs.AssignDevices(FDevices);
}

void TestSiteRecord::moduleRecord_data() {
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("values");

    QTest::newRow("controller in the device group")
        << u"10.0.0.10"_s
        << u"10.0.0.1|10.0.0.10|3|QEL|00:1A:2B:3C:4D:10|QNE|1.05|ST40|3.05|1.5|255.255.255.0|"
           u"10.0.0.254|0|answered"_s;
    // The module firmware 1.07 and the controller firmware 5.01 come from the same list of rows.
    // Mask and gateway were not given, so both columns stay empty.
    QTest::newRow("controller named on its module")
        << u"10.0.0.11"_s
        << u"10.0.0.1|10.0.0.11|3|QEL|00:1A:2B:3C:4D:11|QNP|1.07|SNET|5.01|S1.0|||0|answered"_s;
    QTest::newRow("standalone device: its firmware its own")
        << u"10.0.0.9"_s << u"10.0.0.1|10.0.0.9|3|QEL||T1|4.02||||||1|notAsked"_s;
    QTest::newRow("Lantronix, firmware as text")
        << u"10.0.0.12"_s
        << u"10.0.0.1|10.0.0.12|2|Lantronix|00:20:4A:00:00:12|X5|V6.7.0.1|SG80|3.10|H2.1|||0|"
           u"answered"_s;
    // A silent controller leaves its type, firmware and hardware empty, while the module's own MAC
    // and firmware are still recorded.
    QTest::newRow("controller silent")
        << u"10.0.0.13"_s
        << u"10.0.0.1|10.0.0.13|1|ADDP|00:40:9D:00:00:13|Digi Connect ME|82001120_F||||||0|"
           u"noAnswer"_s;
}

// The values a comparison reads, whichever group the protocol filed them in;
// in Polish the same.
void TestSiteRecord::moduleRecord() {
    QFETCH(QString, ip);
    QFETCH(QString, values);
    // The devices were built with English loaded, so the second pass would show any value that is
    // taken from a translated text.
    for (const std::uint8_t language : {LangEnglish, LangPolish}) {
        DM->LoadTexts(language);
        // init sorts the devices, so the table names them by address and not by a position.
        const auto device = std::find_if(FDevices.cbegin(), FDevices.cend(),
                                         [&ip](const TDevice& d) { return d.IP == ip; });
        QVERIFY(device != FDevices.cend());
        QCOMPARE(Line(ModuleRecordOf(*device)), values);
    }
}

void TestSiteRecord::header_data() {
    QTest::addColumn<QDateTime>("created");
    QTest::addColumn<std::uint8_t>("language");
    QTest::addColumn<QString>("createdText");
    QTest::addColumn<QString>("languageText");

    // Two seconds before the end of a year, so that an offset changes more than the hour: one hour
    // ahead, the expected text is already in 2027.
    const QDateTime utc(QDate(2026, 12, 31), QTime(23, 59, 58), Qt::UTC);
    QTest::newRow("ahead of UTC, English")
        << utc.toOffsetFromUtc(3600) << LangEnglish << u"2027-01-01T00:59:58+01:00"_s << u"en"_s;
    // Three and a half hours is 12600 seconds, and 23:59:58 less that is 20:29:58 on the same day.
    // The half hour shows that the minutes of the offset are written, with its sign before the
    // hours.
    QTest::newRow("behind UTC by hours and minutes, Polish")
        << utc.toOffsetFromUtc(-(3 * 3600 + 30 * 60)) << LangPolish
        << u"2026-12-31T20:29:58-03:30"_s << u"pl"_s;
    // Qt's plain ISO form ends a UTC time with Z. The header is expected to spell the offset as
    // +00:00, so every report has the same form.
    QTest::newRow("UTC itself: an offset all the same")
        << utc << LangPolish << u"2026-12-31T23:59:58+00:00"_s << u"pl"_s;
}

void TestSiteRecord::header() {
    QFETCH(QDateTime, created);
    QFETCH(std::uint8_t, language);
    QFETCH(QString, createdText);
    QFETCH(QString, languageText);

    const QJsonObject header = SiteRecordHeader(created, u"pc-7"_s, language);
    QCOMPARE(header[u"created"_s].toString(), createdText);
    QCOMPARE(header[u"language"_s].toString(), languageText);
    // A header alone is no report, as the parser asks for connections, so an empty list is added
    // before the closing brace. replace acts on every brace it finds, so this works only while the
    // header is one flat object.
    const TSiteRecordRead read = ParseSiteRecord(
        QJsonDocument(QJsonObject(header)).toJson().replace("}", ", \"connections\": []}"));
    QCOMPARE(int(read.Error), int(TSiteRecordError::None));
    QCOMPARE(read.Record.Version, 1);
    QCOMPARE(read.Record.Created, created);
    // Two QDateTime values are equal when they mean the same instant, whatever their offsets. The
    // offset therefore needs a check of its own, or a time turned into UTC would pass.
    QCOMPARE(read.Record.Created.offsetFromUtc(), created.offsetFromUtc());
    QCOMPARE(read.Record.Computer, u"pc-7"_s);
    QCOMPARE(read.Record.Language, languageText);
}

// The language of saving and that of reading differ in every row. A reader that used the loaded
// texts instead of the report's language would fail on the rows without a header.
void TestSiteRecord::readBack_data() {
    QTest::addColumn<std::uint8_t>("saved");
    QTest::addColumn<std::uint8_t>("reading");
    QTest::addColumn<bool>("withHeader");

    QTest::newRow("English, read in Polish") << LangEnglish << LangPolish << true;
    QTest::newRow("Polish, read in English") << LangPolish << LangEnglish << true;
    QTest::newRow("English, saved before the header") << LangEnglish << LangPolish << false;
    QTest::newRow("Polish, saved before the header") << LangPolish << LangEnglish << false;
}

// A report holds what the presentation showed present, in no language: read
// back whatever language is loaded, from the header's keys or, for a report
// from before them, from the rows in the language it was saved in.
void TestSiteRecord::readBack() {
    QFETCH(std::uint8_t, saved);
    QFETCH(std::uint8_t, reading);
    QFETCH(bool, withHeader);

    // The presentation and the report have to be made before the language is switched, as the
    // report's rows carry the words of the language loaded then.
    DM->LoadTexts(saved);
    const TSearchPresentation presentation = BuildPresentation(FNICs);
    const QList<TModuleRecord> shown = ModuleRecords(presentation);
    QCOMPARE(shown.size(), FDevices.size() - 1); // not the lost one
    QByteArray report = ScanReportJson(presentation, QDateTime::currentDateTime(), u"pc"_s, saved);
    if (!withHeader)
        report = WithoutHeader(report);

    // From here on only the bytes of the report tell what was found. The other language is loaded
    // to show that the parser does not lean on it.
    DM->LoadTexts(reading);
    const TSiteRecordRead read = ParseSiteRecord(report);
    QCOMPARE(int(read.Error), int(TSiteRecordError::None));
    // A report without a header has no version of its own and reads as 0.
    QCOMPARE(read.Record.Version, withHeader ? 1 : 0);
    QCOMPARE(Lines(read.Record.Modules), Lines(shown));
    // The lines prove that every value and the order came back. This proves that a comparison made
    // from the file finds nothing new, changed or missing on an unchanged site.
    QVERIFY(CompareSite(read.Record.Modules, shown).isEmpty());
}

void TestSiteRecord::savedBefore_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("English") << u"compare-visit1-before-en.json"_s;
    QTest::newRow("Polish") << u"compare-visit1-before-pl.json"_s;
}

// Reports that trovix-scan saved in the lab before the header existed: their
// values read from their rows, whichever language they were saved in and
// whichever is loaded.
void TestSiteRecord::savedBefore() {
    QFETCH(QString, file);
    for (const std::uint8_t language : {LangEnglish, LangPolish}) {
        DM->LoadTexts(language);
        // The saved reports are read from the test's own resources, so the result does not depend
        // on the folder the test is started from.
        const TSiteRecordRead read = LoadSiteRecord(u":/saved/"_s + file);
        // Prints the reader's own reason on failure, which says more than an error number.
        QVERIFY2(read.Error == TSiteRecordError::None, qPrintable(SiteRecordErrorText(read)));
        QCOMPARE(read.Record.Version, 0);
        QCOMPARE(Lines(read.Record.Modules), FirstVisit());
    }
}

void TestSiteRecord::refused_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("where");
    QTest::addColumn<qint64>("number"); // Offset for NotJSON, Version for Newer

    // The enum values are kept as int, matching the column type, so QCOMPARE can print them.
    const int notJSON = int(TSiteRecordError::NotJSON);
    const int notReport = int(TSiteRecordError::NotReport);
    // For the many rows with the error NotReport only the place matters, so the number is a 0 that
    // the test never looks at. Rows with another error are written out in full.
    const auto refused = [&](const char* name, const QByteArray& document, const QString& where) {
        QTest::newRow(name) << document << notReport << where << qint64(0);
    };
    const QString module = u"$.connections[0].modules[0]"_s;
    // Both helpers take the object by value and return the altered copy, so they can wrap Header()
    // or NewModule() directly in a call.
    const auto without = [](QJsonObject object, const QString& key) {
        object.remove(key);
        return object;
    };
    const auto with = [](QJsonObject object, const QString& key, const QJsonValue& value) {
        object.insert(key, value);
        return object;
    };

    QTest::newRow("empty") << QByteArray() << notJSON << QString() << qint64(0);
    // The text is 17 bytes long and breaks off inside the array, so the error is reported at its
    // very end.
    QTest::newRow("cut short") << QByteArray("{\"connections\": [") << notJSON << QString()
                               << qint64(17);
    // Qt's parser stops at a limited depth. The -1 tells the test to check the kind of error but
    // not the offset.
    QTest::newRow("nested beyond reason")
        << QByteArray(100000, '[') << notJSON << QString() << qint64(-1);
    refused("an array", "[]", u"$"_s);
    // With no header keys at all it is read as a report from before the header, so the first thing
    // missing is its connections and not the format.
    refused("an object of something else", "{\"name\": \"notes\"}", u"$.connections"_s);
    refused("another format", Report(with(Header(), u"format"_s, u"trovix-notes"_s), NewModule()),
            u"$.format"_s);
    refused("format not a text", Report(with(Header(), u"format"_s, 1), NewModule()),
            u"$.format"_s);
    // Everything else in it is right, yet it is not called a broken report: the user is to learn
    // that a newer program wrote it. The place stays empty and the version 2 is handed back for
    // the message.
    QTest::newRow("a newer version")
        << Report(Header(2), NewModule()) << int(TSiteRecordError::Newer) << QString() << qint64(2);
    refused("version as a text", Report(with(Header(), u"version"_s, u"1"_s), NewModule()),
            u"$.version"_s);
    // 0 is what the reader itself gives a report without a header, so a header that states it is
    // refused.
    refused("version 0", Report(Header(0), NewModule()), u"$.version"_s);
    refused("version not whole", Report(with(Header(), u"version"_s, 1.5), NewModule()),
            u"$.version"_s);
    refused("created no time", Report(with(Header(), u"created"_s, u"yesterday"_s), NewModule()),
            u"$.created"_s);
    refused("no computer", Report(without(Header(), u"computer"_s), NewModule()), u"$.computer"_s);
    refused("connections an object", "{\"connections\": {}}", u"$.connections"_s);
    refused("connection a number", "{\"connections\": [1]}", u"$.connections[0]"_s);
    // The number 0 is not taken for false. The flag standalone, by contrast, is a number in the
    // report, and 2 is refused for it below.
    refused("remote not a flag",
            Report(Header(), NewModule(), {{u"ip"_s, u"10.0.0.1"_s}, {u"remote"_s, 0}}),
            u"$.connections[0].remote"_s);
    refused("module a text",
            "{\"connections\": [{\"ip\": \"\", \"remote\": false, \"modules\": [\"x\"]}]}", module);
    refused("address a number", Report(Header(), with(NewModule(), u"ip"_s, 10)),
            module + u".ip"_s);
    // The kind is kept in a byte, where 256 would wrap to 0. It must be refused before it is
    // narrowed.
    refused("kind beyond a byte", Report(Header(), with(NewModule(), u"kind"_s, 256)),
            module + u".kind"_s);
    refused("standalone 2", Report(Header(), with(NewModule(), u"standalone"_s, 2)),
            module + u".standalone"_s);
    refused("change not a text", Report(Header(), with(NewModule(), u"change"_s, false)),
            module + u".change"_s);
    refused("no controller status", Report(Header(), without(NewModule(), u"controllerStatus"_s)),
            module + u".controllerStatus"_s);
    // Versions are text because a number would lose digits: 3.10 and 3.1 are the same number but
    // not the same version.
    refused("firmware a number", Report(Header(), with(NewModule(), u"controllerFirmware"_s, 3.05)),
            module + u".controllerFirmware"_s);
    // A report from before the header: its rows are what it holds.
    refused("before the header: rows an object",
            Report({}, with(OldModule(), u"properties"_s, QJsonObject())),
            module + u".properties"_s);
    // The place goes down to the row and its key, so the index of the row has to be carried
    // through the reading.
    refused("before the header: a label a number",
            Report({}, with(OldModule(), u"properties"_s,
                            QJsonArray{QJsonObject{
                                {u"group"_s, 0}, {u"label"_s, 5}, {u"value"_s, u"x"_s}}})),
            module + u".properties[0].label"_s);
    // The row is otherwise well formed. Only its group is wrong for a module, and the row must be
    // refused for it and not skipped.
    refused("before the header: a connection's group",
            Report({}, with(OldModule(), u"properties"_s,
                            QJsonArray{QJsonObject{
                                {u"group"_s, 2}, {u"label"_s, u"IP"_s}, {u"value"_s, u"x"_s}}})),
            module + u".properties[0].group"_s);
    refused("before the header: no answer 7", Report({}, with(OldModule(), u"noAnswer"_s, 7)),
            module + u".noAnswer"_s);
}

// Nothing of a document that is not a report of this version is taken; the
// reason says where.
void TestSiteRecord::refused() {
    QFETCH(QByteArray, document);
    QFETCH(int, error);
    QFETCH(QString, where);
    QFETCH(qint64, number);

    const TSiteRecordRead read = ParseSiteRecord(document);
    QCOMPARE(int(read.Error), error);
    // Holds for every row, also where the trouble sits deep in the last key of a module: a caller
    // never gets part of a report.
    QVERIFY(read.Record.Modules.isEmpty());
    QCOMPARE(read.Where, where);
    // Version and Offset mean something for one kind of error each, so each is checked only there.
    // A negative number in the table leaves the offset open.
    if (read.Error == TSiteRecordError::Newer)
        QCOMPARE(read.Version, number);
    if (read.Error == TSiteRecordError::NotJSON && number >= 0)
        QCOMPARE(read.Offset, number);
}

// The file's own troubles, before any of its bytes is parsed; a pipe never
// holds the reader.
void TestSiteRecord::loadFile() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString good = folder.filePath(u"site.json"_s);
    QFile file(good);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Report(Header(), NewModule()));
    file.close();
    // The whole path through a file that is in order, so the failures below are due to the file
    // and not to the way it is written.
    TSiteRecordRead read = LoadSiteRecord(good);
    QCOMPARE(int(read.Error), int(TSiteRecordError::None));
    QCOMPARE(read.Record.Modules.size(), 1);
    QCOMPARE(read.Path, good);

    read = LoadSiteRecord(folder.filePath(u"none.json"_s));
    QCOMPARE(int(read.Error), int(TSiteRecordError::Missing));
    QCOMPARE(read.Path, folder.filePath(u"none.json"_s));
    // A folder exists, so it must not be reported as Missing.
    QCOMPARE(int(LoadSiteRecord(folder.path()).Error), int(TSiteRecordError::NotAFile));

    // Sparse: no disk filled for it.
    QFile large(folder.filePath(u"large.json"_s));
    QVERIFY(large.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that has to be refused. The file holds only
    // zeros, so an answer of NotJSON would mean that its content had been parsed.
    QVERIFY(large.resize(MaxSiteRecordBytes + 1));
    large.close();
    QCOMPARE(int(LoadSiteRecord(large.fileName()).Error), int(TSiteRecordError::TooLarge));

#ifndef Q_OS_WIN
    // Opening a pipe for reading normally waits until somebody opens it for writing, and nobody
    // does here. A reader that opened it first and looked at its kind later would hang the test
    // instead of failing it.
    const QString pipe = folder.filePath(u"pipe.json"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QCOMPARE(int(LoadSiteRecord(pipe).Error), int(TSiteRecordError::NotAFile));
#endif
}

// The reasons in both languages, the path as given even where it holds what
// looks like a place for an argument.
void TestSiteRecord::errorTexts() {
    TSiteRecordRead read;
    // With two arg calls in a row the second would fill the %1 inside the path. For the newer
    // version the path would then read "site 2%2.json" and the version's own place would stay
    // unfilled.
    read.Path = u"/tmp/site %1%2.json"_s;
    // The path as the system writes it (backslashes on Windows); the %1%2
    // must stay as they are, not taken for the text's own placeholders.
    const QString path = QDir::toNativeSeparators(read.Path);
    read.Error = TSiteRecordError::NotReport;
    read.Where = u"$.connections"_s;
    DM->LoadTexts(LangEnglish);
    QCOMPARE(SiteRecordErrorText(read),
             u"The file %1 is not a Trovix report: $.connections is missing or not as a report "
             u"has it."_s.arg(path));
    // Where still holds the place from the case before. The expected text has nothing of it, so
    // each error uses only its own fields.
    read.Error = TSiteRecordError::Newer;
    read.Version = 2;
    DM->LoadTexts(LangPolish);
    QCOMPARE(SiteRecordErrorText(read),
             u"Raport %1 zapisała nowsza wersja programu Trovix (wersja raportu 2; ta wersja "
             u"odczytuje wersje do 1)."_s.arg(path));
    // Polish is still loaded from the case above.
    read.Error = TSiteRecordError::TooLarge;
    QCOMPARE(SiteRecordErrorText(read),
             u"Plik %1 ma ponad 32 MB: za duży jak na raport Trovix."_s.arg(path));
    // No error gives an empty text, although the path and the other fields are still filled.
    read.Error = TSiteRecordError::None;
    QCOMPARE(SiteRecordErrorText(read), QString());
}

void TestSiteRecord::compare_data() {
    QTest::addColumn<QList<TModuleRecord>>("record");
    QTest::addColumn<QList<TModuleRecord>>("now");
    QTest::addColumn<QStringList>("expected");

    // Three ways to be known: a and b each have a MAC and differ in protocol, while bare has none
    // and can only be recognised by its address and protocol.
    const TModuleRecord a = Module(u"10.0.0.5"_s, u"00:1A:2B:3C:4D:05"_s);
    const TModuleRecord b = Module(u"10.0.0.6"_s, u"00:20:4A:00:00:06"_s, DiscoveryKind::Lantronix);
    const TModuleRecord bare = Module(u"10.0.0.7"_s, QString());
    const QList<TModuleRecord> site{a, b, bare};

    QTest::newRow("the same site") << site << site << QStringList();
    // The second MAC is written with a small a, and two modules were reached through another
    // connection. Neither the case of a MAC, nor the connection, nor the order of the list is a
    // difference on the site.
    QTest::newRow("another PC, another order, another connection")
        << site
        << QList<TModuleRecord>{Module(u"10.0.0.7"_s, QString(), DiscoveryKind::QEL,
                                       u"10.0.0.99"_s),
                                With(b, TSiteField::MAC, u"00:20:4a:00:00:06"_s),
                                Module(u"10.0.0.5"_s, u"00:1A:2B:3C:4D:05"_s, DiscoveryKind::QEL,
                                       u"192.168.5.2"_s)}
        << QStringList();
    // The module with the MAC ending in 05 is in the new list twice, the silent find first. The
    // one that answered has to count, or the result would be a change of controllerStatus on a
    // site where nothing changed.
    QTest::newRow("found through two connections, silent on the first")
        << site
        << (QList<TModuleRecord>{Silent(
                Module(u"10.0.0.5"_s, u"00:1A:2B:3C:4D:05"_s, DiscoveryKind::QEL, u"10.0.0.2"_s))} +
            site)
        << QStringList();
    QTest::newRow("all kinds, in their order")
        << site
        << QList<TModuleRecord>{With(a, TSiteField::ControllerFirmware, u"3.06"_s),
                                Module(u"10.0.0.31"_s, u"00:20:4A:00:00:06"_s,
                                       DiscoveryKind::Lantronix),
                                Module(u"10.0.0.40"_s, u"00:1A:2B:3C:4D:40"_s)}
        << QStringList{u"new 10.0.0.40"_s, u"moved 10.0.0.31 was 10.0.0.6"_s,
                       u"changed 10.0.0.5 controllerFirmware 3.05>3.06"_s, u"missing 10.0.0.7"_s};
    // The fields come in TSiteField order, module firmware before gateway, in a single difference
    // for the module.
    QTest::newRow("two values changed")
        << QList<TModuleRecord>{a}
        << QList<TModuleRecord>{With(With(a, TSiteField::ModuleFirmware, u"1.07"_s),
                                     TSiteField::Gateway, u"10.0.1.1"_s)}
        << QStringList{u"changed 10.0.0.5 moduleFirmware >1.07 gateway >10.0.1.1"_s};
    // The MAC makes it the same module, so the new address and the new firmware are told together
    // in one difference and not as two.
    TModuleRecord moved = With(a, TSiteField::ModuleFirmware, u"1.07"_s);
    moved.IP = u"10.0.0.50"_s;
    QTest::newRow("moved with a changed firmware")
        << QList<TModuleRecord>{a} << QList<TModuleRecord>{moved}
        << QStringList{u"moved 10.0.0.50 was 10.0.0.5 moduleFirmware >1.07"_s};
    // When both sides have a MAC it decides over the address: 05 has gone and 99 has come, though
    // both were at 10.0.0.5.
    QTest::newRow("replaced: the same address, another MAC")
        << QList<TModuleRecord>{a}
        << QList<TModuleRecord>{Module(u"10.0.0.5"_s, u"00:1A:2B:3C:4D:99"_s)}
        << QStringList{u"new 10.0.0.5"_s, u"missing 10.0.0.5"_s};
    // The address alone is not enough to recognise a module without a MAC; the protocol has to be
    // the same as well.
    QTest::newRow("without a MAC: another protocol is another module")
        << QList<TModuleRecord>{bare}
        << QList<TModuleRecord>{Module(u"10.0.0.7"_s, QString(), DiscoveryKind::Lantronix)}
        << QStringList{u"new 10.0.0.7"_s, u"missing 10.0.0.7"_s};
    QTest::newRow("without a MAC: another address is another module")
        << QList<TModuleRecord>{bare} << QList<TModuleRecord>{Module(u"10.0.0.8"_s, QString())}
        << QStringList{u"new 10.0.0.8"_s, u"missing 10.0.0.7"_s};
    // With a MAC on one side only, the address and protocol link the two, and the MAC itself is
    // told as the changed field. The row after it is the same case the other way round.
    QTest::newRow("MAC recorded, none now")
        << QList<TModuleRecord>{b} << QList<TModuleRecord>{With(b, TSiteField::MAC, QString())}
        << QStringList{u"changed 10.0.0.6 mac 00:20:4A:00:00:06>"_s};
    QTest::newRow("no MAC recorded, one now")
        << QList<TModuleRecord>{With(b, TSiteField::MAC, QString())} << QList<TModuleRecord>{b}
        << QStringList{u"changed 10.0.0.6 mac >00:20:4A:00:00:06"_s};
    // Two modules now share the address and protocol, so it cannot be said which of them was b.
    // Neither is linked to it: both count as new and the recorded one as missing.
    QTest::newRow("MAC recorded, none now, and two modules there now")
        << QList<TModuleRecord>{b}
        << QList<TModuleRecord>{With(b, TSiteField::MAC, QString()),
                                Module(u"10.0.0.6"_s, u"00:20:4A:00:00:60"_s,
                                       DiscoveryKind::Lantronix)}
        << QStringList{u"new 10.0.0.6"_s, u"new 10.0.0.6"_s, u"missing 10.0.0.6"_s};
    // Silent empties three of the controller's fields. Telling them as changes would suggest
    // another controller, when it only failed to answer.
    QTest::newRow("controller silent now: its status, not its values")
        << QList<TModuleRecord>{a} << QList<TModuleRecord>{Silent(a)}
        << QStringList{u"changed 10.0.0.5 controllerStatus answered>noAnswer"_s};
    // The record has no firmware to compare 3.06 with, so only the return of the controller is
    // told and not a change from nothing.
    QTest::newRow("controller answers again with another firmware")
        << QList<TModuleRecord>{Silent(a)}
        << QList<TModuleRecord>{With(a, TSiteField::ControllerFirmware, u"3.06"_s)}
        << QStringList{u"changed 10.0.0.5 controllerStatus noAnswer>answered"_s};
    // Answered on both sides, so here the controller's values are compared and each one that
    // differs is listed.
    QTest::newRow("another controller behind the module")
        << QList<TModuleRecord>{a}
        << QList<TModuleRecord>{With(With(a, TSiteField::DeviceType, u"SG80"_s),
                                     TSiteField::ControllerHardware, u"H2.1"_s)}
        << QStringList{u"changed 10.0.0.5 deviceType ST40>SG80 controllerHardware 1.5>H2.1"_s};
    QTest::newRow("nothing recorded")
        << QList<TModuleRecord>() << QList<TModuleRecord>{bare} << QStringList{u"new 10.0.0.7"_s};
    QTest::newRow("nothing found") << QList<TModuleRecord>{bare} << QList<TModuleRecord>()
                                   << QStringList{u"missing 10.0.0.7"_s};
}

void TestSiteRecord::compare() {
    QFETCH(QList<TModuleRecord>, record);
    QFETCH(QList<TModuleRecord>, now);
    QFETCH(QStringList, expected);
    const QList<TSiteDifference> differences = CompareSite(record, now);
    // Also fixes the order of the differences, as the lists of lines are compared entry by entry.
    QCOMPARE(Lines(differences), expected);
    for (const TSiteDifference& difference : differences) {
        // A module as found now, a missing one as recorded.
        const QList<TModuleRecord>& side = difference.Change == TSiteChange::Missing ? record : now;
        // Compares whole records, so it also covers what the lines leave out, such as the
        // connection and the fields that did not change.
        QVERIFY(side.contains(difference.Module));
    }
}

// Runs with a QCoreApplication, so this test needs no screen: the presentation is built and read
// as data, without a widget.
QTEST_GUILESS_MAIN(TestSiteRecord)
#include "tst_siterecord.moc"
