#include "interface_list.h"

#include "adapter_name.h"
#include "address_text.h"
#include "rtnetlink.h"
#include "temporary_address.h"

#include <QFileInfo>

#include <arpa/inet.h>
#include <linux/if_arp.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

namespace {

// A dump that the kernel marks as interrupted (the tables changed meanwhile) is
// read again, but not for ever on a system whose configuration keeps changing.
constexpr int MaxScanAttempts = 3;

const QString NoAddress = QStringLiteral("0.0.0.0");

struct TRouteTables {
    QList<TNetlinkLink> Links;
    QMap<int, QList<TNetlinkAddress>> Addresses;
    QMap<int, QString> Gateways;
};

std::optional<TRouteTables> ReadRouteTables(bool& interrupted) {
    TRouteSocket socket;
    if (!socket.IsOpen())
        return std::nullopt;
    const auto links = socket.Dump(RTM_GETLINK, AF_UNSPEC, interrupted);
    if (!links)
        return std::nullopt;
    const auto addresses = socket.Dump(RTM_GETADDR, AF_INET, interrupted);
    if (!addresses)
        return std::nullopt;
    const auto routes = socket.Dump(RTM_GETROUTE, AF_INET, interrupted);
    if (!routes)
        return std::nullopt;
    return TRouteTables{NetlinkLinksInIndexOrder(*links), NetlinkAddressesByIndex(*addresses),
                        NetlinkDefaultGateways(*routes)};
}

// The interface's sysfs directory, or an empty text for a name that could step
// outside /sys/class/net (the name came from a socket, so it is checked).
QString SysfsDirectory(const QString& name) {
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/'))
        return {};
    return QStringLiteral("/sys/class/net/") + name;
}

bool IsWireless(const QString& sysfsDirectory) {
    return !sysfsDirectory.isEmpty() &&
           (QFileInfo::exists(sysfsDirectory + QStringLiteral("/wireless")) ||
            QFileInfo::exists(sysfsDirectory + QStringLiteral("/phy80211")));
}

std::uint32_t Ipv4Value(const QString& ip) {
    in_addr address{};
    if (::inet_pton(AF_INET, ip.toLatin1().constData(), &address) != 1)
        return 0;
    return address.s_addr;
}

QList<TNIC> BuildInterfaceList(const TRouteTables& tables) {
    QList<TNIC> nics;
    for (const TNetlinkLink& link : tables.Links) {
        if (link.Type != ARPHRD_ETHER)
            continue; // loopback, tunnels, and every other kind of link
        const QString sysfsDirectory = SysfsDirectory(link.Name);
        TNIC nic;
        nic.ConnectionName = link.Alias.isEmpty() ? link.Name : link.Alias;
        nic.Description = AdapterName(ReadAdapterFacts(link.Name));
        nic.MAC = MACText(link.HardwareAddress);
        nic.InterfaceName = link.Name;
        nic.InterfaceIndex = static_cast<std::uint32_t>(link.Index);
        nic.Wireless = IsWireless(sysfsDirectory);
        nic.OperStatus = OperStatusFromKernel(link.OperState);
        QList<TNetlinkAddress> addresses = tables.Addresses.value(link.Index);
        addresses.removeIf([&link](const TNetlinkAddress& address) {
            return IsTemporaryAddress(address.PrefixLength, address.Permanent, address.Label,
                                      link.Name);
        });
        for (const TNetlinkAddress& address : addresses)
            nic.Addresses.append({address.IP, MaskFromPrefixLength(address.PrefixLength)});
        if (!addresses.isEmpty()) {
            nic.IP = nic.Addresses.first().IP;
            nic.Mask = nic.Addresses.first().Mask;
            // An address without IFA_F_PERMANENT has a lifetime: a DHCP lease
            // (or another autoconfiguration) handed it out.
            nic.DHCP = !addresses.first().Permanent;
        } else {
            nic.IP = NoAddress;
            nic.Mask = NoAddress;
            nic.DHCP = false;
        }
        nic.IPValue = Ipv4Value(nic.IP);
        nic.Gateway = tables.Gateways.value(link.Index);
        nics.append(nic);
    }
    return nics;
}

} // namespace

QList<TNIC> ReadSystemInterfaces() {
    for (int attempt = 1;; ++attempt) {
        bool interrupted = false;
        const std::optional<TRouteTables> tables = ReadRouteTables(interrupted);
        if (!tables)
            return {};
        if (!interrupted || attempt == MaxScanAttempts)
            return BuildInterfaceList(*tables);
    }
}
