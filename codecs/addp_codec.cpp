#include "addp_codec.h"

#include "wire_fields.h"

namespace {

constexpr qsizetype MaxIgnoredLength = 4;
// Fields are walked from right after the magic: in a discovery response the
// message type and payload length read as one ignored field of tag 0, length 2.
constexpr qsizetype FieldsStart = 4;

namespace DigiTag {
constexpr std::uint8_t MAC = 1;
constexpr std::uint8_t IP = 2;
constexpr std::uint8_t Mask = 3;
constexpr std::uint8_t Firmware = 8;
constexpr std::uint8_t Gateway = 11;
constexpr std::uint8_t DeviceName = 13;
} // namespace DigiTag

// nullptr for the tags this system ignores.
TRenderer Renderer(std::uint8_t tag) {
    switch (tag) {
    case DigiTag::MAC:
        return FieldMACText;
    case DigiTag::IP:
    case DigiTag::Mask:
    case DigiTag::Gateway:
        return FieldIPv4Text;
    case DigiTag::Firmware:
    case DigiTag::DeviceName:
        return LatinText;
    default:
        return nullptr;
    }
}

QByteArrayView Magic() {
    return QByteArrayView("DIGI", 4);
}

} // namespace

QByteArray ADDPRequest() {
    // Magic, message type 0x0001 (discovery request), payload length 6, then the
    // hardware address asked for: all FF means every device.
    QByteArray request = Magic().toByteArray();
    request.append(QByteArrayView("\x00\x01\x00\x06", 4));
    request.append(6, '\xFF');
    return request;
}

std::uint8_t DigiTagToPropertyId(std::uint8_t tag) {
    switch (tag) {
    case DigiTag::MAC:
        return PropertyId::MAC;
    case DigiTag::IP:
        return PropertyId::IP;
    case DigiTag::Mask:
        return PropertyId::Mask;
    case DigiTag::Firmware:
        return PropertyId::Firmware;
    case DigiTag::Gateway:
        return PropertyId::Gateway;
    case DigiTag::DeviceName:
        return PropertyId::Name;
    default:
        return 0; // unmapped: such fields are ignored and never become entries
    }
}

std::optional<TDevice> DecodeADDPReply(QByteArrayView datagram, const QString& peerIP,
                                       const QString& localIP) {
    if (datagram.size() <= MaxIgnoredLength || !datagram.startsWith(Magic()))
        return std::nullopt;

    TDevice device;
    device.IP = peerIP;
    device.LocalIP = localIP;
    device.Kind = DiscoveryKind::Digi;
    device.ModuleProperties.append({PropertyId::Producer, QStringLiteral("DIGI")});

    const bool complete = WalkTLVFields(datagram, FieldsStart, [&](const TTLVField& field) {
        const TRenderer render = Renderer(field.Tag);
        if (!render)
            return true; // ignored tag: its value bytes are never read
        const auto value = CheckedBytes(datagram, field.ValueOffset, field.Length);
        if (!value)
            return false;
        const QString text = render(*value);
        // The device name doubles as the module's type code, untrimmed.
        if (field.Tag == DigiTag::DeviceName)
            device.ModuleType = text;
        if (!text.isEmpty())
            device.ModuleProperties.append({DigiTagToPropertyId(field.Tag), text});
        return true;
    });
    if (!complete)
        return std::nullopt;
    return device;
}
