/*
 * Checks the two steps of a controller query: a three-byte handshake reply tells the length of the
 * identification to expect, and the identification gives a type, rows and the choice between
 * module and device. ShortReply and LongReply build its two layouts byte by byte. Expected rows
 * are compared as text through PropertyValueText, because the decoded ones hold codes and numbers
 * that become text only when shown. The last pair of slots applies an identification to a filled
 * record and compares the outcome.
 */
#include "catalogue.h"
#include "codec_test_support.h"
#include "controller_query_codec.h"
#include "property_values.h"

#include <QTest>

#include <memory>

// The handshake and identification replies of the controller query, and how an
// identification lands in a record. Type codes come from the catalogue at run
// time: which models report memory and speed is the product list's business.
class TestTCPQueryCodec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void requests();
    void handshake_data();
    void handshake();
    void typeCode_data();
    void typeCode();
    void rows_data();
    void rows();
    void rowsInLanguageOfDisplay();
    void apply_data();
    void apply();

private:
    // Shared by the slots, language included: one that switches the texts has to switch them back.
    std::unique_ptr<TCatalogueFixture> FCatalogue;
};

namespace {

// Bytes nobody reads are 0x5A, so reading the wrong offset changes a row.
QByteArray ShortReply(const QByteArray& type, int firmwareMajor, int firmwareMinor,
                      int hardwareMajor, int hardwareMinor, const QByteArray& memory, int speed) {
    // With a four-byte type, firmware is at 4 and 5, hardware at 6 and 7, memory at 8 to 11 and
    // speed at 12. A type of another length would shift everything behind it.
    QByteArray reply = type + Bytes({firmwareMajor, firmwareMinor, hardwareMajor, hardwareMinor}) +
                       memory + Bytes({speed});
    // Pads the 13 bytes built so far to the full 21. leftJustified does not shorten a longer array
    // here, so oversized parts would give a reply of the wrong length.
    return reply.leftJustified(ShortIdentificationLength, '\x5A');
}

QByteArray LongReply(const QByteArray& type, int firmwareMajor, int firmwareMinor,
                     const QByteArray& hardware, const QByteArray& memory, int speed) {
    // Hardware takes four bytes here instead of two, which moves memory to 10 to 13 and speed to
    // 14.
    QByteArray reply =
        type + Bytes({firmwareMajor, firmwareMinor}) + hardware + memory + Bytes({speed});
    return reply.leftJustified(LongIdentificationLength, '\x5A');
}

const QByteArray Memory256 = Bytes({0, 0, 1, 0});
const QByteArray MemoryAllOnes = Bytes({0xff, 0xff, 0xff, 0xff});

// Rows as the window shows them: (property id, text).
using TRenderedRows = QList<std::pair<std::uint8_t, QString>>;

TRenderedRows BaseRows(const QString& name, const QString& hardware, const QString& firmware) {
    // The order counts, as lists are compared in sequence: name, hardware, firmware, then memory
    // and speed where the type has them.
    return {{PropertyId::Name, name},
            {PropertyId::Hardware, hardware},
            {PropertyId::ControllerFirmware, firmware}};
}

TRenderedRows SpeedRows(const QString& memory, const QString& speed) {
    return {{PropertyId::MemoryCapacity, memory}, {PropertyId::CommSpeed, speed}};
}

TRenderedRows Rendered(const TPropertyList& rows) {
    // The text comes out in the language loaded at the time of this call, whatever was loaded when
    // the rows were decoded.
    TRenderedRows rendered;
    for (const TProperty& row : rows)
        rendered.append({row.Id, PropertyValueText(row)});
    return rendered;
}

// The kind each row of an identification keeps: codes and numbers, the
// hardware as sent; never a text of the catalogue.
TValueKind ExpectedKind(std::uint8_t id) {
    // Hardware falls under default: both reply forms deliver it as finished text, the short one as
    // two numbers joined by a dot.
    switch (id) {
    case PropertyId::Name:
        return TValueKind::ControllerModel;
    case PropertyId::ControllerFirmware:
        return TValueKind::Version;
    case PropertyId::MemoryCapacity:
        return TValueKind::Number;
    case PropertyId::CommSpeed:
        return TValueKind::Speed;
    default:
        return TValueKind::Text;
    }
}

const QString M1 = QStringLiteral("M1");
const QString M2 = QStringLiteral("M2");

} // namespace

