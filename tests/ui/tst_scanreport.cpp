/*
 * Checks the JSON, text, CSV and web page reports of one small set of connections and modules
 * against texts spelled out here. Before each test and data row init() loads English and rebuilds
 * FDevices and FNICs, and cleanup() clears the note, so a test may change them freely. A test that
 * changes the records assigns them to FNICs again, then passes BuildPresentation(FNICs) to a
 * report function. The web page is not compared as markup: ReadPage() turns it into lines of text
 * first. Polish checks load the other language and then build the presentation anew.
 */
#include "reports.h"

#include "presentation_fixture.h"

#include "catalogue.h"
#include "texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// text as a JSON string literal, quotes included.
QString JsonString(const QString& text) {
    // Qt writes documents, not single strings, so the text goes into an array of one. Compact form
    // gives ["abc"], and dropping the first and last byte leaves "abc" with its quotes and
    // escapes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// What a reader of a page gets, one line per element of interest in document
// order: "title:", "h1:" to "h4:" and "p:" with their whole text, "tr:" with its
// cells' texts joined by "|". The page must parse as XML (it is written so that
// it does), which also shows that no text of a device opened or closed an
// element. The names of all elements go to elements.
QStringList ReadPage(const QByteArray& page, QSet<QString>* elements = nullptr) {
    static const QSet<QString> Blocks = {u"title"_s, u"h1"_s, u"h2"_s, u"h3"_s,
                                         u"h4"_s,    u"p"_s,  u"tr"_s};
    // The reader keeps one open block at a time. Text is gathered into it until its own end tag
    // comes, which adds one line to the result.
    QStringList lines;
    QXmlStreamReader reader(page);
    QString block; // the element whose text is being gathered
    QString text;
    QStringList cells;
    // atEnd() also becomes true on a parse error, so a malformed page ends the loop and is
    // reported after it instead of looping on.
    while (!reader.atEnd()) {
        reader.readNext();
        const QString name = reader.name().toString();
        if (reader.isStartElement()) {
            // Names are collected for elements inside a block too, so one smuggled into a heading
            // or a cell would be seen.
            if (elements)
                elements->insert(name);
            // A block opens only outside another one. An element within a heading, such as a span,
            // adds its text to the heading's line instead of starting its own.
            if (block.isEmpty() && Blocks.contains(name)) {
                block = name;
                text.clear();
                cells.clear();
            } else if (block == u"tr"_s && (name == u"th"_s || name == u"td"_s)) {
                // Each cell starts empty, which also drops the white space between the cells of a
                // row.
                text.clear();
            }
        } else if (reader.isCharacters() && !block.isEmpty()) {
            // Appended, not assigned: one text can arrive in several pieces, for example before,
            // inside and after a nested element.
            text += reader.text();
        } else if (reader.isEndElement()) {
            // An empty cell is kept as an empty entry, so a row with a label and no value reads
            // "tr:MAC|".
            if (block == u"tr"_s && (name == u"th"_s || name == u"td"_s))
                cells.append(text);
            // The end of an inner element, a cell or a span, must not close the block. Only the
            // end tag with the block's own name does.
            if (name != block)
                continue;
            lines.append(block + u':' + (block == u"tr"_s ? cells.join(u'|') : text));
            block.clear();
        }
    }
    // A parse error becomes an extra last line, so a comparison with the expected lines fails and
    // shows the reason.
    if (reader.hasError())
        lines.append(u"XML error: "_s + reader.errorString());
    return lines;
}

// The fixture's model names must not need quoting in the CSV the tests spell out.
bool PlainCsvText(const QString& text) {
    // A comma or a quote would put the cell in quotes and a leading minus would put an apostrophe
    // before it, and the expected rows have neither.
    return !text.contains(u',') && !text.contains(u'"') && !text.startsWith(u'-');
}

// Thirteen columns. Tests that pick cells count from zero: the connection is 0, the MAC 3 and the
// address conflict 10.
const QString CsvHeader =
    u"Connection,Connection address,Module address,MAC,Module,Device,"
    u"Module firmware,Device firmware,Note,Last search,Address conflict,Controller,Subnet\r\n"_s;
// The MAC of the identified module from init(). Notes are kept by MAC, so a note set for this one
// appears on that module, and cleanup() has just this one to clear.
const QString NotedMAC = u"00:11:22:33:44:55"_s;
// Local time, as the web page prints it to the minute: "2026-03-04 05:06". The JSON test uses a
// time of its own, since there the offset from UTC is printed too.
const QDateTime Created(QDate(2026, 3, 4), QTime(5, 6, 7));

} // namespace

// One data module serves the whole run, while the records and connections are made again for each
// test. What a test leaves in the data module, a note or a language, is put right by cleanup() and
// init().
class TestScanReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void json();
    void text();
    void terminalSafeText_data();
    void terminalSafeText();
    void textReplacesControls();
    void csv();
    void csvCells_data();
    void csvCells();
    void csvPolish();
    void csvSpreadsheet_data();
    void csvSpreadsheet();
    void html();
    void htmlChanges();
    void htmlEscapes_data();
    void htmlEscapes();
    void htmlPolish();
    void connectionAddresses_data();
    void connectionAddresses();
    void conflicts();
    void moduleStates();

    void cleanup();

private:
    // Adds to the fixture: a module not found again and one outside the subnet
    // on eth0, a note on the identified module, and a new module found by
    // address under "Other networks".
    void AddChanges();

    // Declared before the data module, so it is destroyed after it: the folder must outlast the
    // module that was started on it.
    QTemporaryDir FConfigHome;
    std::unique_ptr<TDM> FDM;
    TCatalogueCodes FCodes;
    // The records a test works on. After changing them a test assigns them to FNICs again, so that
    // the reports show the change.
    TDeviceList FDevices;
    TNICHolder FNICs;
};

void TestScanReport::initTestCase() {
    // Notes come from the user's settings: none of the user's, and none of ours
    // left there, whatever the tests do.
    FDM = StartDataModule(FConfigHome);
    QVERIFY(FDM);
    // The catalogue supplies the model names, so the tests hold no name that a catalogue update
    // could make wrong. They need two models with different names and a Lantronix product.
    FCodes = PickCatalogueCodes();
    QVERIFY(!FCodes.CodeB.isEmpty());
    QVERIFY(!FCodes.ProductId.isEmpty());
    // These three go into the expected CSV rows as they are, without quotes or escapes.
    for (const QString& name : {FCodes.NameA, FCodes.NameB, FCodes.ProductId})
        QVERIFY2(PlainCsvText(name), qPrintable(name));
}

// Three connections: one with identified and unidentified modules, one without a
// description (the tree hides it, the report does not) and one without modules.
void TestScanReport::init() {
    // A Polish test leaves Polish loaded, as cleanup() does not change the language. English must
    // be back before the next test builds its reports.
    DM->LoadEnglishTexts();

    // A QEL module of type CodeB with a controller of type CodeA behind it. The heading and the
    // device's name therefore read NameA, the module's ID row NameB.
    TDevice identified = MakeDevice(u"192.168.1.20"_s, u"192.168.1.5"_s, DiscoveryKind::QEL, 0,
                                    FCodes.CodeB, FCodes.CodeA);
    // The text "stored" stands where a report must show a model name. If it turned up in a report,
    // the name would have been taken from the property instead of the record's types.
    identified.DeviceProperties = {{PropertyId::Name, u"stored"_s},
                                   {PropertyId::ControllerFirmware, u"1.05"_s}};
    // The firmware holds a zero character with more text after it. The reports must show 2.01
    // alone.
    identified.ModuleProperties = {{PropertyId::MAC, u"00:11:22:33:44:55"_s},
                                   {PropertyId::ID, u"stored"_s},
                                   {PropertyId::Firmware, u"2.01\0junk"_s}};
    // No controller type, and the last argument marks the device as standalone. The reports then
    // say that its controller was not asked, and name the module's model as the device.
    TDevice standalone = MakeDevice(u"192.168.1.3"_s, u"192.168.1.5"_s, DiscoveryKind::QEL, 0,
                                    FCodes.CodeB, QString(), 1);
    standalone.DeviceProperties = {{PropertyId::Name, u"stored"_s}};
    // The 1 after the kind means that the controller did not answer. With no controller type
    // either, the module lands under the unrecognized devices.
    TDevice lantronix = MakeDevice(u"192.168.1.100"_s, u"192.168.1.5"_s, DiscoveryKind::Lantronix,
                                   1, FCodes.ProductId, QString());
    // The stored name is the product's name, but the row of this record must read as the product
    // id. The product's name appears in the heading and in the table of modules.
    lantronix.ModuleProperties = {{PropertyId::Name, FCodes.ProductName},
                                  {PropertyId::Producer, u"Lantronix"_s}};
    const TDevice digi =
        MakeDevice(u"10.0.0.7"_s, u"10.0.0.2"_s, DiscoveryKind::Digi, 0, u"ConnectME"_s, QString());
    FDevices = {identified, standalone, lantronix, digi};
    std::sort(FDevices.begin(), FDevices.end(), DeviceGreaterByIP);

    // The Polish letters in the description show whether a report writes UTF-8. With gateway, MAC
    // and DHCP set, this connection also fills each row of its section.
    TNIC eth0 = MakeNIC(u"eth0"_s, u"Karta sieciowa żółta"_s, u"192.168.1.5"_s, 1);
    eth0.MAC = u"00:1A:2B:3C:4D:5E"_s;
    eth0.Gateway = u"192.168.1.1"_s;
    eth0.DHCP = true;
    // The sparse case: no description, an unknown DHCP state and a status of 9, which the reports
    // show as an empty text for DHCP and "Unknown" for the status.
    TNIC wlan0 = MakeNIC(u"wlan0"_s, QString(), u"10.0.0.2"_s, 2);
    wlan0.DHCP = std::nullopt;
    wlan0.OperStatus = 9;
    TNIC eth1 = MakeNIC(u"eth1"_s, u"Unplugged"_s, u"0.0.0.0"_s, 0);
    eth1.Mask = u"0.0.0.0"_s;
    eth1.OperStatus = 2;
    // The connections go in before the records, because each record is placed under the connection
    // that has its local address.
    FNICs.Assign({eth0, wlan0, eth1});
    FNICs.AssignDevices(FDevices);
}

