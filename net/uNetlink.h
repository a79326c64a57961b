#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

// Pure decoding of rtnetlink (NETLINK_ROUTE) dumps: bytes in, values out. No
// sockets here; the Linux interface scan does the I/O and calls these. Every
// read is preceded by a length check, and malformed input yields nullopt (or a
// failed chunk) instead of a partial value. Safe to call from any thread.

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
};

// One IPv4 default route of the main table that names an interface and a gateway.
struct TNetlinkDefaultRoute {
    int OutIndex = 0; // RTA_OIF
    QString Gateway;  // RTA_GATEWAY, dotted decimal
};

// What one received datagram of a dump holds.
struct TNetlinkDumpChunk {
    QList<QByteArray> Messages; // whole messages (header included) of our request, in order
    bool Done = false;          // NLMSG_DONE seen: the dump is complete
    bool Failed = false;        // NLMSG_ERROR, an overrun or bytes that are not a whole message
    bool Interrupted = false;   // NLM_F_DUMP_INTR: the tables changed while the kernel dumped them
};

// A dump request (NLM_F_REQUEST | NLM_F_DUMP) for RTM_GETLINK, RTM_GETADDR or
// RTM_GETROUTE, with the family byte of the type's header set to family.
// Empty for any other type.
QByteArray NetlinkDumpRequest(std::uint16_t type, std::uint8_t family, std::uint32_t seq);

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

// The usable links of a link dump in ascending index order (the first message
// wins when an index repeats).
QList<TNetlinkLink> NetlinkLinksInIndexOrder(const QList<QByteArray>& messages);
// The first IPv4 address of each interface, in the dump's order.
QMap<int, TNetlinkAddress> FirstNetlinkAddresses(const QList<QByteArray>& messages);
// The gateway of the first default route through each interface, in the dump's order.
QMap<int, QString> NetlinkDefaultGateways(const QList<QByteArray>& messages);

// The kernel's operational state as the connection's status number: up 1,
// down 2, testing 3, unknown 4, dormant 5, not present 6, lower layer down 7.
// States this code does not know count as unknown.
std::uint32_t OperStatusFromKernel(std::uint8_t operState);
