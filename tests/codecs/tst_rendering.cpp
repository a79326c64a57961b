/*
 * Pins down the exact text that the shared helpers make from raw bytes, and how the field walk and
 * the bounds check treat short data. Each data slot fills a table for its partner; renderings
 * picks the helper by an enum value, so one table serves them all. Values of unusual length have
 * expected results too, some of them odd to look at, and the decoders pass these on into their
 * records. No catalogue is set up here.
 */
#include "codec_test_support.h"
#include "wire_fields.h"

#include <QTest>

#include <limits>

// The shared renderings of wire values and the bounds-checked field walk that
// every decoder reads through.
class TestRendering : public QObject {
    Q_OBJECT

public:
    // Names the helper a row goes through; Trim stands for two calls, LatinText and then
    // TrimControls.
    enum class TRendering { Latin, MAC, FieldMAC, FieldIPv4, Version, Number, Trim };
    Q_ENUM(TRendering)

private Q_SLOTS:
    void renderings_data();
    void renderings();
    void checkedBytes_data();
    void checkedBytes();
    void walk_data();
    void walk();
};

void TestRendering::renderings_data() {
    QTest::addColumn<TRendering>("rendering");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");

    using R = TRendering;
    // Bytes and QStringLiteral both keep zeros inside; a plain C string would end at the first
    // one.
    QTest::newRow("latin: zero bytes stay")
        << R::Latin << Bytes({0x41, 0, 0x42, 0}) << QStringLiteral("A\0B\0");
    QTest::newRow("latin: byte is code point")
        << R::Latin << Bytes({0xE9, 0xFF, 0x7F}) << QStringLiteral("\u00E9\u00FF\u007F");
    QTest::newRow("latin: empty") << R::Latin << QByteArray() << QString();

    // Colons stand between bytes only, so a single byte has none. The field variant below instead
    // writes one after each byte except the sixth.
    QTest::newRow("mac: six bytes") << R::MAC << Bytes({0x00, 0x80, 0xa3, 0x0b, 0xcd, 0xef})
                                    << QStringLiteral("00:80:A3:0B:CD:EF");
    QTest::newRow("mac: one byte") << R::MAC << Bytes({0x0f}) << QStringLiteral("0F");
    QTest::newRow("mac: empty") << R::MAC << QByteArray() << QString();

    QTest::newRow("field mac: six bytes")
        << R::FieldMAC << Bytes({0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e})
        << QStringLiteral("00:1A:2B:3C:4D:5E");
    QTest::newRow("field mac: seven bytes")
        << R::FieldMAC << Bytes({0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f})
        << QStringLiteral("00:1A:2B:3C:4D:5E6F:");
    QTest::newRow("field mac: two bytes")
        << R::FieldMAC << Bytes({0xff, 1}) << QStringLiteral("FF:01:");
    QTest::newRow("field mac: empty") << R::FieldMAC << QByteArray() << QString();

    QTest::newRow("ipv4: four bytes")
        << R::FieldIPv4 << Bytes({192, 168, 1, 10}) << QStringLiteral("192.168.1.10");
    QTest::newRow("ipv4: three bytes")
        << R::FieldIPv4 << Bytes({10, 0, 1}) << QStringLiteral("10.0.1.");
    // The fourth byte gets no dot, so 4 and 5 run together and the fifth closes with a dot of its
    // own.
    QTest::newRow("ipv4: five bytes")
        << R::FieldIPv4 << Bytes({1, 2, 3, 4, 5}) << QStringLiteral("1.2.3.45.");
    QTest::newRow("ipv4: empty") << R::FieldIPv4 << QByteArray() << QString();

    // The minor number is padded to two digits and the major is not: 5 becomes 05, while 123 stays
    // as it is.
    QTest::newRow("version: 1 5") << R::Version << Bytes({1, 5}) << QStringLiteral("1.05");
    QTest::newRow("version: 2 7") << R::Version << Bytes({2, 7}) << QStringLiteral("2.07");
    QTest::newRow("version: 1 123") << R::Version << Bytes({1, 123}) << QStringLiteral("1.123");
    QTest::newRow("version: 0 0") << R::Version << Bytes({0, 0}) << QStringLiteral("0.00");
    QTest::newRow("version: 255 255")
        << R::Version << Bytes({255, 255}) << QStringLiteral("255.255");

    QTest::newRow("number: empty") << R::Number << QByteArray() << QStringLiteral("0");
    // Short values are not sign-extended, so FF alone is 255. The sign appears once the top bit of
    // a full four bytes is set, as in 80 00 00 00.
    QTest::newRow("number: one byte") << R::Number << Bytes({0xff}) << QStringLiteral("255");
    QTest::newRow("number: big-endian")
        << R::Number << Bytes({0x23, 0x8a}) << QStringLiteral("9098");
    QTest::newRow("number: 256") << R::Number << Bytes({0, 0, 1, 0}) << QStringLiteral("256");
    QTest::newRow("number: all ones is -1")
        << R::Number << Bytes({0xff, 0xff, 0xff, 0xff}) << QStringLiteral("-1");
    QTest::newRow("number: sign bit")
        << R::Number << Bytes({0x80, 0, 0, 0}) << QStringLiteral("-2147483648");
    QTest::newRow("number: five bytes keep the low 32 bits")
        << R::Number << Bytes({0x01, 0, 0, 0, 0x02}) << QStringLiteral("2");
    // Only the last four bytes count: 7F FF FF FF is 2147483647, and the FF bytes before them
    // leave no trace.
    QTest::newRow("number: eight bytes keep the low 32 bits")
        << R::Number << Bytes({0xff, 0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff})
        << QStringLiteral("2147483647");

    QTest::newRow("trim: blanks") << R::Trim << QByteArray("    ") << QString();
    QTest::newRow("trim: zero padding")
        << R::Trim << Bytes({0x41, 0x42, 0, 0}) << QStringLiteral("AB");
    QTest::newRow("trim: leading space") << R::Trim << QByteArray(" ABC") << QStringLiteral("ABC");
    // Codes from 0 to 32 go from both ends, but the blank between A and B stays.
    QTest::newRow("trim: controls both ends")
        << R::Trim << Bytes({0x01, 0x1f, 0x41, 0x20, 0x42, 0x09, 0x20}) << QStringLiteral("A B");
    // QString::trimmed would drop U+00A0 and keep control codes such as 0x01, so it can't stand in
    // for TrimControls.
    QTest::newRow("trim: above 32 stays")
        << R::Trim << Bytes({0x21, 0x41, 0x7f, 0xa0}) << QStringLiteral("!A\u007F\u00A0");
}

