#pragma once

#include <QString>
#include <QStringView>

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <optional>

// The network settings a technician gives a module (its address, mask and
// gateway) and the module's hardware address, as typed: strict text, checked
// for what a module on a subnet can take. No sockets; the errors are worded in
// the current language (the catalogue's texts).

enum class TNetworkSettingsError {
    None,
    BadIP,          // not an address
    BadMask,        // not a mask of 8 to 30 bits
    BadGateway,     // not an address
    IPNotHost,      // in 0.0.0.0/8, loopback, multicast or broadcast, or the subnet's own address
    GatewayOutside, // not a host of the subnet, or the module's own address
};

struct TNetworkSettings {
    // Host byte order; Gateway 0 for none. IP and Mask are also kept when only
    // the gateway was refused.
    quint32 IP = 0;
    quint32 Mask = 0;
    quint32 Gateway = 0;
    TNetworkSettingsError Error = TNetworkSettingsError::None;
    QString Item; // what was refused, as typed
};

// An empty gateway, or 0.0.0.0, means none.
TNetworkSettings ParseNetworkSettings(const QString& ip, const QString& mask,
                                      const QString& gateway);

// The prefix length of a mask (host byte order): its ones, which must run
// from the top; nullopt for any other value.
std::optional<int> PrefixOf(quint32 mask);

// "10.77.1.0/24": the subnet of ip under mask, which must be a valid mask.
QString SubnetText(quint32 ip, quint32 mask);

// "00:40:9D:00:01:12" or "00-40-9d-00-01-12": six pairs of hexadecimal digits,
// one separator kind throughout. nullopt for anything else.
std::optional<std::array<std::uint8_t, 6>> ParseMACAddress(QStringView text);

// The four bytes of a host-order address, first byte first.
std::array<std::uint8_t, 4> IPv4Bytes(quint32 address);
