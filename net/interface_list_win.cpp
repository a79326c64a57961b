#include "interface_list.h"

#include "address_text.h"

#include <QByteArrayView>

// winsock2 must come before iphlpapi (and windows.h).
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on

#include <memory>

namespace {

// The system says how much it needs; it can grow between two calls when an
// adapter comes up in between, hence a few tries.
constexpr int MaxListAttempts = 3;
constexpr ULONG FirstBufferBytes = 16 * 1024;

const QString NoAddress = QStringLiteral("0.0.0.0");

// "a.b.c.d" of an IPv4 socket address, and its value in network byte order.
QString IPv4Text(const SOCKADDR* address, std::uint32_t* value = nullptr) {
    if (!address || address->sa_family != AF_INET)
        return {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    if (value)
        *value = in->sin_addr.s_addr;
    const auto* bytes = reinterpret_cast<const char*>(&in->sin_addr.s_addr);
    return FieldIPv4Text(QByteArrayView(bytes, 4));
}

TNIC NICFromAdapter(const IP_ADAPTER_ADDRESSES& adapter) {
    TNIC nic;
    nic.ConnectionName = QString::fromWCharArray(adapter.FriendlyName);
    nic.Description = QString::fromWCharArray(adapter.Description);
    nic.MAC = MACText(
        QByteArrayView(reinterpret_cast<const char*>(adapter.PhysicalAddress),
                       std::min<ULONG>(adapter.PhysicalAddressLength, MAX_ADAPTER_ADDRESS_LENGTH)));
    nic.InterfaceName = QString::fromLatin1(adapter.AdapterName);
    nic.InterfaceIndex = adapter.IfIndex;
    nic.Wireless = adapter.IfType == IF_TYPE_IEEE80211;
    // The system's numbers are the ones shown: 1 up ... 7 lower layer down.
    nic.OperStatus = static_cast<std::uint32_t>(adapter.OperStatus);
    nic.DHCP = (adapter.Flags & IP_ADAPTER_DHCP_ENABLED) != 0;
    nic.IP = NoAddress;
    nic.Mask = NoAddress;
    for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter.FirstUnicastAddress; unicast;
         unicast = unicast->Next) {
        std::uint32_t value = 0;
        const QString ip = IPv4Text(unicast->Address.lpSockaddr, &value);
        // A temporary address that reaches a module (reach_win.cpp) is no
        // subnet of the connection's: a manual host address with a lifetime.
        if (ip.isEmpty() ||
            (unicast->OnLinkPrefixLength == 32 && unicast->PrefixOrigin == IpPrefixOriginManual &&
             unicast->ValidLifetime != 0xFFFFFFFF))
            continue;
        nic.Addresses.append({ip, MaskFromPrefixLength(unicast->OnLinkPrefixLength)});
        if (nic.Addresses.size() == 1) {
            nic.IP = ip;
            nic.Mask = nic.Addresses.first().Mask;
            nic.IPValue = value;
        }
    }
    for (const IP_ADAPTER_GATEWAY_ADDRESS* gateway = adapter.FirstGatewayAddress; gateway;
         gateway = gateway->Next) {
        nic.Gateway = IPv4Text(gateway->Address.lpSockaddr);
        if (!nic.Gateway.isEmpty())
            break;
    }
    return nic;
}

} // namespace

// Everything comes from one list, GetAdaptersAddresses: each connection's
// addresses belong to that very adapter, whatever order other lists keep.
QList<TNIC> ReadSystemInterfaces() {
    ULONG size = FirstBufferBytes;
    std::unique_ptr<char[]> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < MaxListAttempts && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer = std::make_unique<char[]>(size);
        result = GetAdaptersAddresses(AF_INET,
                                      GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_ANYCAST |
                                          GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                      nullptr,
                                      reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()), &size);
    }
    QList<TNIC> nics;
    if (result != NO_ERROR)
        return nics;
    for (const auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.get()); adapter;
         adapter = adapter->Next) {
        if (adapter->IfType == IF_TYPE_ETHERNET_CSMACD || adapter->IfType == IF_TYPE_IEEE80211)
            nics.append(NICFromAdapter(*adapter));
    }
    return nics;
}
