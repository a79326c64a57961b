// Decoding of rtnetlink dumps from crafted datagrams: the messages the kernel
// sends, and the truncated and mis-sized ones it must never be trusted not to.

#include "address_text.h"
#include "interface_list.h"
#include "rtnetlink.h"

#include <QTest>

#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/if_arp.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Builds netlink messages byte by byte, feeds them to the decoding functions and compares what
// comes back; no socket is opened. Attributes are concatenated into a body, a family builder puts
// its fixed header in front, and Message adds the netlink header, so a row can damage one layer
// and leave the others intact. The data functions hold these rows, and the test functions decode
// them and compare fields. Rows marked invalid carry filler in their remaining columns, which the
// parser tests return before reading. This sequence number ties both sides together: the builders
// stamp it on messages by default, and the splitter and acknowledgement reader are told to expect
// it.
constexpr std::uint32_t Seq = 42;

// Copies the object's memory as it stands, in host byte order, which is what netlink uses for its
// headers and integers. T must be trivially copyable, and its padding is copied too, so callers
// zero-initialise their structs with {}.
template <typename T> QByteArray Bytes(const T& value) {
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof(value));
}

QByteArray Ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    const char bytes[] = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                          static_cast<char>(d)};
    return QByteArray(bytes, sizeof(bytes));
}

// For indexes, tables, flags and metrics, which are in host order; addresses go through Ipv4
// instead.
QByteArray U32(std::uint32_t value) {
    return Bytes(value);
}

// The terminating zero is part of the payload, as the kernel sends names: "eth0" gives five bytes.
QByteArray CString(const char* text) {
    return QByteArray(text, static_cast<qsizetype>(std::strlen(text) + 1));
}

// One attribute with its padding; lengthDelta corrupts the declared length.
QByteArray Attribute(std::uint16_t type, const QByteArray& payload, int lengthDelta = 0) {
    rtattr header{};
    // The declared length covers the four-byte header and the payload but not the padding: "eth0"
    // with its zero gives 9. lengthDelta alters only this field; the bytes that follow stay the
    // same, so a positive value points past them.
    header.rta_len = static_cast<unsigned short>(RTA_LENGTH(payload.size()) + lengthDelta);
    header.rta_type = type;
    QByteArray attribute = Bytes(header) + payload;
    // The next attribute must start on a four-byte boundary: a length of 9 gets three zero bytes,
    // making 12.
    attribute.append(RTA_ALIGN(RTA_LENGTH(payload.size())) - RTA_LENGTH(payload.size()), '\0');
    return attribute;
}

// The default flag marks a part of a multi-message dump. Replies that stand alone, such as errors,
// pass 0.
QByteArray Message(std::uint16_t type, const QByteArray& body, std::uint32_t seq = Seq,
                   std::uint16_t flags = NLM_F_MULTI) {
    nlmsghdr header{};
    // Counts the 16-byte header and the body, not the padding added below. A two-byte body
    // declares 18 while 20 bytes are stored, so a parser has to go by the declared length rather
    // than by the size of the array.
    header.nlmsg_len = NLMSG_LENGTH(body.size());
    header.nlmsg_type = type;
    header.nlmsg_flags = flags;
    header.nlmsg_seq = seq;
    QByteArray message = Bytes(header) + body;
    message.append(NLMSG_ALIGN(message.size()) - message.size(), '\0');
    return message;
}

// The attributes must already be padded, as Attribute leaves them; they follow the 16-byte
// ifinfomsg directly. The flags field stays zero, so a link's state can come only from its
// attributes here.
QByteArray Link(int index, std::uint16_t arphrd, const QByteArray& attributes,
                std::uint32_t seq = Seq) {
    ifinfomsg info{};
    info.ifi_family = AF_UNSPEC;
    info.ifi_type = arphrd;
    info.ifi_index = index;
    return Message(RTM_NEWLINK, Bytes(info) + attributes, seq);
}

// flags is the header's eight-bit field. Flags that do not fit it, such as IFA_F_NOPREFIXROUTE,
// have to go into an IFA_FLAGS attribute.
QByteArray Address(int index, std::uint8_t family, std::uint8_t prefix, std::uint8_t flags,
                   const QByteArray& attributes) {
    ifaddrmsg info{};
    info.ifa_family = family;
    info.ifa_prefixlen = prefix;
    info.ifa_flags = flags;
    info.ifa_index = static_cast<std::uint32_t>(index);
    return Message(RTM_NEWADDR, Bytes(info) + attributes);
}

// table is the header's eight-bit field; a row that needs a larger table number, such as 1000,
// adds an RTA_TABLE attribute. A dstLength of 0 makes a default route, and 32 a route to one host.
QByteArray Route(std::uint8_t dstLength, std::uint8_t table, std::uint8_t type,
                 const QByteArray& attributes, std::uint8_t family = AF_INET) {
    rtmsg info{};
    info.rtm_family = family;
    info.rtm_dst_len = dstLength;
    info.rtm_table = table;
    info.rtm_type = type;
    info.rtm_protocol = RTPROT_BOOT;
    info.rtm_scope = RT_SCOPE_UNIVERSE;
    return Message(RTM_NEWROUTE, Bytes(info) + attributes);
}

// One neighbour table as the kernel dumps it: name, a few of the other
// attributes, and the statistics (statsSize bytes of them; 0 leaves them out).
QByteArray NeighbourTable(const char* name, std::uint64_t tableFulls,
                          qsizetype statsSize = sizeof(ndt_stats), std::uint8_t family = AF_INET) {
    ndtmsg info{};
    info.ndtm_family = family;
    ndt_stats stats{};
    // Values that differ from the count under test, so that a parser reading at a wrong offset
    // returns a wrong number instead of passing by luck.
    stats.ndts_allocs = 1200;
    stats.ndts_forced_gc_runs = 9;
    stats.ndts_table_fulls = tableFulls;
    QByteArray statsBytes = Bytes(stats);
    // Cuts the statistics short or extends them with zeros, as a kernel with a smaller or larger
    // structure would send them.
    statsBytes.resize(statsSize, '\0');
    // The threshold and the empty padding attribute come before the statistics, so the parser has
    // to step over attributes it does not use, one of them a bare header without payload.
    QByteArray attributes = Attribute(NDTA_NAME, CString(name)) +
                            Attribute(NDTA_THRESH3, U32(1024)) + Attribute(NDTA_PAD, {});
    if (statsSize > 0)
        attributes += Attribute(NDTA_STATS, statsBytes);
    return Message(RTM_NEWNEIGHTBL, Bytes(info) + attributes);
}

