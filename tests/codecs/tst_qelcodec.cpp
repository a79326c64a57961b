/*
 * Checks how a QEL discovery datagram becomes a TDevice. The data slot builds datagrams from tag,
 * length and value and lists the properties expected in the module and device lists; decode runs
 * DecodeQELReply and compares the record, including the addresses that come from the call's
 * arguments and not from the bytes. Type codes are looked up at run time, so initTestCase has to
 * set up the catalogue before a row is built. A separate table checks the mapping of tags to
 * property ids.
 */
#include "codec_test_support.h"
#include "qel_codec.h"

#include <QTest>

#include <memory>

// Replies of the maker's discovery protocol turned into records.
class TestQELCodec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void request();
    void tagToPropertyId_data();
    void tagToPropertyId();
    void decode_data();
    void decode();

private:
    std::unique_ptr<TCatalogueFixture> FCatalogue;
};

namespace {

// Handed to the decoder as arguments; the record must repeat them although no datagram here
// carries either.
const QString Peer = QStringLiteral("192.168.1.20");
const QString Local = QStringLiteral("192.168.1.2");

// Every reply's list starts with the source address and the maker.
TPropertyList Head(const TPropertyList& rest = {}) {
    // The properties in rest follow in the order of their fields, since the lists are compared
    // element by element.
    return TPropertyList{{PropertyId::IP, Peer}, MakerProperty(PropertyId::Producer)} + rest;
}

// A type code as the record keeps it: the catalogue's name is the window's business.
TProperty Code(std::uint8_t id, const QString& code) {
    return CodeProperty(id, TValueKind::ModelCode, code);
}

// A string literal passed as value ends at its first zero byte, so values with zeros inside go
// through Bytes.
QByteArray Field(int tag, const QByteArray& value) {
    return Bytes({tag, int(value.size())}) + value;
}

} // namespace

void TestQELCodec::initTestCase() {
    FCatalogue = std::make_unique<TCatalogueFixture>();
    // A failed check here makes Qt Test skip the test functions, so no row is built from an empty
    // code.
    QVERIFY(!PlainCode().isEmpty());
    QVERIFY(!UnknownCode().isEmpty());
}

void TestQELCodec::cleanupTestCase() {
    FCatalogue.reset();
}

void TestQELCodec::request() {
    QCOMPARE(QELRequest(), QByteArray("QEL?"));
}

void TestQELCodec::tagToPropertyId_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("id");

    // Plain numbers on both sides, so renumbering a property id makes a row fail. Tag 0 has an id
    // here, yet the decoder adds nothing for it, as the row of ignored tags shows.
    const std::pair<int, int> mapped[] = {{0, 7}, {1, 14}, {3, 1},  {4, 6},   {6, 3},
                                          {7, 4}, {8, 5},  {9, 11}, {10, 12}, {11, 15}};
    for (const auto& [tag, id] : mapped)
        QTest::addRow("tag %d", tag) << tag << id;
    // Id 0 stands for no property. 255 is the highest value a tag byte can have.
    for (const int tag : {2, 5, 12, 13, 255})
        QTest::addRow("unmapped %d", tag) << tag << 0;
}

void TestQELCodec::tagToPropertyId() {
    QFETCH(int, tag);
    QFETCH(int, id);
    QCOMPARE(int(QELTagToPropertyId(std::uint8_t(tag))), id);
}