void TestScanReport::json() {
    // An hour ahead of UTC, whatever the test machine's zone.
    const QDateTime created =
        QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC).toOffsetFromUtc(3600);
    const QByteArray json =
        ScanReportJson(BuildPresentation(FNICs), created, u"pc-7"_s, LangEnglish);
    // Checked on the raw bytes, since the comparison below parses both sides and so loses the
    // layout. The file is indented by four spaces and its keys are in alphabetical order, with
    // "computer" first.
    QVERIFY(json.startsWith("{\n    \"computer\": \"pc-7\",\n    \"connections\": ["));
    QVERIFY(json.contains(u"żółta"_s.toUtf8()));

    // The names %1, %2 and %6 stand inside longer literals, while %3, %4 and %5 are whole literals
    // and bring their own quotes. The time was 05:06:07 UTC, so an hour ahead it must read
    // 06:06:07+01:00.
    const QString expected = uR"json({"format": "trovix-report", "version": 1,
     "created": "2026-03-04T06:06:07+01:00",
     "computer": "pc-7", "language": "en", "connections": [
      {"name": "eth0", "description": "Karta sieciowa żółta", "ip": "192.168.1.5",
       "mask": "255.255.255.0", "addresses": [{"ip": "192.168.1.5", "mask": "255.255.255.0"}],
       "gateway": "192.168.1.1", "mac": "00:1A:2B:3C:4D:5E",
       "dhcp": "Yes", "status": 1, "statusText": "Up", "remote": false,
       "modules": [
         {"ip": "192.168.1.3", "node": "192.168.1.3 (%2)", "image": 2, "unrecognized": false,
          "kind": 3, "moduleType": %3, "lantronixProduct": "", "deviceType": "", "noAnswer": 0,
          "standalone": 1, "mac": "", "note": "", "outsideSubnet": false, "conflict": false,
          "change": "", "protocol": "QEL", "moduleFirmware": "", "controllerFirmware": "",
          "controllerHardware": "", "mask": "", "gateway": "", "controllerStatus": "notAsked",
          "status": ["identified"],
          "properties": [{"group": 0, "label": "Name", "value": "%2"}]},
         {"ip": "192.168.1.20", "node": "192.168.1.20 (%1)", "image": 2, "unrecognized": false,
          "kind": 3, "moduleType": %3, "lantronixProduct": "", "deviceType": %4, "noAnswer": 0,
          "standalone": 0, "mac": "00:11:22:33:44:55", "note": "", "outsideSubnet": false,
          "conflict": false, "change": "",
          "protocol": "QEL", "moduleFirmware": "2.01", "controllerFirmware": "1.05",
          "controllerHardware": "", "mask": "", "gateway": "", "controllerStatus": "answered",
          "status": ["identified"],
          "properties": [
            {"group": 0, "label": "Name", "value": "%1"},
            {"group": 0, "label": "Firmware", "value": "1.05"},
            {"group": 1, "label": "MAC", "value": "00:11:22:33:44:55"},
            {"group": 1, "label": "ID", "value": "%2"},
            {"group": 1, "label": "Firmware", "value": "2.01"},
            {"group": 1, "label": "Note", "value": ""}]},
         {"ip": "192.168.1.100", "node": "192.168.1.100 (%6)", "image": 1, "unrecognized": true,
          "kind": 2, "moduleType": %5, "lantronixProduct": %5, "deviceType": "", "noAnswer": 1,
          "standalone": 0, "mac": "", "note": "", "outsideSubnet": false, "conflict": false,
          "change": "",
          "protocol": "Lantronix", "moduleFirmware": "", "controllerFirmware": "",
          "controllerHardware": "", "mask": "", "gateway": "", "controllerStatus": "noAnswer",
          "status": ["noAnswer"],
          "properties": [
            {"group": 0, "label": "Controller", "value": "no answer"},
            {"group": 1, "label": "Name", "value": %5},
            {"group": 1, "label": "Producer", "value": "Lantronix"}]}]},
      {"name": "wlan0", "description": "", "ip": "10.0.0.2", "mask": "255.255.255.0",
       "addresses": [{"ip": "10.0.0.2", "mask": "255.255.255.0"}], "gateway": "", "mac": "", "dhcp": "", "status": 9, "statusText": "Unknown",
       "remote": false, "modules": [
         {"ip": "10.0.0.7", "node": "10.0.0.7 (Unknown device ConnectME)", "image": 8,
          "unrecognized": true, "kind": 1, "moduleType": "ConnectME", "lantronixProduct": "",
          "deviceType": "",
          "noAnswer": 0, "standalone": 0, "mac": "", "note": "", "outsideSubnet": false,
          "conflict": false, "change": "", "protocol": "ADDP", "moduleFirmware": "",
          "controllerFirmware": "", "controllerHardware": "", "mask": "", "gateway": "",
          "controllerStatus": "notAsked", "status": ["identified"], "properties": []}]},
      {"name": "eth1", "description": "Unplugged", "ip": "0.0.0.0", "mask": "0.0.0.0",
       "addresses": [], "gateway": "", "mac": "", "dhcp": "No", "status": 2, "statusText": "Down",
       "remote": false, "modules": []}]})json"_s;
    // Model names are catalogue texts; %1/%2 sit inside literals, so they go in escaped.
    const auto inner = [](const QString& text) { return JsonString(text).mid(1).chopped(1); };
    // One arg() call with six texts fills the places in a single pass. With one call after
    // another, a percent sign and digit in a model name would be taken for a place to fill.
    const QByteArray expectedJson =
        expected
            .arg(inner(FCodes.NameA), inner(FCodes.NameB), JsonString(FCodes.CodeB),
                 JsonString(FCodes.CodeA), JsonString(FCodes.ProductId), inner(FCodes.ProductName))
            .toUtf8();

    QJsonParseError error;
    // The expected text is parsed first, so a slip in the literal above is reported as a parse
    // error there and not as a difference in the report.
    const QJsonDocument want = QJsonDocument::fromJson(expectedJson, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonDocument got = QJsonDocument::fromJson(json, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    // Both sides are written out again by the same code, so spacing and the order of keys do not
    // matter. The order within arrays, of connections, modules and rows, still does.
    QCOMPARE(got.toJson(QJsonDocument::Indented), want.toJson(QJsonDocument::Indented));
}

void TestScanReport::text() {
    // Each level is indented by four spaces, and the group of unrecognized devices adds a level. A
    // group without rows has no heading, as with 10.0.0.7. The state of the controller gets a row
    // here when it did not answer, not when it answered or was not asked, while the web page has
    // that row for each module.
    const QString expected = u"eth0: Karta sieciowa żółta, 192.168.1.5/255.255.255.0, Up\n"
                             u"    192.168.1.3 (%2)\n"
                             u"        Device properties\n"
                             u"            Name: %2\n"
                             u"    192.168.1.20 (%1)\n"
                             u"        Device properties\n"
                             u"            Name: %1\n"
                             u"            Firmware: 1.05\n"
                             u"        Module properties\n"
                             u"            MAC: 00:11:22:33:44:55\n"
                             u"            ID: %2\n"
                             u"            Firmware: 2.01\n"
                             u"            Note: \n"
                             u"    Unrecognized devices\n"
                             u"        192.168.1.100 (%4)\n"
                             u"            Device properties\n"
                             u"                Controller: no answer\n"
                             u"            Module properties\n"
                             u"                Name: %3\n"
                             u"                Producer: Lantronix\n"
                             u"wlan0: 10.0.0.2/255.255.255.0, Unknown\n"
                             u"    Unrecognized devices\n"
                             u"        10.0.0.7 (Unknown device ConnectME)\n"
                             u"eth1: Unplugged, 0.0.0.0/0.0.0.0, Down\n"_s;
    // A name may stand in several places: %2 is both the standalone device and the ID of the
    // identified module. The ID of the Lantronix product is its name row, its name the heading.
    QCOMPARE(ScanReportText(BuildPresentation(FNICs)),
             expected.arg(FCodes.NameA, FCodes.NameB, FCodes.ProductId, FCodes.ProductName));

    // The structure was compared above, so in Polish a few translated headings are enough. The
    // presentation is built again to take up the new texts.
    DM->LoadPolishTexts();
    const QString polish = ScanReportText(BuildPresentation(FNICs));
    QVERIFY(polish.contains(u"\n        Właściwości urządzenia\n"_s));
    QVERIFY(polish.contains(u"\n    Nierozpoznane urządzenia\n"_s));
    // The last connection has no modules, yet the report ends with its line, so an empty
    // connection is not dropped.
    QVERIFY(polish.endsWith(u"eth1: Unplugged, 0.0.0.0/0.0.0.0, Nieaktywne\n"_s));
}

void TestScanReport::terminalSafeText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("safe");

    QTest::newRow("plain") << u"XPort - 01"_s << u"XPort - 01"_s;
    // Each control character becomes one replacement character and the rest of the sequence stays.
    // "[2J" is then plain text that a terminal prints instead of obeying.
    QTest::newRow("escape sequence")
        << u"\x1b[2J\x1b]0;title\x07"_s << u"\uFFFD[2J\uFFFD]0;title\uFFFD"_s;
    // Line breaks and tabs inside a device's text go too, or a device could add lines of its own
    // to the report.
    QTest::newRow("line breaks and tab") << u"a\nb\rc\td"_s << u"a\uFFFDb\uFFFDc\uFFFDd"_s;
    // The space, the first character above this range, must be kept.
    QTest::newRow("lowest and highest C0") << u"\x01\x1f "_s << u"\uFFFD\uFFFD "_s;
    QTest::newRow("DEL") << u"~\x7f"_s << u"~\uFFFD"_s;
    // The range 0x80 to 0x9F is replaced, its ends and 0x9B in the middle checked here. The
    // no-break space 0xA0 comes right after it and stays.
    QTest::newRow("C1 bounds and CSI")
        << u"\u0080\u009b\u009f\u00a0"_s << u"\uFFFD\uFFFD\uFFFD\u00a0"_s;
    // The last character takes two UTF-16 units, so a replacement that works unit by unit must
    // leave both as they are.
    QTest::newRow("Polish and astral kept") << u"żółć \U0001F600"_s << u"żółć \U0001F600"_s;
}

