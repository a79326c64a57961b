// The simulator's configuration reader and encoders: the bytes every simulated
// device puts on the wire, checked against the wire formats byte for byte.

#include "sim_addp_config.h"
#include "sim_device.h"
#include "sim_encoders.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One device of a configuration, for the rows below.
std::optional<TSimDevice> ParseDevice(const QByteArray& deviceJson) {
    // The parser's message stays in this local, so a caller sees a bad fragment only as nullopt.
    // Each caller therefore checks the result with QVERIFY before it uses the device.
    QString error;
    std::optional<TSimConfig> config = ParseSimConfig("{\"devices\": [" + deviceJson + "]}", error);
    // A fragment that holds two devices, or none, parses well but is refused here, so a row cannot
    // quietly test only the first of several.
    if (!config || config->Devices.size() != 1)
        return std::nullopt;
    return config->Devices.first();
}

// Where a tag-length-value walk from start ends: "end" when it reaches the end
// exactly, "missing length" when a tag has no length byte, "past end" when the
// last value runs past the end.
QString WalkEnd(const QByteArray& datagram, qsizetype start) {
    // The caller passes the length of any header as start: 0 for QEL, 8 for ADDP, whose fields
    // follow the magic, the type word and the length word. An empty datagram walked from 0 skips
    // the loop and counts as "end".
    qsizetype p = start;
    while (p < datagram.size()) {
        // This comes before the length byte is read, since that byte would lie beyond the array
        // when the tag is the last byte.
        if (p + 1 >= datagram.size())
            return u"missing length"_s;
        // Two bytes for tag and length, then the value: 01 03 51 4e 45 moves p from 0 to 5. The
        // cast matters where char is signed: a length of 0xFF would otherwise count as -1 and move
        // p by 1 instead of 257.
        p += 2 + static_cast<std::uint8_t>(datagram[p + 1]);
    }
    // The jump above is not bounded, so p can lie beyond the size. Only equality means that the
    // last value was whole.
    return p == datagram.size() ? u"end"_s : u"past end"_s;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a partner ending in _data once for
// each row that the partner adds. The encoders, the request checks, the fault shaping and the
// parser are called directly here, with no socket or running simulator. Rows carry protocols as
// int and cast them back to TSimProtocol in the test.
class TstDevsim : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encoders_data();
    void encoders();
    void requests_data();
    void requests();
    void shapedDatagrams_data();
    void shapedDatagrams();
    void garbageIsTurnedDown_data();
    void garbageIsTurnedDown();
    void garbageOfASize_data();
    void garbageOfASize();
    void faultSettings();
    void siteFaults();
    void configErrors_data();
    void configErrors();
    void addpConfiguration_data();
    void addpConfiguration();
};