void TestQELCodec::decode_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<TPropertyList>("moduleProperties");
    QTest::addColumn<TPropertyList>("deviceProperties");
    QTest::addColumn<QString>("moduleType");
    QTest::addColumn<bool>("standalone");

    using namespace PropertyId;
    const QString plain = PlainCode();
    const QString unknown = UnknownCode();

    QTest::newRow("five-byte hardware text")
        << Bytes({9, 3, 0x61, 0x62, 0x63}) << Head({{Hardware, QStringLiteral("abc")}})
        << TPropertyList() << QString() << false;
    QTest::newRow("mac of six bytes") << Field(3, Bytes({0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}))
                                      << Head({{MAC, QStringLiteral("00:1A:2B:3C:4D:5E")}})
                                      << TPropertyList() << QString() << false;
    // A colon follows each byte but the sixth, so the seventh lands right behind 5E and brings a
    // colon of its own.
    QTest::newRow("mac of seven bytes")
        << Field(3, Bytes({0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f}))
        << Head({{MAC, QStringLiteral("00:1A:2B:3C:4D:5E6F:")}}) << TPropertyList() << QString()
        << false;
    // An empty number field still adds a row, with 0. The port is 0x23 * 256 + 0x8a = 8960 + 138 =
    // 9098.
    QTest::newRow("empty memory is 0, port big-endian")
        << Field(10, {}) + Field(4, Bytes({0x23, 0x8a}))
        << Head({NumberProperty(MemoryCapacity, 0), NumberProperty(Port, 9098)}) << TPropertyList()
        << QString() << false;
    // Numbers are signed 32-bit, so FF FF FF FF is -1. Of 01 00 00 01 00 the leading 01 is dropped
    // and 00 00 01 00 gives 256. A repeated tag adds a second row instead of replacing the first.
    QTest::newRow("memory: all ones, and five bytes keep the low 32 bits")
        << Field(10, Bytes({0xff, 0xff, 0xff, 0xff})) + Field(10, Bytes({1, 0, 0, 1, 0}))
        << Head({NumberProperty(MemoryCapacity, -1), NumberProperty(MemoryCapacity, 256)})
        << TPropertyList() << QString() << false;
    QTest::newRow("firmware") << Field(8, Bytes({2, 7})) + Field(8, Bytes({1, 123}))
                              << Head({VersionProperty(Firmware, 2, 7),
                                       VersionProperty(Firmware, 1, 123)})
                              << TPropertyList() << QString() << false;
    // Length 0: the version is still the next two bytes, and the walk goes on
    // from right after the length byte, reading them again as a field (tag 0,
    // ignored, length 2).
    QTest::newRow("firmware reads two bytes whatever its length")
        << Bytes({8, 0, 0, 2, 0xaa, 0xbb}) + Field(9, "z")
        << Head({VersionProperty(Firmware, 0, 2), {Hardware, QStringLiteral("z")}})
        << TPropertyList() << QString() << false;
    QTest::newRow("mask and gateway")
        << Field(6, Bytes({255, 255, 255, 0})) + Field(7, Bytes({192, 168, 1, 1}))
        << Head({{Mask, QStringLiteral("255.255.255.0")}, {Gateway, QStringLiteral("192.168.1.1")}})
        << TPropertyList() << QString() << false;
    // For addresses the fourth byte is the one without a separator, so three bytes end in a dot.
    QTest::newRow("short mask keeps the dot rule")
        << Field(6, Bytes({10, 0, 1})) << Head({{Mask, QStringLiteral("10.0.1.")}})
        << TPropertyList() << QString() << false;
    QTest::newRow("text keeps zero and high bytes")
        << Field(9, Bytes({0x41, 0, 0xe9, 0})) << Head({{Hardware, QStringLiteral("A\0\u00E9\0")}})
        << TPropertyList() << QString() << false;
    // Empty text fields leave no row, unlike the empty memory field above, and the reply still
    // decodes.
    QTest::newRow("empty renderings add nothing")
        << Field(3, {}) + Field(6, {}) + Field(7, {}) + Field(9, {}) << Head() << TPropertyList()
        << QString() << false;
    QTest::newRow("ignored tags") << Field(2, "abc") + Field(5, "x") + Field(12, {}) +
                                         Field(0, "zz") + Field(255, "q")
                                  << Head() << TPropertyList() << QString() << false;
    // Tag 12 announces 9 bytes and has 1. That passes because the value is not needed, and the
    // fields before it are kept.
    QTest::newRow("ignored last field running past the end")
        << Field(9, "a") + Bytes({12, 9, 1}) << Head({{Hardware, QStringLiteral("a")}})
        << TPropertyList() << QString() << false;

    // The marker comes last and still moves the rows of the fields before it, address and maker
    // included.
    QTest::newRow("standalone moves everything to the device list")
        << Field(9, "a") + Field(11, Bytes({0xaa})) << TPropertyList()
        << Head({{Hardware, QStringLiteral("a")}}) << QString() << true;
    QTest::newRow("marker 0x55 stays a module")
        << Field(9, "a") + Field(11, Bytes({0x55})) << Head({{Hardware, QStringLiteral("a")}})
        << TPropertyList() << QString() << false;
    // Only a value of exactly one byte counts as a marker, even if both bytes are AA.
    QTest::newRow("marker of two bytes is ignored")
        << Field(11, Bytes({0xaa, 0xaa})) + Field(9, "a") << Head({{Hardware, QStringLiteral("a")}})
        << TPropertyList() << QString() << false;
    // The last marker decides: the later 0 undoes AA, and in the next row a later AA wins over the
    // 1.
    QTest::newRow("later marker overrides")
        << Field(11, Bytes({0xaa})) + Field(9, "a") + Field(11, Bytes({0}))
        << Head({{Hardware, QStringLiteral("a")}}) << TPropertyList() << QString() << false;
    QTest::newRow("standalone after a cleared marker")
        << Field(11, Bytes({1})) + Field(11, Bytes({0xaa})) << TPropertyList() << Head()
        << QString() << true;

    QTest::newRow("known type code is kept as its code")
        << Field(1, TypeCodeBytes(plain)) << Head({Code(ID, plain)}) << TPropertyList() << plain
        << false;
    // The leading blank and the two zero bytes are cut off, so the ID row and ModuleType both hold
    // the bare code.
    QTest::newRow("unknown type code is kept trimmed")
        << Field(1, " " + unknown.toLatin1() + Bytes({0, 0})) << Head({Code(ID, unknown)})
        << TPropertyList() << unknown << false;
    // A field with bytes in it adds an ID row even if trimming leaves nothing; the field of length
    // 0 in the next row adds none.
    QTest::newRow("type code of blanks gives an empty ID")
        << Field(1, "    ") << Head({Code(ID, QString())}) << TPropertyList() << QString() << false;
    QTest::newRow("empty type code adds nothing")
        << Field(1, {}) + Field(9, "a") << Head({{Hardware, QStringLiteral("a")}})
        << TPropertyList() << QString() << false;
    QTest::newRow("repeated type code: each adds, the last sets the type")
        << Field(1, unknown.toLatin1()) + Field(1, plain.toLatin1())
        << Head({Code(ID, unknown), Code(ID, plain)}) << TPropertyList() << plain << false;
    // A marker ahead of the other fields works like one behind them, and the type still goes to
    // ModuleType.
    QTest::newRow("standalone with a type code")
        << Field(11, Bytes({0xaa})) + Field(1, plain.toLatin1()) + Field(8, Bytes({1, 5}))
        << TPropertyList() << Head({Code(ID, plain), VersionProperty(Firmware, 1, 5)}) << plain
        << true;
}

