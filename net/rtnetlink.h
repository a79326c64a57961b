#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

// rtnetlink (NETLINK_ROUTE) dumps: the decoding is pure (bytes in, values out),
// and TRouteSocket does the I/O for the Linux files of this layer. Every read
// is preceded by a length check, and malformed input yields nullopt (or a
// failed chunk) instead of a partial value. The free functions are safe to
// call from any thread.

// One RTM_NEWLINK message.
struct TNetlinkLink {
    int Index = 0;              // ifi_index, always > 0
    std::uint16_t Type = 0;     // ifi_type, an ARPHRD_* value
    QString Name;               // IFLA_IFNAME, never empty
    QString Alias;              // IFLA_IFALIAS; empty when unset
    std::uint8_t OperState = 0; // IFLA_OPERSTATE (IF_OPER_*); IF_OPER_UNKNOWN when absent
    QByteArray HardwareAddress; // IFLA_ADDRESS bytes; empty when absent
};

// One IPv4 RTM_NEWADDR message.
struct TNetlinkAddress {
    int Index = 0;                 // ifa_index
    QString IP;                    // IFA_LOCAL, else IFA_ADDRESS, dotted decimal
    std::uint8_t PrefixLength = 0; // 0..32
    bool Permanent = false;        // IFA_F_PERMANENT in IFA_FLAGS, else in ifa_flags
    QString Label;                 // IFA_LABEL; empty when absent
};

// One IPv4 default route of the main table that names an interface and a gateway.
struct TNetlinkDefaultRoute {
    int OutIndex = 0; // RTA_OIF
    QString Gateway;  // RTA_GATEWAY, dotted decimal
};

// One IPv4 route of the main table to a single host (a /32 destination),
// through an interface; what the temporary addresses' host routes are.
struct TNetlinkHostRoute {
    QString Destination;       // RTA_DST, dotted decimal
    int OutIndex = 0;          // RTA_OIF
    QString Source;            // RTA_PREFSRC; empty when none
    std::uint8_t Protocol = 0; // rtm_protocol: who added it (RTPROT_*, or a program's own number)
};

// One IPv4 address to add, renew or remove: a single host address (/32) with
// a label and, when added, a finite lifetime.
struct TNetlinkAddressChange {
    int Index = 0;
    QString IP;
    QString Label; // at most IFNAMSIZ - 1 bytes
    std::uint32_t LifetimeSeconds = 0;
};

// One RTM_NEWNEIGHTBL message: a neighbour table of the kernel, or one set of
// its per-interface parameters (those carry no statistics).
struct TNetlinkNeighbourTable {
    std::uint8_t Family = 0;                 // ndtm_family: AF_INET for the IPv4 table
    QString Name;                            // NDTA_NAME, "arp_cache" for IPv4
    std::optional<std::uint64_t> TableFulls; // ndts_table_fulls of NDTA_STATS, when sent
};

// What one received datagram of a dump holds.
struct TNetlinkDumpChunk {
    QList<QByteArray> Messages; // whole messages (header included) of our request, in order
    bool Done = false;          // NLMSG_DONE seen: the dump is complete
    bool Failed = false;        // NLMSG_ERROR, an overrun or bytes that are not a whole message
    bool Interrupted = false;   // NLM_F_DUMP_INTR: the tables changed while the kernel dumped them
};

// A dump request (NLM_F_REQUEST | NLM_F_DUMP) for RTM_GETLINK, RTM_GETADDR,
// RTM_GETROUTE or RTM_GETNEIGHTBL, with the family byte of the type's header set to family.
// Empty for any other type.
QByteArray NetlinkDumpRequest(std::uint16_t type, std::uint8_t family, std::uint32_t seq);

// A request that changes the kernel's tables, acknowledged (NLM_F_ACK):
// RTM_NEWADDR or RTM_DELADDR of a /32 address (the add also sets the valid and
// preferred lifetime and IFA_F_NOPREFIXROUTE), RTM_NEWROUTE or RTM_DELROUTE of
// a host route of the main table with link scope. flags are added to
// NLM_F_REQUEST | NLM_F_ACK (NLM_F_CREATE, NLM_F_EXCL, NLM_F_REPLACE). Empty
// for another type, an address that is no dotted IPv4 address, or a label too
// long.
QByteArray NetlinkAddressRequest(std::uint16_t type, std::uint16_t flags, std::uint32_t seq,
                                 const TNetlinkAddressChange& change);
