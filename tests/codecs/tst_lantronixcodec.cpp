/*
 * Checks the Lantronix decoder on single replies, then the folding of several replies into a
 * device list. The helpers above the tests come in pairs: ProductReply and FirmwareReply build
 * datagrams, while ProductEntries, FirmwareEntries and Laid build the rows expected from them. The
 * merge test replays a sequence of replies on a starting list and compares both the result of each
 * step and the final records. The last test mixes in a reply of another protocol and expects the
 * same single record whatever the order. The catalogue fixture lives from initTestCase to
 * cleanupTestCase.
 */
#include "codec_test_support.h"
#include "lantronix_codec.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Lantronix replies, one record per reply, and the fold of a module's two
// replies into one record.
Q_DECLARE_METATYPE(TMergeResult)

class TestLantronixCodec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test and its data function, and cleanupTestCase
    // once after the last test.
    void initTestCase();
    void cleanupTestCase();

    void requests();
    void decode_data();
    void decode();
    void merge_data();
    void merge();
    void foldWithAnotherProtocol_data();
    void foldWithAnotherProtocol();

private:
    std::unique_ptr<TCatalogueFixture> FCatalogue;
};

namespace {

const QString Local = QStringLiteral("10.0.0.1");
const QString ModuleA = QStringLiteral("10.0.0.5");
const QString ModuleB = QStringLiteral("10.0.0.6");

// Both addresses begin with the same three bytes, so modules can be told apart only by the rest.
const QByteArray MACA = Bytes({0x00, 0x20, 0x4a, 0xab, 0xcd, 0xef});
const QByteArray MACB = Bytes({0x00, 0x20, 0x4a, 0x00, 0x00, 0x01});

// Everything this system does not read is filled with 0x5A, so a decoder that
// reads the wrong offsets shows it.
QByteArray ProductReply(const QByteArray& id, const QByteArray& mac, qsizetype size = 30) {
    // The id takes bytes 8 and 9 and the MAC bytes 24 to 29, so size must be at least 30. The id
    // has to be exactly two bytes: a longer or shorter one would shift the filler behind it and
    // move the bytes away from their offsets.
    QByteArray reply(size, '\x5A');
    reply.replace(0, 4, Bytes({0, 0, 0, 0xf7}));
    reply.replace(8, 2, id);
    reply.replace(24, 6, mac);
    return reply;
}

QByteArray FirmwareReply(const QByteArray& firmware, qsizetype size = 32) {
    QByteArray reply(size, '\x5A');
    reply.replace(0, 4, Bytes({0, 0, 0, 0xf5}));
    // Padding or cutting to 16 bytes keeps the replacement the same length as the gap, so the
    // datagram keeps its size.
    reply.replace(16, 16, firmware.leftJustified(16, '\0', true));
    return reply;
}

// The explicit size matters: the text is 9 characters and 7 zero bytes follow, and without it the
// array would end at the first zero.
const QByteArray FirmwareA("V6.10.0.1\0\0\0\0\0\0\0", 16);

// Rows as the Lantronix replies give them: marked as theirs.
TPropertyList Lantronix(TPropertyList rows) {
    // The list is taken by value, so marking the rows leaves the caller's list as it was.
    for (TProperty& row : rows)
        row.Protocol = DiscoveryKind::Lantronix;
    return rows;
}

TPropertyList FirmwareEntries(const QByteArray& firmware = FirmwareA) {
    return Lantronix(
        {{PropertyId::Producer, QStringLiteral("Lantronix")},
         {PropertyId::Firmware, QString::fromLatin1(firmware.leftJustified(16, '\0', true))}});
}

// The product reply's entries: the product id as sent (its name is the
// window's business) and the MAC.
TPropertyList ProductEntries(const QString& id, const QString& mac) {
    // The name row holds the id as a code with its own value kind, not as plain text, so a
    // comparison with a plain text row would fail.
    return Lantronix(
        {CodeProperty(PropertyId::Name, TValueKind::LantronixProduct, id), {PropertyId::MAC, mac}});
}

// A record's Lantronix rows as they lead it: the product reply's, the
// module's address in a record of its own, the maker whichever reply came,
// the firmware reply's.
TPropertyList Laid(const TPropertyList& product, const QString& ip, const QByteArray& firmware) {
    // The order is fixed: product rows, address, maker, firmware. An empty ip leaves out the
    // address row, for records that belong to another discovery. Empty firmware means that no
    // firmware reply came, and the maker row is still there.
    TPropertyList rows = product;
    if (!ip.isEmpty())
        rows += Lantronix({{PropertyId::IP, ip}});
    rows += firmware.isEmpty() ? Lantronix({{PropertyId::Producer, QStringLiteral("Lantronix")}})
                               : FirmwareEntries(firmware);
    return rows;
}

const QString X5 = QStringLiteral("X5");
const QString MACTextA = QStringLiteral("00:20:4A:AB:CD:EF");
const QString MACTextB = QStringLiteral("00:20:4A:00:00:01");

// Fields without a parameter keep their defaults, so a test sets LantronixParts itself where it
// expects a reply to have been folded in.
TDevice Record(const QString& ip, std::uint8_t kind, const QString& moduleType,
               const TPropertyList& moduleProperties, const QString& localIP = Local) {
    TDevice device;
    device.IP = ip;
    device.LocalIP = localIP;
    device.Kind = kind;
    device.ModuleType = moduleType;
    device.ModuleProperties = moduleProperties;
    return device;
}

// A record found by another discovery, with something in every field.
TDevice QELRecord(const QString& ip) {
    TDevice device =
        Record(ip, DiscoveryKind::QEL, QStringLiteral("QM"),
               {{PropertyId::IP, ip}, {PropertyId::Producer, QStringLiteral("QEL Technology")}});
    device.DeviceType = QStringLiteral("CTRL");
    // Not the zero a decoded Lantronix reply has, so a merge that overwrites the field shows up.
    device.NoAnswer = 1;
    device.DeviceProperties = {{PropertyId::Name, QStringLiteral("controller")}};
    return device;
}

} // namespace

