/*
 * Compares configuration requests with their exact bytes, then runs response datagrams through
 * three steps: decoding, matching against the request type and module, and reading the result. The
 * order matters, because a result is asked for only once a response has been accepted as the
 * answer. A row expecting Ignored passes whether decoding fails or the decoded response belongs to
 * another request or module. MACField and Frame build well-formed input, and rows with broken
 * framing write the header by hand or cut a finished frame.
 */
#include "addp_config_codec.h"
#include "codec_test_support.h"

#include <QTest>

// Digi ADDP configuration requests as bytes, and the reading of their
// responses: which outcome each says, and which are not ours to take.
class TestADDPConfigCodec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requests_data();
    void requests();
    void passwordTooLong();
    void responses_data();
    void responses();
};

namespace {

// The two addresses differ in the last byte only, so a comparison that stops short of six bytes
// would take one for the other.
const TADDPMAC Module{0x00, 0x40, 0x9D, 0x00, 0x01, 0x12};
const TADDPMAC Other{0x00, 0x40, 0x9D, 0x00, 0x01, 0x13};

QByteArray Field(int tag, const QByteArray& value) {
    return Bytes({tag, int(value.size())}) + value;
}

QByteArray MACField(const TADDPMAC& mac) {
    return Field(0x01, QByteArray(reinterpret_cast<const char*>(mac.data()), 6));
}

QByteArray Frame(int type, const QByteArray& payload) {
    // Type and payload length are two bytes each, high byte first. A MAC field (8 bytes) with the
    // two result fields (6 bytes) in a type 4 frame gives 0, 4, 0, 14.
    return QByteArray("DIGI") +
           Bytes({type >> 8, type & 0xff, int(payload.size()) >> 8, int(payload.size()) & 0xff}) +
           payload;
}

enum class TExpect { Ignored, Done, WrongPassword, Refused };

} // namespace

// Lets the enum travel through QVariant as a table column. It has to stand at global scope,
// because it specialises a Qt template.
Q_DECLARE_METATYPE(TExpect)

void TestADDPConfigCodec::requests_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray mac = Bytes({0x00, 0x40, 0x9D, 0x00, 0x01, 0x12});
    // The length 23 is 12 bytes for the three addresses, 6 for the MAC, 1 for the password length
    // and 4 for the password.
    QTest::newRow("static") << ADDPStaticRequest({10, 77, 1, 50}, {255, 255, 255, 0},
                                                 {10, 77, 1, 254}, Module, "dbps")
                            << QByteArray("DIGI") + Bytes({0, 3, 0, 23}) +
                                   Bytes({10, 77, 1, 50, 255, 255, 255, 0, 10, 77, 1, 254}) + mac +
                                   Bytes({4}) + "dbps";
    QTest::newRow("dhcp on") << ADDPDHCPRequest(true, Module, "dbps")
                             << QByteArray("DIGI") + Bytes({0, 7, 0, 12, 1}) + mac + Bytes({4}) +
                                    "dbps";
    // An empty password still sends its length byte: 1 + 6 + 1 = 8.
    QTest::newRow("dhcp off, empty password")
        << ADDPDHCPRequest(false, Module, "")
        << QByteArray("DIGI") + Bytes({0, 7, 0, 8, 0}) + mac + Bytes({0});
    QTest::newRow("reboot") << ADDPRebootRequest(Module, "secret")
                            << QByteArray("DIGI") + Bytes({0, 5, 0, 13}) + mac + Bytes({6}) +
                                   "secret";
    // The longest password one length byte can describe. The payload is 6 + 1 + 255 = 262 bytes,
    // or 0x0106, so the high length byte is in use too.
    QTest::newRow("reboot, 255-byte password")
        << ADDPRebootRequest(Module, QByteArray(255, 'p'))
        << QByteArray("DIGI") + Bytes({0, 5, 1, 6}) + mac + Bytes({255}) + QByteArray(255, 'p');
}

void TestADDPConfigCodec::requests() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expected);
    QCOMPARE(request.toHex(' '), expected.toHex(' '));
}

void TestADDPConfigCodec::passwordTooLong() {
    // A length of 256 would wrap to 0 in its single byte and announce an empty password, so the
    // builders return nothing at all.
    const QByteArray password(256, 'p');
    QVERIFY(ADDPRebootRequest(Module, password).isEmpty());
    QVERIFY(ADDPDHCPRequest(true, Module, password).isEmpty());
    QVERIFY(ADDPStaticRequest({}, {}, {}, Module, password).isEmpty());
}

