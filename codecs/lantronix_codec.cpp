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

const QString Maker = QStringLiteral("Lantronix");

void MarkLantronixRows(TDevice& device) {
    for (TProperty& property : device.ModuleProperties)
        property.Protocol = DiscoveryKind::Lantronix;
}

bool IsLantronixRow(const TProperty& property) {
    return property.Protocol == DiscoveryKind::Lantronix;
}

// Lays the record's Lantronix rows (with those of added, a reply's) out at the
// front of its module rows in their one order; its other rows follow as they
// were. The address and the producer are known whichever reply came, so every
// Lantronix module shows them; a record of another protocol has its own
// address row.
void LayOutLantronixRows(TDevice& record, const TPropertyList& added = {}) {
    TPropertyList product;
    TPropertyList firmware;
    TPropertyList others;
    const auto sort = [&](const TProperty& property) {
        if (!IsLantronixRow(property))
            others.append(property);
        else if (property.Id == PropertyId::Name || property.Id == PropertyId::MAC)
            product.append(property);
        else if (property.Id == PropertyId::Firmware)
            firmware.append(property);
        // The address and the producer are laid out anew.
    };
    for (const TProperty& property : std::as_const(record.ModuleProperties))
        sort(property);
    for (const TProperty& property : added)
        sort(property);
    TPropertyList rows = product;
    TProperty ip{PropertyId::IP, record.IP};
    TProperty producer{PropertyId::Producer, Maker};
    ip.Protocol = producer.Protocol = DiscoveryKind::Lantronix;
    if (record.Kind == DiscoveryKind::Lantronix)
        rows.append(ip);
    rows.append(producer);
    rows += firmware;
    rows += others;
    record.ModuleProperties = std::move(rows);
}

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
        MarkLantronixRows(device);
        device.LantronixParts = LantronixPart::Product;
        return device;
    }
    if (type == FirmwareReply) {
        // The firmware text is shown as sent: padding and zero bytes included.
        const auto firmware = CheckedBytes(datagram, FirmwareOffset, FirmwareLength);
        if (!firmware)
            return std::nullopt;
        device.ModuleProperties.append({PropertyId::Producer, Maker});
        device.ModuleProperties.append({PropertyId::Firmware, LatinText(*firmware)});
        MarkLantronixRows(device);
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
        if (holdsPart && (mac.isEmpty() || DeviceMACs(candidate).contains(mac.toUpper())))
            return TMergeResult::Repeated;
        if (!holdsPart && !target)
            target = &candidate;
    }
    if (!target) {
        if (!mayAdd)
            return TMergeResult::Refused;
        TDevice record = reply;
        LayOutLantronixRows(record);
        devices.append(std::move(record));
        return TMergeResult::Added;
    }
    LayOutLantronixRows(*target, reply.ModuleProperties);
    target->LantronixParts |= reply.LantronixParts;
    // A record of another protocol keeps its own identity; its product id is
    // in its Lantronix name row.
    if (!reply.ModuleType.isEmpty() && target->Kind == DiscoveryKind::Lantronix)
        target->ModuleType = reply.ModuleType;
    return TMergeResult::Completed;
}

TDevice* LantronixRecordFor(TDeviceList& devices, const TDevice& reply) {
    for (const qsizetype index : devices.IndicesAt(reply.LocalIP, reply.IP)) {
        if (devices[index].Kind == DiscoveryKind::Lantronix)
            return &devices[index];
    }
    return nullptr;
}

void FoldIntoLantronixRecord(TDevice& record, const TDevice& reply) {
    // The rows a controller's answer filed on the module stay after the reply's.
    TPropertyList rows = reply.ModuleProperties;
    for (const TProperty& property : std::as_const(record.ModuleProperties))
        if (!IsLantronixRow(property))
            rows.append(property);
    TPropertyList lantronix;
    for (const TProperty& property : std::as_const(record.ModuleProperties))
        if (IsLantronixRow(property))
            lantronix.append(property);
    record.Kind = reply.Kind;
    record.ModuleType = reply.ModuleType;
    record.Standalone = reply.Standalone;
    record.ModuleProperties = std::move(lantronix);
    LayOutLantronixRows(record);
    record.ModuleProperties += rows;
    record.DeviceProperties = reply.DeviceProperties + record.DeviceProperties;
}