void TestScanReport::terminalSafeText() {
    QFETCH(QString, text);
    QFETCH(QString, safe);
    QCOMPARE(TerminalSafeText(text), safe);
}

// TerminalSafeText() was checked alone above. Here the whole report is made from a device with
// such texts, to show that its headings and rows go through the replacement.
void TestScanReport::textReplacesControls() {
    TDevice evil = MakeDevice(u"192.168.1.66"_s, u"192.168.1.5"_s, DiscoveryKind::Digi, 1,
                              u"\x1b[31mRed\x1b[0m"_s, QString());
    // A line feed, a C1 character and DEL in one value, which must give three replacement
    // characters and a single line.
    evil.ModuleProperties = {{PropertyId::Hardware, u"rev\nA\u009b2J\x7f"_s}};
    FDevices = {evil};
    FNICs.AssignDevices(FDevices);

    const QString text = ScanReportText(BuildPresentation(FNICs));
    QVERIFY(text.contains(u"        192.168.1.66 (\uFFFD[31mRed\uFFFD[0m)\n"_s));
    QVERIFY(text.contains(u"                Hardware: rev\uFFFDA\uFFFD2J\uFFFD\n"_s));
    // The line feeds that end the report's own lines are the one control character allowed. This
    // finds a text that was written without the replacement, wherever it stands.
    for (const QChar c : text)
        QVERIFY(c == u'\n' || (c >= u' ' && c != u'\x7f' && (c < u'\u0080' || c > u'\u009f')));
}

// Runs after a failed test as well. Without it a note would show up in the next test, where the
// fixture's module is expected to have none.
void TestScanReport::cleanup() {
    DM->Notes.SetNote(NotedMAC, QString());
}

// Builds on what init() made, appending to both lists, so a test calls it once and before it
// builds the presentation.
void TestScanReport::AddChanges() {
    // A module from an earlier search that the last one did not find. It has no controller type,
    // so its heading names the module's own model.
    TDevice lost = MakeDevice(u"192.168.1.40"_s, u"192.168.1.5"_s, DiscoveryKind::QEL, 0,
                              FCodes.CodeA, QString());
    lost.ModuleProperties = {{PropertyId::MAC, u"00:11:22:33:44:66"_s},
                             {PropertyId::Firmware, u"1.00"_s}};
    lost.Change = DeviceChange::Lost;
    TDevice outside = MakeDevice(u"10.1.1.9"_s, u"192.168.1.5"_s, DiscoveryKind::Digi, 0,
                                 u"ConnectME"_s, QString());
    // No local address, so it belongs to none of the computer's connections and goes under the
    // remote one added below.
    TDevice found = MakeDevice(u"10.9.0.4"_s, QString(), DiscoveryKind::Lantronix, 0,
                               FCodes.ProductId, FCodes.CodeA);
    found.ModuleProperties = {{PropertyId::MAC, u"00:20:4A:00:00:04"_s},
                              {PropertyId::Firmware, u"V6.7"_s}};
    // Named after its controller, so it stands directly under its connection and not among the
    // unrecognized devices, although its kind is Lantronix as with 192.168.1.100.
    found.DeviceProperties = {{PropertyId::Name, u"stored"_s},
                              {PropertyId::ControllerFirmware, u"3.10"_s}};
    found.Change = DeviceChange::New;
    FDevices.append(lost);
    FDevices.append(outside);
    FDevices.append(found);
    // The new records were appended at the end, so the list has to be put in order again before it
    // is assigned.
    std::sort(FDevices.begin(), FDevices.end(), DeviceGreaterByIP);

    // The entry shown as "Other networks". It has no name or address of its own, and its
    // description holds the network that was searched.
    TNIC remote;
    remote.Remote = true;
    remote.Description = u"10.9.0.0/24"_s;
    // Appended, so the three connections of init() stay and this one comes last in the reports.
    FNICs.Append(remote);
    FNICs.AssignDevices(FDevices);
    // Starts with an equals sign and holds a comma and quotes, so one note checks both the
    // apostrophe against formulas and the quoting of CSV.
    QVERIFY(DM->Notes.SetNote(NotedMAC, u"=platform 3, \"left\""_s));
}