// The parameters of one interface, which follow its table in a dump.
QByteArray NeighbourParameters(const char* name, int index) {
    ndtmsg info{};
    info.ndtm_family = AF_INET;
    // The index sits in an attribute of its own inside the NDTA_PARMS payload. No statistics are
    // added, which is how the parser's result tells this message from the one for the table
    // itself.
    const QByteArray parameters = Attribute(NDTPA_IFINDEX, U32(static_cast<std::uint32_t>(index)));
    return Message(RTM_NEWNEIGHTBL, Bytes(info) + Attribute(NDTA_NAME, CString(name)) +
                                        Attribute(NDTA_PARMS | NLA_F_NESTED, parameters));
}

// The body is one int: 0 when the dump ended well, a negative errno when it failed.
QByteArray Done(int error = 0, std::uint32_t seq = Seq) {
    return Message(NLMSG_DONE, Bytes(error), seq);
}

// An error of 0 is netlink's acknowledgement and a negative errno a refusal. The copy of the
// request's header inside the body stays zero, so only the outer header's sequence can match the
// reply to its request.
QByteArray Error(int error) {
    nlmsgerr body{};
    body.error = error;
    return Message(NLMSG_ERROR, Bytes(body), Seq, 0);
}

// A message whose header declares another length than the bytes it has.
QByteArray WithDeclaredLength(QByteArray message, std::uint32_t length) {
    // nlmsg_len is the first field of the header, so it is overwritten at offset 0. The message is
    // taken by value, which leaves the caller's bytes as they were.
    std::memcpy(message.data(), &length, sizeof(length));
    return message;
}

QByteArray EthernetLink(int index, const char* name) {
    return Link(index, ARPHRD_ETHER, Attribute(IFLA_IFNAME, CString(name)));
}

// The permanent flag is set here; a row for an address with a lifetime must call Address itself.
QByteArray Ipv4Address(int index, const QByteArray& ip, std::uint8_t prefix = 24) {
    return Address(index, AF_INET, prefix, IFA_F_PERMANENT, Attribute(IFA_LOCAL, ip));
}

QByteArray DefaultRoute(int outIndex, const QByteArray& gateway) {
    return Route(0, RT_TABLE_MAIN, RTN_UNICAST,
                 Attribute(RTA_OIF, U32(static_cast<std::uint32_t>(outIndex))) +
                     Attribute(RTA_GATEWAY, gateway));
}

} // namespace

// Qt Test runs the private slots in turn. A slot ending in _data fills a table for the slot it is
// named after, which then runs once for each row; a slot without such a partner runs once. A new
// pair must keep this naming.
class TestNetlink : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dumpRequest_data();
    void dumpRequest();
    void splitDump_data();
    void splitDump();
    void parseLink_data();
    void parseLink();
    void parseAddress_data();
    void parseAddress();
    void parseDefaultRoute_data();
    void parseDefaultRoute();
    void changeRequests();
    void refusedRequests();
    void acknowledgement_data();
    void acknowledgement();
    void parseHostRoute_data();
    void parseHostRoute();
    void parseNeighbourTable_data();
    void parseNeighbourTable();
    void neighbourTableFulls_data();
    void neighbourTableFulls();
    void linksInIndexOrder();
    void addressesPerInterface();
    void firstGatewayPerInterface();
    void operStatus_data();
    void operStatus();
    void maskFromPrefix_data();
    void maskFromPrefix();
};

// The values are cast to int because a row's values must have exactly the type their column was
// declared with; an enum constant or a sizeof would not match.
void TestNetlink::dumpRequest_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("familyHeaderSize"); // 0: no request for this type

    QTest::newRow("links") << int(RTM_GETLINK) << int(AF_UNSPEC) << int(sizeof(ifinfomsg));
    QTest::newRow("addresses") << int(RTM_GETADDR) << int(AF_INET) << int(sizeof(ifaddrmsg));
    QTest::newRow("routes") << int(RTM_GETROUTE) << int(AF_INET) << int(sizeof(rtmsg));
    QTest::newRow("neighbour tables")
        << int(RTM_GETNEIGHTBL) << int(AF_INET) << int(sizeof(ndtmsg));
    // RTM_GETNEIGH is a real rtnetlink type, but the builder must answer it with an empty array
    // instead of guessing a header size.
    QTest::newRow("not a dump we make") << int(RTM_GETNEIGH) << int(AF_INET) << 0;
}

void TestNetlink::dumpRequest() {
    QFETCH(int, type);
    QFETCH(int, family);
    QFETCH(int, familyHeaderSize);

    const QByteArray request =
        NetlinkDumpRequest(static_cast<std::uint16_t>(type), static_cast<std::uint8_t>(family), 7);
    if (familyHeaderSize == 0) {
        QVERIFY(request.isEmpty());
        return;
    }
    // The netlink header plus the family header and nothing more: 16 + 8 = 24 bytes for addresses,
    // 16 + 4 = 20 for neighbour tables.
    QCOMPARE(request.size(), qsizetype(NLMSG_LENGTH(familyHeaderSize)));
    nlmsghdr header;
    // Copied instead of cast, because a byte array's data need not be aligned for the struct.
    std::memcpy(&header, request.constData(), sizeof(header));
    QCOMPARE(header.nlmsg_len, std::uint32_t(request.size()));
    QCOMPARE(int(header.nlmsg_type), type);
    QCOMPARE(int(header.nlmsg_flags), NLM_F_REQUEST | NLM_F_DUMP);
    QCOMPARE(header.nlmsg_seq, 7u);
    // The family is the first byte of all four family headers, so one check serves them all.
    QCOMPARE(int(static_cast<std::uint8_t>(request[NLMSG_HDRLEN])), family);
    // The rest of the family header is zero: no filter on index, table or flags.
    QCOMPARE(request.mid(NLMSG_HDRLEN + 1), QByteArray(familyHeaderSize - 1, '\0'));
}

