#include "lantronix_codec.h"

#include "wire_fields.h"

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
            CodeProperty(PropertyId::Name, TValueKind::LantronixProduct, device.ModuleType));
        device.ModuleProperties.append({PropertyId::MAC, MACText(*mac)});
        device.LantronixParts = LantronixPart::Product;
        return device;
    }
    if (type == FirmwareReply) {
        // The firmware text is shown as sent: padding and zero bytes included.
        const auto firmware = CheckedBytes(datagram, FirmwareOffset, FirmwareLength);
        if (!firmware)
            return std::nullopt;
        device.ModuleProperties.append({PropertyId::Producer, QStringLiteral("Lantronix")});
        device.ModuleProperties.append({PropertyId::Firmware, LatinText(*firmware)});
        device.LantronixParts = LantronixPart::Firmware;
        return device;
    }
    return std::nullopt;
}

TMergeResult MergeLantronixReply(TDeviceList& devices, const TDevice& reply, bool mayAdd) {
    // The records of the address on the same connection: a module found both
    // by a connection's broadcast and by address is listed in both places,
    // each record whole; so is one answering on two connections.
    const QList<qsizetype> candidates = devices.IndicesAt(reply.LocalIP, reply.IP);
    const QString mac = DeviceMAC(reply);
    TDevice* target = nullptr;
    for (const qsizetype index : candidates) {
        TDevice& candidate = devices[index];
        const bool holdsPart = (candidate.LantronixParts & reply.LantronixParts) != 0;
        // Modules sharing one address (factory-fresh ones) tell their product
        // replies apart by their hardware address; firmware replies cannot.
        if (holdsPart && (mac.isEmpty() || DeviceMAC(candidate) == mac))
            return TMergeResult::Repeated;
        if (!holdsPart && !target)
            target = &candidate;
    }
    if (!target) {
        if (!mayAdd)
            return TMergeResult::Refused;
        devices.append(reply);
        return TMergeResult::Added;
    }
    // The product reply's rows lead, the firmware reply's follow them, then
    // whatever the other protocols put in the record: one order whichever
    // reply came first.
    const qsizetype at = (reply.LantronixParts & LantronixPart::Firmware) != 0 &&
                                 (target->LantronixParts & LantronixPart::Product) != 0
                             ? std::min(ProductReplyRows, target->ModuleProperties.size())
                             : 0;
    for (qsizetype i = 0; i < reply.ModuleProperties.size(); ++i)
        target->ModuleProperties.insert(at + i, reply.ModuleProperties[i]);
    target->LantronixParts |= reply.LantronixParts;
    if (!reply.ModuleType.isEmpty())
        target->ModuleType = reply.ModuleType;
    return TMergeResult::Completed;
}