// Model names from the catalogue, firmware cut at a zero character, the
// connections in list order, their modules in tree order, the connection
// without modules without a row. The firmware columns take each module's and
// controller's own: a standalone device's firmware is its module's, and a
// controller's firmware that the codec filed with the module rows is still the
// device's.
void TestScanReport::csv() {
    AddChanges();
    // A controller named on its module, and a standalone device with firmware.
    TDevice named = MakeDevice(u"192.168.1.50"_s, u"192.168.1.5"_s, DiscoveryKind::QEL, 0,
                               FCodes.CodeB, FCodes.CodeA);
    // The controller's firmware is among the module's properties here. It must still fill the
    // column for the device's firmware, with the module's column left empty.
    named.ModuleProperties = {{PropertyId::MAC, u"00:11:22:33:44:50"_s},
                              {PropertyId::Name, u"stored"_s},
                              {PropertyId::ControllerFirmware, u"5.01"_s}};
    FDevices.append(named);
    for (TDevice& device : FDevices)
        if (device.Standalone)
            device.DeviceProperties.append({PropertyId::Firmware, u"4.02"_s});
    std::sort(FDevices.begin(), FDevices.end(), DeviceGreaterByIP);
    FNICs.AssignDevices(FDevices);

    // The note shows the steps in order: =platform 3, "left" gets an apostrophe in front, then its
    // quotes are doubled and the whole is put in quotes. The row of a standalone device leaves the
    // device and its firmware empty and says "not asked".
    const QString expected =
        CsvHeader + u"eth0,192.168.1.5,192.168.1.3,,%2,,4.02,,,,,not asked,\r\n"
                    u"eth0,192.168.1.5,192.168.1.20,00:11:22:33:44:55,%2,%1,2.01,1.05,"
                    u"\"'=platform 3, \"\"left\"\"\",,,answered,\r\n"
                    u"eth0,192.168.1.5,192.168.1.40,00:11:22:33:44:66,%1,,1.00,,,"
                    u"not found in the last search,,answered,\r\n"
                    u"eth0,192.168.1.5,192.168.1.50,00:11:22:33:44:50,%2,%1,,5.01,,,,answered,\r\n"
                    u"eth0,192.168.1.5,10.1.1.9,,ConnectME,,,,,,,answered,"
                    u"outside 192.168.1.0/24\r\n"
                    u"eth0,192.168.1.5,192.168.1.100,,%3,,,,,,,no answer,\r\n"
                    u"wlan0,10.0.0.2,10.0.0.7,,ConnectME,,,,,,,answered,\r\n"
                    u"Other networks,,10.9.0.4,00:20:4A:00:00:04,%3,%1,V6.7,3.10,,new,,answered,"
                    u"\r\n"_s;
    QCOMPARE(QString::fromUtf8(ScanReportCsv(BuildPresentation(FNICs))),
             expected.arg(FCodes.NameA, FCodes.NameB, FCodes.ProductId));
}

void TestScanReport::csvCells_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");

    QTest::newRow("plain") << u"V6.7.0.1"_s << u"V6.7.0.1"_s;
    // A cell is put in quotes when it holds the separator, a quote, a CR or an LF. In other cells
    // quotes would be needless, and the rows here check that they are not added.
    QTest::newRow("comma") << u"a,b"_s << u"\"a,b\""_s;
    QTest::newRow("quotes doubled") << u"say \"hi\""_s << u"\"say \"\"hi\"\"\""_s;
    QTest::newRow("CR LF") << u"a\r\nb"_s << u"\"a\r\nb\""_s;
    QTest::newRow("LF alone") << u"a\nb"_s << u"\"a\nb\""_s;
    QTest::newRow("CR alone") << u"a\rb"_s << u"\"a\rb\""_s;
    // A spreadsheet takes a cell starting with =, +, - or @ for a formula. The apostrophe in front
    // makes it text.
    QTest::newRow("formula =") << u"=1+2"_s << u"'=1+2"_s;
    QTest::newRow("formula +") << u"+1"_s << u"'+1"_s;
    QTest::newRow("formula -") << u"-2+3"_s << u"'-2+3"_s;
    QTest::newRow("formula @") << u"@SUM(A1)"_s << u"'@SUM(A1)"_s;
    // A leading TAB is treated like the formula signs but needs no quotes, as the separator here
    // is a comma.
    QTest::newRow("leading TAB") << u"\t=1"_s << u"'\t=1"_s;
    // A leading CR needs both. The apostrophe goes inside the quotes, so it is part of the cell's
    // text and comes first when the cell is read.
    QTest::newRow("leading CR, then quoted") << u"\r=1"_s << u"\"'\r=1\""_s;
    QTest::newRow("formula with commas and quotes")
        << u"=HYPERLINK(\"http://x\",\"y\")"_s << u"\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""_s;
    // The first character alone decides about the apostrophe. An equals sign further on is
    // harmless and stays as it is.
    QTest::newRow("= later on") << u"a=b"_s << u"a=b"_s;
    // The cut comes before the quoting. The comma and quotes after the zero are gone by then, so
    // the cell is a bare ok.
    QTest::newRow("cut at a zero character") << u"ok\0=1,\"x\""_s << u"ok"_s;
    // Nothing is left before the zero, so the cell is empty. It gets no apostrophe for the equals
    // sign that was cut off.
    QTest::newRow("zero character first") << u"\0=1"_s << QString();
    QTest::newRow("Polish") << u"żółć"_s << u"żółć"_s;
}

// A device text as the device firmware and as the controller's type code (the
// model name of an unknown code is the code).
void TestScanReport::csvCells() {
    QFETCH(QString, text);
    QFETCH(QString, cell);

    // The text is the controller's type here and its firmware below, so it passes through two
    // columns that get their values in different ways.
    TDevice evil = MakeDevice(u"192.168.1.66"_s, u"192.168.1.5"_s, DiscoveryKind::Digi, 0,
                              u"ConnectME"_s, text);
    evil.DeviceProperties = {{PropertyId::ControllerFirmware, text}};
    FDevices = {evil};
    FNICs.AssignDevices(FDevices);

    const QByteArray csv = ScanReportCsv(BuildPresentation(FNICs));
    // Both places are %1, and one arg() call fills the two with the same cell.
    const QString row =
        u"eth0,192.168.1.5,192.168.1.66,,ConnectME,%1,,%1,,,,answered,\r\n"_s.arg(cell);
    // The other connections have no modules left and so no rows, which makes this the last row.
    // The end of the text is compared, so nothing may follow it.
    QVERIFY2(csv.endsWith(row.toUtf8()), csv.constData());
}

// The header follows the language; no byte order mark, UTF-8 text.
void TestScanReport::csvPolish() {
    AddChanges();
    // Switched after the records are made and before the presentation is built. The words in the
    // table come from the language loaded then, not from the records.
    DM->LoadPolishTexts();
    const QByteArray csv = ScanReportCsv(BuildPresentation(FNICs));
    // The header must be the very first bytes, so this also fails if a byte order mark comes
    // before it.
    QVERIFY(
        csv.startsWith(u"Połączenie,Adres połączenia,Adres modułu,MAC,Moduł,Urządzenie,"
                       u"Firmware modułu,Firmware urządzenia,Notatka,"
                       u"Ostatnie wyszukiwanie,Konflikt adresów,Sterownik,Podsieć\r\n"_s.toUtf8()));
    // One check for each kind of mark: a module not found again, then a controller not asked, one
    // without an answer, and a module outside the subnet.
    QVERIFY(csv.contains(u",nieznaleziony w ostatnim wyszukiwaniu,,odpowiedział,\r\n"_s.toUtf8()));
    QVERIFY(csv.contains(u",nieodpytywany,\r\n"_s.toUtf8()));
    QVERIFY(csv.contains(u",brak odpowiedzi,\r\n"_s.toUtf8()));
    QVERIFY(csv.contains(u",odpowiedział,poza 192.168.1.0/24\r\n"_s.toUtf8()));
    // The module under the other networks comes last in the table, and it is the one marked as
    // new.
    QVERIFY(csv.endsWith(u",nowy,,odpowiedział,\r\n"_s.toUtf8()));
    QVERIFY(csv.contains(u"\r\nInne sieci,,10.9.0.4,"_s.toUtf8()));
}

void TestScanReport::csvSpreadsheet_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("cell");

    // The same two notes are tried with the comma and with the semicolon, and the quotes move from
    // one to the other.
    QTest::newRow("comma, a semicolon in the cell") << QChar(u',') << u"a;b"_s << u"a;b"_s;
    QTest::newRow("comma, a comma in the cell") << QChar(u',') << u"a,b"_s << u"\"a,b\""_s;
    QTest::newRow("semicolon, a semicolon in the cell") << QChar(u';') << u"a;b"_s << u"\"a;b\""_s;
    QTest::newRow("semicolon, a comma in the cell") << QChar(u';') << u"a,b"_s << u"a,b"_s;
    QTest::newRow("tab, a comma and a semicolon in the cell")
        << QChar(u'\t') << u"a;b,c"_s << u"a;b,c"_s;
}