void TestRendering::renderings() {
    QFETCH(TRendering, rendering);
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);

    QString actual;
    switch (rendering) {
    case TRendering::Latin:
        actual = LatinText(input);
        break;
    case TRendering::MAC:
        actual = MACText(input);
        break;
    case TRendering::FieldMAC:
        actual = FieldMACText(input);
        break;
    case TRendering::FieldIPv4:
        actual = FieldIPv4Text(input);
        break;
    case TRendering::Version:
        // Takes two bytes without a length check, so each Version row must supply them. The casts
        // keep 255 from turning negative where char is signed.
        actual =
            VersionText(static_cast<std::uint8_t>(input[0]), static_cast<std::uint8_t>(input[1]));
        break;
    case TRendering::Number:
        actual = BigEndianNumberText(input);
        break;
    case TRendering::Trim:
        actual = TrimControls(LatinText(input));
        break;
    }
    // A null and an empty QString compare equal, so the empty rows accept either.
    QCOMPARE(actual, expected);
    QCOMPARE(actual.size(), expected.size());
}

void TestRendering::checkedBytes_data() {
    // Qt Test requires a value's type to match its column's, and a bare 0 is an int; hence the
    // casts in the rows.
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<bool>("inside");

    // Against a 4-byte buffer.
    QTest::newRow("whole") << qsizetype(0) << qsizetype(4) << true;
    QTest::newRow("last byte") << qsizetype(3) << qsizetype(1) << true;
    // The end itself is a valid offset for zero bytes; one further is not, even with nothing to
    // read.
    QTest::newRow("empty at end") << qsizetype(4) << qsizetype(0) << true;
    QTest::newRow("one past end") << qsizetype(3) << qsizetype(2) << false;
    QTest::newRow("offset past end") << qsizetype(5) << qsizetype(0) << false;
    QTest::newRow("negative offset") << qsizetype(-1) << qsizetype(1) << false;
    QTest::newRow("negative count") << qsizetype(0) << qsizetype(-1) << false;
    // 2 plus the largest qsizetype does not fit, so a check that adds offset and count would
    // overflow. The count has to be compared with what is left after the offset.
    QTest::newRow("count overflows")
        << qsizetype(2) << std::numeric_limits<qsizetype>::max() << false;
}