// The sender's address is kept beside the bytes because the decoder gets it as a separate
// argument, and replies are matched to records by it.
struct TReply {
    QString Peer;
    QByteArray Datagram;
};

void TestLantronixCodec::initTestCase() {
    FCatalogue = std::make_unique<TCatalogueFixture>();
}

void TestLantronixCodec::cleanupTestCase() {
    FCatalogue.reset();
}

void TestLantronixCodec::requests() {
    // Each reply carries its query's last byte plus one: 0xf4 is answered by 0xf5 and 0xf6 by
    // 0xf7, as the reply builders above write them.
    QCOMPARE(LantronixRequest(LantronixFirmwareQuery), Bytes({0, 1, 0, 0xf4}));
    QCOMPARE(LantronixRequest(LantronixProductQuery), Bytes({0, 1, 0, 0xf6}));
}

void TestLantronixCodec::decode_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<TPropertyList>("moduleProperties");
    QTest::addColumn<QString>("moduleType");

    QTest::newRow("product X5") << ProductReply("X5", MACA) << ProductEntries(X5, MACTextA)
                                << QStringLiteral("X5");
    // Bytes past the first 30 are filler and must change nothing.
    QTest::newRow("product, longer datagram")
        << ProductReply("A9", MACB, 120) << ProductEntries(QStringLiteral("A9"), MACTextB)
        << QStringLiteral("A9");
    QTest::newRow("unknown product id is kept")
        << ProductReply("Q?", MACA) << ProductEntries(QStringLiteral("Q?"), MACTextA)
        << QStringLiteral("Q?");
    // The id becomes one character per byte: zero stays as U+0000 and 0xe9 becomes U+00E9. Reading
    // it as UTF-8 or as a zero-terminated text would fail this row.
    QTest::newRow("product id bytes are characters")
        << ProductReply(Bytes({0, 0xe9}), MACA)
        << ProductEntries(QStringLiteral("\0\u00E9"), MACTextA) << QStringLiteral("\0\u00E9");
    QTest::newRow("firmware keeps zero bytes")
        << FirmwareReply(FirmwareA) << FirmwareEntries() << QString();
    // The outer spaces stay, and the text is filled up to 16 characters with zeros. The 40-byte
    // datagram also has 8 bytes of filler behind the field, which must not get into it.
    QTest::newRow("firmware is not trimmed")
        << FirmwareReply(" 6.1  ", 40) << FirmwareEntries(" 6.1  ") << QString();
}

