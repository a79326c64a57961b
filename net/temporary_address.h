#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

// A temporary address of the PC in a module's subnet, through which a module
// outside the subnets of its connection is reached: one host address (/32,
// no subnet route) on that connection with a finite lifetime, and a host
// route to the module over it. What the privileged helper (trovix-address)
// and the unprivileged window both need to agree on; plain values, no I/O,
// on every platform.

namespace TemporaryAddress {
// The kernel's valid and preferred lifetime of the address. A holder renews it
// well before it runs out; a holder killed outright (or a power cut) leaves
// it for at most this long, and the next run removes it sooner.
inline constexpr std::uint32_t LifetimeSeconds = 600;
inline constexpr int RenewSeconds = 120;
// The host routes' rtm_protocol: tells ours from every other route (a
// number no routing daemon of /etc/iproute2/rt_protos takes).
inline constexpr std::uint8_t RouteProtocol = 0x7e;
// Candidates probed at once, and the most probed in all: a subnet whose top
// addresses are all taken is not one to add a stranger to.
inline constexpr int ProbeBatch = 8;
inline constexpr int MaxCandidates = 64;
} // namespace TemporaryAddress

// How the helper ends, and what the window reads of it: its exit status.
enum class TReachOutcome : int {
    Released = 0,      // held, then released (or nothing left to clean)
    Usage = 2,         // arguments the helper does not take
    NoConnection = 3,  // no connection of that name
    NotEthernet = 4,   // a connection that is neither Ethernet nor Wi-Fi
    NotPrivate = 5,    // a module address outside the private and link-local ranges
    NoFreeAddress = 6, // every candidate answered the probe or is the PC's
    SystemError = 7,   // the system refused a change (the error number on stdout)
};

// The helper's request after its checks: the connection's name, the module's
// address (host byte order) and the prefix length of its subnet.
struct TReachRequest {
    TReachOutcome Refusal = TReachOutcome::Released; // Released: accepted
    QString Interface;
    quint32 Module = 0;
    int PrefixLength = 0;
};

// Checks what the helper is asked to do, trusting none of it: interfaceName
// must name a connection (ethernetOrWifi: whether the connection of exactly
// that name is Ethernet or Wi-Fi, nullopt when there is none), module a
// dotted IPv4 host address, prefixLength 8..30 in decimal, and the module's
// whole subnet must lie in a private (RFC 1918) or the link-local range, the
// module neither its network nor its broadcast address.
TReachRequest CheckReachRequest(const QString& interfaceName, const QString& module,
                                const QString& prefixLength, std::optional<bool> ethernetOrWifi);

// A connection name the helper takes at all: 1 to 15 bytes (IFNAMSIZ - 1), no
// '/', no white space, not "." or "..".
bool IsInterfaceName(const QString& name);

// Whether the subnet of address with this prefix length lies wholly in
// 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16 or 169.254.0.0/16.
bool InPrivateRange(quint32 address, int prefixLength);

// The label that marks the temporary addresses on a connection: its name with
// ":tvx", the name cut so that the label fits IFNAMSIZ.
QString TemporaryAddressLabel(const QString& interfaceName);

// Whether an address of the connection interfaceName is a temporary one: a
// host address (/32) with a lifetime and the label of TemporaryAddressLabel.
bool IsTemporaryAddress(int prefixLength, bool permanent, const QString& label,
                        const QString& interfaceName);

// The addresses a temporary address for the module may take, best first:
// from the top of its subnet down, without the network and broadcast
// addresses, the module's own and the taken ones (the PC's); at most limit.
QList<quint32> TemporaryAddressCandidates(quint32 module, int prefixLength,
                                          const QSet<quint32>& taken, int limit);