// Each row names a device, the encoder to run on it and the whole reply in hex. The hex must be in
// lower case, because it is compared with the output of toHex(). The literals are split at field
// borders to keep the layout readable.
void TstDevsim::encoders_data() {
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<QByteArray>("expectedHex");

    // Numbers go out with the high byte first: port 2101 is 0835 and 256 MB is 00000100.
    // Standalone true is the value aa. The extraHex bytes come last and unchanged, here a tag 05
    // with length zero.
    QTest::newRow("qel every field")
        << QByteArray(R"({"ip": "10.0.0.1", "qel": {"type": "QNE", "mac": "00:1A:2B:3C:4D:5E",
               "port": 2101, "mask": "255.255.255.0", "gateway": "10.0.0.254",
               "firmware": [1, 5], "hardware": "HW", "memoryMB": 256, "standalone": true,
               "extraHex": "0500"}})")
        << u"qel"_s
        << QByteArray("0103514e45"
                      "0306001a2b3c4d5e"
                      "04020835"
                      "0604ffffff00"
                      "07040a0000fe"
                      "08020105"
                      "09024857"
                      "0a0400000100"
                      "0b01aa"
                      "0500");
    QTest::newRow("qel type with zero bytes, not standalone")
        << QByteArray(R"({"ip": "10.0.0.1", "qel": {"type": "T1\u0000", "standalone": false}})")
        << u"qel"_s << QByteArray("01035431000b0100");
    // An empty object still makes the device a QEL one, so the encoder has a configuration to work
    // on and gives a reply of zero bytes.
    QTest::newRow("qel no fields")
        << QByteArray(R"({"ip": "10.0.0.1", "qel": {}})") << u"qel"_s << QByteArray();
    // The firmware text has a field of 16 bytes from offset 16: four characters, one zero to end
    // them, then eleven ff bytes to fill it.
    QTest::newRow("lantronix 0xF5, short firmware padded")
        << QByteArray(R"({"ip": "10.0.0.1", "lantronix": {"product": "X5", "firmware": "V6.7",
               "mac": "00:20:4A:01:02:03"}})")
        << u"f5"_s
        << QByteArray("000000f5000000000000000000000000"
                      "56362e3700ffffffffffffffffffffff");
    // Sixteen characters fill the field, which leaves no room for the closing zero. One character
    // more is refused by the parser, as a row of configErrors checks.
    QTest::newRow("lantronix 0xF5, 16-character firmware has no zero")
        << QByteArray(R"({"ip": "10.0.0.1", "lantronix": {"product": "X5",
               "firmware": "0123456789ABCDEF", "mac": "00:20:4A:01:02:03"}})")
        << u"f5"_s
        << QByteArray("000000f5000000000000000000000000"
                      "30313233343536373839414243444546");
    // The product code stands at offset 8 and the MAC at offset 24, the last six of 30 bytes. The
    // configured firmware does not appear in this reply.
    QTest::newRow("lantronix 0xF7")
        << QByteArray(R"({"ip": "10.0.0.1", "lantronix": {"product": "X5", "firmware": "V6.7",
               "mac": "00:20:4A:01:02:03"}})")
        << u"f7"_s
        << QByteArray("000000f7000000005835000000000000"
                      "000000000000000000204a010203");
    // The length word 0027 counts what follows the 8-byte header, the extra bytes included: 8 + 6
    // + 6 + 6 + 4 + 6 + 3 = 39. The gateway, tag 0b, comes before the firmware, tag 08, so the
    // fields are not in tag order.
    QTest::newRow("addp") << QByteArray(R"({"ip": "10.0.0.1", "addp": {"mac": "00:40:9D:31:A2:B7",
               "ip": "192.168.1.10", "mask": "255.255.255.0", "gateway": "192.168.1.1",
               "firmware": "F1", "name": "Digi", "extraHex": "100101"}})")
                          << u"addp"_s
                          << QByteArray("4449474900020027"
                                        "010600409d31a2b7"
                                        "0204c0a8010a"
                                        "0304ffffff00"
                                        "0b04c0a80101"
                                        "08024631"
                                        "0d0444696769"
                                        "100101");
    // The handshake is 4f 6b and the form byte. Type, firmware and hardware are in the JSON but
    // have no part in it.
    QTest::newRow("handshake, short form")
        << QByteArray(R"({"ip": "10.0.0.1", "controller": {"type": "ST40", "form": 1,
               "firmware": [2, 5], "hardware": [1, 5]}})")
        << u"handshake"_s << QByteArray("4f6b01");
    QTest::newRow("handshake, long form")
        << QByteArray(R"({"ip": "10.0.0.1", "controller": {"type": "ST40", "form": 0,
               "firmware": [2, 5], "hardware": "H2.1"}})")
        << u"handshake"_s << QByteArray("4f6b00");
    // The short form takes 21 bytes: four of type, two of firmware, two of hardware, four of
    // memory, one of speed and eight zeros.
    QTest::newRow("identification, short form, type padded with zeros")
        << QByteArray(R"({"ip": "10.0.0.1", "controller": {"type": "Z1", "form": 1,
               "firmware": [2, 5], "hardware": [1, 5], "memoryMB": 256, "speed": 2}})")
        << u"identification"_s
        << QByteArray("5a310000"
                      "0205"
                      "0105"
                      "00000100"
                      "02"
                      "0000000000000000");
    // Here the hardware is four characters instead of two numbers, which makes 23 bytes. The
    // memory is the largest unsigned 32-bit value, so reading it through a signed 32-bit integer
    // would break the row. A speed that is not configured goes out as 00.
    QTest::newRow("identification, long form")
        << QByteArray(R"({"ip": "10.0.0.1", "controller": {"type": "XYZ ", "form": 2,
               "firmware": [1, 123], "hardware": "H2.1", "memoryMB": 4294967295}})")
        << u"identification"_s
        << QByteArray("58595a20"
                      "017b"
                      "48322e31"
                      "ffffffff"
                      "00"
                      "0000000000000000");
}

void TstDevsim::encoders() {
    QFETCH(QByteArray, device);
    QFETCH(QString, encoder);
    QFETCH(QByteArray, expectedHex);

    const std::optional<TSimDevice> parsed = ParseDevice(device);
    QVERIFY(parsed);
    QByteArray bytes;
    // Each branch dereferences the section its encoder needs, so a row must configure that
    // section. The last else takes every name not listed above it, so a new encoder needs a branch
    // of its own before it.
    if (encoder == u"qel"_s)
        bytes = EncodeQELReply(*parsed->QEL);
    else if (encoder == u"f5"_s)
        bytes = EncodeLantronixFirmwareReply(*parsed->Lantronix);
    else if (encoder == u"f7"_s)
        bytes = EncodeLantronixProductReply(*parsed->Lantronix);
    else if (encoder == u"addp"_s)
        bytes = EncodeADDPReply(*parsed->ADDP);
    else if (encoder == u"handshake"_s)
        bytes = EncodeHandshakeReply(parsed->Controller->Form);
    else
        bytes = EncodeIdentificationReply(*parsed->Controller);
    // Compared as hex so that a mismatch prints readable bytes instead of binary.
    QCOMPARE(bytes.toHex(), expectedHex);
}