// Another separator: between every cell, and a cell holding it is quoted
// (and one holding a comma no longer is).
void TestScanReport::csvSpreadsheet() {
    QFETCH(QChar, separator);
    QFETCH(QString, note);
    QFETCH(QString, cell);
    // Set before the presentation is built, so that the note is in it. cleanup() takes it away
    // again after the row.
    QVERIFY(DM->Notes.SetNote(NotedMAC, note));
    // The false switches off the byte order mark, so the header can be compared from the first
    // character.
    const QString csv =
        QString::fromUtf8(ScanReportCsv(BuildPresentation(FNICs), TCsvStyle{separator, false}));
    QVERIFY(csv.startsWith(
        QStringList{u"Connection"_s, u"Connection address"_s, u"Module address"_s, u"MAC"_s}.join(
            separator)));
    // Thirteen cells like the header. The last one is empty, so the row ends with a separator
    // before the CR LF.
    const QString row =
        QStringList{u"eth0"_s,    u"192.168.1.5"_s, u"192.168.1.20"_s, NotedMAC, FCodes.NameB,
                    FCodes.NameA, u"2.01"_s,        u"1.05"_s,         cell,     QString(),
                    QString(),    u"answered"_s,    QString()}
            .join(separator) +
        u"\r\n"_s;
    QVERIFY2(csv.contains(row), qPrintable(csv));

    // The window's: a byte order mark, and the language's separator.
    QCOMPARE(SpreadsheetCsvStyle(LangPolish).Separator, QChar(u';'));
    QCOMPARE(SpreadsheetCsvStyle(LangEnglish).Separator, QChar(u','));
    DM->LoadPolishTexts();
    const QByteArray polish =
        ScanReportCsv(BuildPresentation(FNICs), SpreadsheetCsvStyle(LangPolish));
    // The three bytes are the UTF-8 byte order mark, by which a spreadsheet recognizes the
    // encoding. They have to come before the header.
    QVERIFY(polish.startsWith("\xEF\xBB\xBF" + u"Połączenie;Adres połączenia;"_s.toUtf8()));
    for (const QChar usable : {u';', u'\t', u'|', u','})
        QVERIFY(UsableCsvSeparator(usable));
    // A quote or a line break already has a meaning in CSV. As a separator it could not be told
    // from the end of a cell or a row, so these are refused.
    for (const QChar quoting : {u'"', u'\r', u'\n'})
        QVERIFY(!UsableCsvSeparator(quoting));
}

// The fullest check of the page: its lines in order from title to last paragraph, then the names
// of its elements, then a search of the raw bytes for references to anything outside it.
void TestScanReport::html() {
    const QByteArray page =
        ScanReportHtml(BuildPresentation(FNICs), Created, u"bench-7"_s, LangEnglish);
    // Compared as bytes, because ReadPage() drops the document type and the attributes, and so
    // would not notice a wrong language or character set.
    QVERIFY(
        page.startsWith("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\""));
    // The style sheet is not part of what ReadPage() returns. The rules for printing are therefore
    // looked up as text: landscape paper, a table head repeated on each sheet and blocks kept
    // together.
    QVERIFY(page.contains("@media print"));
    QVERIFY(page.contains("break-inside: avoid"));

    QVERIFY(page.contains("@page { size: A4 landscape;"));
    QVERIFY(page.contains("thead { display: table-header-group; }"));

    QSet<QString> elements;
    // The page goes from the whole to the parts: the site's connections, one table of all modules,
    // then a section for each connection with its modules. An empty address column stands for eth1
    // in the site table, while its own section still shows 0.0.0.0. The Lantronix module has the
    // product's name in the table and heading, and the id in its name row.
    const QStringList expected = {
        u"title:Trovix report"_s,
        u"h1:Trovix report"_s,
        u"h2:Site"_s,
        u"p:Created 2026-03-04 05:06 on the computer bench-7"_s,
        u"tr:Connection|Addresses|Network adapter|Status"_s,
        u"tr:eth0|192.168.1.5/255.255.255.0|Karta sieciowa żółta|Up"_s,
        u"tr:wlan0|10.0.0.2/255.255.255.0||Unknown"_s,
        u"tr:eth1||Unplugged|Down"_s,
        u"h2:Modules"_s,
        u"tr:IP|MAC|Protocol|Module|Controller|Controller firmware|Status|Connection|Note"_s,
        u"tr:192.168.1.3||QEL|%1|||identified|eth0|"_s.arg(FCodes.NameB),
        u"tr:192.168.1.20|00:11:22:33:44:55|QEL|%1|%2|1.05|identified|eth0|"_s.arg(FCodes.NameB,
                                                                                   FCodes.NameA),
        u"tr:192.168.1.100||Lantronix|%1|||no answer|eth0|"_s.arg(FCodes.ProductName),
        u"tr:10.0.0.7||ADDP|ConnectME|||identified|wlan0|"_s,
        u"h2:eth0"_s,
        u"tr:Type|eth0"_s,
        u"tr:Name|Karta sieciowa żółta"_s,
        u"tr:MAC|00:1A:2B:3C:4D:5E"_s,
        u"tr:IP|192.168.1.5"_s,
        u"tr:Gateway|192.168.1.1"_s,
        u"tr:Mask|255.255.255.0"_s,
        u"tr:DHCP ON|Yes"_s,
        u"tr:Status|Up"_s,
        u"h3:192.168.1.3 (%1)"_s.arg(FCodes.NameB),
        u"tr:Device properties"_s,
        u"tr:Controller|not asked"_s,
        u"tr:Name|"_s + FCodes.NameB,
        u"h3:192.168.1.20 (%1)"_s.arg(FCodes.NameA),
        u"tr:Device properties"_s,
        u"tr:Controller|answered"_s,
        u"tr:Name|"_s + FCodes.NameA,
        u"tr:Firmware|1.05"_s,
        u"tr:Module properties"_s,
        u"tr:MAC|00:11:22:33:44:55"_s,
        u"tr:ID|"_s + FCodes.NameB,
        u"tr:Firmware|2.01"_s,
        u"tr:Note|"_s,
        u"h3:Unrecognized devices"_s,
        u"h4:192.168.1.100 (%1)"_s.arg(FCodes.ProductName),
        u"tr:Device properties"_s,
        u"tr:Controller|no answer"_s,
        u"tr:Module properties"_s,
        u"tr:Name|"_s + FCodes.ProductId,
        u"tr:Producer|Lantronix"_s,
        u"h2:wlan0"_s,
        u"tr:Type|wlan0"_s,
        u"tr:Name|"_s,
        u"tr:MAC|"_s,
        u"tr:IP|10.0.0.2"_s,
        u"tr:Gateway|"_s,
        u"tr:Mask|255.255.255.0"_s,
        u"tr:DHCP ON|"_s,
        u"tr:Status|Unknown"_s,
        u"h3:Unrecognized devices"_s,
        u"h4:10.0.0.7 (Unknown device ConnectME)"_s,
        u"tr:Device properties"_s,
        u"tr:Controller|answered"_s,
        u"h2:eth1"_s,
        u"tr:Type|eth1"_s,
        u"tr:Name|Unplugged"_s,
        u"tr:MAC|"_s,
        u"tr:IP|0.0.0.0"_s,
        u"tr:Gateway|"_s,
        u"tr:Mask|0.0.0.0"_s,
        u"tr:DHCP ON|No"_s,
        u"tr:Status|Down"_s,
        u"p:No modules found"_s,
    };
    // Equal lists also mean that no line is missing, added or out of place, and that the page
    // parsed without an error.
    QCOMPARE(ReadPage(page, &elements), expected);
    // Nothing that runs or loads anything.
    const QSet<QString> allowed = {u"html"_s, u"head"_s,    u"meta"_s,  u"title"_s, u"style"_s,
                                   u"body"_s, u"h1"_s,      u"h2"_s,    u"h3"_s,    u"h4"_s,
                                   u"p"_s,    u"section"_s, u"table"_s, u"thead"_s, u"tbody"_s,
                                   u"tr"_s,   u"th"_s,      u"td"_s,    u"span"_s};
    // A list of what may appear, not of what may not, so a new kind of element fails here until it
    // is added on purpose. The message names the ones that are not on the list.
    QVERIFY2((elements - allowed).isEmpty(),
             qPrintable(QStringList((elements - allowed).values()).join(u' ')));
    // Elements that are allowed could still refer outside through an attribute or a style rule.
    // Those do not show in the element names, so the bytes are searched.
    for (const char* outside : {"http:", "https:", "url(", "@import", "src=", "href="})
        QVERIFY2(!page.contains(outside), outside);
}

