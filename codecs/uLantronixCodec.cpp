#include "uLantronixCodec.h"

#include "uDM.h"
#include "uRendering.h"

#include <algorithm>

namespace {

constexpr qsizetype MaxIgnoredLength = 4;
constexpr qsizetype TypeOffset = 3;
constexpr std::uint8_t FirmwareReply = 0xF5;
constexpr std::uint8_t ProductReply = 0xF7;

// The only fields read from each reply; everything else in them is not ours.
constexpr qsizetype FirmwareOffset = 16;
constexpr qsizetype FirmwareLength = 16;
constexpr qsizetype ProductIdOffset = 8;
constexpr qsizetype ProductIdLength = 2;
constexpr qsizetype MACOffset = 24;
constexpr qsizetype MACLength = 6;

} // namespace

QByteArray LantronixRequest(std::uint8_t query) {
    QByteArray request(4, '\0');
    request[1] = 1;
    request[3] = static_cast<char>(query);
    return request;
}

std::optional<TDevice> DecodeLantronixReply(QByteArrayView datagram, const QString& peerIP,
                                            const QString& localIP) {
    if (datagram.size() <= MaxIgnoredLength || datagram[0] != 0 || datagram[1] != 0 ||
        datagram[2] != 0)
        return std::nullopt;
    const auto type = static_cast<std::uint8_t>(datagram[TypeOffset]);

    TDevice device;
    device.IP = peerIP;
    device.LocalIP = localIP;
    device.Kind = DiscoveryKind::Lantronix;

    if (type == ProductReply) {
        const auto id = CheckedBytes(datagram, ProductIdOffset, ProductIdLength);
        const auto mac = CheckedBytes(datagram, MACOffset, MACLength);
        if (!id || !mac)
            return std::nullopt;
        device.ModuleType = LatinText(*id);
        device.ModuleProperties.append(
            {PropertyId::Name, DM->LantronixProductName(device.ModuleType)});
        device.ModuleProperties.append({PropertyId::MAC, MACText(*mac)});
        return device;
    }
    if (type == FirmwareReply) {
        // The firmware text is shown as sent: padding and zero bytes included.
        const auto firmware = CheckedBytes(datagram, FirmwareOffset, FirmwareLength);
        if (!firmware)
            return std::nullopt;
        device.ModuleProperties.append({PropertyId::Producer, QStringLiteral("Lantronix")});
        device.ModuleProperties.append({PropertyId::Firmware, LatinText(*firmware)});
        return device;
    }
    return std::nullopt;
}

bool MergeLantronixReply(TDeviceList& devices, const TDevice& reply) {
    // A module that answers the requests by address is listed under the
    // modules found that way as well as under its connection: the two replies
    // build two records.
    const bool byAddress = reply.LocalIP.isEmpty();
    const auto found = std::find_if(devices.begin(), devices.end(), [&](const TDevice& device) {
        return device.IP == reply.IP && device.LocalIP.isEmpty() == byAddress;
    });
    if (found == devices.end()) {
        devices.append(reply);
        return false;
    }
    // The reply's entries go in front, in their own order; the record keeps its
    // kind, addresses and everything the other protocols put in it.
    found->ModuleProperties = reply.ModuleProperties + found->ModuleProperties;
    if (!reply.ModuleType.isEmpty())
        found->ModuleType = reply.ModuleType;
    return true;
}