// Each row gives the expected answer of all three recognisers to one request, so it also shows
// that the other protocols leave those bytes alone.
void TstDevsim::requests_data() {
    QTest::addColumn<QByteArray>("requestHex");
    QTest::addColumn<bool>("qel");
    QTest::addColumn<int>("lantronix"); // the query byte, 0 for none
    QTest::addColumn<bool>("addp");     // asked of the device 00:40:9D:31:A2:B7

    QTest::newRow("QEL?") << QByteArray("51454c3f") << true << 0 << false;
    // The QEL request must match as a whole: a longer datagram that merely begins with it is not
    // one.
    QTest::newRow("QEL? and one byte more") << QByteArray("51454c3f00") << false << 0 << false;
    QTest::newRow("qel? in lower case") << QByteArray("71656c3f") << false << 0 << false;
    QTest::newRow("lantronix 0xF4") << QByteArray("000100f4") << false << 0xF4 << false;
    QTest::newRow("lantronix 0xF6") << QByteArray("000100f6") << false << 0xF6 << false;
    // This differs from the 0xF4 query in the last byte only: 0xF5 is the type the firmware
    // encoder puts in its reply, so it must not be taken for a query.
    QTest::newRow("lantronix 0xF5 is a reply") << QByteArray("000100f5") << false << 0 << false;
    QTest::newRow("lantronix wrong version") << QByteArray("000200f4") << false << 0 << false;
    // Six ff bytes in place of the target MAC address every module. The two rows after this one
    // carry a full MAC instead, and differ from each other only in its last byte.
    QTest::newRow("addp, every device")
        << QByteArray("4449474900010006ffffffffffff") << false << 0 << true;
    QTest::newRow("addp, this device")
        << QByteArray("444947490001000600409d31a2b7") << false << 0 << true;
    QTest::newRow("addp, another device")
        << QByteArray("444947490001000600409d31a2b8") << false << 0 << false;
    QTest::newRow("addp, a reply")
        << QByteArray("4449474900020006ffffffffffff") << false << 0 << false;
    // The length word promises six bytes of MAC but only five follow, so the request must be
    // turned down without reading past its end.
    QTest::newRow("addp, 13 bytes")
        << QByteArray("4449474900010006ffffffffff") << false << 0 << false;
}

void TstDevsim::requests() {
    QFETCH(QByteArray, requestHex);
    QFETCH(bool, qel);
    QFETCH(int, lantronix);
    QFETCH(bool, addp);

    const QByteArray request = QByteArray::fromHex(requestHex);
    QCOMPARE(IsQELRequest(request), qel);
    // value_or(0) folds "no query" into the 0 of the column, which works because neither of the
    // expected query bytes is 0.
    QCOMPARE(LantronixQuery(request).value_or(0), lantronix);
    QCOMPARE(IsADDPDiscoveryFor(request, {0x00, 0x40, 0x9D, 0x31, 0xA2, 0xB7}), addp);
}