// Marks in words beside the module's heading; the note in the heading and its
// row; the modules found by address under "Other networks".
void TestScanReport::htmlChanges() {
    AddChanges();
    const QStringList lines =
        ReadPage(ScanReportHtml(BuildPresentation(FNICs), Created, u"pc"_s, 0));
    const QString note = u"=platform 3, \"left\""_s;
    // Returns whether the line is there and prints it if not, since QVERIFY alone would show the
    // expression and not the text that is missing.
    const auto has = [&lines](const QString& line) {
        return lines.contains(line) ? true : (qWarning() << "missing" << line, false);
    };
    // The note follows the module's name after an en dash, and in full: its quotes and equals sign
    // need no apostrophe here, unlike in the CSV.
    QVERIFY(has(u"h3:192.168.1.20 (%1) \u2013 %2"_s.arg(FCodes.NameA, note)));
    QVERIFY(has(u"tr:Note|"_s + note));
    QVERIFY(has(u"h3:192.168.1.40 (%1) not found in the last search"_s.arg(FCodes.NameA)));
    QVERIFY(has(u"tr:Last search|not found in the last search"_s));
    // An unrecognized module is one level deeper, so its heading is h4. The mark comes after the
    // name just as with h3.
    QVERIFY(has(u"h4:10.1.1.9 (Unknown device ConnectME) outside 192.168.1.0/24"_s));
    QVERIFY(has(u"tr:Subnet|outside 192.168.1.0/24"_s));
    // Greater than zero, as the title comes first in the page. A missing section gives -1, and the
    // test stops before using it below.
    const qsizetype remote = lines.indexOf(u"h2:Other networks"_s);
    QVERIFY(remote > 0);
    // Compared to the end of the page, so this section is the last. It has the searched network in
    // place of the IP, mask, gateway and status of a real connection.
    QCOMPARE(lines.mid(remote),
             (QStringList{
                 u"h2:Other networks"_s, u"tr:Type|Other networks"_s, u"tr:Addresses|10.9.0.0/24"_s,
                 u"h3:10.9.0.4 (%1) new"_s.arg(FCodes.NameA), u"tr:Device properties"_s,
                 u"tr:Controller|answered"_s, u"tr:Name|"_s + FCodes.NameA, u"tr:Firmware|3.10"_s,
                 u"tr:Module properties"_s, u"tr:MAC|00:20:4A:00:00:04"_s, u"tr:Firmware|V6.7"_s,
                 u"tr:Note|"_s, u"tr:Last search|new"_s}));
}

void TestScanReport::htmlEscapes_data() {
    QTest::addColumn<QString>("text");

    // Read as markup, this would be an element that runs a script. Escaped, it reads back as the
    // same characters.
    QTest::newRow("script") << u"<script>alert(1)</script>"_s;
    QTest::newRow("quotes and ampersand") << u"\"&'"_s;
    // Text that looks like an entity already needs its ampersand escaped once more, or the reader
    // would turn it into a sign the device did not send.
    QTest::newRow("an entity stays literal") << u"&lt;b&gt; &amp;"_s;
    // If this came through as markup, it would end the table early and add a heading of its own,
    // and the lines read back would differ.
    QTest::newRow("closing the table") << u"</td></tr></table><h1>x</h1>"_s;
    // The sequence ]]> may not stand in XML text as it is, so the greater-than sign has to be
    // escaped as well as the less-than sign.
    QTest::newRow("comment and CDATA") << u"<!-- ]]> -->"_s;
    QTest::newRow("attribute") << u"x\" onload=\"alert(1)"_s;
    // If the page were filled in by one arg() call after another, a later value would be put into
    // these two signs.
    QTest::newRow("placeholders") << u"%1 %2"_s;
}

// A device text (a property row), the note, the
// connection's name and description and the computer's name come out as text:
// the page still parses, holds no element it should not, and reads back as
// the text that went in.
void TestScanReport::htmlEscapes() {
    QFETCH(QString, text);

    TDevice evil = MakeDevice(u"192.168.1.66"_s, u"192.168.1.5"_s, DiscoveryKind::Digi, 0,
                              u"ConnectME"_s, QString());
    // The MAC is needed for the note, which is found by it. The text under test goes into the
    // hardware row.
    evil.ModuleProperties = {{PropertyId::MAC, NotedMAC}, {PropertyId::Hardware, text}};
    FDevices = {evil};
    // The text is both the name and the description, so it reaches the heading, the type row and
    // the name row of the connection.
    TNIC nic = MakeNIC(text, text, u"192.168.1.5"_s, 1);
    // Replaces the connections of init(), so the lines looked for below can come from this
    // connection and its one module alone.
    FNICs.Assign({nic});
    FNICs.AssignDevices(FDevices);
    QVERIFY(DM->Notes.SetNote(NotedMAC, text));

    const QByteArray page = ScanReportHtml(BuildPresentation(FNICs), Created, text, LangEnglish);
    QSet<QString> elements;
    const QStringList lines = ReadPage(page, &elements);
    QCOMPARE(lines.first(), u"title:Trovix report"_s);
    QVERIFY(!elements.contains(u"script"_s));
    // The page's own heading must be there exactly once, also when the text brings a heading
    // element with it.
    QCOMPARE(lines.count(u"h1:Trovix report"_s), 1);
    // One line for each place the text was put. They are joined with + because arg() would take
    // the %1 and %2 of the last data row for places to fill.
    for (const QString& line :
         {u"p:Created 2026-03-04 05:06 on the computer "_s + text, u"h2:"_s + text,
          u"tr:Type|"_s + text, u"tr:Name|"_s + text, u"tr:Hardware|"_s + text,
          u"tr:Note|"_s + text, u"h4:192.168.1.66 (Unknown device ConnectME) \u2013 "_s + text})
        QVERIFY2(lines.contains(line), qPrintable(line + u"\n\n"_s + lines.join(u'\n')));
    // Markup characters never stand in the page as they came.
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return u"<>&\"'"_s.contains(c); }))
        QVERIFY(!page.contains(text.toUtf8()));
}

void TestScanReport::htmlPolish() {
    // The changes are added while English is loaded and must still come out in Polish, since the
    // page takes its words when it is built.
    AddChanges();
    DM->LoadPolishTexts();
    const QByteArray page = ScanReportHtml(BuildPresentation(FNICs), Created, u"pc"_s, LangPolish);
    QVERIFY(page.startsWith("<!DOCTYPE html>\n<html lang=\"pl\">"));
    const QStringList lines = ReadPage(page);
    // The first five lines hold the title, the headings, the time and the head of the site table,
    // words that do not depend on the fixture.
    QCOMPARE(lines.mid(0, 5),
             (QStringList{u"title:Raport Trovix"_s, u"h1:Raport Trovix"_s, u"h2:Obiekt"_s,
                          u"p:Utworzony 2026-03-04 05:06 na komputerze pc"_s,
                          u"tr:Połączenie|Adresy|Karta sieciowa|Status"_s}));
    QVERIFY(lines.contains(u"h2:Moduły"_s));
    QVERIFY(lines.contains(
        u"tr:IP|MAC|Protokół|Moduł|Sterownik|Firmware sterownika|Stan|Połączenie|Notatka"_s));
    // The column for the state holds the mark for the subnet here, in place of "identified", which
    // a module without a mark has.
    QVERIFY(lines.contains(u"tr:10.1.1.9||ADDP|ConnectME|||poza 192.168.1.0/24|eth0|"_s));
    QVERIFY(lines.contains(u"h4:10.1.1.9 (Nieznane urządzenie ConnectME) poza 192.168.1.0/24"_s));
    QVERIFY(lines.contains(u"tr:Sterownik|odpowiedział"_s));
    QVERIFY(lines.contains(u"h3:Nierozpoznane urządzenia"_s));
    QVERIFY(lines.contains(u"tr:Właściwości modułu"_s));
    // Comes from eth1, the connection without modules, which has a sentence where the others have
    // theirs.
    QVERIFY(lines.contains(u"p:Nie znaleziono modułów"_s));
    QVERIFY(lines.contains(u"h2:Inne sieci"_s));
}

