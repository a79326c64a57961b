/*
 * Builds rtnetlink requests, exchanges them with the kernel and turns its answers into links, IPv4
 * addresses, routes and neighbour table counts. Building and parsing work on bytes alone; only
 * TRouteSocket touches a socket. Dump sends a request, passes each datagram through
 * SplitNetlinkDump and returns whole messages, which the functions that take message lists then
 * parse. Change sends one finished request and waits for its acknowledgement. Both take a new
 * number from FSeq for each request, and answers bearing another number are passed over, so a late
 * answer to an earlier request is not mistaken for the current one.
 */
#include "rtnetlink.h"

#include "address_text.h"

#include <arpa/inet.h>
#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {

constexpr qsizetype Ipv4AddressSize = 4;
// MAX_ADDR_LEN of the kernel; a longer link address is not one the kernel sends.
constexpr qsizetype MaxHardwareAddressSize = 32;
// The kernel answers a dump within microseconds; the limit only keeps a broken
// netlink socket from freezing the thread that asks.
constexpr int DumpTimeoutMs = 2000;
// The statistics up to and including ndts_table_fulls; later kernels may add
// fields after it, older ones lack it.
constexpr qsizetype TableFullsEnd =
    offsetof(ndt_stats, ndts_table_fulls) + sizeof(ndt_stats::ndts_table_fulls);

// Copies a T out of bytes at offset after checking that it lies wholly inside.
template <typename T> bool ReadStruct(QByteArrayView bytes, qsizetype offset, T& out) {
    // The struct is filled by memcpy because the bytes at offset need not be aligned for T.
    static_assert(std::is_trivially_copyable_v<T>);
    // The offset is checked before the subtraction, so the difference cannot be negative. A
    // 16-byte nlmsghdr at offset 4 of 18 bytes is refused, as only 14 remain.
    if (offset < 0 || offset > bytes.size() ||
        bytes.size() - offset < static_cast<qsizetype>(sizeof(T)))
        return false;
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}

// Checks the message header and its type, copies the family header that follows
// it into family and returns the attribute bytes after it.
template <typename T>
std::optional<QByteArrayView> FamilyPayload(QByteArrayView message, std::uint16_t type, T& family) {
    nlmsghdr header;
    if (!ReadStruct(message, 0, header) || header.nlmsg_type != type ||
        header.nlmsg_len < NLMSG_HDRLEN || header.nlmsg_len > static_cast<quint64>(message.size()))
        return std::nullopt;
    // The message's own length decides where it ends; bytes beyond nlmsg_len are not read as
    // attributes.
    const QByteArrayView body = message.first(header.nlmsg_len).sliced(NLMSG_HDRLEN);
    if (!ReadStruct(body, 0, family))
        return std::nullopt;
    const qsizetype attributesStart = NLMSG_ALIGN(sizeof(T));
    // A message that ends with its family header is valid and has no attributes, hence an empty
    // view and not nullopt.
    if (attributesStart >= body.size())
        return QByteArrayView();
    return body.sliced(attributesStart);
}

// Calls visit(type, payload) for each attribute. False when an attribute's
// length leaves the bytes, or when visit rejects a payload.
template <typename Visit> bool ForEachAttribute(QByteArrayView attributes, Visit visit) {
    // The offset moves by the padded length: a name "eth0" with its NUL has rta_len 4 + 5 = 9, so
    // the next attribute starts 12 bytes on.
    qsizetype offset = 0;
    while (offset < attributes.size()) {
        rtattr attribute;
        // A length below the attribute header is refused, which also keeps the loop moving: a
        // length of 0 would never advance the offset.
        if (!ReadStruct(attributes, offset, attribute) || attribute.rta_len < sizeof(rtattr) ||
            attribute.rta_len > attributes.size() - offset)
            return false;
        const QByteArrayView payload =
            attributes.sliced(offset + RTA_LENGTH(0), attribute.rta_len - RTA_LENGTH(0));
        // The mask strips the nested and byte-order flag bits, so that visit can compare the type
        // with the plain constants.
        if (!visit(static_cast<std::uint16_t>(attribute.rta_type & NLA_TYPE_MASK), payload))
            return false;
        // The last attribute may lack its padding; the offset then passes the end and the loop
        // stops normally.
        offset += RTA_ALIGN(attribute.rta_len);
    }
    return true;
}

