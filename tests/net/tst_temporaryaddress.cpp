// The rules of a temporary address: what the privileged helper takes from its
// caller (who may be anyone), which addresses it may choose and in what
// order, the label that marks its addresses, and the ARP probes and claims
// it chooses by.

#include "address_spec.h"
#include "temporary_address.h"
#ifdef Q_OS_LINUX
#include "arp_probe.h"
#endif

#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;

// QTest keeps column values as metatypes, so this declaration is what lets addColumn and QFETCH
// carry the outcome.
Q_DECLARE_METATYPE(TReachOutcome)

namespace {

quint32 Ip(const char* text) {
    return ParseIPv4Address(QString::fromLatin1(text)).value_or(0);
}

} // namespace

class TestTemporaryAddress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void request_data();
    void request();
    void candidates_data();
    void candidates();
    void label_data();
    void label();
    void ours();
#ifdef Q_OS_LINUX
    void probePacket();
    void claim_data();
    void claim();
#endif
};

// Rows are grouped by the outcome they expect. Each refused row spoils one input and leaves the
// others acceptable, so a failure points at a single rule. Keep to that when adding rows.
void TestTemporaryAddress::request_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("prefix");
    // -1: no such connection, 0: neither Ethernet nor Wi-Fi, 1: Ethernet or Wi-Fi.
    QTest::addColumn<int>("link");
    QTest::addColumn<TReachOutcome>("outcome");

    // Released stands for "not refused" in this table: request() goes on to check the parsed
    // fields for this value alone.
    const auto accepted = TReachOutcome::Released;
    QTest::newRow("factory address on Ethernet")
        << u"e0"_s << u"192.168.1.77"_s << u"24"_s << 1 << accepted;
    QTest::newRow("10/8 module, /8") << u"enp3s0"_s << u"10.1.2.3"_s << u"8"_s << 1 << accepted;
    QTest::newRow("172.16/12, /30") << u"wlp2s0"_s << u"172.31.0.1"_s << u"30"_s << 1 << accepted;
    QTest::newRow("link-local /16") << u"e0"_s << u"169.254.7.7"_s << u"16"_s << 1 << accepted;
    // The longest name Linux allows: IFNAMSIZ is 16 and includes the closing null.
    QTest::newRow("name of 15 bytes")
        << u"abcdefghijklmno"_s << u"192.168.1.77"_s << u"24"_s << 1 << accepted;

    const auto usage = TReachOutcome::Usage;
    QTest::newRow("empty name") << QString() << u"192.168.1.77"_s << u"24"_s << 1 << usage;
    QTest::newRow("name of 16 bytes")
        << u"abcdefghijklmnop"_s << u"192.168.1.77"_s << u"24"_s << 1 << usage;
    QTest::newRow("name with a slash") << u"../e0"_s << u"192.168.1.77"_s << u"24"_s << 1 << usage;
    QTest::newRow("name with a space") << u"e 0"_s << u"192.168.1.77"_s << u"24"_s << 1 << usage;
    // This name has neither a slash nor a space, so a check for those two characters alone would
    // let it through.
    QTest::newRow("name ..") << u".."_s << u"192.168.1.77"_s << u"24"_s << 1 << usage;
    QTest::newRow("module not an address") << u"e0"_s << u"module"_s << u"24"_s << 1 << usage;
    QTest::newRow("module short form") << u"e0"_s << u"192.168.77"_s << u"24"_s << 1 << usage;
    QTest::newRow("module with a leading zero")
        << u"e0"_s << u"192.168.1.077"_s << u"24"_s << 1 << usage;
    QTest::newRow("module with a prefix")
        << u"e0"_s << u"192.168.1.77/24"_s << u"24"_s << 1 << usage;
    // With the accepted /8 and /30 rows above, prefixes 7 and 31 pin both ends of the allowed
    // range.
    QTest::newRow("prefix 7") << u"e0"_s << u"10.1.2.3"_s << u"7"_s << 1 << usage;
    QTest::newRow("prefix 31") << u"e0"_s << u"192.168.1.77"_s << u"31"_s << 1 << usage;
    QTest::newRow("prefix not a number") << u"e0"_s << u"192.168.1.77"_s << u"x4"_s << 1 << usage;
    // QString::toInt would read both "+24" and "024" as 24, so these two rows demand a stricter
    // reading of the digits than a plain conversion.
    QTest::newRow("prefix signed") << u"e0"_s << u"192.168.1.77"_s << u"+24"_s << 1 << usage;
    QTest::newRow("prefix of three digits")
        << u"e0"_s << u"192.168.1.77"_s << u"024"_s << 1 << usage;

    QTest::newRow("no such connection")
        << u"e9"_s << u"192.168.1.77"_s << u"24"_s << -1 << TReachOutcome::NoConnection;
    QTest::newRow("loopback, a tunnel")
        << u"lo"_s << u"192.168.1.77"_s << u"24"_s << 0 << TReachOutcome::NotEthernet;

    const auto notPrivate = TReachOutcome::NotPrivate;
    QTest::newRow("public") << u"e0"_s << u"8.8.8.8"_s << u"24"_s << 1 << notPrivate;
    QTest::newRow("192.168 module, /15 reaches past the range")
        << u"e0"_s << u"192.168.1.77"_s << u"15"_s << 1 << notPrivate;
    QTest::newRow("172.32 lies past 172.16/12")
        << u"e0"_s << u"172.32.0.5"_s << u"24"_s << 1 << notPrivate;
    // In a /24 the last byte is the host part: 0 names the network and 255 the broadcast, so
    // neither can be a module, even in a private range.
    QTest::newRow("network address") << u"e0"_s << u"192.168.1.0"_s << u"24"_s << 1 << notPrivate;
    QTest::newRow("broadcast address")
        << u"e0"_s << u"192.168.1.255"_s << u"24"_s << 1 << notPrivate;
    QTest::newRow("loopback address") << u"e0"_s << u"127.0.0.1"_s << u"24"_s << 1 << notPrivate;
    QTest::newRow("multicast") << u"e0"_s << u"224.0.0.1"_s << u"24"_s << 1 << notPrivate;
}

