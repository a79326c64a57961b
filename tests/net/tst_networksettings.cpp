// The network settings a technician types for a module, and its MAC: what is
// taken, what is refused and why, in the user's words.

#include "address_spec.h"
#include "catalogue.h"
#include "network_settings.h"
#include "outcome_texts.h"
#include "texts.h"

#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Checks the parser of typed network settings, the sentence a refusal is shown as, and the MAC
// parser, from tables of texts and expected results. Each slot ending in _data fills a table, and
// Qt Test then runs the slot of the same name once for each row. The slots share one text
// catalogue, which is loaded in English before the first table and has to be in English again
// whenever a slot ends.
Q_DECLARE_METATYPE(TNetworkSettingsError)

char* toString(TNetworkSettingsError error) {
    // The enumerator's number is the index, so the names must stand in the order of the enum, and
    // a new enumerator needs its name here. Qt Test calls this overload to print a failed
    // comparison and frees the copy with delete[], which is why the literal goes through qstrdup.
    static const char* const names[] = {"None",       "BadIP",     "BadMask",
                                        "BadGateway", "IPNotHost", "GatewayOutside"};
    return qstrdup(names[static_cast<int>(error)]);
}

namespace {

// Builds an address with its first octet in the top byte: Ip(10, 77, 1, 1) is 0x0A4D0101. The
// parameters are unsigned so that shifting an octet of 128 or more by 24 cannot overflow a signed
// int. Octets are not masked, so each must be at most 255.
constexpr quint32 Ip(quint32 a, quint32 b, quint32 c, quint32 d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

} // namespace

class TestNetworkSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void settings_data();
    void settings();
    void reasons_data();
    void reasons();
    void mac_data();
    void mac();

private:
    // Owns the catalogue for the whole run; DM is only a second pointer to it.
    std::unique_ptr<TDM> FDM;
};

void TestNetworkSettings::initTestCase() {
    // Comes before the catalogue is made, so that standard paths looked up from here on lead to
    // Qt's test locations and not to the user's own.
    QStandardPaths::setTestModeEnabled(true);
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    DM = FDM.get();
    FDM->LoadTexts(LangEnglish);
}

void TestNetworkSettings::settings_data() {
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<TNetworkSettingsError>("error");
    QTest::addColumn<quint32>("gatewayValue");

    const auto ok = TNetworkSettingsError::None;
    QTest::newRow("usual") << u"10.77.1.50"_s << u"255.255.255.0"_s << u"10.77.1.1"_s << ok
                           << Ip(10, 77, 1, 1);
    // The blanks reach the parser as typed; settings() trims only the texts it computes its
    // expected values from.
    QTest::newRow("blanks around")
        << u" 10.77.1.50 "_s << u"255.255.255.0 "_s << u" 10.77.1.1"_s << ok << Ip(10, 77, 1, 1);
    QTest::newRow("no gateway") << u"10.77.1.50"_s << u"255.255.255.0"_s << QString() << ok << 0u;
    // Written out or left empty, a missing gateway gives the value 0.
    QTest::newRow("gateway 0.0.0.0")
        << u"10.77.1.50"_s << u"255.255.255.0"_s << u"0.0.0.0"_s << ok << 0u;
    QTest::newRow("/30") << u"10.0.0.1"_s << u"255.255.255.252"_s << u"10.0.0.2"_s << ok
                         << Ip(10, 0, 0, 2);
    QTest::newRow("/8") << u"10.200.0.1"_s << u"255.0.0.0"_s << u"10.0.0.1"_s << ok
                        << Ip(10, 0, 0, 1);

    // For rows without a gateway value to compare: the refused ones, where settings() stops at the
    // error, and an accepted one with no gateway, where 0 is the right value.
    const auto row = [](const char* name, const QString& ip, const QString& mask,
                        const QString& gateway, TNetworkSettingsError error) {
        QTest::newRow(name) << ip << mask << gateway << error << 0u;
    };
    row("empty address", {}, u"255.255.255.0"_s, {}, TNetworkSettingsError::BadIP);
    row("octet 256", u"10.77.1.256"_s, u"255.255.255.0"_s, {}, TNetworkSettingsError::BadIP);
    // Some parsers read a leading zero as octal, making 050 into 40, so the text is refused rather
    // than guessed at.
    row("leading zero", u"10.77.1.050"_s, u"255.255.255.0"_s, {}, TNetworkSettingsError::BadIP);
    row("three parts", u"10.77.1"_s, u"255.255.255.0"_s, {}, TNetworkSettingsError::BadIP);
    row("hex", u"0x0a.77.1.5"_s, u"255.255.255.0"_s, {}, TNetworkSettingsError::BadIP);
    row("mask with a hole", u"10.77.1.50"_s, u"255.255.0.255"_s, {},
        TNetworkSettingsError::BadMask);
    // With the accepted /30 and /8 above, this row and the next pin the limits of the mask from
    // both sides.
    row("mask /31", u"10.77.1.50"_s, u"255.255.255.254"_s, {}, TNetworkSettingsError::BadMask);
    row("mask /7", u"10.77.1.50"_s, u"254.0.0.0"_s, {}, TNetworkSettingsError::BadMask);
    row("mask as a prefix", u"10.77.1.50"_s, u"24"_s, {}, TNetworkSettingsError::BadMask);
    row("subnet's own address", u"10.77.1.0"_s, u"255.255.255.0"_s, {},
        TNetworkSettingsError::IPNotHost);
    row("broadcast", u"10.77.1.255"_s, u"255.255.255.0"_s, {}, TNetworkSettingsError::IPNotHost);
    // The host part, 128, is neither all zeros nor all ones, so the refusal comes from the
    // multicast range and not from the subnet.
    row("multicast", u"224.0.5.128"_s, u"255.255.255.0"_s, {}, TNetworkSettingsError::IPNotHost);
    row("loopback", u"127.0.0.5"_s, u"255.0.0.0"_s, {}, TNetworkSettingsError::IPNotHost);
    row("zero", u"0.0.0.0"_s, u"255.255.255.0"_s, {}, TNetworkSettingsError::IPNotHost);
    row("0.x.x.x, its own /8", u"0.1.2.3"_s, u"255.0.0.0"_s, {}, TNetworkSettingsError::IPNotHost);
    row("0.x.x.x, a /24", u"0.77.1.50"_s, u"255.255.255.0"_s, {}, TNetworkSettingsError::IPNotHost);
    row("gateway 0.x.x.x", u"10.77.1.50"_s, u"255.255.255.0"_s, u"0.77.1.1"_s,
        TNetworkSettingsError::GatewayOutside);
    row("1.x.x.x is a host", u"1.0.0.1"_s, u"255.0.0.0"_s, {}, TNetworkSettingsError::None);
    row("gateway not an address", u"10.77.1.50"_s, u"255.255.255.0"_s, u"router"_s,
        TNetworkSettingsError::BadGateway);
    row("gateway in another subnet", u"10.77.1.50"_s, u"255.255.255.0"_s, u"10.77.2.1"_s,
        TNetworkSettingsError::GatewayOutside);
    // Lies in the right subnet, yet gives the same error as a foreign one: a gateway must be
    // another host than the module.
    row("gateway is the module", u"10.77.1.50"_s, u"255.255.255.0"_s, u"10.77.1.50"_s,
        TNetworkSettingsError::GatewayOutside);
    row("gateway is the broadcast", u"10.77.1.50"_s, u"255.255.255.0"_s, u"10.77.1.255"_s,
        TNetworkSettingsError::GatewayOutside);
}