void TestScanReport::connectionAddresses_data() {
    QTest::addColumn<QStringList>("addresses"); // "ip/mask"; "remote" for Other networks
    QTest::addColumn<QString>("json");          // the connection's "addresses", compact
    QTest::addColumn<QString>("header");        // its line in the text report
    QTest::addColumn<QStringList>("rows");      // its rows in the web page
    QTest::addColumn<QString>("site");          // its row in the page's site section

    // The rows before and after the addresses are the same for the three cases on eth0. What the
    // data rows spell out is the part between them.
    const QStringList head = {u"tr:Type|eth0"_s, u"tr:Name|Intel"_s, u"tr:MAC|"_s};
    const QStringList tail = {u"tr:DHCP ON|No"_s, u"tr:Status|Up"_s};
    QTest::newRow("one address") << QStringList{u"192.168.1.5/255.255.255.0"_s}
                                 << u"[{\"ip\":\"192.168.1.5\",\"mask\":\"255.255.255.0\"}]"_s
                                 << u"eth0: Intel, 192.168.1.5/255.255.255.0, Up"_s
                                 << head +
                                        QStringList{u"tr:IP|192.168.1.5"_s, u"tr:Gateway|"_s,
                                                    u"tr:Mask|255.255.255.0"_s} +
                                        tail
                                 << u"tr:eth0|192.168.1.5/255.255.255.0|Intel|Up"_s;
    // The first address has the gateway between its IP and its mask. The second adds just an IP
    // and a mask, as the gateway belongs to the connection and is shown once.
    QTest::newRow("two addresses")
        << QStringList{u"10.88.0.1/255.255.255.0"_s, u"192.168.1.1/255.255.0.0"_s}
        << u"[{\"ip\":\"10.88.0.1\",\"mask\":\"255.255.255.0\"},"
           u"{\"ip\":\"192.168.1.1\",\"mask\":\"255.255.0.0\"}]"_s
        << u"eth0: Intel, 10.88.0.1/255.255.255.0, 192.168.1.1/255.255.0.0, Up"_s
        << head +
               QStringList{u"tr:IP|10.88.0.1"_s, u"tr:Gateway|"_s, u"tr:Mask|255.255.255.0"_s,
                           u"tr:IP|192.168.1.1"_s, u"tr:Mask|255.255.0.0"_s} +
               tail
        << u"tr:eth0|10.88.0.1/255.255.255.0, 192.168.1.1/255.255.0.0|Intel|Up"_s;
    // The zero address is not counted as an address: the JSON list and the site table are empty.
    // The text header and the connection's own rows still print it.
    QTest::newRow("no address")
        << QStringList{u"0.0.0.0/0.0.0.0"_s} << u"[]"_s << u"eth0: Intel, 0.0.0.0/0.0.0.0, Up"_s
        << head + QStringList{u"tr:IP|0.0.0.0"_s, u"tr:Gateway|"_s, u"tr:Mask|0.0.0.0"_s} + tail
        << u"tr:eth0||Intel|Up"_s;
    // The other networks have no address of their own. What was searched shows as addresses in the
    // page, but the JSON list stays empty.
    QTest::newRow("other networks")
        << QStringList{u"remote"_s} << u"[]"_s << u"Other networks: 10.9.0.0/24"_s
        << QStringList{u"tr:Type|Other networks"_s, u"tr:Addresses|10.9.0.0/24"_s}
        << u"tr:Other networks|10.9.0.0/24||"_s;
}

// Every address of a connection with its mask in each report; "ip" and "mask"
// stay the first.
void TestScanReport::connectionAddresses() {
    QFETCH(QStringList, addresses);
    QFETCH(QString, json);
    QFETCH(QString, header);
    QFETCH(QStringList, rows);
    QFETCH(QString, site);

    TNIC nic = MakeNIC(u"eth0"_s, u"Intel"_s, QString(), 1);
    // A marker in the test data, not an address. Such a connection keeps its IP and mask empty and
    // carries the network in its description.
    if (addresses.first() == u"remote"_s) {
        nic.Remote = true;
        nic.Description = u"10.9.0.0/24"_s;
    } else {
        for (const QString& address : std::as_const(addresses)) {
            const QStringList parts = address.split(u'/');
            // The zero address goes into IP and Mask below but not into the list, the same state
            // that a connection without an address has in the fixture.
            if (parts[0] != u"0.0.0.0"_s)
                nic.Addresses.append({parts[0], parts[1]});
        }
        const QStringList first = addresses.first().split(u'/');
        nic.IP = first[0];
        nic.Mask = first[1];
    }
    // Without modules the connection's rows are followed directly by the sentence that none were
    // found, which the last check relies on.
    FDevices.clear();
    FNICs.Assign({nic});
    FNICs.AssignDevices(FDevices);

    const QJsonObject connection =
        QJsonDocument::fromJson(
            ScanReportJson(BuildPresentation(FNICs), Created, u"pc-7"_s, LangEnglish))
            .object()[u"connections"_s][0]
            .toObject();
    // Compared as compact text, so the number and order of the addresses count as well as their
    // values.
    QCOMPARE(
        QString::fromUtf8(
            QJsonDocument(connection[u"addresses"_s].toArray()).toJson(QJsonDocument::Compact)),
        json);
    QCOMPARE(connection[u"ip"_s].toString(), nic.IP);
    QCOMPARE(connection[u"mask"_s].toString(), nic.Mask);
    // The first line of the text report is the header of the first connection, and there is just
    // one here.
    QCOMPARE(ScanReportText(BuildPresentation(FNICs)).section(u'\n', 0, 0), header);
    const QStringList page =
        ReadPage(ScanReportHtml(BuildPresentation(FNICs), Created, u"pc"_s, 0));
    // Under the site's heading, then the modules', then the connection's own.
    QCOMPARE(page.filter(u"h2:"_s).mid(0, 2), (QStringList{u"h2:Site"_s, u"h2:Modules"_s}));
    // The row right after the head of the site table. If the head were missing, indexOf() would
    // give -1 and the first line of the page would be compared, which is the title and fails.
    QCOMPARE(page.value(page.indexOf(u"tr:Connection|Addresses|Network adapter|Status"_s) + 1),
             site);
    // The third h2 is the connection's own, after the site and the modules. One further is its
    // first row.
    const qsizetype start = page.indexOf(page.filter(u"h2:"_s).at(2)) + 1;
    QCOMPARE(page.mid(start, rows.size()), rows);
    QVERIFY(page.value(start + rows.size()).startsWith(u"p:"_s)); // "No modules found"
}