void TestTCPQueryCodec::initTestCase() {
    FCatalogue = std::make_unique<TCatalogueFixture>();
    // An empty code would make its rows meaningless. A failure here keeps Qt Test from running the
    // test slots at all.
    QVERIFY(!OnOffSpeedCode().isEmpty());
    QVERIFY(!RangedSpeedCode().isEmpty());
    QVERIFY(!PlainCode().isEmpty());
    QVERIFY(!NamedOnModuleCode().isEmpty());
    QVERIFY(!UnknownCode().isEmpty());
}

void TestTCPQueryCodec::cleanupTestCase() {
    FCatalogue.reset();
}

void TestTCPQueryCodec::requests() {
    QCOMPARE(HandshakeRequest(), QByteArray("QEL?"));
    QCOMPARE(IdentificationRequest(), QByteArray("QELi"));
}

void TestTCPQueryCodec::handshake_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("identificationLength"); // 0: not a handshake reply

    // Form 1 announces 21 bytes; the other values tried, 0, 2 and 255, announce 23.
    QTest::newRow("form 1: short") << QByteArray("Ok\x01") << 21;
    // Made with Bytes because a literal turned into a QByteArray would end at the zero and leave
    // only two bytes.
    QTest::newRow("form 0: long") << Bytes({'O', 'k', 0}) << 23;
    QTest::newRow("form 2: long") << QByteArray("Ok\x02") << 23;
    QTest::newRow("form 255: long") << QByteArray("Ok\xff") << 23;
    QTest::newRow("upper-case K") << QByteArray("OK\x01") << 0;
    QTest::newRow("lower-case o") << QByteArray("ok\x01") << 0;
    QTest::newRow("reversed") << QByteArray("kO\x01") << 0;
    QTest::newRow("two bytes") << QByteArray("Ok") << 0;
    QTest::newRow("four bytes") << QByteArray("Ok\x01\x01") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestTCPQueryCodec::handshake() {
    QFETCH(QByteArray, reply);
    QFETCH(int, identificationLength);
    // 0 can stand for a refused reply because neither form has that length.
    QCOMPARE(DecodeHandshakeReply(reply).value_or(0), identificationLength);
}

void TestTCPQueryCodec::typeCode_data() {
    QTest::addColumn<QByteArray>("typeBytes");
    QTest::addColumn<QString>("type");

    // The same trimming as TrimControls: codes up to 32 go from both ends and stay inside. A type
    // of blanks becomes empty, and the reply still decodes.
    QTest::newRow("zero padding") << Bytes({0x41, 0x42, 0, 0}) << QStringLiteral("AB");
    QTest::newRow("leading blank") << Bytes({0x20, 0x41, 0x42, 0x43}) << QStringLiteral("ABC");
    QTest::newRow("controls both ends") << Bytes({0x01, 0x41, 0x42, 0x1f}) << QStringLiteral("AB");
    QTest::newRow("inner blank stays") << QByteArray("A B ") << QStringLiteral("A B");
    QTest::newRow("above 32 stays")
        << Bytes({0x7f, 0x41, 0xa0, 0}) << QStringLiteral("\u007FA\u00A0");
    QTest::newRow("all blank") << QByteArray("    ") << QString();
}

void TestTCPQueryCodec::typeCode() {
    QFETCH(QByteArray, typeBytes);
    QFETCH(QString, type);

    // The type fills the first four bytes of both forms, so one expectation serves the two.
    for (const QByteArray& reply : {ShortReply(typeBytes, 1, 0, 1, 0, Memory256, 0),
                                    LongReply(typeBytes, 1, 0, "HW01", Memory256, 0)}) {
        const std::optional<TIdentification> identification = DecodeIdentificationReply(reply);
        QVERIFY(identification.has_value());
        QCOMPARE(identification->DeviceType, type);
    }
}