// The QEL reply of the test's device is 17 bytes long: 5 of type, 8 of MAC and 4 of firmware. The
// sizes and walk ends below follow from that and from the 44 bytes of its ADDP reply.
void TstDevsim::shapedDatagrams_data() {
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("faults");
    QTest::addColumn<int>("expectedSize");
    QTest::addColumn<QString>("expectedWalkEnd"); // of the tagged protocols

    const auto qel = static_cast<int>(TSimProtocol::QEL);
    const auto addp = static_cast<int>(TSimProtocol::ADDP);
    const auto lantronix = static_cast<int>(TSimProtocol::Lantronix);
    // The type field ends at 5 and the MAC field would end at 13, beyond the 10 bytes left, so the
    // cut falls inside a value.
    QTest::newRow("qel cut") << qel << QByteArray(R"({"truncate": 10})") << 10 << u"past end"_s;
    // Padding must be made of whole fields, so that a scanner's walk still ends exactly at the
    // last byte of a very large reply. The even and the odd size leave different remainders to
    // fill.
    QTest::newRow("qel padded, even")
        << qel << QByteArray(R"({"oversize": 9500})") << 9500 << u"end"_s;
    QTest::newRow("qel padded, odd")
        << qel << QByteArray(R"({"oversize": 9001})") << 9001 << u"end"_s;
    // One byte cannot hold both a tag and a length, so the padding overshoots: a field of three
    // bytes takes the 17 to 20 instead of 18.
    QTest::newRow("qel padded by one byte")
        << qel << QByteArray(R"({"oversize": 18})") << 20 << u"end"_s;
    QTest::newRow("addp padded") << addp << QByteArray(R"({"oversize": 9001})") << 9001 << u"end"_s;
    // Twelve bytes are the header, the MAC's tag and length, and two bytes of the MAC. The walk
    // goes from 8 to 16 and so ends beyond the datagram.
    QTest::newRow("addp cut in the MAC")
        << addp << QByteArray(R"({"truncate": 12})") << 12 << u"past end"_s;
    // The Lantronix reply has no tags, so the test does not walk it and the last column stays
    // empty.
    QTest::newRow("lantronix padded")
        << lantronix << QByteArray(R"({"oversize": 9000})") << 9000 << QString();
    QTest::newRow("no faults") << qel << QByteArray("{}") << 17 << u"end"_s;
}

void TstDevsim::shapedDatagrams() {
    QFETCH(int, protocol);
    QFETCH(QByteArray, faults);
    QFETCH(int, expectedSize);
    QFETCH(QString, expectedWalkEnd);

    // One device carries all three protocols, so a row has to supply only the faults object, which
    // is spliced in as the last member before the closing brace.
    const std::optional<TSimDevice> device = ParseDevice(
        R"({"ip": "10.0.0.1",
            "qel": {"type": "QNE", "mac": "00:1A:2B:3C:4D:5E", "firmware": [1, 0]},
            "lantronix": {"product": "X5", "firmware": "V6.7", "mac": "00:20:4A:01:02:03"},
            "addp": {"mac": "00:40:9D:31:A2:B7", "ip": "192.168.1.10", "mask": "255.255.255.0",
                     "gateway": "192.168.1.1", "firmware": "F1", "name": "Digi"},
            "faults": )" +
        faults + "}");
    QVERIFY(device);
    const auto which = static_cast<TSimProtocol>(protocol);
    const QByteArray reply = which == TSimProtocol::QEL ? EncodeQELReply(*device->QEL)
                             : which == TSimProtocol::ADDP
                                 ? EncodeADDPReply(*device->ADDP)
                                 : EncodeLantronixFirmwareReply(*device->Lantronix);
    const QByteArray shaped = ShapeDatagram(reply, which, device->Faults);

    QCOMPARE(shaped.size(), expectedSize);
    // The reply's own bytes stay, but for the ADDP payload length word.
    const qsizetype kept = std::min(reply.size(), shaped.size());
    QByteArray expectedStart = reply.left(kept);
    // Padding changes the ADDP length word, so bytes 6 and 7 are copied from the shaped datagram
    // and left out of this comparison. The check on the payload below covers them. Fewer than 8
    // kept bytes would not hold the whole word.
    if (which == TSimProtocol::ADDP && kept >= 8)
        expectedStart.replace(6, 2, shaped.sliced(6, 2));
    QCOMPARE(shaped.left(kept), expectedStart);
    if (which != TSimProtocol::Lantronix)
        QCOMPARE(WalkEnd(shaped, which == TSimProtocol::ADDP ? 8 : 0), expectedWalkEnd);
    // The length word is held to the real size only where nothing was cut off. For the padded row
    // it must say 9001 - 8 = 8993, which is 23 21 on the wire.
    if (which == TSimProtocol::ADDP && !device->Faults.TruncateTo) {
        const int payload =
            (static_cast<std::uint8_t>(shaped[6]) << 8) | static_cast<std::uint8_t>(shaped[7]);
        QCOMPARE(payload, shaped.size() - 8);
    }
}

void TstDevsim::garbageIsTurnedDown_data() {
    QTest::addColumn<int>("protocol");
    QTest::newRow("qel") << static_cast<int>(TSimProtocol::QEL);
    QTest::newRow("lantronix") << static_cast<int>(TSimProtocol::Lantronix);
    QTest::newRow("addp") << static_cast<int>(TSimProtocol::ADDP);
}