void TestLantronixCodec::decode() {
    QFETCH(QByteArray, datagram);
    QFETCH(TPropertyList, moduleProperties);
    QFETCH(QString, moduleType);

    // The reply holds no peer or local address that the test sets, so the record's IP and LocalIP
    // can come only from these arguments.
    const std::optional<TDevice> device = DecodeLantronixReply(datagram, ModuleA, Local);
    QVERIFY(device.has_value());
    QCOMPARE(device->ModuleProperties, moduleProperties);
    QCOMPARE(device->ModuleType, moduleType);
    QCOMPARE(device->IP, ModuleA);
    QCOMPARE(device->LocalIP, Local);
    QCOMPARE(device->Kind, DiscoveryKind::Lantronix);
    QVERIFY(device->DeviceProperties.isEmpty());
    QVERIFY(device->DeviceType.isEmpty());
    QCOMPARE(device->Standalone, std::uint8_t(0));
    QCOMPARE(device->NoAnswer, std::uint8_t(0));
}

// Each row gives a starting list, the replies in order of arrival, one merge result per reply and
// the list that must remain. Added means that the reply made a new record, Completed that an
// existing record took it in, and Repeated that nothing changed.
void TestLantronixCodec::merge_data() {
    QTest::addColumn<TDeviceList>("initial");
    QTest::addColumn<QList<TReply>>("replies");
    QTest::addColumn<QList<TMergeResult>>("merged");
    QTest::addColumn<TDeviceList>("expected");

    using enum TMergeResult;
    const TReply firmwareA{ModuleA, FirmwareReply(FirmwareA)};
    const TReply productA{ModuleA, ProductReply("X5", MACA)};
    const TReply firmwareB{ModuleB, FirmwareReply(QByteArray("6.8.0.0"))};
    const TReply productB{ModuleB, ProductReply("XC", MACB)};
    // A second module answering from module A's address (a factory address).
    const TReply productAtA{ModuleA, ProductReply("XC", MACB)};
    // Builds an expected record on the Local connection. The parts argument says which of the two
    // replies it has absorbed, one bit for each.
    const auto lantronix = [](const QString& ip, const QString& type, const TPropertyList& list,
                              std::uint8_t parts) {
        TDevice device = Record(ip, DiscoveryKind::Lantronix, type, list);
        device.LantronixParts = parts;
        return device;
    };
    constexpr std::uint8_t Both = LantronixPart::Firmware | LantronixPart::Product;
    const TDevice wholeA = lantronix(ModuleA, QStringLiteral("X5"),
                                     Laid(ProductEntries(X5, MACTextA), ModuleA, FirmwareA), Both);

    QTest::newRow("firmware first") << TDeviceList() << QList<TReply>{firmwareA, productA}
                                    << QList<TMergeResult>{Added, Completed} << TDeviceList{wholeA};
    // Rows are placed by what they are, not by when they came, so both orders end in the same
    // record.
    QTest::newRow("product first: the same rows in the same order")
        << TDeviceList() << QList<TReply>{productA, firmwareA}
        << QList<TMergeResult>{Added, Completed} << TDeviceList{wholeA};
    // The last product reply comes after the record is whole and is still recognised as a repeat.
    QTest::newRow("each reply repeated: folded in once")
        << TDeviceList() << QList<TReply>{productA, productA, firmwareA, firmwareA, productA}
        << QList<TMergeResult>{Added, Repeated, Completed, Repeated, Repeated}
        << TDeviceList{wholeA};
    // The type code comes with the product reply, so it stays empty until one arrives.
    QTest::newRow("firmware only: no type code")
        << TDeviceList() << QList<TReply>{firmwareA} << QList<TMergeResult>{Added}
        << TDeviceList{lantronix(ModuleA, QString(), Laid({}, ModuleA, FirmwareA),
                                 LantronixPart::Firmware)};
    QTest::newRow("product only: its address and maker all the same")
        << TDeviceList() << QList<TReply>{productA} << QList<TMergeResult>{Added}
        << TDeviceList{lantronix(ModuleA, QStringLiteral("X5"),
                                 Laid(ProductEntries(X5, MACTextA), ModuleA, {}),
                                 LantronixPart::Product)};
    // Nothing carries over from one module's reply to another's record.
    QTest::newRow("two modules interleaved")
        << TDeviceList() << QList<TReply>{productA, firmwareB, productB, firmwareA}
        << QList<TMergeResult>{Added, Added, Completed, Completed}
        << TDeviceList{wholeA, lantronix(ModuleB, QStringLiteral("XC"),
                                         Laid(ProductEntries(QStringLiteral("XC"), MACTextB),
                                              ModuleB, QByteArray("6.8.0.0")),
                                         Both)};
    // Modules sharing one address keep a record each, told apart by the MAC.
    // A firmware reply cannot say whose it is: it completes the first record
    // that lacks one, and a second is taken for a repeat rather than given to
    // a module that may not have sent it.
    QTest::newRow("two modules on one address")
        << TDeviceList() << QList<TReply>{productA, productAtA, productAtA, firmwareA, firmwareA}
        << QList<TMergeResult>{Added, Added, Repeated, Completed, Repeated}
        << TDeviceList{wholeA,
                       lantronix(ModuleA, QStringLiteral("XC"),
                                 Laid(ProductEntries(QStringLiteral("XC"), MACTextB), ModuleA, {}),
                                 LantronixPart::Product)};

    // The record keeps its own type code beside the product id in its rows,
    // and its own address row.
    TDevice qelWithProduct = QELRecord(ModuleA);
    // Lantronix rows go in front and the record's own rows follow, so there are two producer rows,
    // Lantronix first. No address is passed to Laid because the QEL record has its own address
    // row.
    qelWithProduct.ModuleProperties =
        Laid(ProductEntries(X5, MACTextA), {}, {}) + qelWithProduct.ModuleProperties;
    qelWithProduct.LantronixParts = LantronixPart::Product;
    // The result is Completed although this is the first Lantronix reply, because a record with
    // that address and connection was already there.
    QTest::newRow("into a record of another discovery")
        << TDeviceList{QELRecord(ModuleA)} << QList<TReply>{productA}
        << QList<TMergeResult>{Completed} << TDeviceList{qelWithProduct};

    TDevice qelWithFirmware = QELRecord(ModuleA);
    // No address row is expected here either; the firmware rows are simply put in front of the
    // record's own.
    qelWithFirmware.ModuleProperties = FirmwareEntries() + qelWithFirmware.ModuleProperties;
    qelWithFirmware.LantronixParts = LantronixPart::Firmware;
    QTest::newRow("firmware into another record keeps its type code")
        << TDeviceList{QELRecord(ModuleA)} << QList<TReply>{firmwareA}
        << QList<TMergeResult>{Completed} << TDeviceList{qelWithFirmware};

    // This record has no address row, and the expected one below gains none: only records made
    // from a Lantronix reply get it.
    const TDevice digi = Record(ModuleA, DiscoveryKind::Digi, QStringLiteral("PortServer"),
                                {{PropertyId::Producer, QStringLiteral("DIGI")}});
    TDevice digiWithProduct = digi;
    digiWithProduct.ModuleProperties =
        Laid(ProductEntries(X5, MACTextA), {}, {}) + digiWithProduct.ModuleProperties;
    digiWithProduct.LantronixParts = LantronixPart::Product;
    // The first record has another address and is passed over. The third would match too, but
    // stays as it was because the second has taken the reply.
    QTest::newRow("only the first record with that address")
        << TDeviceList{QELRecord(ModuleB), digi, QELRecord(ModuleA)} << QList<TReply>{productA}
        << QList<TMergeResult>{Completed}
        << TDeviceList{QELRecord(ModuleB), digiWithProduct, QELRecord(ModuleA)};

    // Found by address (no connection address), or on another connection of
    // the same LAN: the module is listed in each place, each record whole.
    const TDevice byAddress = Record(ModuleA, DiscoveryKind::QEL, QStringLiteral("QM"), {}, {});
    const TDevice otherConnection =
        Record(ModuleA, DiscoveryKind::Lantronix, QStringLiteral("X5"),
               ProductEntries(X5, MACTextA), QStringLiteral("10.0.0.2"));
    QTest::newRow("a connection's reply not into a record found by address")
        << TDeviceList{byAddress} << QList<TReply>{productA} << QList<TMergeResult>{Added}
        << TDeviceList{byAddress, lantronix(ModuleA, QStringLiteral("X5"),
                                            Laid(ProductEntries(X5, MACTextA), ModuleA, {}),
                                            LantronixPart::Product)};
    // The firmware reply must complete the record just added, not the earlier one, which has no
    // firmware either but belongs to the other connection.
    QTest::newRow("nor into another connection's record")
        << TDeviceList{otherConnection} << QList<TReply>{productA, firmwareA}
        << QList<TMergeResult>{Added, Completed} << TDeviceList{otherConnection, wholeA};

    const QString longer = ModuleA + QLatin1Char('0');
    QTest::newRow("address text must match exactly")
        << TDeviceList{QELRecord(longer)} << QList<TReply>{productA} << QList<TMergeResult>{Added}
        << TDeviceList{QELRecord(longer), lantronix(ModuleA, QStringLiteral("X5"),
                                                    Laid(ProductEntries(X5, MACTextA), ModuleA, {}),
                                                    LantronixPart::Product)};
}

