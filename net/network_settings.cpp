/*
 * Checks typed network settings and hardware addresses and turns them into numbers or bytes.
 * ParseNetworkSettings tests the address, then the mask, then the two together, then the gateway,
 * because the later tests need the earlier values; the first refusal ends the parse. PrefixOf
 * decides what counts as a mask, and IsHost applies the same host rule to the module and its
 * gateway. No state is kept between calls.
 */
#include "network_settings.h"

#include "address_spec.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int ShortestPrefix = 8;
// /31 and /32 leave a module no neighbour to reach.
constexpr int LongestPrefix = 30;
constexpr quint32 FirstNotUnicast = 0xE0000000u;
constexpr quint32 LoopbackNet = 0x7F000000u;
// 0.x.x.x is "this network": a source address while a host learns its own,
// never one a host is given.
constexpr quint32 ThisNetwork = 0x00000000u;
constexpr quint32 ClassANet = 0xFF000000u;

// An address a device on the subnet can hold: unicast, neither loopback nor
// in 0.0.0.0/8, and neither the subnet's own address nor its broadcast.
bool IsHost(quint32 address, quint32 mask) {
    if (address >= FirstNotUnicast || (address & ClassANet) == LoopbackNet ||
        (address & ClassANet) == ThisNetwork)
        return false;
    const quint32 host = address & ~mask;
    return host != 0 && host != ~mask;
}

int HexDigit(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

std::optional<int> PrefixOf(quint32 mask) {
    const int ones = __builtin_popcount(mask);
    if (mask != PrefixMask(ones))
        return std::nullopt;
    return ones;
}

TNetworkSettings ParseNetworkSettings(const QString& ip, const QString& mask,
                                      const QString& gateway) {
    TNetworkSettings settings;
    // Returns a copy of the settings as filled so far, so a refusal before IP and Mask are stored
    // leaves both 0.
    const auto refuse = [&settings](TNetworkSettingsError error, const QString& item) {
        settings.Error = error;
        settings.Item = item;
        return settings;
    };
    const std::optional<quint32> address = ParseIPv4Address(ip.trimmed());
    if (!address)
        return refuse(TNetworkSettingsError::BadIP, ip);
    const std::optional<quint32> netmask = ParseIPv4Address(mask.trimmed());
    const std::optional<int> prefix = netmask ? PrefixOf(*netmask) : std::nullopt;
    // A prefix exists only if the mask parsed, so netmask holds a value from here on.
    if (!prefix || *prefix < ShortestPrefix || *prefix > LongestPrefix)
        return refuse(TNetworkSettingsError::BadMask, mask);
    if (!IsHost(*address, *netmask))
        return refuse(TNetworkSettingsError::IPNotHost, ip);
    // Kept on a refused gateway too: its reason names the subnet.
    settings.IP = *address;
    settings.Mask = *netmask;
    quint32 router = 0;
    if (!gateway.trimmed().isEmpty()) {
        const std::optional<quint32> parsed = ParseIPv4Address(gateway.trimmed());
        if (!parsed)
            return refuse(TNetworkSettingsError::BadGateway, gateway);
        router = *parsed;
    }
    if (router != 0 && (!IsHost(router, *netmask) || (router & *netmask) != (*address & *netmask) ||
                        router == *address))
        return refuse(TNetworkSettingsError::GatewayOutside, gateway);
    settings.Gateway = router;
    return settings;
}

QString SubnetText(quint32 ip, quint32 mask) {
    const std::array<std::uint8_t, 4> bytes = IPv4Bytes(ip & mask);
    return u"%1.%2.%3.%4/%5"_s.arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]).arg(
        *PrefixOf(mask));
}

std::optional<std::array<std::uint8_t, 6>> ParseMACAddress(QStringView text) {
    constexpr qsizetype Length = 17;
    if (text.size() != Length)
        return std::nullopt;
    const QChar separator = text[2];
    if (separator != u':' && separator != u'-')
        return std::nullopt;
    std::array<std::uint8_t, 6> mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) {
        // Each pair takes three characters with its separator; the last starts at 15 and ends at
        // 16, within the 17 checked above.
        const qsizetype at = qsizetype(i) * 3;
        if (i > 0 && text[at - 1] != separator)
            return std::nullopt;
        const int high = HexDigit(text[at]);
        const int low = HexDigit(text[at + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        mac[i] = std::uint8_t(high * 16 + low);
    }
    return mac;
}

std::array<std::uint8_t, 4> IPv4Bytes(quint32 address) {
    return {std::uint8_t(address >> 24), std::uint8_t(address >> 16), std::uint8_t(address >> 8),
            std::uint8_t(address)};
}