void TestNetworkSettings::settings() {
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(TNetworkSettingsError, error);
    QFETCH(quint32, gatewayValue);

    const TNetworkSettings settings = ParseNetworkSettings(ip, mask, gateway);
    QCOMPARE(settings.Error, error);
    if (error != TNetworkSettingsError::None)
        return;
    // Expected address and mask come from ParseIPv4Address, whereas the gateway is compared with a
    // number built by Ip(), independent of any parser.
    QCOMPARE(settings.IP, ParseIPv4Address(ip.trimmed()).value());
    QCOMPARE(settings.Mask, ParseIPv4Address(mask.trimmed()).value());
    QCOMPARE(settings.Gateway, gatewayValue);
}

void TestNetworkSettings::reasons_data() {
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("polish");

    // Each input needs all three entries, address, mask and gateway, because reasons() reads them
    // by index; {} is an empty gateway.
    QTest::newRow("address") << QStringList{u"10.77.1.256"_s, u"255.255.255.0"_s, {}}
                             << u"\"10.77.1.256\" is not an IPv4 address."_s
                             << u"„10.77.1.256” nie jest adresem IPv4."_s;
    QTest::newRow("address in 0.0.0.0/8")
        << QStringList{u"0.1.2.3"_s, u"255.0.0.0"_s, {}}
        << u"0.1.2.3 cannot be the address of a module in this subnet."_s
        << u"0.1.2.3 nie może być adresem modułu w tej podsieci."_s;
    QTest::newRow("gateway")
        << QStringList{u"10.77.1.50"_s, u"255.255.255.0"_s, u"10.77.2.1"_s}
        << u"The gateway 10.77.2.1 is not another address in the module's subnet 10.77.1.0/24."_s
        << u"Brama 10.77.2.1 nie jest innym adresem w podsieci modułu 10.77.1.0/24."_s;
}

void TestNetworkSettings::reasons() {
    QFETCH(QStringList, input);
    QFETCH(QString, english);
    QFETCH(QString, polish);
    const TNetworkSettings settings = ParseNetworkSettings(input[0], input[1], input[2]);
    QCOMPARE(NetworkSettingsErrorText(settings), english);
    FDM->LoadTexts(LangPolish);
    const QString translated = NetworkSettingsErrorText(settings);
    // English returns before the comparison, since a failing QCOMPARE leaves the slot at once and
    // the next rows would then be read in Polish.
    FDM->LoadTexts(LangEnglish);
    QCOMPARE(translated, polish);
}

void TestNetworkSettings::mac_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    // A valid row must spell the same six bytes, because mac() compares each accepted text with
    // one fixed array.
    QTest::newRow("colons") << u"00:40:9D:00:01:12"_s << true;
    QTest::newRow("dashes, lower case") << u"00-40-9d-00-01-12"_s << true;
    QTest::newRow("mixed separators") << u"00:40-9D:00:01:12"_s << false;
    QTest::newRow("no separators") << u"00409D000112"_s << false;
    QTest::newRow("five bytes") << u"00:40:9D:00:01"_s << false;
    QTest::newRow("not hex") << u"00:40:9G:00:01:12"_s << false;
    QTest::newRow("trailing") << u"00:40:9D:00:01:12:"_s << false;
    QTest::newRow("dots") << u"00.40.9D.00.01.12"_s << false;
}

void TestNetworkSettings::mac() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto mac = ParseMACAddress(text);
    // A mismatch returns here, so the dereference below is reached only with a value present.
    QCOMPARE(mac.has_value(), valid);
    if (valid)
        QCOMPARE(*mac, (std::array<std::uint8_t, 6>{0x00, 0x40, 0x9D, 0x00, 0x01, 0x12}));
}

QTEST_GUILESS_MAIN(TestNetworkSettings)
#include "tst_networksettings.moc"