void TestTCPQueryCodec::rows_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("onModule");
    QTest::addColumn<TRenderedRows>("rows");

    const QString unknown = UnknownCode();
    const QString plain = PlainCode();
    const QString onOff = OnOffSpeedCode();
    const QString ranged = RangedSpeedCode();
    const QString onModule = NamedOnModuleCode();
    const auto wire = [](const QString& code) { return TypeCodeBytes(code); };

    // The reply carries memory and speed, but an unknown code yields no rows for them. Hardware 1,
    // 5 is written 1.5, while firmware 2, 5 is padded to 2.05.
    QTest::newRow("unknown code: three rows")
        << ShortReply(wire(unknown), 2, 5, 1, 5, Memory256, 2) << unknown << false
        << BaseRows(QStringLiteral("Unknown device"), QStringLiteral("1.5"),
                    QStringLiteral("2.05"));
    // This code gets its model name from the catalogue and still has no memory or speed row,
    // although the reply holds both values.
    QTest::newRow("short hardware is plain decimal")
        << ShortReply(wire(plain), 1, 123, 10, 0, Memory256, 2) << plain << false
        << BaseRows(ModelName(plain), QStringLiteral("10.0"), QStringLiteral("1.123"));
    // Neither the leading blank nor the closing zero is cut, unlike in the type code.
    QTest::newRow("long hardware is four untrimmed characters")
        << LongReply(wire(plain), 0, 0, Bytes({0x20, 0x48, 0x31, 0}), Memory256, 2) << plain
        << false << BaseRows(ModelName(plain), QStringLiteral(" H1\0"), QStringLiteral("0.00"));

    // For an on/off type speed 0 gives M1, and the other values tried, 1 and 255, give M2.
    QTest::newRow("on/off speed 1 is M2")
        << ShortReply(wire(onOff), 3, 1, 2, 0, Memory256, 1) << onOff << false
        << BaseRows(ModelName(onOff), QStringLiteral("2.0"), QStringLiteral("3.01")) +
               SpeedRows(QStringLiteral("256"), M2);
    QTest::newRow("on/off speed 0 is M1, capacity written signed")
        << ShortReply(wire(onOff), 3, 1, 2, 0, MemoryAllOnes, 0) << onOff << false
        << BaseRows(ModelName(onOff), QStringLiteral("2.0"), QStringLiteral("3.01")) +
               SpeedRows(QStringLiteral("-1"), M1);
    QTest::newRow("on/off speed 255 is M2, long form")
        << LongReply(wire(onOff), 3, 1, "V2.0", Memory256, 255) << onOff << false
        << BaseRows(ModelName(onOff), QStringLiteral("V2.0"), QStringLiteral("3.01")) +
               SpeedRows(QStringLiteral("256"), M2);

    // For a ranged type 0 and 1 give M1 and 2 gives M2. The byte 1 thus reads differently from the
    // on/off rows, so the type must be known before the speed can be rendered.
    QTest::newRow("ranged speed 1 is M1")
        << ShortReply(wire(ranged), 1, 0, 1, 0, Memory256, 1) << ranged << false
        << BaseRows(ModelName(ranged), QStringLiteral("1.0"), QStringLiteral("1.00")) +
               SpeedRows(QStringLiteral("256"), M1);
    QTest::newRow("ranged speed 2 is M2")
        << ShortReply(wire(ranged), 1, 0, 1, 0, Memory256, 2) << ranged << false
        << BaseRows(ModelName(ranged), QStringLiteral("1.0"), QStringLiteral("1.00")) +
               SpeedRows(QStringLiteral("256"), M2);
    QTest::newRow("ranged speed 0 is M1")
        << ShortReply(wire(ranged), 1, 0, 1, 0, Memory256, 0) << ranged << false
        << BaseRows(ModelName(ranged), QStringLiteral("1.0"), QStringLiteral("1.00")) +
               SpeedRows(QStringLiteral("256"), M1);
    // Memory 00 00 02 00 puts a 2 where the short form keeps the speed.
    QTest::newRow("ranged, long form reads its own offsets")
        << LongReply(wire(ranged), 1, 0, "R1.0", Bytes({0, 0, 2, 0}), 0) << ranged << false
        << BaseRows(ModelName(ranged), QStringLiteral("R1.0"), QStringLiteral("1.00")) +
               SpeedRows(QStringLiteral("512"), M1);

    // The code comes from the catalogue, so its abilities aren't fixed here and the expected rows
    // are built from what the catalogue says about it.
    TRenderedRows moduleRows =
        BaseRows(ModelName(onModule), QStringLiteral("1.0"), QStringLiteral("1.00"));
    // The reply below sends speed 1, which is M2 for an on/off type and M1 for a ranged one. A
    // type without memory and speed keeps the three base rows.
    if (DM->IsTypeWithMemoryAndSpeed(onModule))
        moduleRows +=
            SpeedRows(QStringLiteral("256"), DM->IsTypeWithOnOffSpeed(onModule) ? M2 : M1);
    QTest::newRow("named on module")
        << ShortReply(wire(onModule), 1, 0, 1, 0, Memory256, 1) << onModule << true << moduleRows;
}

