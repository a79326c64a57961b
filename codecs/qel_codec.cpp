#include "qel_codec.h"

#include "wire_fields.h"

namespace {

// Datagrams of this length or less are not replies (the question itself is four
// bytes long).
constexpr qsizetype MaxIgnoredLength = 4;

namespace QELTag {
constexpr std::uint8_t TypeCode = 1;
constexpr std::uint8_t MAC = 3;
constexpr std::uint8_t Port = 4;
constexpr std::uint8_t Mask = 6;
constexpr std::uint8_t Gateway = 7;
constexpr std::uint8_t Firmware = 8;
constexpr std::uint8_t Hardware = 9;
constexpr std::uint8_t Memory = 10;
constexpr std::uint8_t Standalone = 11;
} // namespace QELTag

// The firmware field always carries major and minor; its length byte is not
// trusted for them.
constexpr qsizetype FirmwareBytes = 2;
constexpr std::uint8_t StandaloneMarker = 0xAA;

// The tags whose whole value is written as text by one function; nullptr for
// the tags handled on their own and for ignored tags.
TRenderer PlainRenderer(std::uint8_t tag) {
    switch (tag) {
    case QELTag::MAC:
        return FieldMACText;
    case QELTag::Mask:
    case QELTag::Gateway:
        return FieldIPv4Text;
    case QELTag::Hardware:
        return LatinText;
    default:
        return nullptr;
    }
}

bool IsNumberTag(std::uint8_t tag) {
    return tag == QELTag::Port || tag == QELTag::Memory;
}

// Stores one field in device. Returns false when the field needs a byte past
// the end of the datagram.
bool DecodeField(QByteArrayView datagram, const TTLVField& field, TDevice& device) {
    const std::uint8_t id = QELTagToPropertyId(field.Tag);
    const auto value = CheckedBytes(datagram, field.ValueOffset, field.Length);

    if (field.Tag == QELTag::TypeCode) {
        if (!value)
            return false;
        const QString raw = LatinText(*value);
        device.ModuleType = TrimControls(raw);
        // Emptiness is judged on the raw text: a code of blanks still shows its entry.
        if (!raw.isEmpty())
            device.ModuleProperties.append(
                CodeProperty(id, TValueKind::ModelCode, device.ModuleType));
        return true;
    }
    if (field.Tag == QELTag::Firmware) {
        const auto version = CheckedBytes(datagram, field.ValueOffset, FirmwareBytes);
        if (!version)
            return false;
        device.ModuleProperties.append(VersionProperty(id, static_cast<std::uint8_t>((*version)[0]),
                                                       static_cast<std::uint8_t>((*version)[1])));
        return true;
    }
    if (field.Tag == QELTag::Standalone) {
        // Only a one-byte marker counts; its value is not read otherwise.
        if (field.Length != 1)
            return true;
        if (!value)
            return false;
        device.Standalone = static_cast<std::uint8_t>((*value)[0]) == StandaloneMarker ? 1 : 0;
        return true;
    }
    if (IsNumberTag(field.Tag)) {
        if (!value)
            return false;
        device.ModuleProperties.append(NumberProperty(id, BigEndianNumber(*value)));
        return true;
    }
    const TRenderer render = PlainRenderer(field.Tag);
    if (!render)
        return true; // ignored tag: its value bytes are never read
    if (!value)
        return false;
    const QString text = render(*value);
    if (!text.isEmpty())
        device.ModuleProperties.append({id, text});
    return true;
}

} // namespace

QByteArray QELRequest() {
    return QByteArrayLiteral("QEL?");
}

std::uint8_t QELTagToPropertyId(std::uint8_t tag) {
    switch (tag) {
    case 0:
        return PropertyId::Producer;
    case QELTag::TypeCode:
        return PropertyId::ID;
    case QELTag::MAC:
        return PropertyId::MAC;
    case QELTag::Port:
        return PropertyId::Port;
    case QELTag::Mask:
        return PropertyId::Mask;
    case QELTag::Gateway:
        return PropertyId::Gateway;
    case QELTag::Firmware:
        return PropertyId::Firmware;
    case QELTag::Hardware:
        return PropertyId::Hardware;
    case QELTag::Memory:
        return PropertyId::MemoryCapacity;
    case QELTag::Standalone:
        return PropertyId::StandaloneDevice;
    default:
        return 0; // unmapped: such fields are ignored and never become entries
    }
}

std::optional<TDevice> DecodeQELReply(QByteArrayView datagram, const QString& peerIP,
                                      const QString& localIP) {
    if (datagram.size() <= MaxIgnoredLength)
        return std::nullopt;

    TDevice device;
    device.IP = peerIP;
    device.LocalIP = localIP;
    device.Kind = DiscoveryKind::QEL;
    device.ModuleProperties.append({PropertyId::IP, peerIP});
    device.ModuleProperties.append(MakerProperty(PropertyId::Producer));

    const bool complete = WalkTLVFields(
        datagram, 0, [&](const TTLVField& field) { return DecodeField(datagram, field, device); });
    if (!complete)
        return std::nullopt;

    // A standalone module is the device itself: everything it said is shown as
    // device properties, and the TCP query leaves it alone.
    if (device.Standalone) {
        device.DeviceProperties = std::move(device.ModuleProperties);
        device.ModuleProperties.clear();
    }
    return device;
}