void TestTemporaryAddress::request() {
    QFETCH(QString, name);
    QFETCH(QString, module);
    QFETCH(QString, prefix);
    QFETCH(int, link);
    QFETCH(TReachOutcome, outcome);

    // The link column becomes the optional the check expects: -1 gives nullopt, 0 gives false and
    // 1 gives true.
    const TReachRequest request = CheckReachRequest(
        name, module, prefix, link < 0 ? std::nullopt : std::optional<bool>(link == 1));
    QCOMPARE(request.Refusal, outcome);
    // A refused request is compared by its outcome only; what its other fields hold is not pinned
    // down.
    if (outcome != TReachOutcome::Released)
        return;
    QCOMPARE(request.Interface, name);
    // Comparing text with text works because accepted addresses have one spelling: short forms and
    // leading zeros are refused above.
    QCOMPARE(IPv4Text(request.Module), module);
    QCOMPARE(request.PrefixLength, prefix.toInt());
}

void TestTemporaryAddress::candidates_data() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<int>("prefix");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("from the top, no broadcast")
        << u"192.168.1.77"_s << 24 << QStringList() << 3
        << QStringList{u"192.168.1.254"_s, u"192.168.1.253"_s, u"192.168.1.252"_s};
    // Skipped addresses do not count towards the limit: .254 and .252 are taken, yet three
    // candidates still come back.
    QTest::newRow("the PC's addresses left out")
        << u"192.168.1.77"_s << 24 << QStringList{u"192.168.1.254"_s, u"192.168.1.252"_s} << 3
        << QStringList{u"192.168.1.253"_s, u"192.168.1.251"_s, u"192.168.1.250"_s};
    QTest::newRow("the module left out, network never taken")
        << u"10.0.0.2"_s << 30 << QStringList() << 8 << QStringList{u"10.0.0.1"_s};
    QTest::newRow("a /30 of the PC and the module: none")
        << u"10.0.0.2"_s << 30 << QStringList{u"10.0.0.1"_s} << 8 << QStringList();
    // A /8 holds over 16 million hosts, so the limit is what keeps the list short.
    QTest::newRow("a wide subnet stops at the limit")
        << u"10.20.30.40"_s << 8 << QStringList() << 2
        << QStringList{u"10.255.255.254"_s, u"10.255.255.253"_s};
    QTest::newRow("a prefix out of range: none")
        << u"192.168.1.77"_s << 31 << QStringList() << 8 << QStringList();
}

void TestTemporaryAddress::candidates() {
    QFETCH(QString, module);
    QFETCH(int, prefix);
    QFETCH(QStringList, taken);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);

    QSet<quint32> takenValues;
    for (const QString& address : taken)
        takenValues.insert(Ip(address.toLatin1().constData()));
    QStringList found;
    for (const quint32 candidate :
         TemporaryAddressCandidates(Ip(module.toLatin1().constData()), prefix, takenValues, limit))
        found.append(IPv4Text(candidate));
    // The lists are compared in order, so this checks the sequence from the top down as well as
    // the choice of addresses.
    QCOMPARE(found, expected);
}

void TestTemporaryAddress::label_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::newRow("short") << u"e0"_s << u"e0:tvx"_s;
    // The suffix takes 4 bytes, which leaves 11 for the name: 11 + 4 = 15.
    QTest::newRow("fits exactly") << u"enp0s31f6xx"_s << u"enp0s31f6xx:tvx"_s;
    QTest::newRow("cut to fit IFNAMSIZ") << u"abcdefghijklmno"_s << u"abcdefghijk:tvx"_s;
    // Two bytes each: never half a character.
    QTest::newRow("cut between characters") << u"łłłłłł"_s << u"łłłłł:tvx"_s;
}