// A string attribute: up to its terminating NUL, or the whole payload without one.
QString AttributeText(QByteArrayView payload) {
    // For the five bytes of "eth0" and its NUL the length is 4; an empty payload gives an empty
    // string.
    const auto* nul = static_cast<const char*>(std::memchr(payload.data(), 0, payload.size()));
    const qsizetype length = nul ? nul - payload.data() : payload.size();
    return QString::fromUtf8(payload.first(length));
}

// An IPv4 address attribute; false when the payload is not exactly four bytes.
bool ReadIpv4(QByteArrayView payload, std::optional<QString>& out) {
    if (payload.size() != Ipv4AddressSize)
        return false;
    out = FieldIPv4Text(payload);
    return true;
}

// Netlink sends these integers in host byte order, so the bytes are copied as they are. When the
// size is wrong, out keeps its earlier value.
bool ReadU32(QByteArrayView payload, std::optional<std::uint32_t>& out) {
    std::uint32_t value = 0;
    if (payload.size() != static_cast<qsizetype>(sizeof(value)))
        return false;
    std::memcpy(&value, payload.data(), sizeof(value));
    out = value;
    return true;
}

// Index 0 stands for no interface. The upper bound makes the later casts to int exact and also
// refuses a negative int, which turns into a large unsigned value on its way in.
bool IsInterfaceIndex(std::uint32_t index) {
    return index > 0 && index <= static_cast<std::uint32_t>(INT_MAX);
}

// The four bytes of a dotted IPv4 address, in network order; nullopt for any
// other text.
std::optional<QByteArray> Ipv4Bytes(const QString& ip) {
    in_addr address{};
    // inet_pton takes only the full form of four decimal parts, so "192.168.1" gives nullopt.
    if (ip.isEmpty() || ::inet_pton(AF_INET, ip.toLatin1().constData(), &address) != 1)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(&address), Ipv4AddressSize);
}

// Expects message to end on a 4-byte boundary and leaves it on one. rta_len leaves out the
// padding: five payload bytes give rta_len 9 and three zero bytes after them. The length field has
// 16 bits, so a payload must stay small, as the addresses, labels and numbers passed here do.
void AppendAttribute(QByteArray& message, std::uint16_t type, QByteArrayView payload) {
    rtattr header{};
    header.rta_len = static_cast<unsigned short>(RTA_LENGTH(payload.size()));
    header.rta_type = type;
    message.append(reinterpret_cast<const char*>(&header), sizeof(header));
    message.append(payload.data(), payload.size());
    message.append(RTA_ALIGN(header.rta_len) - header.rta_len, '\0');
}

template <typename T> void AppendValue(QByteArray& message, std::uint16_t type, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    AppendAttribute(message, type,
                    QByteArrayView(reinterpret_cast<const char*>(&value), sizeof(T)));
}

// A request message: the header, then the family header, then attributes
// appended by the caller; FinishRequest sets the length.
template <typename T>
QByteArray StartRequest(std::uint16_t type, std::uint16_t flags, std::uint32_t seq,
                        const T& family) {
    static_assert(std::is_trivially_copyable_v<T>);
    nlmsghdr header{};
    header.nlmsg_type = type;
    // The acknowledgement flag is always added, because the kernel would otherwise say nothing on
    // success and Change would wait until its deadline.
    header.nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | NLM_F_ACK | flags);
    header.nlmsg_seq = seq;
    QByteArray message(reinterpret_cast<const char*>(&header), sizeof(header));
    message.append(reinterpret_cast<const char*>(&family), sizeof(T));
    // The first attribute must start on the boundary where FamilyPayload also looks for it. For an
    // address request the size is 16 + 8 = 24, so nothing is added.
    message.append(NLMSG_ALIGN(message.size()) - message.size(), '\0');
    return message;
}

// The length is known only once the last attribute is in place. It must be set before sending,
// since the kernel reads the message by it.
QByteArray FinishRequest(QByteArray message) {
    const std::uint32_t length = static_cast<std::uint32_t>(message.size());
    std::memcpy(message.data() + offsetof(nlmsghdr, nlmsg_len), &length, sizeof(length));
    return message;
}

} // namespace