void TestLantronixCodec::merge() {
    QFETCH(TDeviceList, initial);
    QFETCH(QList<TReply>, replies);
    QFETCH(QList<TMergeResult>, merged);
    QFETCH(TDeviceList, expected);

    // The replies are folded into one growing list, so the outcome of each step depends on those
    // before it.
    TDeviceList devices = initial;
    QList<TMergeResult> results;
    for (const TReply& reply : replies) {
        const std::optional<TDevice> decoded =
            DecodeLantronixReply(reply.Datagram, reply.Peer, Local);
        QVERIFY(decoded.has_value());
        results.append(MergeLantronixReply(devices, *decoded));
    }
    // Compared before the records, so that a failure points to the reply that was handled
    // differently.
    QCOMPARE(results, merged);
    // Equal sizes are needed before the loop, which indexes both lists with the same i.
    QCOMPARE(devices.size(), expected.size());
    for (qsizetype i = 0; i < devices.size(); ++i)
        QCOMPARE(devices[i], expected[i]);
}

void TestLantronixCodec::foldWithAnotherProtocol_data() {
    QTest::addColumn<QStringList>("order");
    // "own" stands for the module's QEL reply, "F5" for the firmware reply and "F7" for the
    // product reply. The module's own reply is tried first, between the two in both orders, and
    // last.
    QTest::newRow("its own reply first") << QStringList{u"own"_s, u"F5"_s, u"F7"_s};
    QTest::newRow("firmware first") << QStringList{u"F5"_s, u"own"_s, u"F7"_s};
    QTest::newRow("product first") << QStringList{u"F7"_s, u"own"_s, u"F5"_s};
    QTest::newRow("its own reply last") << QStringList{u"F7"_s, u"F5"_s, u"own"_s};
}