// Each protocol's reply check must turn every garbage datagram down, or the lab
// would expect "no module" where a conforming scanner finds one.
void TstDevsim::garbageIsTurnedDown() {
    QFETCH(int, protocol);
    const auto which = static_cast<TSimProtocol>(protocol);
    // A fixed seed gives the same 2000 datagrams on each run, so a failure can be repeated. The
    // generator lives outside the loop, since one made afresh each time would yield the same
    // datagram again and again.
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        const QByteArray garbage = GarbageDatagram(which, random);
        // Where no size is asked for, garbage must have from 5 to 80 bytes. Every failure message
        // here holds the offending datagram in hex.
        QVERIFY2(garbage.size() >= 5, garbage.toHex().constData());
        QVERIFY2(garbage.size() <= 80, garbage.toHex().constData());
        switch (which) {
        case TSimProtocol::QEL:
            // A QEL reply has no magic to spoil, so garbage has to break the field structure
            // itself: a lone tag must remain as the last byte.
            QCOMPARE(WalkEnd(garbage, 0), u"missing length"_s);
            break;
        case TSimProtocol::Lantronix:
            // The Lantronix replies begin with a zero byte, so any other first byte is enough to
            // tell garbage apart.
            QVERIFY2(garbage[0] != 0, garbage.toHex().constData());
            break;
        case TSimProtocol::ADDP:
            QVERIFY2(!garbage.startsWith("DIGI"), garbage.toHex().constData());
            break;
        }
    }
}

void TstDevsim::garbageOfASize_data() {
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("size");

    // Empty and short (dropped for their size alone), the smallest that the
    // checks must turn down, sizes where the QEL walk must not end on a whole
    // field, and the largest UDP payload.
    for (const auto& [name, protocol] :
         {std::pair{"qel", TSimProtocol::QEL}, std::pair{"lantronix", TSimProtocol::Lantronix},
          std::pair{"addp", TSimProtocol::ADDP}}) {
        // Thirteen sizes for each of three protocols make 39 rows. The largest, 65507, is what an
        // IPv4 packet of 65535 bytes leaves after 20 bytes of IP header and 8 of UDP header.
        for (int size : {0, 1, 4, 5, 6, 7, 12, 13, 255, 256, 258, 65506, 65507})
            QTest::addRow("%s, %d bytes", name, size) << static_cast<int>(protocol) << size;
    }
}

void TstDevsim::garbageOfASize() {
    QFETCH(int, protocol);
    QFETCH(int, size);
    const auto which = static_cast<TSimProtocol>(protocol);
    // Seeding with the size gives each size its own repeatable sequence, whatever rows ran before
    // it.
    std::mt19937 random(static_cast<std::uint32_t>(size));
    for (int i = 0; i < 50; ++i) {
        const QByteArray garbage = GarbageDatagram(which, random, size);
        QCOMPARE(garbage.size(), size);
        // Below 5 bytes only the size is checked. The skip also keeps garbage[0] further down from
        // being read on an empty datagram.
        if (size < 5)
            continue;
        switch (which) {
        case TSimProtocol::QEL:
            // "missing length" means the walk stopped exactly one byte before the end. At size 5
            // the fields must therefore fill four bytes and leave the fifth as a lone tag.
            QCOMPARE(WalkEnd(garbage, 0), u"missing length"_s);
            break;
        case TSimProtocol::Lantronix:
            // Only the first 8 bytes go into the message, since a datagram here can have 65507.
            QVERIFY2(garbage[0] != 0, garbage.left(8).toHex().constData());
            break;
        case TSimProtocol::ADDP:
            QVERIFY2(!garbage.startsWith("DIGI"), garbage.left(8).toHex().constData());
            break;
        }
    }
}

// The fault settings of the fault matrix, read as written; unset ones keep
// their defaults.
void TstDevsim::faultSettings() {
    const std::optional<TSimDevice> set = ParseDevice(
        R"({"ip": "10.0.0.1", "faults": {"tcp": "dripIdentification", "dripIntervalMs": 250,
               "junkSizes": [0, 65507], "floodPerSecond": 10000, "floodMs": 1500,
               "vanish": "address", "vanishAfterMs": 50}})");
    QVERIFY(set);
    QCOMPARE(set->Faults.TCP, TTCPFault::DripIdentification);
    QCOMPARE(set->Faults.DripIntervalMs, 250);
    // Both ends of the accepted range: an empty datagram and the largest one. A row of
    // configErrors shows that 65508 is refused.
    QCOMPARE(set->Faults.JunkSizes, QList<int>({0, 65507}));
    QCOMPARE(set->Faults.FloodPerSecond, 10000);
    QCOMPARE(set->Faults.FloodMs, 1500);
    QCOMPARE(set->Faults.Vanish, TVanish::Address);
    QCOMPARE(set->Faults.VanishAfterMs, 50);

    // The second device sets only the two faults by name, so the numbers checked after them are
    // the defaults: a drip every 1000 ms, no flood and no junk.
    const std::optional<TSimDevice> drip =
        ParseDevice(R"({"ip": "10.0.0.1", "faults": {"tcp": "drip", "vanish": "tcp"}})");
    QVERIFY(drip);
    QCOMPARE(drip->Faults.TCP, TTCPFault::Drip);
    QCOMPARE(drip->Faults.Vanish, TVanish::TCP);
    QCOMPARE(drip->Faults.DripIntervalMs, 1000);
    QCOMPARE(drip->Faults.FloodPerSecond, 0);
    QVERIFY(drip->Faults.JunkSizes.isEmpty());
}

