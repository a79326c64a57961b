/*
 * Runs the reply decoders over cut and malformed bytes and checks which inputs give an empty
 * optional. Decodes is the common way in: it turns a decoder name and some bytes into a yes or no,
 * so one table can serve all five. One pair of slots cuts good replies at every length and
 * compares the lengths that decode with a list; the other feeds in replies that must fail whole.
 * The catalogue fixture lives from initTestCase to cleanupTestCase.
 */
#include "addp_codec.h"
#include "codec_test_support.h"
#include "controller_query_codec.h"
#include "lantronix_codec.h"
#include "qel_codec.h"

#include <QTest>

#include <memory>

// Every decoder on cut and malformed input: a reply that is not complete is
// dropped as a whole, never half-applied.
class TestMalformedReplies : public QObject {
    Q_OBJECT

public:
    // Public so that the free function Decodes can take it as a parameter.
    enum class TDecoder { QEL, Lantronix, ADDP, Handshake, Identification };
    Q_ENUM(TDecoder)

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    // Qt Test pairs a slot with the one of the same name plus _data, which fills the table, and
    // runs the slot once for each row.
    void truncated_data();
    void truncated();
    void rejected_data();
    void rejected();

private:
    std::unique_ptr<TCatalogueFixture> FCatalogue;
};

namespace {

// Tells whether the decoder accepts the bytes and throws the decoded result away. The addresses
// are fixed arguments; the verdict wanted here concerns the bytes.
bool Decodes(TestMalformedReplies::TDecoder decoder, QByteArrayView bytes) {
    const QString peer = QStringLiteral("10.0.0.5");
    const QString local = QStringLiteral("10.0.0.1");
    switch (decoder) {
    case TestMalformedReplies::TDecoder::QEL:
        return DecodeQELReply(bytes, peer, local).has_value();
    case TestMalformedReplies::TDecoder::Lantronix:
        return DecodeLantronixReply(bytes, peer, local).has_value();
    case TestMalformedReplies::TDecoder::ADDP:
        return DecodeADDPReply(bytes, peer, local).has_value();
    case TestMalformedReplies::TDecoder::Handshake:
        return DecodeHandshakeReply(bytes).has_value();
    case TestMalformedReplies::TDecoder::Identification:
        return DecodeIdentificationReply(bytes).has_value();
    }
    return false;
}

// Builds a field as tag, length, value. The length has a single byte, so a value may hold at most
// 255 bytes; Field(9, "abc") gives 09 03 61 62 63.
QByteArray Field(int tag, const QByteArray& value) {
    return Bytes({tag, int(value.size())}) + value;
}

// Overwrites the first four bytes of a filled buffer, so the reply keeps the asked size as long as
// that is at least 4.
QByteArray LantronixReply(int type, qsizetype size) {
    QByteArray reply(size, '\x31');
    reply.replace(0, 4, Bytes({0, 0, 0, type}));
    return reply;
}

} // namespace

void TestMalformedReplies::initTestCase() {
    FCatalogue = std::make_unique<TCatalogueFixture>();
}

void TestMalformedReplies::cleanupTestCase() {
    FCatalogue.reset();
}

void TestMalformedReplies::truncated_data() {
    // The reply is cut at every length from 0 to its full size; it must decode
    // exactly at the lengths listed.
    QTest::addColumn<TDecoder>("decoder");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QList<int>>("decodingLengths");

    using D = TDecoder;
    // Fields of 6, 8, 4, 3 and 6 bytes: a cut between fields is a shorter reply.
    QTest::newRow("QEL: every used tag")
        << D::QEL
        << Field(1, "AB  ") + Field(3, Bytes({0, 1, 2, 3, 4, 5})) + Field(8, Bytes({1, 5})) +
               Field(11, Bytes({0xaa})) + Field(10, Bytes({0, 0, 1, 0}))
        << QList<int>{6, 14, 18, 21, 27};
    // An ignored field needs its length byte, never its value.
    QTest::newRow("QEL: ignored last field")
        << D::QEL << Field(9, "abc") + Field(12, "12345") << QList<int>{5, 7, 8, 9, 10, 11, 12};
    // Tag 8 with length 0 still reads two bytes.
    QTest::newRow("QEL: firmware of length 0")
        << D::QEL << Field(9, "abc") + Bytes({8, 0, 0, 0}) << QList<int>{5, 9};
    // The marker needs its value: a cut at 7 leaves tag 11 and length 1 with nothing behind them
    // and is refused, unlike a cut in an ignored field.
    QTest::newRow("QEL: marker of length 1")
        << D::QEL << Field(9, "abc") + Field(11, Bytes({0x55})) << QList<int>{5, 8};

    // Here a cut never makes a shorter reply: type F7 decodes only with all 30 bytes and type F5
    // only with all 32.
    QTest::newRow("Lantronix: product")
        << D::Lantronix << LantronixReply(0xf7, 30) << QList<int>{30};
    QTest::newRow("Lantronix: firmware")
        << D::Lantronix << LantronixReply(0xf5, 32) << QList<int>{32};

    // The message type and length read as an ignored field: any cut after its
    // length byte ends the walk normally.
    QTest::newRow("ADDP: mac and address")
        << D::ADDP
        << QByteArray("DIGI") + Bytes({0, 2, 0, 14}) +
               Field(1, Bytes({0x00, 0x40, 0x9d, 0x31, 0xa2, 0xb7})) +
               Field(2, Bytes({192, 168, 1, 10}))
        << QList<int>{6, 7, 8, 16, 22};
    // Field(13, "A") ends at 11, and a cut at 10 loses a value that is needed. From 13 on only the
    // value of tag 7 is short, and the decoder does without it.
    QTest::newRow("ADDP: ignored last field")
        << D::ADDP << QByteArray("DIGI") + Bytes({0, 2, 0, 9}) + Field(13, "A") + Field(7, "1234")
        << QList<int>{6, 7, 8, 11, 13, 14, 15, 16, 17};

    QTest::newRow("handshake") << D::Handshake << QByteArray("Ok\x01") << QList<int>{3};
    QTest::newRow("identification: short form")
        << D::Identification << QByteArray(21, 'A') << QList<int>{21};
    // The first 21 bytes of the long form pass as a short reply; 22 bytes match neither form.
    QTest::newRow("identification: long form")
        << D::Identification << QByteArray(23, 'A') << QList<int>{21, 23};
}