// Two modules answer from one address on eth0, one of them twice (the same
// MAC); the same address on wlan0 is another network. Each report marks the
// two and names the other's MAC, and nothing else.
void TestScanReport::conflicts() {
    // The local address decides the connection, and the kind and MAC tell the records apart. The
    // IP and both types are the same for each, so the reports have to use the MAC to distinguish
    // them.
    const auto module = [this](const QString& local, std::uint8_t kind, const QString& mac) {
        TDevice device = MakeDevice(u"192.168.1.77"_s, local, kind, 0, FCodes.CodeB, FCodes.CodeA);
        device.DeviceProperties = {{PropertyId::Name, u"stored"_s}};
        device.ModuleProperties = {{PropertyId::MAC, mac}};
        return device;
    };
    const QString one = u"00:1A:2B:3C:4D:01"_s;
    const QString two = u"00:1A:2B:3C:4D:02"_s;
    // These join the fixture's records. One MAC appears twice, found by two protocols, which must
    // not count as two modules in conflict with each other.
    FDevices.append(module(u"192.168.1.5"_s, DiscoveryKind::QEL, one));
    FDevices.append(module(u"192.168.1.5"_s, DiscoveryKind::QEL, two));
    FDevices.append(module(u"192.168.1.5"_s, DiscoveryKind::Digi, one));
    FDevices.append(module(u"10.0.0.2"_s, DiscoveryKind::QEL, u"00:1A:2B:3C:4D:03"_s));
    std::sort(FDevices.begin(), FDevices.end(), DeviceGreaterByIP);
    FNICs.AssignDevices(FDevices);
    // Modules that would have the same heading get an ellipsis and the end of their MAC, so
    // 00:1A:2B:3C:4D:01 adds 4D:01 to this.
    const QString node = u"192.168.1.77 ("_s + FCodes.NameA + u") \u2026"_s;

    // JSON: "conflict" on the three records at the address on eth0 alone.
    QStringList marked;
    const QJsonArray connections =
        QJsonDocument::fromJson(
            ScanReportJson(BuildPresentation(FNICs), Created, u"pc-7"_s, LangEnglish))
            .object()[u"connections"_s]
            .toArray();
    // Goes through the modules of every connection, so a mark on wlan0 or on another record of the
    // fixture would turn up in the list too.
    for (const QJsonValue& connection : connections)
        for (const QJsonValue& entry : connection[u"modules"_s].toArray())
            if (entry[u"conflict"_s].toBool())
                marked << entry[u"node"_s].toString() + u' ' +
                              QString::number(entry[u"kind"_s].toInt());
    marked.sort();
    // The number at the end is the kind, 1 for Digi and 3 for QEL. It tells the two records of the
    // first MAC apart.
    QCOMPARE(marked, (QStringList{node + u"4D:01 1"_s, node + u"4D:01 3"_s, node + u"4D:02 3"_s}));

    // CSV: the other MACs in their column, the modules at one address by MAC.
    const QStringList csv =
        QString::fromUtf8(ScanReportCsv(BuildPresentation(FNICs))).split(u"\r\n"_s);
    // Takes the connection, the MAC and the conflict column from the rows for this address.
    // Splitting at commas works because none of the cells before the last one taken holds a comma.
    const QStringList lastCells = [&csv] {
        QStringList cells;
        for (const QString& row : csv.filter(u",192.168.1.77,"_s))
            cells << row.section(u',', 0, 0) + u' ' + row.section(u',', 3, 3) + u" -> "_s +
                         row.section(u',', 10, 10);
        return cells;
    }();
    // Each record of the first MAC names the second one, not itself. The second names the first
    // once, although two records have it, and the module on wlan0 names none.
    QCOMPARE(lastCells,
             (QStringList{u"eth0 "_s + one + u" -> "_s + two, u"eth0 "_s + one + u" -> "_s + two,
                          u"eth0 "_s + two + u" -> "_s + one, u"wlan0 00:1A:2B:3C:4D:03 -> "_s}));

    // The web page: the mark in words beside the heading, the rows under it.
    QStringList page = ReadPage(ScanReportHtml(BuildPresentation(FNICs), Created, u"pc"_s, 0));
    // The module with the second MAC is chosen since it has a single record, so this heading is in
    // the page once.
    const qsizetype heading = page.indexOf(u"h3:"_s + node + u"4D:02 address conflict"_s);
    QVERIFY2(heading > 0, qPrintable(page.join(u'\n')));
    // Six lines further: the heading, the title of the device's rows, the controller, the name,
    // the title of the module's rows and the MAC come before the conflict.
    QCOMPARE(page.mid(heading + 6, 3),
             (QStringList{u"tr:Address conflict|also "_s + one,
                          u"tr:Device's answer|may come from any module at 192.168.1.77"_s,
                          u"tr:Note|"_s}));
    // Beside the three headings, and in the three rows of the table of modules.
    QCOMPARE(page.filter(u"address conflict"_s).size(), 6);
    QCOMPARE(page.filter(u"|address conflict|eth0|"_s).size(), 3);
    QCOMPARE(page.filter(u"tr:Address conflict|"_s).size(), 3);

    // The text report: the node and its rows.
    const QString text = ScanReportText(BuildPresentation(FNICs));
    // The node stands directly under its connection, indented by four spaces, and its rows by
    // twelve.
    QVERIFY2(text.contains(u"\n    "_s + node + u"4D:02\n"_s), qPrintable(text));
    QVERIFY(text.contains(u"\n            Address conflict: also "_s + one + u'\n'));

    DM->LoadPolishTexts();
    page = ReadPage(ScanReportHtml(BuildPresentation(FNICs), Created, u"pc"_s, LangPolish));
    // The second MAC has one record, so its heading is there once, and one row names the first MAC
    // as the other module.
    QCOMPARE(page.filter(u") \u20264D:02 konflikt adresów"_s).size(), 1);
    QCOMPARE(page.filter(u"tr:Konflikt adresów|także "_s + one).size(), 1);
}

// A module answering QEL and Lantronix keeps its own identity in the JSON
// ("moduleType") beside its Lantronix product, and each row says whose it is;
// a module back after it was marked not found is found again in the table and
// the page, and "new" (not found by the previous search) in the JSON.
void TestScanReport::moduleStates() {
    TDevice both = MakeDevice(u"192.168.1.40"_s, u"192.168.1.5"_s, DiscoveryKind::QEL, 0,
                              FCodes.CodeB, FCodes.CodeA);
    // Marks that the record got a product from Lantronix although it was made as a QEL one. The
    // two identities have to stay apart in the JSON.
    both.LantronixParts = LantronixPart::Product;
    TProperty product =
        CodeProperty(PropertyId::Name, TValueKind::LantronixProduct, FCodes.ProductId);
    // The property's own protocol differs from that of the record. From this the row is labelled
    // "Lantronix product" instead of "Name".
    product.Protocol = DiscoveryKind::Lantronix;
    // The product comes first, the order in which the rows are compared below. The ID is a code
    // too, and must read as the name of CodeB.
    both.ModuleProperties = {product,
                             CodeProperty(PropertyId::ID, TValueKind::ModelCode, FCodes.CodeB),
                             {PropertyId::MAC, u"00:11:22:33:44:40"_s}};
    TDevice back = MakeDevice(u"192.168.1.41"_s, u"192.168.1.5"_s, DiscoveryKind::QEL, 0,
                              FCodes.CodeB, FCodes.CodeA);
    back.ModuleProperties = {{PropertyId::MAC, u"00:11:22:33:44:41"_s}};
    // Was marked as not found and has now answered again, a state between lost and new that the
    // reports put differently.
    back.Change = DeviceChange::FoundAgain;
    // Replaces the fixture's records, so eth0 has these two modules and they can be reached by
    // their index in the JSON.
    FDevices = {both, back};
    FNICs.AssignDevices(FDevices);

    const QJsonArray modules =
        QJsonDocument::fromJson(
            ScanReportJson(BuildPresentation(FNICs), Created, u"pc-7"_s, LangEnglish))
            .object()[u"connections"_s][0][u"modules"_s]
            .toArray();
    QCOMPARE(modules.size(), 2);
    // The module type stays that of the QEL answer. The product id has its own field and does not
    // overwrite it.
    QCOMPARE(modules[0][u"moduleType"_s].toString(), FCodes.CodeB);
    QCOMPARE(modules[0][u"lantronixProduct"_s].toString(), FCodes.ProductId);
    QStringList rows;
    for (const QJsonValue& row : modules[0][u"properties"_s].toArray())
        rows << row[u"label"_s].toString() + u": "_s + row[u"value"_s].toString();
    // The record has no device properties, so the first two rows are the module's. With two
    // protocols in the record the labels say which one a row comes from.
    QCOMPARE(rows.mid(0, 2), (QStringList{u"Lantronix product: "_s + FCodes.ProductName,
                                          u"QEL ID: "_s + FCodes.NameB}));
    // The JSON has no word of its own for a module found again and says "new", while the CSV and
    // the page below say "found again".
    QCOMPARE(modules[1][u"change"_s].toString(), u"new"_s);
    // Without a product the field is there but empty.
    QCOMPARE(modules[1][u"lantronixProduct"_s].toString(), QString());

    const QString csv = QString::fromUtf8(ScanReportCsv(BuildPresentation(FNICs)));
    // The words stand in the column for the last search, after the empty firmware columns and
    // note. The conflict column after it is empty too.
    QVERIFY2(csv.contains(u",00:11:22:33:44:41,%1,%2,,,,found again,,answered,\r\n"_s.arg(
                 FCodes.NameB, FCodes.NameA)),
             qPrintable(csv));
    const QStringList page =
        ReadPage(ScanReportHtml(BuildPresentation(FNICs), Created, u"pc"_s, LangEnglish));
    // The mark follows the heading in words, and the row for the last search repeats it.
    QVERIFY(page.contains(u"h3:192.168.1.41 (%1) found again"_s.arg(FCodes.NameA)));
    QVERIFY(page.contains(u"tr:Last search|found again"_s));

    DM->LoadPolishTexts();
    // Built again after the switch: the record keeps the state and not the words, so the same
    // module now reads in Polish.
    QVERIFY(QString::fromUtf8(ScanReportCsv(BuildPresentation(FNICs)))
                .contains(u",znaleziony ponownie,,odpowiedział,\r\n"_s));
}

QTEST_GUILESS_MAIN(TestScanReport)
#include "tst_scanreport.moc"