// The faults of the site-like labs, and the loss every device takes from the
// configuration unless its own faults set one.
void TstDevsim::siteFaults() {
    QString error;
    const std::optional<TSimConfig> config = ParseSimConfig(
        R"({"seed": 7, "loss": 0.05, "devices": [
               {"ip": "10.0.0.1", "faults": {"oneClient": true, "lantronixReplies": "product",
                                             "udpDelayMs": 1500, "loss": 0}},
               {"ip": "10.0.0.2", "faults": {"lantronixReplies": "firmware", "loss": 1}},
               {"ip": "10.0.0.3"}]})",
        error);
    QVERIFY2(config, qUtf8Printable(error));
    QCOMPARE(config->Loss, 0.05);
    const TFaults& first = config->Devices[0].Faults;
    QVERIFY(first.OneClient);
    QCOMPARE(first.LantronixReplies, TLantronixReplies::Product);
    QCOMPARE(first.UDPDelayMs, 1500);
    // A loss of 0 must be kept as a set value, apart from an unset one. Otherwise this device
    // would fall back to the 0.05 of the configuration instead of losing nothing.
    QCOMPARE(first.Loss, std::optional<double>(0.0));
    QCOMPARE(config->Devices[1].Faults.LantronixReplies, TLantronixReplies::Firmware);
    QCOMPARE(config->Devices[1].Faults.Loss, std::optional<double>(1.0));
    const TFaults& plain = config->Devices[2].Faults;
    QVERIFY(!plain.OneClient);
    QCOMPARE(plain.LantronixReplies, TLantronixReplies::Both);
    // The parser leaves the device's own loss unset and does not copy the 0.05 into it, so whoever
    // uses the loss has to fall back to config->Loss.
    QVERIFY(!plain.Loss);

    const std::optional<TSimConfig> lossless =
        ParseSimConfig(R"({"devices": [{"ip": "10.0.0.1"}]})", error);
    QVERIFY2(lossless, qUtf8Printable(error));
    QCOMPARE(lossless->Loss, 0.0);
}