// done, failed and interrupted are separate results: a dump can end and have failed, or fail
// without reaching its end. Messages read before a failure are still expected in names.
void TestNetlink::splitDump_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("names"); // names of the link messages kept, in order
    QTest::addColumn<bool>("done");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("interrupted");

    const QByteArray eth0 = EthernetLink(2, "eth0");
    const QByteArray eth1 = EthernetLink(3, "eth1");
    const QStringList both{u"eth0"_s, u"eth1"_s};

    QTest::newRow("two messages and done")
        << eth0 + eth1 + Done() << both << true << false << false;
    QTest::newRow("part of a longer dump") << eth0 + eth1 << both << false << false << false;
    QTest::newRow("empty datagram") << QByteArray() << QStringList() << false << false << false;
    // Leftovers of an earlier request must not mix with this one. The foreign end marker is
    // skipped as well, so the dump still counts as unfinished.
    QTest::newRow("other sequence skipped")
        << Link(9, ARPHRD_ETHER, Attribute(IFLA_IFNAME, CString("old0")), Seq + 1) + eth1 +
               Done(0, Seq + 1)
        << QStringList{u"eth1"_s} << false << false << false;
    QTest::newRow("nothing read past done")
        << eth0 + Done() + eth1 << QStringList{u"eth0"_s} << true << false << false;
    // The end marker can carry an error, so reaching it is not enough: both flags must be set, or
    // a partial list would pass for a complete one.
    QTest::newRow("done reporting a failed dump")
        << eth0 + Done(-EINTR) << QStringList{u"eth0"_s} << true << true << false;
    // Without the int there is no error to report, and the dump counts as ended well.
    QTest::newRow("done without its error field")
        << eth0 + Message(NLMSG_DONE, {}) << QStringList{u"eth0"_s} << true << false << false;
    QTest::newRow("error reply") << Error(-EPERM) << QStringList() << false << true << false;
    // Two of the error field's four bytes: the code cannot be read, but an error message that is
    // not a proper acknowledgement still means failure.
    QTest::newRow("error reply cut short")
        << Message(NLMSG_ERROR, QByteArray(2, '\0')) << QStringList() << false << true << false;
    // Error code 0 is no failure, and reading goes on to the message after it.
    QTest::newRow("acknowledgement ignored")
        << Error(0) + eth0 << QStringList{u"eth0"_s} << false << false << false;
    QTest::newRow("noop ignored") << Message(NLMSG_NOOP, {}) + eth0 << QStringList{u"eth0"_s}
                                  << false << false << false;
    // An overrun means messages were lost, so what was received cannot be the whole list.
    QTest::newRow("overrun") << Message(NLMSG_OVERRUN, {}) << QStringList() << false << true
                             << false;
    // The kernel sets NLM_F_DUMP_INTR when its tables changed during the dump. The messages are
    // well formed but may not agree with each other, hence a flag of its own and not a failure.
    QTest::newRow("interrupted dump")
        << eth0 + Message(NLMSG_DONE, Bytes(0), Seq, NLM_F_MULTI | NLM_F_DUMP_INTR)
        << QStringList{u"eth0"_s} << true << false << true;
    // Ten bytes are left where a header needs sixteen.
    QTest::newRow("header cut short")
        << eth0 + eth1.left(10) << QStringList{u"eth0"_s} << false << true << false;
    // eth1 is 44 bytes long and declares 48, four more than the datagram still holds.
    QTest::newRow("length past the datagram") << eth0 + WithDeclaredLength(eth1, eth1.size() + 4)
                                              << QStringList{u"eth0"_s} << false << true << false;
    // A length below the header would make a naive walk stand still for ever.
    QTest::newRow("length below the header")
        << WithDeclaredLength(eth0, 8) + eth1 << QStringList() << false << true << false;
    QTest::newRow("length zero") << WithDeclaredLength(eth0, 0) << QStringList() << false << true
                                 << false;
}

void TestNetlink::splitDump() {
    QFETCH(QByteArray, datagram);
    QFETCH(QStringList, names);
    QFETCH(bool, done);
    QFETCH(bool, failed);
    QFETCH(bool, interrupted);

    const TNetlinkDumpChunk chunk = SplitNetlinkDump(datagram, Seq);
    QStringList kept;
    // The kept messages still have their netlink headers, so the link parser can take them as they
    // are; a name that comes back also shows that the splitter cut at the right places.
    for (const QByteArray& message : chunk.Messages) {
        const std::optional<TNetlinkLink> link = ParseNetlinkLink(message);
        QVERIFY(link);
        kept.append(link->Name);
    }
    QCOMPARE(kept, names);
    QCOMPARE(chunk.Done, done);
    QCOMPARE(chunk.Failed, failed);
    QCOMPARE(chunk.Interrupted, interrupted);
}

// Valid rows show which attributes may be missing and what the fields hold then. Invalid rows each
// spoil one thing, and the whole message must be refused, even where the name before the damage
// was readable.
void TestNetlink::parseLink_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("arphrd");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<int>("operState");
    QTest::addColumn<QString>("mac"); // as the connection shows it

    const QByteArray name = Attribute(IFLA_IFNAME, CString("enp3s0"));
    const QByteArray mac = Attribute(IFLA_ADDRESS, QByteArray::fromHex("001a2b3c4d5e"));
    const QByteArray up = Attribute(IFLA_OPERSTATE, QByteArray(1, char(IF_OPER_UP)));

    // MTU and broadcast address are attributes the result has no field for; they must be stepped
    // over by their padded length. The non-ASCII alias checks that text is read as UTF-8.
    QTest::newRow("every attribute, unknown ones between")
        << Link(3, ARPHRD_ETHER,
                Attribute(IFLA_MTU, U32(1500)) + name +
                    Attribute(IFLA_IFALIAS, CString("Połączenie LAN")) + up +
                    Attribute(IFLA_BROADCAST, QByteArray(6, char(0xFF))) + mac)
        << true << 3 << int(ARPHRD_ETHER) << u"enp3s0"_s << u"Połączenie LAN"_s << int(IF_OPER_UP)
        << u"00:1A:2B:3C:4D:5E"_s;
    // Missing attributes are no error: the state defaults to unknown, and alias and MAC stay
    // empty.
    QTest::newRow("name only") << Link(1, ARPHRD_LOOPBACK, Attribute(IFLA_IFNAME, CString("lo")))
                               << true << 1 << int(ARPHRD_LOOPBACK) << u"lo"_s << QString()
                               << int(IF_OPER_UNKNOWN) << QString();
    QTest::newRow("link address of length zero")
        << Link(4, ARPHRD_NONE, name + Attribute(IFLA_ADDRESS, {})) << true << 4 << int(ARPHRD_NONE)
        << u"enp3s0"_s << QString() << int(IF_OPER_UNKNOWN) << QString();
    // The payload is exactly six bytes and declares a length of 10; the two padding bytes behind
    // it are not part of the name.
    QTest::newRow("name without terminating zero")
        << Link(5, ARPHRD_ETHER, Attribute(IFLA_IFNAME, "wlp2s0"_ba)) << true << 5
        << int(ARPHRD_ETHER) << u"wlp2s0"_s << QString() << int(IF_OPER_UNKNOWN) << QString();
    // A payload of a single zero byte, which must read as an empty alias and not as a character.
    QTest::newRow("alias emptied by the user")
        << Link(3, ARPHRD_ETHER, name + Attribute(IFLA_IFALIAS, CString(""))) << true << 3
        << int(ARPHRD_ETHER) << u"enp3s0"_s << QString() << int(IF_OPER_UNKNOWN) << QString();

    const QString none;
    QTest::newRow("no name") << Link(3, ARPHRD_ETHER, up + mac) << false << 0 << 0 << none << none
                             << 0 << none;
    // Interface indexes start at 1, so 0 cannot name a link.
    QTest::newRow("index zero") << Link(0, ARPHRD_ETHER, name) << false << 0 << 0 << none << none
                                << 0 << none;
    // The payload is two bytes, so the true length is 6; with 8 added it declares 14 where only 8
    // bytes remain.
    QTest::newRow("attribute longer than the message")
        << Link(3, ARPHRD_ETHER, name + Attribute(IFLA_IFALIAS, CString("x"), 8)) << false << 0 << 0
        << none << none << 0 << none;
    // A length of 8 lowered to 2, less than the four-byte attribute header. A walk that trusted it
    // would step by too little, or not at all.
    QTest::newRow("attribute shorter than its header")
        << Link(3, ARPHRD_ETHER, name + Attribute(IFLA_MTU, U32(1500), -6)) << false << 0 << 0
        << none << none << 0 << none;
    // Two bytes counted in the message length but too few for an attribute header. They are not
    // padding, so the message is refused.
    QTest::newRow("trailing bytes that are no attribute")
        << Link(3, ARPHRD_ETHER, name + "\x01\x00"_ba) << false << 0 << 0 << none << none << 0
        << none;
    // The state is a single byte. Taking the first of four would give the right value on a
    // little-endian host and zero on a big-endian one, so the size itself must be checked.
    QTest::newRow("operstate of four bytes")
        << Link(3, ARPHRD_ETHER, name + Attribute(IFLA_OPERSTATE, U32(IF_OPER_UP))) << false << 0
        << 0 << none << none << 0 << none;
    // One byte more than the 32 the kernel allows for a hardware address.
    QTest::newRow("link address of 33 bytes")
        << Link(3, ARPHRD_ETHER, name + Attribute(IFLA_ADDRESS, QByteArray(33, 'a'))) << false << 0
        << 0 << none << none << 0 << none;
    // One byte less than an ifinfomsg, so even the fixed fields cannot be read in full.
    QTest::newRow("family header cut short")
        << Message(RTM_NEWLINK, QByteArray(sizeof(ifinfomsg) - 1, '\0')) << false << 0 << 0 << none
        << none << 0 << none;
    // Declares 200 bytes where the array has 44; following the header alone would read past the
    // end.
    QTest::newRow("message longer than its bytes")
        << WithDeclaredLength(Link(3, ARPHRD_ETHER, name), 200) << false << 0 << 0 << none << none
        << 0 << none;
    // Well formed, but of another type: its body must not be read as a link.
    QTest::newRow("address message")
        << Ipv4Address(3, Ipv4(10, 0, 0, 1)) << false << 0 << 0 << none << none << 0 << none;
}