// Returns an empty array for a type not listed in the switch, which Dump treats as a failure. For
// RTM_GETADDR the request is 16 + 8 = 24 bytes long, with the family in byte 16.
QByteArray NetlinkDumpRequest(std::uint16_t type, std::uint8_t family, std::uint32_t seq) {
    // The family is the first byte of each of the three family headers.
    static_assert(offsetof(ifinfomsg, ifi_family) == 0);
    static_assert(offsetof(ifaddrmsg, ifa_family) == 0);
    static_assert(offsetof(rtmsg, rtm_family) == 0);
    static_assert(offsetof(ndtmsg, ndtm_family) == 0);
    std::size_t familyHeaderSize = 0;
    switch (type) {
    case RTM_GETLINK:
        familyHeaderSize = sizeof(ifinfomsg);
        break;
    case RTM_GETADDR:
        familyHeaderSize = sizeof(ifaddrmsg);
        break;
    case RTM_GETROUTE:
        familyHeaderSize = sizeof(rtmsg);
        break;
    case RTM_GETNEIGHTBL:
        familyHeaderSize = sizeof(ndtmsg);
        break;
    default:
        return {};
    }
    nlmsghdr header{};
    header.nlmsg_len = NLMSG_LENGTH(familyHeaderSize);
    header.nlmsg_type = type;
    // No acknowledgement is asked for: NLMSG_DONE marks the end of a dump.
    header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    header.nlmsg_seq = seq;
    // The zero fill leaves the other fields of the family header unset, so only the family narrows
    // the dump.
    QByteArray request(header.nlmsg_len, '\0');
    std::memcpy(request.data(), &header, sizeof(header));
    request[NLMSG_HDRLEN] = static_cast<char>(family);
    return request;
}

// Builds both the adding and the removing of an address, so that the two name it by the same
// index, address, prefix length and label. Invalid input gives an empty array, which Change
// answers with EINVAL.
QByteArray NetlinkAddressRequest(std::uint16_t type, std::uint16_t flags, std::uint32_t seq,
                                 const TNetlinkAddressChange& change) {
    const std::optional<QByteArray> ip = Ipv4Bytes(change.IP);
    const QByteArray label = change.Label.toUtf8();
    // The label is measured in UTF-8 bytes, not characters, and needs room for its NUL: with
    // IFNAMSIZ at 16, up to 15 bytes pass. A NUL inside would end the label early for the kernel.
    if ((type != RTM_NEWADDR && type != RTM_DELADDR) || !ip || label.isEmpty() ||
        label.size() >= IFNAMSIZ || label.contains('\0') || !IsInterfaceIndex(change.Index))
        return {};
    ifaddrmsg info{};
    info.ifa_family = AF_INET;
    // A prefix of 32 covers the address alone, so it declares no neighbours to be on the link.
    info.ifa_prefixlen = 32;
    info.ifa_scope = RT_SCOPE_UNIVERSE;
    info.ifa_index = static_cast<std::uint32_t>(change.Index);
    QByteArray message = StartRequest(type, flags, seq, info);
    // Both attributes carry the same address, since there is no peer; they would differ on a
    // point-to-point link.
    AppendAttribute(message, IFA_LOCAL, *ip);
    AppendAttribute(message, IFA_ADDRESS, *ip);
    // The kernel removes only an address whose label matches too: never one
    // of the same address that someone else set by hand.
    AppendAttribute(message, IFA_LABEL, QByteArray(label + '\0'));
    if (type == RTM_NEWADDR) {
        // The kernel drops the address by itself when this time runs out, unless a later request
        // renews it. A removal needs no lifetime.
        ifa_cacheinfo lifetime{};
        lifetime.ifa_prefered = change.LifetimeSeconds;
        lifetime.ifa_valid = change.LifetimeSeconds;
        AppendValue(message, IFA_CACHEINFO, lifetime);
        // Asks the kernel to add no prefix route of its own. This flag lies above the eight bits
        // of ifa_flags, so it has to travel in IFA_FLAGS.
        const std::uint32_t addressFlags = IFA_F_NOPREFIXROUTE;
        AppendValue(message, IFA_FLAGS, addressFlags);
    }
    return FinishRequest(std::move(message));
}