// Each row breaks one rule of the configuration. The expected text is only a part of the message,
// searched for within it, so a row can leave out what it does not mean to fix, such as the path to
// the device.
void TstDevsim::configErrors_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expectedError");

    QTest::newRow("not json") << QByteArray("{") << u"offset"_s;
    QTest::newRow("no devices") << QByteArray("{}") << u"devices: not an array"_s;
    // Once the address of a device is known, the path in the message shows it beside the index. In
    // the next row the address itself is bad, so the path has the index alone.
    QTest::newRow("misspelt key")
        << QByteArray(R"({"devices": [{"ip": "10.0.0.1", "qel": {"tpye": "QNE"}}]})")
        << u"devices[0] (10.0.0.1).qel: unknown key \"tpye\""_s;
    QTest::newRow("bad address") << QByteArray(R"({"devices": [{"ip": "10.0.0.256"}]})")
                                 << u"devices[0].ip: not an IPv4 address"_s;
    // The error names the second device, the one that repeats an address already taken.
    QTest::newRow("address twice")
        << QByteArray(R"({"devices": [{"ip": "10.0.0.1"}, {"ip": "10.0.0.1"}]})")
        << u"devices[1]: address 10.0.0.1 used twice"_s;
    QTest::newRow("bad MAC")
        << QByteArray(R"({"devices": [{"ip": "10.0.0.1", "lantronix": {"product": "X5",
               "firmware": "V1", "mac": "00:20:4A:01:02"}}]})")
        << u"lantronix.mac: not a MAC address"_s;
    QTest::newRow("firmware over 16 characters")
        << QByteArray(R"({"devices": [{"ip": "10.0.0.1", "lantronix": {"product": "X5",
               "firmware": "0123456789ABCDEFG", "mac": "00:20:4A:01:02:03"}}]})")
        << u"lantronix.firmware: longer than 16 characters"_s;
    QTest::newRow("type code over 4 characters")
        << QByteArray(R"({"devices": [{"ip": "10.0.0.1", "controller": {"type": "ABCDE",
               "form": 1, "firmware": [1, 0], "hardware": [1, 0]}}]})")
        << u"controller.type: longer than 4 characters"_s;
    // The character is U+0141, which does not fit in the single byte that each character gets on
    // the wire.
    QTest::newRow("character outside one byte")
        << QByteArray(R"({"devices": [{"ip": "10.0.0.1", "qel": {"hardware": "Ł"}}]})")
        << u"qel.hardware: character above U+00FF"_s;
    // Only the start of the message is fixed here, so adding a TCP fault to the list does not
    // break the row.
    QTest::newRow("unknown tcp fault")
        << QByteArray(R"({"devices": [{"ip": "10.0.0.1", "faults": {"tcp": "explode"}}]})")
        << u"faults.tcp: not one of"_s;
    QTest::newRow("odd hex")
        << QByteArray(R"({"devices": [{"ip": "10.0.0.1", "qel": {"extraHex": "050"}}]})")
        << u"qel.extraHex: odd number of hex digits"_s;
    QTest::newRow("fraction") << QByteArray(R"({"devices": [{"ip": "10.0.0.1",
                                     "faults": {"udpDelayMs": 1.5}}]})")
                              << u"faults.udpDelayMs: not an integer"_s;
    QTest::newRow("junk over the largest datagram")
        << QByteArray(R"({"devices": [{"ip": "10.0.0.1", "faults": {"junkSizes": [0, 65508]}}]})")
        << u"faults.junkSizes: out of range 0..65507"_s;
    QTest::newRow("junk sizes not a list")
        << QByteArray(R"({"devices": [{"ip": "10.0.0.1", "faults": {"junkSizes": 5}}]})")
        << u"faults.junkSizes: not an array of sizes"_s;
    QTest::newRow("flood rate with a zero too many")
        << QByteArray(R"({"devices": [{"ip": "10.0.0.1", "faults": {"floodPerSecond": 1000000}}]})")
        << u"faults.floodPerSecond: out of range 0..100000"_s;
    // The range begins at 1, so a drip cannot be configured without a pause between its bytes.
    QTest::newRow("drip without a pause")
        << QByteArray(R"({"devices": [{"ip": "10.0.0.1", "faults": {"dripIntervalMs": 0}}]})")
        << u"faults.dripIntervalMs: out of range 1..600000"_s;
    QTest::newRow("unknown way to vanish")
        << QByteArray(R"({"devices": [{"ip": "10.0.0.1", "faults": {"vanish": "poof"}}]})")
        << u"faults.vanish: not one of address, tcp"_s;
    QTest::newRow("loss as a percentage")
        << QByteArray(R"({"loss": 5, "devices": [{"ip": "10.0.0.1"}]})")
        << u"loss: not a number from 0 to 1"_s;
    QTest::newRow("negative loss of a device")
        << QByteArray(R"({"devices": [{"ip": "10.0.0.1", "faults": {"loss": -0.1}}]})")
        << u"faults.loss: not a number from 0 to 1"_s;
    QTest::newRow("loss as a text")
        << QByteArray(R"({"devices": [{"ip": "10.0.0.1", "faults": {"loss": "5%"}}]})")
        << u"faults.loss: not a number from 0 to 1"_s;
    QTest::newRow("one client as a word")
        << QByteArray(R"({"devices": [{"ip": "10.0.0.1", "faults": {"oneClient": "yes"}}]})")
        << u"faults.oneClient: not true or false"_s;
    QTest::newRow("no Lantronix reply at all")
        << QByteArray(
               R"({"devices": [{"ip": "10.0.0.1", "faults": {"lantronixReplies": "none"}}]})")
        << u"faults.lantronixReplies: not one of both, product, firmware"_s;
}

void TstDevsim::configErrors() {
    QFETCH(QByteArray, json);
    QFETCH(QString, expectedError);

    QString error;
    // The parse has to fail as a whole. A message beside a usable configuration would not be
    // enough.
    QVERIFY(!ParseSimConfig(json, error));
    QVERIFY2(error.contains(expectedError), qUtf8Printable(error));
}