void TestNetlink::parseLink() {
    QFETCH(QByteArray, message);
    QFETCH(bool, valid);

    const std::optional<TNetlinkLink> link = ParseNetlinkLink(message);
    QCOMPARE(link.has_value(), valid);
    // An invalid row has no link to dereference, and its other columns are filler.
    if (!valid)
        return;
    QFETCH(int, index);
    QFETCH(int, arphrd);
    QFETCH(QString, name);
    QFETCH(QString, alias);
    QFETCH(int, operState);
    QFETCH(QString, mac);
    QCOMPARE(link->Index, index);
    QCOMPARE(int(link->Type), arphrd);
    QCOMPARE(link->Name, name);
    QCOMPARE(link->Alias, alias);
    QCOMPARE(int(link->OperState), operState);
    // Compared as text, so the byte order and the empty case are checked along with the length: no
    // address must give an empty string.
    QCOMPARE(MACText(link->HardwareAddress), mac);
}

void TestNetlink::parseAddress_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("prefix");
    QTest::addColumn<bool>("permanent");
    QTest::addColumn<QString>("label");

    const QByteArray local = Attribute(IFA_LOCAL, Ipv4(192, 168, 1, 10));
    const QByteArray peer = Attribute(IFA_ADDRESS, Ipv4(192, 168, 1, 1));
    const QByteArray label = Attribute(IFA_LABEL, CString("eth0"));

    // On a point-to-point link IFA_ADDRESS is the far end and IFA_LOCAL the interface's own
    // address. The peer comes first here, so a parser that takes whichever address it meets first
    // would fail.
    QTest::newRow("local and peer: local counts")
        << Address(2, AF_INET, 32, IFA_F_PERMANENT, peer + label + local) << true << 2
        << u"192.168.1.10"_s << 32 << true << u"eth0"_s;
    // Without IFA_LOCAL the other attribute is the only address there is, and it is used.
    QTest::newRow("address only") << Address(2, AF_INET, 24, IFA_F_PERMANENT, peer) << true << 2
                                  << u"192.168.1.1"_s << 24 << true << QString();
    QTest::newRow("lease: no permanent flag")
        << Address(7, AF_INET, 16, IFA_F_SECONDARY, local) << true << 7 << u"192.168.1.10"_s << 16
        << false << QString();
    QTest::newRow("IFA_FLAGS permanent, header flags not")
        << Address(2, AF_INET, 24, 0, local + Attribute(IFA_FLAGS, U32(IFA_F_PERMANENT))) << true
        << 2 << u"192.168.1.10"_s << 24 << true << QString();
    // IFA_F_NOPREFIXROUTE does not fit the header's eight bits. When the attribute is present it
    // replaces the header's flags and is not merged with them, so the header's permanent bit must
    // not show through.
    QTest::newRow("IFA_FLAGS decides over header flags")
        << Address(2, AF_INET, 24, IFA_F_PERMANENT,
                   local + Attribute(IFA_FLAGS, U32(IFA_F_NOPREFIXROUTE)))
        << true << 2 << u"192.168.1.10"_s << 24 << false << QString();
    // Zero is a legal prefix length and must not be taken for a missing one.
    QTest::newRow("prefix 0") << Address(2, AF_INET, 0, IFA_F_PERMANENT, local) << true << 2
                              << u"192.168.1.10"_s << 0 << true << QString();

    const QString none;
    QTest::newRow("IPv6") << Address(2, AF_INET6, 64, IFA_F_PERMANENT,
                                     Attribute(IFA_ADDRESS, QByteArray(16, '\x01')))
                          << false << 0 << none << 0 << false << QString();
    // An IPv4 prefix ends at 32; 33 would give no meaningful mask.
    QTest::newRow("prefix 33") << Address(2, AF_INET, 33, IFA_F_PERMANENT, local) << false << 0
                               << none << 0 << false << QString();
    QTest::newRow("no address attribute") << Address(2, AF_INET, 24, IFA_F_PERMANENT, label)
                                          << false << 0 << none << 0 << false << QString();
    // Three bytes padded to four: the declared length of 7 shows that the last octet is missing,
    // though a zero byte lies there.
    QTest::newRow("address of three bytes")
        << Address(2, AF_INET, 24, IFA_F_PERMANENT, Attribute(IFA_LOCAL, "\x0a\x00\x00"_ba))
        << false << 0 << none << 0 << false << QString();
    // 0x80 is the permanent bit, but the attribute holds a 32-bit value. Reading four bytes would
    // take the padding for data, so the size is checked first.
    QTest::newRow("IFA_FLAGS of one byte")
        << Address(2, AF_INET, 24, 0, local + Attribute(IFA_FLAGS, "\x80"_ba)) << false << 0 << none
        << 0 << false << QString();
    // The attribute is 8 bytes long and declares 12, past the end of the message.
    QTest::newRow("attribute past the end")
        << Address(2, AF_INET, 24, IFA_F_PERMANENT, Attribute(IFA_LOCAL, Ipv4(10, 0, 0, 1), 4))
        << false << 0 << none << 0 << false << QString();
    QTest::newRow("index zero") << Address(0, AF_INET, 24, IFA_F_PERMANENT, local) << false << 0
                                << none << 0 << false << QString();
    // Six of the eight header bytes, each of value 2, which is AF_INET: the family alone looks
    // right, so the length has to be what refuses it.
    QTest::newRow("family header cut short")
        << Message(RTM_NEWADDR, QByteArray(sizeof(ifaddrmsg) - 2, '\x02')) << false << 0 << none
        << 0 << false << QString();
}