QByteArray NetlinkHostRouteRequest(std::uint16_t type, std::uint16_t flags, std::uint32_t seq,
                                   const TNetlinkHostRoute& route);

// The kernel's answer to an acknowledged request of sequence number seq in one
// datagram: 0 for the acknowledgement, the error number (positive) for a
// refusal; nullopt when the datagram holds no answer to it or is malformed.
std::optional<int> NetlinkAcknowledgement(QByteArrayView datagram, std::uint32_t seq);

// Splits one datagram into messages. Messages of another sequence number are
// skipped; the walk stops at NLMSG_DONE and at the first malformed header.
TNetlinkDumpChunk SplitNetlinkDump(QByteArrayView datagram, std::uint32_t seq);

// Each takes one whole message as SplitNetlinkDump returns it. nullopt for a
// message of another type or family, a short header, or an attribute whose
// length is out of bounds or wrong for its type.
std::optional<TNetlinkLink> ParseNetlinkLink(QByteArrayView message);
std::optional<TNetlinkAddress> ParseNetlinkAddress(QByteArrayView message);
// Also nullopt for a well-formed route that is not an IPv4 unicast default
// route of the main table with both RTA_OIF and RTA_GATEWAY.
std::optional<TNetlinkDefaultRoute> ParseNetlinkDefaultRoute(QByteArrayView message);
// Also nullopt for a well-formed route that is not an IPv4 unicast route of
// the main table to one host with RTA_DST and RTA_OIF.
std::optional<TNetlinkHostRoute> ParseNetlinkHostRoute(QByteArrayView message);
// Also nullopt for statistics too short to hold ndts_table_fulls.
std::optional<TNetlinkNeighbourTable> ParseNetlinkNeighbourTable(QByteArrayView message);

// The usable links of a link dump in ascending index order (the first message
// wins when an index repeats).
QList<TNetlinkLink> NetlinkLinksInIndexOrder(const QList<QByteArray>& messages);
// Every IPv4 address of each interface, in the dump's order (the kernel's own
// order: primary addresses before secondary ones).
QMap<int, QList<TNetlinkAddress>> NetlinkAddressesByIndex(const QList<QByteArray>& messages);
// The gateway of the first default route through each interface, in the dump's order.
QMap<int, QString> NetlinkDefaultGateways(const QList<QByteArray>& messages);

// The sum of ndts_table_fulls over the IPv4 tables of a neighbour-table dump
// (others are passed over); nullopt when a message is malformed or no IPv4
// table carries statistics.
std::optional<std::uint64_t> NetlinkNeighbourTableFulls(const QList<QByteArray>& messages);

// The kernel's operational state as the connection's status number: up 1,
// down 2, testing 3, unknown 4, dormant 5, not present 6, lower layer down 7.
// States this code does not know count as unknown.
std::uint32_t OperStatusFromKernel(std::uint8_t operState);

// One NETLINK_ROUTE socket of this process's network namespace, closed with
// the object. Not thread-safe: one per scan, on the stack of the thread that
// reads.
class TRouteSocket {
public:
    TRouteSocket();
    ~TRouteSocket();
    TRouteSocket(const TRouteSocket&) = delete;
    TRouteSocket& operator=(const TRouteSocket&) = delete;

    bool IsOpen() const { return FFd >= 0; }

    // Sends one dump request (NetlinkDumpRequest) and collects its messages
    // until NLMSG_DONE, blocking for at most two seconds. interrupted is set
    // when the kernel marked the dump as interrupted. nullopt on any socket
    // error, error reply, malformed datagram or timeout.
    std::optional<QList<QByteArray>> Dump(std::uint16_t type, std::uint8_t family,
                                          bool& interrupted);
    // Sends one acknowledged request (NetlinkAddressRequest,
    // NetlinkHostRouteRequest; its sequence number is replaced by this
    // socket's next) and waits for the kernel's answer, at most two seconds:
    // 0 when it was carried out, else the error number (ETIMEDOUT when no
    // answer came, EINVAL for an empty request).
    int Change(QByteArray request);

private:
    std::optional<QByteArray> Receive(const QDeadlineTimer& deadline);

    int FFd;
    std::uint32_t FSeq = 0;
};