// Each row sends one request to a module that has the factory address and an unset DHCP flag, and
// gives the error code and the settings expected afterwards. A refused request must leave both
// settings as they were.
void TstDevsim::addpConfiguration_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("error"); // -1: not a configuration request for the module
    QTest::addColumn<QString>("ipAfter");
    QTest::addColumn<int>("dhcpAfter"); // -1 unset, 0 off, 1 on

    // The length is given because the MAC begins with a zero byte: without it the constructor
    // would stop there and make an empty array.
    const QByteArray mac("\x00\x40\x9D\x00\x77\x60", 6);
    const QByteArray settings("\x0A\x4D\x01\x32\xFF\xFF\xFF\x00\x0A\x4D\x01\x01", 12);
    // The high bytes of the type and length words are fixed at zero, so a payload must stay below
    // 256 bytes. The longest one here has 23: 12 of settings, 6 of MAC, the password's length byte
    // and its 4 characters.
    const auto frame = [](int type, const QByteArray& payload) {
        return QByteArray("DIGI") + char(0) + char(type) + char(0) + char(payload.size()) + payload;
    };
    const QString factory = u"192.168.77.60"_s;
    // The length byte is a literal of its own because a hex escape takes in every hex digit after
    // it, and the password begins with some. Setting a static address also turns DHCP from unset
    // to off.
    QTest::newRow("static") << frame(3, settings + mac +
                                            "\x04"
                                            "dbps")
                            << 0 << u"10.77.1.50"_s << 0;
    // Only the case of one letter differs, so the password comparison must heed case. The answer
    // is error 1 and nothing is changed.
    QTest::newRow("static, wrong password") << frame(3, settings + mac +
                                                            "\x04"
                                                            "dbpS")
                                            << 1 << factory << -1;
    // The mask and the gateway are both zero here. The password is right, yet the request is
    // refused with error 3.
    QTest::newRow("static, zero mask")
        << frame(3, QByteArray("\x0A\x4D\x01\x32", 4) + QByteArray(8, '\0') + mac +
                        "\x04"
                        "dbps")
        << 3 << factory << -1;
    // The payload begins with one byte for on or off, before the MAC. The address stays what it
    // was; only the DHCP flag changes.
    QTest::newRow("dhcp on") << frame(7, "\x01" + mac +
                                             "\x04"
                                             "dbps")
                             << 0 << factory << 1;
    QTest::newRow("reboot") << frame(5, mac + "\x04"
                                              "dbps")
                            << 0 << factory << -1;
    QTest::newRow("another module") << frame(5, QByteArray(6, '\x11') + "\x04"
                                                                        "dbps")
                                    << -1 << factory << -1;
    // The length byte promises five characters and four follow, so the request must not parse.
    QTest::newRow("password cut") << frame(5, mac + "\x05"
                                                    "dbps")
                                  << -1 << factory << -1;
    QTest::newRow("discovery") << frame(1, QByteArray(6, '\xFF')) << -1 << factory << -1;
}

void TstDevsim::addpConfiguration() {
    QFETCH(QByteArray, request);
    QFETCH(int, error);
    QFETCH(QString, ipAfter);
    QFETCH(int, dhcpAfter);

    TADDPConfig addp;
    // The same MAC and address as mac and factory in the rows. DHCP is not touched here and so
    // starts unset.
    addp.MAC = {0x00, 0x40, 0x9D, 0x00, 0x77, 0x60};
    addp.IP = {192, 168, 77, 60};
    const std::optional<TSimADDPRequest> parsed = ParseSimADDPRequest(request);
    if (error < 0) {
        // There are two ways not to be meant: the bytes are no configuration request, or they name
        // another module's MAC. The test returns after this, since such a request is not applied
        // and gets no response.
        QVERIFY(!parsed || parsed->MAC != addp.MAC);
        return;
    }
    QVERIFY(parsed);
    // The request is applied to addp in place, so the checks below read the settings after the
    // change, or unchanged after an error.
    QCOMPARE(int(ApplySimADDPRequest(*parsed, addp)), error);
    QCOMPARE(u"%1.%2.%3.%4"_s.arg(addp.IP[0]).arg(addp.IP[1]).arg(addp.IP[2]).arg(addp.IP[3]),
             ipAfter);
    QCOMPARE(addp.DHCP ? int(*addp.DHCP) : -1, dhcpAfter);

    // The response: type + 1, the module's MAC, the result flag and the error code.
    const QByteArray response = EncodeSimADDPResponse(parsed->Type, addp.MAC, std::uint8_t(error));
    // The low byte of the type word: a request of type 3 is answered with 4, 5 with 6 and 7 with
    // 8.
    QCOMPARE(int(response[5]), parsed->Type + 1);
    QCOMPARE(WalkEnd(response, 8), u"end"_s);
    QVERIFY(
        response.contains(QByteArray("\x01\x06", 2) + QByteArray("\x00\x40\x9D\x00\x77\x60", 6)));
    QVERIFY(response.endsWith(QByteArray("\x11\x01", 2) + char(error)));
    // The result flag, tag 0A, is 00 for success and FF for any error. Which error it was stands
    // only in the field with tag 11 that ends the response.
    QVERIFY(response.contains(QByteArray("\x0A\x01", 2) + (error == 0 ? '\0' : '\xFF')));
}

// The guiless main runs the tests with a QCoreApplication, so no display is needed. The moc output
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstDevsim)
#include "tst_devsim.moc"