void TestNetlink::parseAddress() {
    QFETCH(QByteArray, message);
    QFETCH(bool, valid);

    const std::optional<TNetlinkAddress> address = ParseNetlinkAddress(message);
    QCOMPARE(address.has_value(), valid);
    if (!valid)
        return;
    QFETCH(int, index);
    QFETCH(QString, ip);
    QFETCH(int, prefix);
    QFETCH(bool, permanent);
    QCOMPARE(address->Index, index);
    QCOMPARE(address->IP, ip);
    QCOMPARE(int(address->PrefixLength), prefix);
    QCOMPARE(address->Permanent, permanent);
    QFETCH(QString, label);
    QCOMPARE(address->Label, label);
}

// A route counts only if it is IPv4, unicast, in the main table, of destination length 0, and
// names both a gateway and an interface. The invalid rows break one of these conditions or one
// attribute's size at a time.
void TestNetlink::parseDefaultRoute_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("outIndex");
    QTest::addColumn<QString>("gateway");

    const QByteArray oif = Attribute(RTA_OIF, U32(3));
    const QByteArray gateway = Attribute(RTA_GATEWAY, Ipv4(10, 77, 1, 1));
    const QByteArray metric = Attribute(RTA_PRIORITY, U32(100));

    // The gateway comes before the interface here and after it in the next row: attributes have no
    // fixed order. The metric is passed over.
    QTest::newRow("default via gateway")
        << Route(0, RT_TABLE_MAIN, RTN_UNICAST, metric + gateway + oif) << true << 3
        << u"10.77.1.1"_s;
    // RT_TABLE_COMPAT in the header says that the real table number is in the attribute, which
    // then decides.
    QTest::newRow("main table named by RTA_TABLE")
        << Route(0, RT_TABLE_COMPAT, RTN_UNICAST,
                 Attribute(RTA_TABLE, U32(RT_TABLE_MAIN)) + oif + gateway)
        << true << 3 << u"10.77.1.1"_s;

    const QString none;
    // The opposite case: the header says main, the attribute 1000. The attribute wins again, so
    // the route is not one of the main table's.
    QTest::newRow("RTA_TABLE names another table")
        << Route(0, RT_TABLE_MAIN, RTN_UNICAST, Attribute(RTA_TABLE, U32(1000)) + oif + gateway)
        << false << 0 << none;
    QTest::newRow("local table") << Route(0, RT_TABLE_LOCAL, RTN_UNICAST, oif + gateway) << false
                                 << 0 << none;
    QTest::newRow("not a default route")
        << Route(24, RT_TABLE_MAIN, RTN_UNICAST,
                 Attribute(RTA_DST, Ipv4(10, 77, 9, 0)) + oif + gateway)
        << false << 0 << none;
    QTest::newRow("unreachable default")
        << Route(0, RT_TABLE_MAIN, RTN_UNREACHABLE, oif + gateway) << false << 0 << none;
    // Destinations on such a route are reached directly on the link, so there is no gateway to
    // report.
    QTest::newRow("default without gateway")
        << Route(0, RT_TABLE_MAIN, RTN_UNICAST, oif) << false << 0 << none;
    QTest::newRow("default without interface")
        << Route(0, RT_TABLE_MAIN, RTN_UNICAST, gateway) << false << 0 << none;
    QTest::newRow("IPv6 default") << Route(0, RT_TABLE_MAIN, RTN_UNICAST,
                                           oif + Attribute(RTA_GATEWAY, QByteArray(16, '\x01')),
                                           AF_INET6)
                                  << false << 0 << none;
    // The family says IPv4 but the gateway has an IPv6 address's size; using its first four bytes
    // would invent an address.
    QTest::newRow("gateway of sixteen bytes")
        << Route(0, RT_TABLE_MAIN, RTN_UNICAST,
                 oif + Attribute(RTA_GATEWAY, QByteArray(16, '\x01')))
        << false << 0 << none;
    // Two bytes where the index needs four, although they would read as 3 on a little-endian host.
    QTest::newRow("interface of two bytes")
        << Route(0, RT_TABLE_MAIN, RTN_UNICAST, Attribute(RTA_OIF, "\x03\x00"_ba) + gateway)
        << false << 0 << none;
    QTest::newRow("attribute past the end")
        << Route(0, RT_TABLE_MAIN, RTN_UNICAST,
                 oif + Attribute(RTA_GATEWAY, Ipv4(10, 77, 1, 1), 12))
        << false << 0 << none;
}

void TestNetlink::parseDefaultRoute() {
    QFETCH(QByteArray, message);
    QFETCH(bool, valid);

    const std::optional<TNetlinkDefaultRoute> route = ParseNetlinkDefaultRoute(message);
    QCOMPARE(route.has_value(), valid);
    if (!valid)
        return;
    QFETCH(int, outIndex);
    QFETCH(QString, gateway);
    QCOMPARE(route->OutIndex, outIndex);
    QCOMPARE(route->Gateway, gateway);
}