QByteArray NetlinkHostRouteRequest(std::uint16_t type, std::uint16_t flags, std::uint32_t seq,
                                   const TNetlinkHostRoute& route) {
    const std::optional<QByteArray> destination = Ipv4Bytes(route.Destination);
    // An absent source is allowed and becomes an empty byte array, while text that is not an
    // address becomes nullopt and fails the check below. The empty array later means that
    // RTA_PREFSRC is left out.
    const std::optional<QByteArray> source =
        route.Source.isEmpty() ? std::optional<QByteArray>(QByteArray()) : Ipv4Bytes(route.Source);
    if ((type != RTM_NEWROUTE && type != RTM_DELROUTE) || !destination || !source ||
        route.OutIndex <= 0)
        return {};
    rtmsg info{};
    info.rtm_family = AF_INET;
    info.rtm_dst_len = 32;
    info.rtm_table = RT_TABLE_MAIN;
    // ParseNetlinkHostRoute returns this number again, so a caller can tell routes by the protocol
    // they were added with.
    info.rtm_protocol = route.Protocol;
    // Link scope says the destination is reached directly on the interface, which is why the
    // request has no gateway attribute.
    info.rtm_scope = RT_SCOPE_LINK;
    info.rtm_type = RTN_UNICAST;
    QByteArray message = StartRequest(type, flags, seq, info);
    AppendAttribute(message, RTA_DST, *destination);
    const std::uint32_t outIndex = static_cast<std::uint32_t>(route.OutIndex);
    AppendValue(message, RTA_OIF, outIndex);
    if (!source->isEmpty())
        AppendAttribute(message, RTA_PREFSRC, *source);
    return FinishRequest(std::move(message));
}

// Finds the kernel's answer to request seq: 0 for success, or a positive errno. The kernel sends
// errors negated, so -EEXIST comes back as EEXIST. Nullopt means that the datagram holds no such
// answer or is malformed.
std::optional<int> NetlinkAcknowledgement(QByteArrayView datagram, std::uint32_t seq) {
    qsizetype offset = 0;
    while (offset < datagram.size()) {
        nlmsghdr header;
        if (!ReadStruct(datagram, offset, header) || header.nlmsg_len < NLMSG_HDRLEN ||
            header.nlmsg_len > datagram.size() - offset)
            return std::nullopt;
        if (header.nlmsg_seq == seq && header.nlmsg_type == NLMSG_ERROR) {
            int error = 0;
            // ReadStruct only checks against the end of the datagram; the length test makes sure
            // that the number belongs to this message and not to the next one. A positive value is
            // not a form the kernel uses.
            if (header.nlmsg_len < NLMSG_HDRLEN + sizeof(error) ||
                !ReadStruct(datagram, offset + NLMSG_HDRLEN, error) || error > 0)
                return std::nullopt;
            return -error;
        }
        offset += NLMSG_ALIGN(header.nlmsg_len);
    }
    return std::nullopt;
}

// Cuts one datagram into the messages of dump seq. A dump usually spans several datagrams, so Done
// stays false until its end marker arrives. When Failed is set, Messages may still hold what came
// before the failure, and Dump discards it.
TNetlinkDumpChunk SplitNetlinkDump(QByteArrayView datagram, std::uint32_t seq) {
    TNetlinkDumpChunk chunk;
    qsizetype offset = 0;
    while (offset < datagram.size()) {
        nlmsghdr header;
        if (!ReadStruct(datagram, offset, header) || header.nlmsg_len < NLMSG_HDRLEN ||
            header.nlmsg_len > datagram.size() - offset) {
            chunk.Failed = true;
            return chunk;
        }
        const QByteArrayView message = datagram.sliced(offset, header.nlmsg_len);
        // The offset moves on before the sequence check, so that a skipped message is also left
        // behind.
        offset += NLMSG_ALIGN(header.nlmsg_len);
        // Such a message can be left over from an earlier dump that was given up.
        if (header.nlmsg_seq != seq)
            continue;
        // The kernel sets this flag when its tables changed during the dump, so the list may be
        // inconsistent. This is not a failure: the messages are still collected and the caller
        // learns of it.
        if (header.nlmsg_flags & NLM_F_DUMP_INTR)
            chunk.Interrupted = true;
        switch (header.nlmsg_type) {
        case NLMSG_NOOP:
            break;
        case NLMSG_DONE: {
            // The kernel reports a dump that failed half-way as a negative error here.
            int error = 0;
            // An end marker without a number counts as success. After an error both Failed and
            // Done are set, so Failed has to be tested first.
            if (ReadStruct(message, NLMSG_HDRLEN, error) && error < 0)
                chunk.Failed = true;
            chunk.Done = true;
            return chunk;
        }
        case NLMSG_ERROR: {
            // Error 0 is an acknowledgement; a dump does not ask for one, but it is harmless.
            int error = 0;
            if (!ReadStruct(message, NLMSG_HDRLEN, error) || error != 0) {
                chunk.Failed = true;
                return chunk;
            }
            break;
        }
        // The kernel reports lost data here, so the list could not be complete.
        case NLMSG_OVERRUN:
            chunk.Failed = true;
            return chunk;
        default:
            // A copy is needed because the view points into the datagram, which Dump replaces on
            // its next round.
            chunk.Messages.append(message.toByteArray());
            break;
        }
    }
    return chunk;
}