void TestQELCodec::decode() {
    QFETCH(QByteArray, datagram);
    QFETCH(TPropertyList, moduleProperties);
    QFETCH(TPropertyList, deviceProperties);
    QFETCH(QString, moduleType);
    QFETCH(bool, standalone);

    const std::optional<TDevice> device = DecodeQELReply(datagram, Peer, Local);
    // Leaves the slot on failure, so the lines below never read an empty optional.
    QVERIFY(device.has_value());
    QCOMPARE(device->ModuleProperties, moduleProperties);
    QCOMPARE(device->DeviceProperties, deviceProperties);
    QCOMPARE(device->ModuleType, moduleType);
    // The record keeps the flag as a byte, and QCOMPARE wants the same type on both sides.
    QCOMPARE(device->Standalone, std::uint8_t(standalone ? 1 : 0));
    QCOMPARE(device->IP, Peer);
    QCOMPARE(device->LocalIP, Local);
    QCOMPARE(device->Kind, DiscoveryKind::QEL);
    QCOMPARE(device->NoAnswer, std::uint8_t(0));
    // Discovery fills ModuleType only; DeviceType is set by ApplyIdentification, from the
    // controller's own answer.
    QVERIFY(device->DeviceType.isEmpty());
}

QTEST_GUILESS_MAIN(TestQELCodec)
#include "tst_qelcodec.moc"
