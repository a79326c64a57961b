#include "uScanReport.h"

#include "uPresentationFixture.h"

#include "Ulangstrings.h"
#include "uDM.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// text as a JSON string literal, quotes included.
QString JsonString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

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

private:
    std::unique_ptr<TDM> FDM;
    TCatalogueCodes FCodes;
    TDeviceList FDevices;
    TNICHolder FNICs;
};

void TestScanReport::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    DM = FDM.get();
    FCodes = PickCatalogueCodes();
    QVERIFY(!FCodes.CodeB.isEmpty());
    QVERIFY(!FCodes.ProductId.isEmpty());
}

// Three connections: one with identified and unidentified modules, one without a
// description (the tree hides it, the report does not) and one without modules.
void TestScanReport::init() {
    DM->LoadEnglishTexts();

    TDevice identified = MakeDevice(u"192.168.1.20"_s, u"192.168.1.5"_s, DiscoveryKind::QEL, 0,
                                    FCodes.CodeB, FCodes.CodeA);
    identified.DeviceProperties = {{PropertyId::Name, u"stored"_s},
                                   {PropertyId::ControllerFirmware, u"1.05"_s}};
    identified.ModuleProperties = {{PropertyId::MAC, u"00:11:22:33:44:55"_s},
                                   {PropertyId::ID, u"stored"_s},
                                   {PropertyId::Firmware, u"2.01\0junk"_s}};
    TDevice standalone = MakeDevice(u"192.168.1.3"_s, u"192.168.1.5"_s, DiscoveryKind::QEL, 0,
                                    FCodes.CodeB, QString(), 1);
    standalone.DeviceProperties = {{PropertyId::Name, u"stored"_s}};
    TDevice lantronix = MakeDevice(u"192.168.1.100"_s, u"192.168.1.5"_s, DiscoveryKind::Lantronix,
                                   1, FCodes.ProductId, QString());
    lantronix.ModuleProperties = {{PropertyId::Name, FCodes.ProductName},
                                  {PropertyId::Producer, u"Lantronix"_s}};
    const TDevice digi =
        MakeDevice(u"10.0.0.7"_s, u"10.0.0.2"_s, DiscoveryKind::Digi, 0, u"ConnectME"_s, QString());
    FDevices = {identified, standalone, lantronix, digi};
    std::sort(FDevices.begin(), FDevices.end(), DeviceGreaterByIP);

    TNIC eth0 = MakeNIC(u"eth0"_s, u"Karta sieciowa żółta"_s, u"192.168.1.5"_s, 1);
    eth0.MAC = u"00:1A:2B:3C:4D:5E"_s;
    eth0.Gateway = u"192.168.1.1"_s;
    eth0.DHCP = &sYes;
    TNIC wlan0 = MakeNIC(u"wlan0"_s, QString(), u"10.0.0.2"_s, 2);
    wlan0.DHCP = nullptr;
    wlan0.OperStatus = 9;
    TNIC eth1 = MakeNIC(u"eth1"_s, u"Unplugged"_s, u"0.0.0.0"_s, 0);
    eth1.Mask = u"0.0.0.0"_s;
    eth1.OperStatus = 2;
    FNICs.Assign({eth0, wlan0, eth1});
    FNICs.AssignDevices(FDevices);
}