// Reads one interface. A link without a name is refused, while a missing alias or hardware address
// leaves that field as it was.
std::optional<TNetlinkLink> ParseNetlinkLink(QByteArrayView message) {
    ifinfomsg info;
    const std::optional<QByteArrayView> attributes = FamilyPayload(message, RTM_NEWLINK, info);
    if (!attributes || info.ifi_index <= 0)
        return std::nullopt;
    TNetlinkLink link;
    link.Index = info.ifi_index;
    link.Type = info.ifi_type;
    // Stands when the kernel sends no IFLA_OPERSTATE.
    link.OperState = IF_OPER_UNKNOWN;
    const bool wellFormed =
        ForEachAttribute(*attributes, [&link](std::uint16_t type, QByteArrayView payload) {
            switch (type) {
            case IFLA_IFNAME:
                link.Name = AttributeText(payload);
                return true;
            case IFLA_IFALIAS:
                link.Alias = AttributeText(payload);
                return true;
            case IFLA_OPERSTATE:
                if (payload.size() != 1)
                    return false;
                // The cast goes through an unsigned byte because char may be signed.
                link.OperState = static_cast<std::uint8_t>(payload[0]);
                return true;
            case IFLA_ADDRESS:
                if (payload.size() > MaxHardwareAddressSize)
                    return false;
                link.HardwareAddress = payload.toByteArray();
                return true;
            // Attributes not used here are accepted unread, so those that newer kernels add do no
            // harm.
            default:
                return true;
            }
        });
    if (!wellFormed || link.Name.isEmpty())
        return std::nullopt;
    return link;
}

// Reads one IPv4 address. Other families give nullopt, as malformed messages do, so a caller can
// pass a mixed dump and keep what parses.
std::optional<TNetlinkAddress> ParseNetlinkAddress(QByteArrayView message) {
    ifaddrmsg info;
    const std::optional<QByteArrayView> attributes = FamilyPayload(message, RTM_NEWADDR, info);
    if (!attributes || info.ifa_family != AF_INET || info.ifa_prefixlen > 32 ||
        !IsInterfaceIndex(info.ifa_index))
        return std::nullopt;
    // Both are collected first and the choice is made after the loop, so the order of the
    // attributes does not matter.
    std::optional<QString> local;
    std::optional<QString> address;
    std::optional<std::uint32_t> flags;
    QString label;
    const bool wellFormed =
        ForEachAttribute(*attributes, [&local, &address, &flags, &label](std::uint16_t type,
                                                                         QByteArrayView payload) {
            switch (type) {
            case IFA_LOCAL:
                return ReadIpv4(payload, local);
            case IFA_ADDRESS:
                return ReadIpv4(payload, address);
            case IFA_FLAGS:
                return ReadU32(payload, flags);
            case IFA_LABEL:
                label = AttributeText(payload);
                return true;
            default:
                return true;
            }
        });
    // On a point-to-point link IFA_ADDRESS is the peer; IFA_LOCAL is ours.
    const std::optional<QString>& ip = local ? local : address;
    if (!wellFormed || !ip)
        return std::nullopt;
    TNetlinkAddress result;
    result.Index = static_cast<int>(info.ifa_index);
    result.IP = *ip;
    result.PrefixLength = info.ifa_prefixlen;
    result.Label = label;
    // ifa_flags holds only the low eight flags; IFA_FLAGS, when sent, holds them all.
    result.Permanent = ((flags ? *flags : info.ifa_flags) & IFA_F_PERMANENT) != 0;
    return result;
}