void TestNetlink::changeRequests() {
    // What goes to the kernel reads back as what the kernel would list.
    const QByteArray add = NetlinkAddressRequest(RTM_NEWADDR, NLM_F_CREATE | NLM_F_REPLACE, Seq,
                                                 {3, u"192.168.1.253"_s, u"e0:tvx"_s, 600});
    // Reused for the route request further down, where memcpy overwrites the whole of it.
    nlmsghdr header{};
    std::memcpy(&header, add.constData(), sizeof(header));
    QCOMPARE(qsizetype(header.nlmsg_len), add.size());
    QCOMPARE(header.nlmsg_type, RTM_NEWADDR);
    // The caller passed only create and replace; the builder adds request and acknowledgement
    // itself. Without the latter the kernel would send no reply on success.
    QCOMPARE(header.nlmsg_flags, NLM_F_REQUEST | NLM_F_ACK | NLM_F_CREATE | NLM_F_REPLACE);
    QCOMPARE(header.nlmsg_seq, Seq);
    const std::optional<TNetlinkAddress> address = ParseNetlinkAddress(add);
    QVERIFY(address);
    QCOMPARE(address->Index, 3);
    QCOMPARE(address->IP, u"192.168.1.253"_s);
    // The change has no prefix field: the builder makes it a host address by itself.
    QCOMPARE(int(address->PrefixLength), 32);
    QCOMPARE(address->Label, u"e0:tvx"_s);
    QVERIFY(!address->Permanent);
    // The cache info begins with the preferred and the valid lifetime, four bytes each, both 600
    // seconds here. Only these eight bytes are searched for; the two time stamps after them are
    // left out of the check.
    QVERIFY(add.contains(Bytes(ifa_cacheinfo{600, 600, 0, 0}).left(8)));

    const QByteArray route =
        NetlinkHostRouteRequest(RTM_NEWROUTE, NLM_F_CREATE | NLM_F_EXCL, Seq,
                                {u"192.168.1.77"_s, 3, u"192.168.1.253"_s, 0x7e});
    std::memcpy(&header, route.constData(), sizeof(header));
    QCOMPARE(qsizetype(header.nlmsg_len), route.size());
    const std::optional<TNetlinkHostRoute> parsed = ParseNetlinkHostRoute(route);
    // The fields are read back one by one here, whereas the table-driven host route test checks
    // only whether a message is accepted.
    QVERIFY(parsed);
    QCOMPARE(parsed->Destination, u"192.168.1.77"_s);
    QCOMPARE(parsed->OutIndex, 3);
    QCOMPARE(parsed->Source, u"192.168.1.253"_s);
    QCOMPARE(int(parsed->Protocol), 0x7e);
}

void TestNetlink::refusedRequests() {
    // The base case, accepted below. The bad changes differ from it in one field each, so a
    // refusal can be put down to that field.
    const TNetlinkAddressChange good{3, u"192.168.1.253"_s, u"e0:tvx"_s, 600};
    QVERIFY(!NetlinkAddressRequest(RTM_DELADDR, 0, Seq, good).isEmpty());
    // A route type in the address builder, and further down an address type in the route builder:
    // each makes only its own kind of message.
    QVERIFY(NetlinkAddressRequest(RTM_NEWROUTE, 0, Seq, good).isEmpty());
    // In turn: index 0, an address of three octets, a label of 16 characters, which with its
    // terminating zero exceeds the kernel's 16-byte name limit, and an empty label. An empty array
    // tells the caller that there is nothing to send.
    for (const TNetlinkAddressChange& bad : {
             TNetlinkAddressChange{0, u"192.168.1.253"_s, u"e0:tvx"_s, 600},
             TNetlinkAddressChange{3, u"192.168.1"_s, u"e0:tvx"_s, 600},
             TNetlinkAddressChange{3, u"192.168.1.253"_s, u"abcdefghijklmnop"_s, 600},
             TNetlinkAddressChange{3, u"192.168.1.253"_s, QString(), 600},
         })
        QVERIFY(NetlinkAddressRequest(RTM_NEWADDR, 0, Seq, bad).isEmpty());
    // The empty source is intended: a host route may leave the choice of source address to the
    // kernel, so the builder must accept it.
    const TNetlinkHostRoute route{u"192.168.1.77"_s, 3, QString(), 0x7e};
    QVERIFY(!NetlinkHostRouteRequest(RTM_DELROUTE, 0, Seq, route).isEmpty());
    QVERIFY(NetlinkHostRouteRequest(RTM_NEWADDR, 0, Seq, route).isEmpty());
    // The destination is no address; in the check after it, the interface index is 0.
    QVERIFY(NetlinkHostRouteRequest(RTM_NEWROUTE, 0, Seq, {u"x"_s, 3, {}, 0x7e}).isEmpty());
    QVERIFY(
        NetlinkHostRouteRequest(RTM_NEWROUTE, 0, Seq, {u"192.168.1.77"_s, 0, {}, 0x7e}).isEmpty());
}

// The reader returns the errno as a positive number, 0 for success, and no value when the datagram
// holds no answer to this request.
void TestNetlink::acknowledgement_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("answer"); // -1: none

    QTest::newRow("acknowledged") << Error(0) << 0;
    QTest::newRow("refused: exists") << Error(-EEXIST) << EEXIST;
    // The answer need not come first: the reader has to step over the address message to find it.
    QTest::newRow("after another message")
        << Ipv4Address(2, Ipv4(10, 0, 0, 1)) + Error(-ENODEV) << ENODEV;
    // Built by hand because Error always stamps the shared sequence number. An answer to another
    // request must not settle this one.
    nlmsgerr other{};
    other.error = -EPERM;
    QTest::newRow("another request's") << Message(NLMSG_ERROR, Bytes(other), Seq + 1, 0) << -1;
    // The kernel reports errors as negative numbers, so a positive one is not taken as an answer.
    QTest::newRow("a positive error") << Error(5) << -1;
    // The header is whole but only two of the error's four bytes follow, fewer than it declares.
    QTest::newRow("cut short") << Error(-EPERM).left(NLMSG_HDRLEN + 2) << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

void TestNetlink::acknowledgement() {
    QFETCH(QByteArray, datagram);
    QFETCH(int, answer);
    const std::optional<int> got = NetlinkAcknowledgement(datagram, Seq);
    QCOMPARE(got.value_or(-1), answer);
}

// A host route must have destination length 32 and name a destination and an interface; the source
// is optional.
void TestNetlink::parseHostRoute_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("valid");

    const QByteArray oif = Attribute(RTA_OIF, U32(3));
    const QByteArray dst = Attribute(RTA_DST, Ipv4(192, 168, 1, 77));
    const QByteArray src = Attribute(RTA_PREFSRC, Ipv4(192, 168, 1, 253));
    QTest::newRow("host route") << Route(32, RT_TABLE_MAIN, RTN_UNICAST, dst + oif + src) << true;
    QTest::newRow("without a source") << Route(32, RT_TABLE_MAIN, RTN_UNICAST, dst + oif) << true;
    // The address in RTA_DST is complete, so only the length in the header shows that this is no
    // route to a single host.
    QTest::newRow("a subnet") << Route(24, RT_TABLE_MAIN, RTN_UNICAST, dst + oif) << false;
    // The local table holds the kernel's own entries for the machine's addresses, which are also
    // 32 bits long and would otherwise look like host routes.
    QTest::newRow("the local table") << Route(32, RT_TABLE_LOCAL, RTN_LOCAL, dst + oif) << false;
    QTest::newRow("no destination") << Route(32, RT_TABLE_MAIN, RTN_UNICAST, oif) << false;
    QTest::newRow("no interface") << Route(32, RT_TABLE_MAIN, RTN_UNICAST, dst) << false;
    // A missing source is allowed, a mis-sized one is not: the message is refused rather than
    // returned without its source.
    QTest::newRow("source of two bytes")
        << Route(32, RT_TABLE_MAIN, RTN_UNICAST, dst + oif + Attribute(RTA_PREFSRC, "\x01\x02"_ba))
        << false;
    QTest::newRow("IPv6") << Route(32, RT_TABLE_MAIN, RTN_UNICAST, dst + oif, AF_INET6) << false;
}