void TestMalformedReplies::truncated() {
    QFETCH(TDecoder, decoder);
    QFETCH(QByteArray, reply);
    QFETCH(QList<int>, decodingLengths);

    QList<int> decoded;
    for (int length = 0; length <= reply.size(); ++length) {
        // The view ends at the cut, but the rest of reply still lies behind it in memory. A
        // decoder that reads too far could therefore succeed, and the extra length would show in
        // the list.
        if (Decodes(decoder, QByteArrayView(reply).first(length)))
            decoded.append(length);
    }
    QCOMPARE(decoded, decodingLengths);
}

void TestMalformedReplies::rejected_data() {
    QTest::addColumn<TDecoder>("decoder");
    QTest::addColumn<QByteArray>("reply");

    using D = TDecoder;
    // Well formed, but one byte under the shortest QEL reply that decodes above.
    QTest::newRow("QEL: four bytes") << D::QEL << Field(9, "ab");
    // Tag 3 announces 6 bytes and only 2 follow. The complete field before it does not save the
    // reply.
    QTest::newRow("QEL: value past the end") << D::QEL << Field(9, "abc") + Bytes({3, 6, 0, 1});
    QTest::newRow("QEL: marker past the end") << D::QEL << Field(9, "abc") + Bytes({11, 1});

    const QByteArray product = LantronixReply(0xf7, 40);
    QTest::newRow("Lantronix: type F6") << D::Lantronix << LantronixReply(0xf6, 40);
    QTest::newRow("Lantronix: type F4") << D::Lantronix << LantronixReply(0xf4, 40);
    QTest::newRow("Lantronix: type 00") << D::Lantronix << LantronixReply(0x00, 40);
    // The type byte stays F7, so each row differs from product in one header byte alone. Writing
    // to the copy detaches it and leaves product intact for the next round.
    for (const int index : {0, 1, 2}) {
        QByteArray reply = product;
        reply[index] = 1;
        QTest::addRow("Lantronix: byte %d set", index) << D::Lantronix << reply;
    }
    QTest::newRow("Lantronix: header only") << D::Lantronix << Bytes({0, 0, 0, 0xf7});

    QTest::newRow("ADDP: magic only") << D::ADDP << QByteArray("DIGI");
    // A whole address field follows the magic in this row and the next, which leaves the magic as
    // the reason for the refusal.
    QTest::newRow("ADDP: lower case") << D::ADDP << QByteArray("digi") + Bytes({2, 4, 1, 2, 3, 4});
    QTest::newRow("ADDP: other magic") << D::ADDP << QByteArray("DIGX") + Bytes({2, 4, 1, 2, 3, 4});
    QTest::newRow("ADDP: length byte missing") << D::ADDP << QByteArray("DIGI") + Bytes({2});

    QTest::newRow("handshake: OK") << D::Handshake << QByteArray("OK\x01");
    // Exactly three bytes are taken: a good reply with one more byte is refused too.
    QTest::newRow("handshake: four bytes") << D::Handshake << QByteArray("Ok\x01\x01");
    QTest::newRow("identification: 22 bytes") << D::Identification << QByteArray(22, 'A');
    QTest::newRow("identification: 24 bytes") << D::Identification << QByteArray(24, 'A');
}

void TestMalformedReplies::rejected() {
    QFETCH(TDecoder, decoder);
    QFETCH(QByteArray, reply);
    QVERIFY(!Decodes(decoder, reply));
}

QTEST_GUILESS_MAIN(TestMalformedReplies)
#include "tst_malformedreplies.moc"