// A module answering QEL and the Lantronix requests is one record of its own
// protocol whichever reply came first, with its own identity (type code,
// MAC) and the Lantronix rows leading it, as the search folds them (a reply of
// another protocol into the module's Lantronix record, or appended).
void TestLantronixCodec::foldWithAnotherProtocol() {
    QFETCH(QStringList, order);

    TDevice own = QELRecord(ModuleA);
    // Cleared so that the record looks like a plain reply and a live module, without the filler
    // QELRecord puts in.
    own.NoAnswer = 0;
    own.DeviceType.clear();
    own.DeviceProperties.clear();
    // Differs from the MAC in the product reply, so the final record holds two MAC rows and the
    // test can tell which one is used.
    own.ModuleProperties += TProperty{PropertyId::MAC, QStringLiteral("00:1A:2B:3C:4D:01")};
    TDeviceList devices;
    for (const QString& reply : std::as_const(order)) {
        if (reply == u"own"_s) {
            // A record exists here only if a Lantronix reply came earlier; then the QEL reply is
            // folded into it. With "own" first the list is empty and the record is appended, and
            // later Lantronix replies find it through MergeLantronixReply.
            if (TDevice* record = LantronixRecordFor(devices, own))
                FoldIntoLantronixRecord(*record, own);
            else
                devices.append(own);
            continue;
        }
        const QByteArray datagram =
            reply == u"F5"_s ? FirmwareReply(FirmwareA) : ProductReply("X5", MACA);
        const std::optional<TDevice> decoded = DecodeLantronixReply(datagram, ModuleA, Local);
        QVERIFY(decoded.has_value());
        // Whether a reply is Added or Completed depends on the order, so only Repeated is ruled
        // out: "F7" gives Added when it comes first and Completed after "own".
        QVERIFY(MergeLantronixReply(devices, *decoded) != TMergeResult::Repeated);
    }
    TDevice expected = own;
    // Laid gets no address because own brings its address row. In the orders that begin with a
    // Lantronix reply, the address row which that reply gave the record must therefore be gone
    // after the fold.
    expected.ModuleProperties =
        Laid(ProductEntries(X5, MACTextA), {}, FirmwareA) + own.ModuleProperties;
    expected.LantronixParts = LantronixPart::Firmware | LantronixPart::Product;
    // Checked first because the next lines read element 0.
    QCOMPARE(devices.size(), 1);
    QCOMPARE(devices[0], expected);
    // The product reply's MAC row stands in front of the module's own, so taking the first MAC row
    // would give the wrong address here.
    QCOMPARE(DeviceMAC(devices[0]), QStringLiteral("00:1A:2B:3C:4D:01"));
}

QTEST_GUILESS_MAIN(TestLantronixCodec)
#include "tst_lantronixcodec.moc"