void TestADDPConfigCodec::responses_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("requestType");
    QTest::addColumn<TExpect>("expect");

    const QByteArray ok = Field(0x0A, Bytes({0})) + Field(0x11, Bytes({0}));
    // Copied to int because the column is declared as int, and Qt Test checks the type of each
    // value streamed into a row.
    const int Static = ADDPMessage::StaticRequest;
    const int Reboot = ADDPMessage::RebootRequest;
    const int DHCP = ADDPMessage::DHCPRequest;

    QTest::newRow("static done") << Frame(4, MACField(Module) + ok) << Static << TExpect::Done;
    QTest::newRow("dhcp done") << Frame(8, MACField(Module) + ok) << DHCP << TExpect::Done;
    // Neither a flag nor an error code is present, and the response still counts as success.
    QTest::newRow("reboot with a result message only")
        << Frame(6, MACField(Module) + Field(0x09, "Operation Successful")) << Reboot
        << TExpect::Done;
    // A response that carries no MAC is accepted; only a differing one rules it out.
    QTest::newRow("reboot, message and flag, no MAC")
        << Frame(6, Field(0x09, "Rebooting") + Field(0x0A, Bytes({0}))) << Reboot << TExpect::Done;
    // The failure flag 0xff is the same as in the refused row below, so the flag alone cannot say
    // that the password was wrong.
    QTest::newRow("authentication failure")
        << Frame(4, MACField(Module) + Field(0x09, "Authentication failure") +
                        Field(0x0A, Bytes({0xff})) + Field(0x11, Bytes({1})))
        << Static << TExpect::WrongPassword;
    QTest::newRow("invalid value")
        << Frame(4, MACField(Module) + Field(0x0A, Bytes({0xff})) + Field(0x11, Bytes({3})))
        << Static << TExpect::Refused;
    // A nonzero error code is enough for a refusal, without the failure flag.
    QTest::newRow("unable to save")
        << Frame(8, MACField(Module) + Field(0x11, Bytes({6}))) << DHCP << TExpect::Refused;
    QTest::newRow("configuration error code")
        << Frame(4, MACField(Module) + Field(0x0C, Bytes({0, 2}))) << Static << TExpect::Refused;
    QTest::newRow("failure flag alone")
        << Frame(6, MACField(Module) + Field(0x0A, Bytes({0xff}))) << Reboot << TExpect::Refused;
    // Unknown fields are stepped over by their length, including one with no value and one of 200
    // bytes.
    QTest::newRow("unknown tags around the result")
        << Frame(4, Field(0x42, "x") + MACField(Module) + Field(0x00, {}) + ok +
                        Field(0xff, QByteArray(200, 'z')))
        << Static << TExpect::Done;
    // The walk ends where the declared payload ends, so the 40 zero bytes are not read as fields.
    QTest::newRow("padding after the payload")
        << Frame(4, MACField(Module) + ok) + QByteArray(40, '\0') << Static << TExpect::Done;

    QTest::newRow("another MAC") << Frame(4, MACField(Other) + ok) << Static << TExpect::Ignored;
    // A response type is its request's type plus one: 3 is answered by 4, 5 by 6 and 7 by 8. Type
    // 6 therefore cannot answer a static request, even with the right MAC.
    QTest::newRow("another request's response")
        << Frame(6, MACField(Module) + ok) << Static << TExpect::Ignored;
    QTest::newRow("discovery response")
        << Frame(2, MACField(Module) + ok) << Static << TExpect::Ignored;
    // The type here is 3, a request, so a datagram we sent ourselves is not mistaken for an
    // answer.
    QTest::newRow("our own request looped back")
        << ADDPStaticRequest({10, 77, 1, 50}, {255, 255, 255, 0}, {0, 0, 0, 0}, Module, "dbps")
        << Static << TExpect::Ignored;
    QTest::newRow("not DIGI") << QByteArray("DIGX") + Bytes({0, 4, 0, 0}) << Static
                              << TExpect::Ignored;
    QTest::newRow("header cut") << QByteArray("DIGI") + Bytes({0, 4, 0}) << Static
                                << TExpect::Ignored;
    // The header still announces 14 payload bytes but 13 are left.
    QTest::newRow("payload length past the end")
        << (Frame(4, MACField(Module) + ok).chopped(1)) << Static << TExpect::Ignored;
    // The frame itself is whole with its 4 bytes; the field inside claims 6 value bytes and has 2.
    QTest::newRow("field cut within the payload")
        << QByteArray("DIGI") + Bytes({0, 4, 0, 4}) + Bytes({0x01, 6, 0x00, 0x40}) << Static
        << TExpect::Ignored;
    QTest::newRow("length byte missing")
        << QByteArray("DIGI") + Bytes({0, 4, 0, 1, 0x11}) << Static << TExpect::Ignored;
    // A known field of the wrong size spoils the whole response, although valid success fields
    // follow it.
    QTest::newRow("MAC of 5 bytes")
        << Frame(4, Field(0x01, Bytes({0, 0x40, 0x9d, 0, 1})) + ok) << Static << TExpect::Ignored;
    QTest::newRow("error code of 2 bytes")
        << Frame(4, MACField(Module) + Field(0x11, Bytes({0, 1}))) << Static << TExpect::Ignored;
    QTest::newRow("oversized payload length")
        << QByteArray("DIGI") + Bytes({0, 4, 0xff, 0xff}) + MACField(Module) + ok << Static
        << TExpect::Ignored;
}

void TestADDPConfigCodec::responses() {
    QFETCH(QByteArray, datagram);
    QFETCH(int, requestType);
    QFETCH(TExpect, expect);

    const std::optional<TADDPResponse> response = DecodeADDPConfigResponse(datagram);
    // A failed decode and a response for someone else both end up as false here, which is why the
    // table has one value for them.
    const bool answers =
        response && ADDPResponseAnswers(*response, std::uint16_t(requestType), Module);
    QCOMPARE(answers, expect != TExpect::Ignored);
    // Rows that expect Ignored end here; there may be no response to dereference below.
    if (!answers)
        return;
    const TADDPResult result = ADDPResultOf(*response);
    // Whatever is neither Done nor WrongPassword is counted as Refused, so a result value added
    // later would pass as Refused here.
    const TExpect got = result == TADDPResult::Done            ? TExpect::Done
                        : result == TADDPResult::WrongPassword ? TExpect::WrongPassword
                                                               : TExpect::Refused;
    QCOMPARE(got, expect);
}

QTEST_APPLESS_MAIN(TestADDPConfigCodec)
#include "tst_addpconfigcodec.moc"