void TestNetlink::parseHostRoute() {
    QFETCH(QByteArray, message);
    QFETCH(bool, valid);
    QCOMPARE(ParseNetlinkHostRoute(message).has_value(), valid);
}

// The parser reports IPv6 tables as well; leaving them out is left to the function that adds up
// the counts.
void TestNetlink::parseNeighbourTable_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("tableFulls"); // -1: no statistics

    // The number of statistics bytes needed to hold the whole count: its offset plus its eight
    // bytes. One byte fewer must be refused.
    const qsizetype fullsEnd =
        offsetof(ndt_stats, ndts_table_fulls) + sizeof(ndt_stats::ndts_table_fulls);

    QTest::newRow("table with statistics")
        << NeighbourTable("arp_cache", 17) << true << int(AF_INET) << u"arp_cache"_s << qint64(17);
    // Cut to 32 bits this count would read as 2.
    QTest::newRow("count above 32 bits") << NeighbourTable("arp_cache", 0x100000002ULL) << true
                                         << int(AF_INET) << u"arp_cache"_s << qint64(0x100000002LL);
    // A later kernel's statistics may grow; the count stays where it is.
    QTest::newRow("statistics longer than known")
        << NeighbourTable("arp_cache", 5, sizeof(ndt_stats) + 16) << true << int(AF_INET)
        << u"arp_cache"_s << qint64(5);
    QTest::newRow("statistics just long enough") << NeighbourTable("arp_cache", 6, fullsEnd) << true
                                                 << int(AF_INET) << u"arp_cache"_s << qint64(6);
    // Valid, but without a count: no value, which is not the same as a count of zero.
    QTest::newRow("an interface's parameters") << NeighbourParameters("arp_cache", 3) << true
                                               << int(AF_INET) << u"arp_cache"_s << qint64(-1);
    QTest::newRow("IPv6 table") << NeighbourTable("ndisc_cache", 3, sizeof(ndt_stats), AF_INET6)
                                << true << int(AF_INET6) << u"ndisc_cache"_s << qint64(3);

    const QString none;
    // An older kernel's statistics end before the count: not a count of zero.
    QTest::newRow("statistics without the count")
        << NeighbourTable("arp_cache", 6, fullsEnd - 1) << false << 0 << none << qint64(-1);
    QTest::newRow("statistics of one byte")
        << NeighbourTable("arp_cache", 6, 1) << false << 0 << none << qint64(-1);
    // The statistics are the last attribute, so shortening the declared message by 8 makes them
    // run past its end, although the bytes are still in the array.
    QTest::newRow("statistics past the end")
        << WithDeclaredLength(NeighbourTable("arp_cache", 3),
                              NeighbourTable("arp_cache", 3).size() - 8)
        << false << 0 << none << qint64(-1);
    // Three of the four header bytes, each 2 like AF_INET, so that the length and not the family
    // must cause the refusal.
    QTest::newRow("family header cut short")
        << Message(RTM_NEWNEIGHTBL, QByteArray(sizeof(ndtmsg) - 1, '\x02')) << false << 0 << none
        << qint64(-1);
    QTest::newRow("link message") << EthernetLink(2, "eth0") << false << 0 << none << qint64(-1);
}

void TestNetlink::parseNeighbourTable() {
    QFETCH(QByteArray, message);
    QFETCH(bool, valid);

    const std::optional<TNetlinkNeighbourTable> table = ParseNetlinkNeighbourTable(message);
    QCOMPARE(table.has_value(), valid);
    if (!valid)
        return;
    QFETCH(int, family);
    QFETCH(QString, name);
    QFETCH(qint64, tableFulls);
    QCOMPARE(int(table->Family), family);
    QCOMPARE(table->Name, name);
    // The presence of a count is compared before its value, so the optional is dereferenced only
    // when it holds one.
    QCOMPARE(table->TableFulls.has_value(), tableFulls >= 0);
    if (tableFulls >= 0)
        QCOMPARE(*table->TableFulls, std::uint64_t(tableFulls));
}

// The sum exists only if at least one IPv4 table gave a count and no message was malformed.
void TestNetlink::neighbourTableFulls_data() {
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<qint64>("sum"); // -1: no count

    const QByteArray table = NeighbourTable("arp_cache", 12);
    const QByteArray lan = NeighbourParameters("arp_cache", 2);
    const QByteArray wlan = NeighbourParameters("arp_cache", 3);

    QTest::newRow("a table and its interfaces")
        << QList<QByteArray>{table, lan, wlan} << qint64(12);
    // 12 + 30 = 42; the interface's message between the two tables adds nothing.
    QTest::newRow("two tables add up")
        << QList<QByteArray>{table, lan, NeighbourTable("arp_cache", 30)} << qint64(42);
    // A count of zero is a result and must stay distinct from no count at all.
    QTest::newRow("count zero") << QList<QByteArray>{NeighbourTable("arp_cache", 0), lan}
                                << qint64(0);
    QTest::newRow("empty dump") << QList<QByteArray>() << qint64(-1);
    // These messages carry the table's name too, but without statistics there is nothing to add
    // up.
    QTest::newRow("parameters only") << QList<QByteArray>{lan, wlan} << qint64(-1);
    // The dump asks for IPv4 alone; a kernel that sent more still counts IPv4's.
    QTest::newRow("the IPv6 table passed over")
        << QList<QByteArray>{NeighbourTable("ndisc_cache", 5, sizeof(ndt_stats), AF_INET6), table}
        << qint64(12);
    QTest::newRow("the IPv6 table alone")
        << QList<QByteArray>{NeighbourTable("ndisc_cache", 5, sizeof(ndt_stats), AF_INET6)}
        << qint64(-1);
    // One table's count left out would look like a count that stood still.
    QTest::newRow("a malformed message")
        << QList<QByteArray>{table, lan, NeighbourTable("arp_cache", 1, 8)} << qint64(-1);
}

void TestNetlink::neighbourTableFulls() {
    QFETCH(QList<QByteArray>, messages);
    QFETCH(qint64, sum);

    const std::optional<std::uint64_t> fulls = NetlinkNeighbourTableFulls(messages);
    QCOMPARE(fulls.has_value(), sum >= 0);
    if (sum >= 0)
        QCOMPARE(*fulls, std::uint64_t(sum));
}