void TestTCPQueryCodec::rows() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, type);
    QFETCH(bool, onModule);
    QFETCH(TRenderedRows, rows);

    const std::optional<TIdentification> identification = DecodeIdentificationReply(reply);
    QVERIFY(identification.has_value());
    QCOMPARE(identification->DeviceType, type);
    QCOMPARE(identification->OnModule, onModule);
    // Checks the stored form before the text: two kinds may render alike, and comparing text alone
    // would miss a wrong one.
    for (const TProperty& row : identification->Rows) {
        QCOMPARE(row.Kind, ExpectedKind(row.Id));
        // The type travels with the rows its rendering depends on.
        if (row.Kind == TValueKind::ControllerModel || row.Kind == TValueKind::Speed)
            QCOMPARE(row.Text, type);
    }
    QCOMPARE(Rendered(identification->Rows), rows);
}

void TestTCPQueryCodec::rowsInLanguageOfDisplay() {
    // Decoded in English, shown after a switch to Polish: the rows hold no text
    // of the moment they were decoded.
    const std::optional<TIdentification> identification = DecodeIdentificationReply(
        ShortReply(TypeCodeBytes(UnknownCode()), 1, 0, 1, 0, Memory256, 0));
    QVERIFY(identification.has_value());
    // The first row is the name, and for an unknown code its text is a phrase that depends on the
    // language.
    QCOMPARE(PropertyValueText(identification->Rows.first()), QStringLiteral("Unknown device"));

    FCatalogue->dm().LoadPolishTexts();
    const QString polish = PropertyValueText(identification->Rows.first());
    // Switched back before the comparison, since a failed QCOMPARE leaves the slot at once and
    // later slots would run with Polish texts.
    FCatalogue->dm().LoadEnglishTexts();
    QCOMPARE(polish, QStringLiteral("Nieznane urządzenie"));
}

void TestTCPQueryCodec::apply_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("onModule");

    QTest::newRow("device properties") << PlainCode() << false;
    QTest::newRow("module properties") << NamedOnModuleCode() << true;
}

void TestTCPQueryCodec::apply() {
    QFETCH(QString, code);
    QFETCH(bool, onModule);

    const std::optional<TIdentification> identification =
        DecodeIdentificationReply(ShortReply(TypeCodeBytes(code), 1, 0, 1, 0, Memory256, 0));
    QVERIFY(identification.has_value());
    QCOMPARE(identification->OnModule, onModule);

    // A record already filled by discovery: the addresses, Kind and ModuleType have to survive the
    // identification unchanged.
    TDevice before;
    before.IP = QStringLiteral("10.0.0.5");
    before.LocalIP = QStringLiteral("10.0.0.1");
    before.Kind = DiscoveryKind::Digi;
    before.ModuleType = QStringLiteral("PortServer");
    // Starts at 1 so that the reset to 0 can be seen.
    before.NoAnswer = 1;
    before.ModuleProperties = {{PropertyId::Producer, QStringLiteral("DIGI")}};
    // This older name stays, because new rows are appended and not merged. In the device case the
    // list ends up with two Name rows.
    before.DeviceProperties = {{PropertyId::Name, QStringLiteral("from an earlier query")}};

    TDevice expected = before;
    // DeviceType is replaced, NoAnswer is cleared and the rows go to the end of one list. The
    // conditional below yields that list itself and not a copy, so += changes expected.
    expected.DeviceType = identification->DeviceType;
    expected.NoAnswer = 0;
    (onModule ? expected.ModuleProperties : expected.DeviceProperties) += identification->Rows;

    TDevice device = before;
    ApplyIdentification(device, *identification);
    QCOMPARE(device, expected);
}

// Runs without a GUI. The .moc file is included below because the Q_OBJECT class is declared in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestTCPQueryCodec)
#include "tst_tcpquerycodec.moc"