void TestTemporaryAddress::label() {
    QFETCH(QString, name);
    QFETCH(QString, label);
    QCOMPARE(TemporaryAddressLabel(name), label);
    // The limit is on UTF-8 bytes, not on QString's length. Six "ł" take 12 bytes and only 11 are
    // free, so five are kept: 10 + 4 = 14.
    QVERIFY(TemporaryAddressLabel(name).toUtf8().size() <= 15);
}

void TestTemporaryAddress::ours() {
    // Only a host address with a lifetime and our label is ours to remove.
    QVERIFY(IsTemporaryAddress(32, false, u"e0:tvx"_s, u"e0"_s));
    // From here each line changes one argument of the accepted call, so every condition is shown
    // to be necessary by itself. The last one has the right suffix but another connection's name.
    QVERIFY(!IsTemporaryAddress(24, false, u"e0:tvx"_s, u"e0"_s));
    QVERIFY(!IsTemporaryAddress(32, true, u"e0:tvx"_s, u"e0"_s));
    QVERIFY(!IsTemporaryAddress(32, false, u"e0"_s, u"e0"_s));
    QVERIFY(!IsTemporaryAddress(32, false, u"e1:tvx"_s, u"e0"_s));
}

#ifdef Q_OS_LINUX
void TestTemporaryAddress::probePacket() {
    const QByteArray mac = QByteArray::fromHex("0277010000ff");
    const QByteArray probe = ArpProbePacket(mac, Ip("192.168.1.253"));
    // Ethernet, IPv4, a request; sender 0.0.0.0 and no target hardware address.
    QCOMPARE(probe.toHex(), QByteArray("000108000604000102770100"
                                       "00ff0000"
                                       "0000000000000000c0a801fd"));
    // A hardware address that is not 6 bytes long yields an empty packet instead of a malformed
    // one.
    QVERIFY(ArpProbePacket(mac.first(5), Ip("192.168.1.253")).isEmpty());
}

void TestTemporaryAddress::claim_data() {
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("claimed"); // empty: none

    const QByteArray other = "0a0b0c0d0e0f";
    // Operation and sender are hex text, joined with the other fields and decoded once at the end
    // into a 28-byte ARP packet.
    const auto packet = [](const QByteArray& operation, const QByteArray& sender,
                           const char* senderIp, const char* targetIp) {
        const auto ip = [](const char* text) {
            const quint32 value = qToBigEndian(Ip(text));
            return QByteArray(reinterpret_cast<const char*>(&value), 4).toHex();
        };
        return QByteArray::fromHex("000108000604" + operation + sender + ip(senderIp) +
                                   "000000000000" + ip(targetIp));
    };
    QTest::newRow("a reply from the address")
        << packet("0002", other, "192.168.1.254", "0.0.0.0") << u"192.168.1.254"_s;
    QTest::newRow("a request from the address")
        << packet("0001", other, "192.168.1.253", "192.168.1.77") << u"192.168.1.253"_s;
    // A probe has no sender address yet, so the address it claims is in the target field.
    QTest::newRow("another host's probe for it")
        << packet("0001", other, "0.0.0.0", "192.168.1.253") << u"192.168.1.253"_s;
    QTest::newRow("another address")
        << packet("0002", other, "192.168.1.20", "0.0.0.0") << QString();
    // The same packet as the row above except for our hardware address. Without that distinction,
    // hearing our own probe would make the address look taken.
    QTest::newRow("our own probe")
        << packet("0001", "0277010000ff", "0.0.0.0", "192.168.1.253") << QString();
    QTest::newRow("a reply to another host's probe of another address")
        << packet("0001", other, "0.0.0.0", "192.168.1.9") << QString();
    QTest::newRow("operation 3") << packet("0003", other, "192.168.1.254", "0.0.0.0") << QString();
    // One byte less than the full 28, with contents that would otherwise be a claim.
    QTest::newRow("cut short") << packet("0002", other, "192.168.1.254", "0.0.0.0").first(27)
                               << QString();
    // 9 bytes and 19 zeros make the full 28, so the length is not what rules this packet out.
    QTest::newRow("IPv6 protocol")
        << QByteArray::fromHex("000186dd0604000200") + QByteArray(19, 0) << QString();
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestTemporaryAddress::claim() {
    QFETCH(QByteArray, packet);
    QFETCH(QString, claimed);
    // The rows depend on this set: .254 and .253 can be claimed, while .20 and .9 are outside it
    // and must give nothing.
    const QSet<quint32> candidates{Ip("192.168.1.254"), Ip("192.168.1.253"), Ip("192.168.1.252")};
    const std::optional<quint32> claim =
        ArpClaim(packet, QByteArray::fromHex("0277010000ff"), candidates);
    QCOMPARE(claim ? IPv4Text(*claim) : QString(), claimed);
}
#endif

QTEST_APPLESS_MAIN(TestTemporaryAddress)
#include "tst_temporaryaddress.moc"