void TestScanReport::json() {
    const QByteArray json = ScanReportJson(FNICs, FDevices);
    QVERIFY(json.startsWith("{\n    \"connections\": ["));
    QVERIFY(json.contains(u"żółta"_s.toUtf8()));

    const QString expected = uR"json({"connections": [
      {"name": "eth0", "description": "Karta sieciowa żółta", "ip": "192.168.1.5",
       "mask": "255.255.255.0", "gateway": "192.168.1.1", "mac": "00:1A:2B:3C:4D:5E",
       "dhcp": "Yes", "status": 1, "statusText": "Up", "remote": false,
       "modules": [
         {"ip": "192.168.1.20", "node": "192.168.1.20 (%1)", "image": 2, "unrecognized": false,
          "kind": 3, "moduleType": %3, "deviceType": %4, "noAnswer": 0, "standalone": 0,
          "mac": "00:11:22:33:44:55", "note": "", "outsideSubnet": false, "change": "",
          "properties": [
            {"group": 0, "label": "Name", "value": "%1"},
            {"group": 0, "label": "Firmware", "value": "1.05"},
            {"group": 1, "label": "MAC", "value": "00:11:22:33:44:55"},
            {"group": 1, "label": "ID", "value": "%2"},
            {"group": 1, "label": "Firmware", "value": "2.01"},
            {"group": 1, "label": "Note", "value": ""}]},
         {"ip": "192.168.1.3", "node": "192.168.1.3 (%2)", "image": 2, "unrecognized": false,
          "kind": 3, "moduleType": %3, "deviceType": "", "noAnswer": 0, "standalone": 1,
          "mac": "", "note": "", "outsideSubnet": false, "change": "",
          "properties": [{"group": 0, "label": "Name", "value": "%2"}]},
         {"ip": "192.168.1.100", "node": "192.168.1.100 (%6)", "image": 1, "unrecognized": true,
          "kind": 2, "moduleType": %5, "deviceType": "", "noAnswer": 1, "standalone": 0,
          "mac": "", "note": "", "outsideSubnet": false, "change": "",
          "properties": [
            {"group": 1, "label": "Name", "value": %5},
            {"group": 1, "label": "Producer", "value": "Lantronix"}]}]},
      {"name": "wlan0", "description": "", "ip": "10.0.0.2", "mask": "255.255.255.0",
       "gateway": "", "mac": "", "dhcp": "", "status": 9, "statusText": "Unknown",
       "remote": false, "modules": [
         {"ip": "10.0.0.7", "node": "10.0.0.7 (Unknown device)", "image": 8,
          "unrecognized": true, "kind": 1, "moduleType": "ConnectME", "deviceType": "",
          "noAnswer": 0, "standalone": 0, "mac": "", "note": "", "outsideSubnet": false,
          "change": "", "properties": []}]},
      {"name": "eth1", "description": "Unplugged", "ip": "0.0.0.0", "mask": "0.0.0.0",
       "gateway": "", "mac": "", "dhcp": "No", "status": 2, "statusText": "Down",
       "remote": false, "modules": []}]})json"_s;
    // Model names are catalogue texts; %1/%2 sit inside literals, so they go in escaped.
    const auto inner = [](const QString& text) { return JsonString(text).mid(1).chopped(1); };
    const QByteArray expectedJson =
        expected
            .arg(inner(FCodes.NameA), inner(FCodes.NameB), JsonString(FCodes.CodeB),
                 JsonString(FCodes.CodeA), JsonString(FCodes.ProductId), inner(FCodes.ProductName))
            .toUtf8();

    QJsonParseError error;
    const QJsonDocument want = QJsonDocument::fromJson(expectedJson, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonDocument got = QJsonDocument::fromJson(json, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QCOMPARE(got.toJson(QJsonDocument::Indented), want.toJson(QJsonDocument::Indented));
}

void TestScanReport::text() {
    const QString expected = u"eth0: Karta sieciowa żółta, 192.168.1.5/255.255.255.0, Up\n"
                             u"    192.168.1.20 (%1)\n"
                             u"        Device properties\n"
                             u"            Name: %1\n"
                             u"            Firmware: 1.05\n"
                             u"        Module properties\n"
                             u"            MAC: 00:11:22:33:44:55\n"
                             u"            ID: %2\n"
                             u"            Firmware: 2.01\n"
                             u"            Note: \n"
                             u"    192.168.1.3 (%2)\n"
                             u"        Device properties\n"
                             u"            Name: %2\n"
                             u"    Unrecognized devices\n"
                             u"        192.168.1.100 (%4)\n"
                             u"            Module properties\n"
                             u"                Name: %3\n"
                             u"                Producer: Lantronix\n"
                             u"wlan0: 10.0.0.2/255.255.255.0, Unknown\n"
                             u"    Unrecognized devices\n"
                             u"        10.0.0.7 (Unknown device)\n"
                             u"eth1: Unplugged, 0.0.0.0/0.0.0.0, Down\n"_s;
    QCOMPARE(ScanReportText(FNICs, FDevices),
             expected.arg(FCodes.NameA, FCodes.NameB, FCodes.ProductId, FCodes.ProductName));

    DM->LoadPolishTexts();
    const QString polish = ScanReportText(FNICs, FDevices);
    QVERIFY(polish.contains(u"\n        Właściwości urządzenia\n"_s));
    QVERIFY(polish.contains(u"\n    Nierozpoznane urządzenia\n"_s));
    QVERIFY(polish.endsWith(u"eth1: Unplugged, 0.0.0.0/0.0.0.0, Nieaktywne\n"_s));
}

void TestScanReport::terminalSafeText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("safe");

    QTest::newRow("plain") << u"XPort - 01"_s << u"XPort - 01"_s;
    QTest::newRow("escape sequence")
        << u"\x1b[2J\x1b]0;title\x07"_s << u"\uFFFD[2J\uFFFD]0;title\uFFFD"_s;
    QTest::newRow("line breaks and tab") << u"a\nb\rc\td"_s << u"a\uFFFDb\uFFFDc\uFFFDd"_s;
    QTest::newRow("lowest and highest C0") << u"\x01\x1f "_s << u"\uFFFD\uFFFD "_s;
    QTest::newRow("DEL") << u"~\x7f"_s << u"~\uFFFD"_s;
    QTest::newRow("C1 bounds and CSI")
        << u"\u0080\u009b\u009f\u00a0"_s << u"\uFFFD\uFFFD\uFFFD\u00a0"_s;
    QTest::newRow("Polish and astral kept") << u"żółć \U0001F600"_s << u"żółć \U0001F600"_s;
}

void TestScanReport::terminalSafeText() {
    QFETCH(QString, text);
    QFETCH(QString, safe);
    QCOMPARE(TerminalSafeText(text), safe);
}

void TestScanReport::textReplacesControls() {
    TDevice evil = MakeDevice(u"192.168.1.66"_s, u"192.168.1.5"_s, DiscoveryKind::Digi, 1,
                              u"\x1b[31mRed\x1b[0m"_s, QString());
    evil.ModuleProperties = {{PropertyId::Hardware, u"rev\nA\u009b2J\x7f"_s}};
    FDevices = {evil};
    FNICs.AssignDevices(FDevices);

    const QString text = ScanReportText(FNICs, FDevices);
    QVERIFY(text.contains(u"        192.168.1.66 (\uFFFD[31mRed\uFFFD[0m)\n"_s));
    QVERIFY(text.contains(u"                Hardware: rev\uFFFDA\uFFFD2J\uFFFD\n"_s));
    for (const QChar c : text)
        QVERIFY(c == u'\n' || (c >= u' ' && c != u'\x7f' && (c < u'\u0080' || c > u'\u009f')));
}

QTEST_GUILESS_MAIN(TestScanReport)
#include "tst_scanreport.moc"
