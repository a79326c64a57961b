/*
 * Feeds hand-built ADDP datagrams to the decoder and compares the resulting record with the
 * expected rows. Response and Field assemble the bytes, and Head puts the producer row that each
 * decoded record starts with in front of the expected list. The request bytes and the tag mapping
 * are checked on their own. Every decode row must yield a record, so rejected datagrams have no
 * place in that table.
 */
#include "addp_codec.h"
#include "codec_test_support.h"

#include <QTest>

// Digi ADDP discovery responses turned into records. The codec reads no
// catalogue, so no data module is set up.
class TestADDPCodec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void request();
    // Qt Test runs a _data slot first to fill the table, then calls the slot of the same name once
    // per row.
    void tagToPropertyId_data();
    void tagToPropertyId();
    void decode_data();
    void decode();
};

namespace {

const QString Peer = QStringLiteral("192.168.1.10");
const QString Local = QStringLiteral("192.168.1.2");

// "DIGI", message type 0x0002 (discovery response), then a payload length that
// the walk reads as the value of an ignored field.
QByteArray Response(const QByteArray& fields) {
    // From offset 4 the bytes 0, 2, 0, n read as tag 0 with length 2 and value {0, n}, which
    // brings the walk to the first real field at offset 8. Only one length byte is filled in, so
    // fields must stay under 256 bytes.
    return QByteArray("DIGI") + Bytes({0, 2, 0, int(fields.size())}) + fields;
}

QByteArray Field(int tag, const QByteArray& value) {
    return Bytes({tag, int(value.size())}) + value;
}

TPropertyList Head(const TPropertyList& rest = {}) {
    return TPropertyList{{PropertyId::Producer, QStringLiteral("DIGI")}} + rest;
}

} // namespace

void TestADDPCodec::request() {
    QCOMPARE(ADDPRequest(),
             QByteArray("DIGI") + Bytes({0, 1, 0, 6, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}));
}

void TestADDPCodec::tagToPropertyId_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("id");

    // Id 0 is expected for tag 13 as well as for the unmapped tags below, so the id alone cannot
    // tell a name from an ignored field.
    const std::pair<int, int> mapped[] = {{1, 1}, {2, 2}, {3, 3}, {8, 5}, {11, 4}, {13, 0}};
    for (const auto& [tag, id] : mapped)
        QTest::addRow("tag %d", tag) << tag << id;
    for (const int tag : {0, 4, 7, 12, 14, 255})
        QTest::addRow("unmapped %d", tag) << tag << 0;
}

void TestADDPCodec::tagToPropertyId() {
    QFETCH(int, tag);
    QFETCH(int, id);
    QCOMPARE(int(DigiTagToPropertyId(std::uint8_t(tag))), id);
}

void TestADDPCodec::decode_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<TPropertyList>("moduleProperties");
    QTest::addColumn<QString>("moduleType");

    using namespace PropertyId;

    // Written out byte by byte, without Response and Field, as a check independent of those
    // helpers. The length 0x0e is 14: 2 + 6 bytes for the MAC field and 2 + 4 for the address.
    QTest::newRow("mac and address")
        << QByteArray("DIGI") + Bytes({0x00, 0x02, 0x00, 0x0e, 0x01, 0x06, 0x00, 0x40, 0x9d, 0x31,
                                       0xa2, 0xb7, 0x02, 0x04, 0xc0, 0xa8, 0x01, 0x0a})
        << Head({{MAC, QStringLiteral("00:40:9D:31:A2:B7")}, {IP, QStringLiteral("192.168.1.10")}})
        << QString();
    // Rows follow the order of the fields, not of their ids. The name keeps its outer spaces and
    // the firmware text keeps its zero byte.
    QTest::newRow("every used field, in datagram order")
        << Response(Field(13, " PortServer ") + Field(3, Bytes({255, 255, 0, 0})) +
                    Field(11, Bytes({192, 168, 1, 1})) + Field(8, Bytes({0x38, 0x32, 0, 0x41})))
        << Head({{Name, QStringLiteral(" PortServer ")},
                 {Mask, QStringLiteral("255.255.0.0")},
                 {Gateway, QStringLiteral("192.168.1.1")},
                 {Firmware, QStringLiteral("82\0A")}})
        << QStringLiteral(" PortServer ");
    // The walk starts at the message type whatever its value.
    QTest::newRow("other message type walked from offset 4")
        << QByteArray("DIGI") + Field(2, Bytes({10, 0, 0, 1}))
        << Head({{IP, QStringLiteral("10.0.0.1")}}) << QString();
    QTest::newRow("odd lengths keep the separator rules")
        << Response(Field(1, Bytes({0xab})) + Field(2, Bytes({1, 2, 3, 4, 5})))
        << Head({{MAC, QStringLiteral("AB:")}, {IP, QStringLiteral("1.2.3.45.")}}) << QString();
    // The last name field is empty: it adds no row, yet it replaces the type "ab" set by the first
    // one.
    QTest::newRow("empty renderings add nothing; empty name sets an empty type")
        << Response(Field(13, "ab") + Field(1, {}) + Field(8, {}) + Field(13, {}))
        << Head({{Name, QStringLiteral("ab")}}) << QString();
    // Both names stay as rows; only the module type is overwritten.
    QTest::newRow("later name sets the type")
        << Response(Field(13, "A") + Field(13, "B"))
        << Head({{Name, QStringLiteral("A")}, {Name, QStringLiteral("B")}}) << QStringLiteral("B");
    QTest::newRow("ignored tags") << Response(Field(4, "xyz") + Field(7, {}) + Field(12, "q") +
                                              Field(255, "zz"))
                                  << Head() << QString();
    // Tag 7 announces 9 bytes but one follows. The record survives because the field is of an
    // ignored tag and nothing after it is needed.
    QTest::newRow("ignored last field running past the end")
        << Response(Field(13, "A")) + Bytes({7, 9, 1}) << Head({{Name, QStringLiteral("A")}})
        << QStringLiteral("A");
    QTest::newRow("header only") << Response({}) << Head() << QString();
}

void TestADDPCodec::decode() {
    QFETCH(QByteArray, datagram);
    QFETCH(TPropertyList, moduleProperties);
    QFETCH(QString, moduleType);

    const std::optional<TDevice> device = DecodeADDPReply(datagram, Peer, Local);
    // Ends the test function on failure, so the dereferences below have a record to read.
    QVERIFY(device.has_value());
    QCOMPARE(device->ModuleProperties, moduleProperties);
    QCOMPARE(device->ModuleType, moduleType);
    QCOMPARE(device->IP, Peer);
    QCOMPARE(device->LocalIP, Local);
    QCOMPARE(device->Kind, DiscoveryKind::Digi);
    QVERIFY(device->DeviceProperties.isEmpty());
    QVERIFY(device->DeviceType.isEmpty());
    QCOMPARE(device->Standalone, std::uint8_t(0));
}

QTEST_GUILESS_MAIN(TestADDPCodec)
#include "tst_addpcodec.moc"