namespace {

// What the route parsers read of an IPv4 unicast route of the main table
// through an interface; nullopt for any other route or a malformed one.
struct TMainRoute {
    // The parsers below choose by this length: 0 is a default route, 32 a host route.
    std::uint8_t DestinationLength = 0;
    std::uint8_t Protocol = 0;
    int OutIndex = 0;
    // Stays empty for a default route, for which the kernel sends no RTA_DST.
    std::optional<QString> Destination;
    std::optional<QString> Gateway;
    std::optional<QString> Source;
};

std::optional<TMainRoute> ReadMainRoute(QByteArrayView message) {
    rtmsg info;
    const std::optional<QByteArrayView> attributes = FamilyPayload(message, RTM_NEWROUTE, info);
    if (!attributes || info.rtm_family != AF_INET)
        return std::nullopt;
    TMainRoute route;
    std::optional<std::uint32_t> table;
    // Stays empty for a route with several next hops, which lists its interfaces in another
    // attribute; such a route is then refused.
    std::optional<std::uint32_t> outIndex;
    const bool wellFormed =
        ForEachAttribute(*attributes, [&](std::uint16_t type, QByteArrayView payload) {
            switch (type) {
            case RTA_TABLE:
                return ReadU32(payload, table);
            case RTA_OIF:
                return ReadU32(payload, outIndex);
            case RTA_DST:
                return ReadIpv4(payload, route.Destination);
            case RTA_GATEWAY:
                return ReadIpv4(payload, route.Gateway);
            case RTA_PREFSRC:
                return ReadIpv4(payload, route.Source);
            default:
                return true;
            }
        });
    // rtm_table holds only table ids below 256; RTA_TABLE, when sent, is authoritative.
    const std::uint32_t effectiveTable = table ? *table : info.rtm_table;
    // A route in table 1000 is refused here: RTA_TABLE says 1000, while the main table is 254.
    // Only once these checks have passed are the remaining header fields copied.
    if (!wellFormed || info.rtm_type != RTN_UNICAST || effectiveTable != RT_TABLE_MAIN ||
        !outIndex || !IsInterfaceIndex(*outIndex))
        return std::nullopt;
    route.DestinationLength = info.rtm_dst_len;
    route.Protocol = info.rtm_protocol;
    route.OutIndex = static_cast<int>(*outIndex);
    return route;
}

} // namespace

std::optional<TNetlinkDefaultRoute> ParseNetlinkDefaultRoute(QByteArrayView message) {
    const std::optional<TMainRoute> route = ReadMainRoute(message);
    // A default route without a gateway, as a tunnel may have, gives nullopt because there is no
    // gateway to report.
    if (!route || route->DestinationLength != 0 || !route->Gateway)
        return std::nullopt;
    return TNetlinkDefaultRoute{route->OutIndex, *route->Gateway};
}

// The result has the form that NetlinkHostRouteRequest takes, including an empty Source for none,
// so a route read here can be used to build the request that removes it.
std::optional<TNetlinkHostRoute> ParseNetlinkHostRoute(QByteArrayView message) {
    const std::optional<TMainRoute> route = ReadMainRoute(message);
    if (!route || route->DestinationLength != 32 || !route->Destination)
        return std::nullopt;
    return TNetlinkHostRoute{*route->Destination, route->OutIndex,
                             route->Source.value_or(QString()), route->Protocol};
}

// Reads a table of any family. A message without NDTA_STATS is valid and leaves TableFulls empty,
// which means unknown and not zero.
std::optional<TNetlinkNeighbourTable> ParseNetlinkNeighbourTable(QByteArrayView message) {
    ndtmsg info;
    const std::optional<QByteArrayView> attributes = FamilyPayload(message, RTM_NEWNEIGHTBL, info);
    if (!attributes)
        return std::nullopt;
    TNetlinkNeighbourTable table;
    table.Family = info.ndtm_family;
    const bool wellFormed =
        ForEachAttribute(*attributes, [&table](std::uint16_t type, QByteArrayView payload) {
            switch (type) {
            case NDTA_NAME:
                table.Name = AttributeText(payload);
                return true;
            case NDTA_STATS: {
                std::uint64_t fulls = 0;
                // Statistics too short to hold the counter make the whole message malformed;
                // longer ones from a newer kernel pass.
                if (payload.size() < TableFullsEnd)
                    return false;
                // Attributes are aligned to 4 bytes only, so the 64-bit counter is copied and not
                // read through a pointer.
                std::memcpy(&fulls, payload.data() + offsetof(ndt_stats, ndts_table_fulls),
                            sizeof(fulls));
                table.TableFulls = fulls;
                return true;
            }
            default:
                return true;
            }
        });
    if (!wellFormed)
        return std::nullopt;
    return table;
}