void TestNetlink::linksInIndexOrder() {
    // The kernel dumps in index order, but the list must not rely on it.
    const QByteArray broken = Link(4, ARPHRD_ETHER, Attribute(IFLA_IFNAME, CString("bad0"), 40));
    // Index 2 occurs twice. The first message wins, so "again" must not appear in the result,
    // neither beside eth2 nor in its place.
    const QList<QByteArray> messages{EthernetLink(7, "eth7"), EthernetLink(2, "eth2"), broken,
                                     EthernetLink(2, "again"), EthernetLink(5, "eth5")};

    const QList<TNetlinkLink> links = NetlinkLinksInIndexOrder(messages);
    QStringList names;
    for (const TNetlinkLink& link : links)
        names.append(link.Name);
    QCOMPARE(names, (QStringList{u"eth2"_s, u"eth5"_s, u"eth7"_s}));
}

void TestNetlink::addressesPerInterface() {
    // Interface 2 gets an IPv6 address and a two-byte one that must be skipped, then three good
    // ones with interface 3's in between. Unlike the overflow sum, this list survives a malformed
    // message.
    const QList<QByteArray> messages{
        Address(2, AF_INET6, 64, IFA_F_PERMANENT, Attribute(IFA_ADDRESS, QByteArray(16, '\x01'))),
        Address(2, AF_INET, 24, IFA_F_PERMANENT, Attribute(IFA_LOCAL, "\x0a\x00"_ba)), // malformed
        Address(2, AF_INET, 24, 0, Attribute(IFA_LOCAL, Ipv4(10, 77, 1, 2))),
        Ipv4Address(3, Ipv4(10, 77, 3, 3), 16),
        Ipv4Address(2, Ipv4(192, 168, 1, 1)),
        Ipv4Address(3, Ipv4(10, 77, 3, 4), 16),
        Ipv4Address(2, Ipv4(10, 77, 1, 3)),
    };

    const QMap<int, QList<TNetlinkAddress>> byIndex = NetlinkAddressesByIndex(messages);
    // QMap returns its keys sorted, so this checks which interfaces are present, not the order of
    // the messages.
    QCOMPARE(byIndex.keys(), (QList<int>{2, 3}));
    QStringList second;
    for (const TNetlinkAddress& address : byIndex[2])
        second.append(address.IP);
    // The dump's order, which is the kernel's: the first is the connection's IP.
    QCOMPARE(second, (QStringList{u"10.77.1.2"_s, u"192.168.1.1"_s, u"10.77.1.3"_s}));
    // The first address was built with flags 0 and the last by Ipv4Address, which sets the
    // permanent flag: each address keeps its own.
    QCOMPARE(byIndex[2].first().Permanent, false);
    QCOMPARE(byIndex[2].last().Permanent, true);
    QCOMPARE(byIndex[3].size(), 2);
    QCOMPARE(byIndex[3][0].IP, u"10.77.3.3"_s);
    QCOMPARE(int(byIndex[3][1].PrefixLength), 16);
}

void TestNetlink::firstGatewayPerInterface() {
    // Routes to one prefix come in metric order, so the first is the one in use.
    const QList<QByteArray> messages{
        Route(0, RT_TABLE_MAIN, RTN_UNICAST,
              Attribute(RTA_TABLE, U32(100)) + Attribute(RTA_OIF, U32(2)) +
                  Attribute(RTA_GATEWAY, Ipv4(10, 0, 0, 100))),
        DefaultRoute(2, Ipv4(10, 0, 0, 1)),
        DefaultRoute(4, Ipv4(10, 0, 4, 1)),
        DefaultRoute(2, Ipv4(10, 0, 0, 2)),
    };

    const QMap<int, QString> gateways = NetlinkDefaultGateways(messages);
    QCOMPARE(gateways.keys(), (QList<int>{2, 4}));
    QCOMPARE(gateways[2], u"10.0.0.1"_s);
    QCOMPARE(gateways[4], u"10.0.4.1"_s);
}

// The kernel numbers its states from 0 (unknown) to 6 (up), while the result uses the interface
// MIB's order, from 1 (up) to 7 (lower layer down). The numbers need a mapping: the kernel's 6
// becomes 1, and its 1, not present, becomes 6.
void TestNetlink::operStatus_data() {
    QTest::addColumn<int>("kernel");
    QTest::addColumn<uint>("status");

    QTest::newRow("unknown") << int(IF_OPER_UNKNOWN) << 4u;
    QTest::newRow("not present") << int(IF_OPER_NOTPRESENT) << 6u;
    QTest::newRow("down") << int(IF_OPER_DOWN) << 2u;
    QTest::newRow("lower layer down") << int(IF_OPER_LOWERLAYERDOWN) << 7u;
    QTest::newRow("testing") << int(IF_OPER_TESTING) << 3u;
    QTest::newRow("dormant") << int(IF_OPER_DORMANT) << 5u;
    QTest::newRow("up") << int(IF_OPER_UP) << 1u;
    // Numbers beyond the kernel's last known state must give 4, unknown, and not fall outside the
    // range.
    QTest::newRow("a later kernel's state") << 7 << 4u;
    QTest::newRow("255") << 255 << 4u;
}

void TestNetlink::operStatus() {
    QFETCH(int, kernel);
    QFETCH(uint, status);

    QCOMPARE(OperStatusFromKernel(static_cast<std::uint8_t>(kernel)), status);
}

// In 20, the first 16 bits fill two octets and the other 4 set the top half of the third, 240. 0
// and 32 are the edges: shifting a 32-bit value by 32 is undefined in C++, so 0 cannot come from a
// plain shift. Lengths over 32 give the full mask.
void TestNetlink::maskFromPrefix_data() {
    QTest::addColumn<int>("prefix");
    QTest::addColumn<QString>("mask");

    QTest::newRow("0") << 0 << u"0.0.0.0"_s;
    QTest::newRow("1") << 1 << u"128.0.0.0"_s;
    QTest::newRow("8") << 8 << u"255.0.0.0"_s;
    QTest::newRow("20") << 20 << u"255.255.240.0"_s;
    QTest::newRow("24") << 24 << u"255.255.255.0"_s;
    QTest::newRow("25") << 25 << u"255.255.255.128"_s;
    QTest::newRow("31") << 31 << u"255.255.255.254"_s;
    QTest::newRow("32") << 32 << u"255.255.255.255"_s;
    QTest::newRow("200") << 200 << u"255.255.255.255"_s;
}

void TestNetlink::maskFromPrefix() {
    QFETCH(int, prefix);
    QFETCH(QString, mask);

    QCOMPARE(MaskFromPrefixLength(static_cast<std::uint8_t>(prefix)), mask);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestNetlink)
#include "tst_netlink.moc"