void TestRendering::checkedBytes() {
    QFETCH(qsizetype, offset);
    QFETCH(qsizetype, count);
    QFETCH(bool, inside);

    const QByteArray data = Bytes({1, 2, 3, 4});
    const auto bytes = CheckedBytes(data, offset, count);
    QCOMPARE(bytes.has_value(), inside);
    // mid clamps a range that leaves the array, so it gives a usable expected value only for rows
    // marked inside.
    if (inside)
        QCOMPARE(bytes->toByteArray(), data.mid(offset, count));
}

void TestRendering::walk_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<qsizetype>("start");
    QTest::addColumn<QList<int>>("tags");
    QTest::addColumn<bool>("complete");

    // Running out of bytes where a field would start is the normal end of a walk, so this row and
    // the next are complete without a visit.
    QTest::newRow("empty") << QByteArray() << qsizetype(0) << QList<int>{} << true;
    QTest::newRow("start at end") << QByteArray("DIGI") << qsizetype(4) << QList<int>{} << true;
    QTest::newRow("two fields") << Bytes({1, 1, 9, 2, 0}) << qsizetype(0) << QList<int>{1, 2}
                                << true;
    QTest::newRow("from offset") << Bytes({7, 7, 1, 0}) << qsizetype(2) << QList<int>{1} << true;
    // The walk itself never reads values: a last value running past the end is
    // for the visitor to judge.
    QTest::newRow("value past end") << Bytes({5, 9, 1}) << qsizetype(0) << QList<int>{5} << true;
    // Tag 1 has been visited by the time the missing length byte stops the walk. A caller must
    // therefore discard what it gathered when the result is false.
    QTest::newRow("length byte missing")
        << Bytes({1, 0, 2}) << qsizetype(0) << QList<int>{1} << false;
    // The refused field is still visited; the one after it never is.
    QTest::newRow("visitor refuses")
        << Bytes({1, 0, 0xEE, 0, 2, 0}) << qsizetype(0) << QList<int>{1, 0xEE} << false;
}

void TestRendering::walk() {
    QFETCH(QByteArray, datagram);
    QFETCH(qsizetype, start);
    QFETCH(QList<int>, tags);
    QFETCH(bool, complete);

    QList<int> visited;
    QList<qsizetype> offsets;
    // Records each field before judging it, so a refused tag appears in the list as well.
    const bool result = WalkTLVFields(datagram, start, [&](const TTLVField& field) {
        visited.append(field.Tag);
        offsets.append(field.ValueOffset);
        return field.Tag != 0xEE;
    });
    QCOMPARE(result, complete);
    QCOMPARE(visited, tags);
    // Each value starts right after its tag and length bytes.
    qsizetype p = start;
    // Follows the lengths by hand: in 01 01 09 02 00 the first value is at 2, then p becomes 0 + 1
    // + 2 = 3 and the second value is at 5.
    for (qsizetype i = 0; i < offsets.size(); ++i) {
        QCOMPARE(offsets[i], p + 2);
        // After a last value that runs past the end, as in 05 09 01, p lies outside the datagram,
        // but the loop stops before using it.
        p += static_cast<std::uint8_t>(datagram[p + 1]) + 2;
    }
}

QTEST_GUILESS_MAIN(TestRendering)
#include "tst_rendering.moc"