// The map sorts by interface index whatever order the messages came in. Messages that do not parse
// are skipped.
QList<TNetlinkLink> NetlinkLinksInIndexOrder(const QList<QByteArray>& messages) {
    QMap<int, TNetlinkLink> byIndex;
    for (const QByteArray& message : messages) {
        std::optional<TNetlinkLink> link = ParseNetlinkLink(message);
        // The first message for an index wins; a repeated one is ignored.
        if (link && !byIndex.contains(link->Index))
            byIndex.insert(link->Index, std::move(*link));
    }
    return byIndex.values();
}

// Addresses of one interface keep the order of the messages. An interface without a readable IPv4
// address has no entry at all.
QMap<int, QList<TNetlinkAddress>> NetlinkAddressesByIndex(const QList<QByteArray>& messages) {
    QMap<int, QList<TNetlinkAddress>> byIndex;
    for (const QByteArray& message : messages) {
        std::optional<TNetlinkAddress> address = ParseNetlinkAddress(message);
        if (address)
            byIndex[address->Index].append(std::move(*address));
    }
    return byIndex;
}

QMap<int, QString> NetlinkDefaultGateways(const QList<QByteArray>& messages) {
    QMap<int, QString> byIndex;
    for (const QByteArray& message : messages) {
        const std::optional<TNetlinkDefaultRoute> route = ParseNetlinkDefaultRoute(message);
        // Metrics are not read, so with two default routes on one interface the one listed first
        // gives the gateway.
        if (route && !byIndex.contains(route->OutIndex))
            byIndex.insert(route->OutIndex, route->Gateway);
    }
    return byIndex;
}

// Adds up the IPv4 counters: one table with 3 and another without statistics give 3. Nullopt means
// that no count was found or that a message, of whatever family, could not be read; it must not be
// taken for 0.
std::optional<std::uint64_t> NetlinkNeighbourTableFulls(const QList<QByteArray>& messages) {
    std::optional<std::uint64_t> sum;
    for (const QByteArray& message : messages) {
        const std::optional<TNetlinkNeighbourTable> table = ParseNetlinkNeighbourTable(message);
        // A count left out would look like one that stood still.
        if (!table)
            return std::nullopt;
        if (table->Family == AF_INET && table->TableFulls)
            sum = sum.value_or(0) + *table->TableFulls;
    }
    return sum;
}

std::uint32_t OperStatusFromKernel(std::uint8_t operState) {
    // RFC 2863 ifOperStatus numbers, which the kernel's states mirror in another order.
    switch (operState) {
    // The kernel's number for this state is 6, so passing operState on unchanged would report a
    // working link as not present.
    case IF_OPER_UP:
        return 1;
    case IF_OPER_DOWN:
        return 2;
    case IF_OPER_TESTING:
        return 3;
    case IF_OPER_UNKNOWN:
        return 4;
    case IF_OPER_DORMANT:
        return 5;
    case IF_OPER_NOTPRESENT:
        return 6;
    case IF_OPER_LOWERLAYERDOWN:
        return 7;
    // A state not listed above is reported as unknown, the same 4 as IF_OPER_UNKNOWN.
    default:
        return 4;
    }
}

// A failed call leaves FFd negative, and Dump and Change ask IsOpen before they send.
// Close-on-exec keeps the socket out of programs started from this process.
TRouteSocket::TRouteSocket() : FFd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}

TRouteSocket::~TRouteSocket() {
    if (FFd >= 0)
        ::close(FFd);
}

// Returns all messages of one dump, or nullopt and no partial list when anything fails.
// interrupted is only ever set, never cleared: the caller starts it at false and can pass the same
// flag to several dumps to learn whether one of them was disturbed.
std::optional<QList<QByteArray>> TRouteSocket::Dump(std::uint16_t type, std::uint8_t family,
                                                    bool& interrupted) {
    const std::uint32_t seq = ++FSeq;
    const QByteArray request = NetlinkDumpRequest(type, family, seq);
    if (request.isEmpty() || !IsOpen())
        return std::nullopt;
    // The port number left at 0 addresses the kernel.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(FFd, request.constData(), request.size(), 0,
                 reinterpret_cast<const sockaddr*>(&kernel), sizeof(kernel)) != request.size())
        return std::nullopt;

    QList<QByteArray> messages;
    // One deadline covers the whole dump, not each datagram, so a steady trickle of messages
    // cannot extend the wait.
    const QDeadlineTimer deadline(DumpTimeoutMs);
    for (;;) {
        const std::optional<QByteArray> datagram = Receive(deadline);
        if (!datagram)
            return std::nullopt;
        if (datagram->isEmpty())
            continue; // not from the kernel
        const TNetlinkDumpChunk chunk = SplitNetlinkDump(*datagram, seq);
        // Tested before Done, since an end marker that carries an error sets both.
        if (chunk.Failed)
            return std::nullopt;
        interrupted = interrupted || chunk.Interrupted;
        messages.append(chunk.Messages);
        if (chunk.Done)
            return messages;
    }
}

// Sends one change and returns 0 or an errno value. The request is taken by value because the
// sequence number is written into it; whatever number the builder was given is replaced.
int TRouteSocket::Change(QByteArray request) {
    const std::uint32_t seq = ++FSeq;
    // Also catches the empty array that the builders return for invalid input, and must precede
    // the memcpy, which needs a full header to write into.
    if (request.size() < static_cast<qsizetype>(sizeof(nlmsghdr)))
        return EINVAL;
    if (!IsOpen())
        return EBADF;
    std::memcpy(request.data() + offsetof(nlmsghdr, nlmsg_seq), &seq, sizeof(seq));
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(FFd, request.constData(), request.size(), 0,
                 reinterpret_cast<const sockaddr*>(&kernel), sizeof(kernel)) != request.size())
        return errno != 0 ? errno : EIO;
    const QDeadlineTimer deadline(DumpTimeoutMs);
    for (;;) {
        const std::optional<QByteArray> datagram = Receive(deadline);
        // Receive gives nullopt for a socket error as well as for a passed deadline. Either way
        // the kernel may already have made the change, so this result does not prove that nothing
        // happened.
        if (!datagram)
            return ETIMEDOUT;
        // A datagram without the answer, including the empty one for a foreign sender, yields
        // nullopt, and the loop waits for the next.
        if (const std::optional<int> answer = NetlinkAcknowledgement(*datagram, seq))
            return *answer;
    }
}

// The next datagram whole; an empty one when it did not come from the kernel;
// nullopt on error or when the deadline passes.
std::optional<QByteArray> TRouteSocket::Receive(const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd waiting{FFd, POLLIN, 0};
        // The remaining time is computed anew on each round, so signals cannot stretch the wait;
        // once the deadline has passed it is 0 and poll returns at once.
        const int ready = ::poll(&waiting, 1, static_cast<int>(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        // Peek at the real size first so that no datagram is ever cut short.
        const ssize_t size = ::recv(FFd, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        // poll can report a datagram that is gone by the time it is read. MSG_DONTWAIT turns that
        // into EAGAIN, and the loop returns to poll, where the deadline still holds.
        if (size < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (size < 0)
            return std::nullopt;
        QByteArray datagram(size, '\0');
        sockaddr_nl sender{};
        socklen_t senderSize = sizeof(sender);
        // This call removes the datagram that the peek left in the queue. Both must see the same
        // one, so a socket must not be read from two threads at once.
        const ssize_t received = ::recvfrom(FFd, datagram.data(), datagram.size(), MSG_DONTWAIT,
                                            reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (received < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (received != size)
            return std::nullopt;
        // Other processes can send to a netlink socket too, but only the kernel has port 0. The
        // empty result, unlike nullopt, lets Dump and Change go on waiting for the real answer.
        if (senderSize < sizeof(sender) || sender.nl_family != AF_NETLINK || sender.nl_pid != 0)
            return QByteArray();
        return datagram;
    }
}
