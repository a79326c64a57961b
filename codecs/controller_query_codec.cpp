/*
 * Encodes and decodes the two-step exchange that identifies a controller. The handshake reply
 * tells which form of identification follows, and DecodeHandshakeReply turns that into its length.
 * DecodeIdentificationReply picks the field layout from the reply's size alone and collects the
 * values as property rows, which ApplyIdentification then files in a device record. The functions
 * share no state.
 */
#include "controller_query_codec.h"

#include "qel_codec.h"
#include "type_facts.h"
#include "wire_fields.h"

namespace {

// Handshake reply: "O", "k", then the form of the identification reply.
constexpr std::uint8_t ShortFormMarker = 1;

// Where the fields of each identification form lie. Both forms begin with the
// four-character type code and the firmware major and minor bytes.
struct TIdentificationLayout {
    qsizetype HardwareOffset;
    qsizetype MemoryOffset;
    qsizetype SpeedOffset;
};
constexpr qsizetype TypeCodeLength = 4;
constexpr qsizetype FirmwareMajorOffset = 4;
constexpr qsizetype FirmwareMinorOffset = 5;
constexpr qsizetype LongHardwareLength = 4;
constexpr qsizetype MemoryLength = 4;
// The forms part at the hardware field: two bytes at 6 in the short one, four characters at 6 to 9
// in the long one, which moves memory and speed up by two.
constexpr TIdentificationLayout ShortLayout{6, 8, 12};
constexpr TIdentificationLayout LongLayout{6, 10, 14};

std::uint8_t ByteAt(QByteArrayView bytes, qsizetype offset) {
    return static_cast<std::uint8_t>(bytes[offset]);
}

} // namespace

QByteArray HandshakeRequest() {
    // The same four bytes as the discovery question.
    return QELRequest();
}

QByteArray IdentificationRequest() {
    return QByteArrayLiteral("QELi");
}

std::optional<int> DecodeHandshakeReply(QByteArrayView reply) {
    // The size is tested first, so the indexing never runs past a short reply.
    if (reply.size() != HandshakeReplyLength || reply[0] != 'O' || reply[1] != 'k')
        return std::nullopt;
    // A marker other than 1 selects the long form, so no value of the third byte is rejected.
    return ByteAt(reply, 2) == ShortFormMarker ? ShortIdentificationLength
                                               : LongIdentificationLength;
}

std::optional<TIdentification> DecodeIdentificationReply(QByteArrayView reply) {
    // Only a complete reply counts; a partial one is no answer at all.
    const bool shortForm = reply.size() == ShortIdentificationLength;
    if (!shortForm && reply.size() != LongIdentificationLength)
        return std::nullopt;
    const TIdentificationLayout& layout = shortForm ? ShortLayout : LongLayout;

    TIdentification identification;
    identification.DeviceType = TrimControls(LatinText(reply.first(TypeCodeLength)));
    const QString& type = identification.DeviceType;
    identification.OnModule = IsTypeNamedOnModule(type);

    identification.Rows.append(CodeProperty(PropertyId::Name, TValueKind::ControllerModel, type));
    // The short form sends two numbers, so bytes 2 and 5 become "2.5"; the long form already holds
    // text.
    const QString hardware =
        shortForm ? QStringLiteral("%1.%2")
                        .arg(int(ByteAt(reply, layout.HardwareOffset)))
                        .arg(int(ByteAt(reply, layout.HardwareOffset + 1)))
                  : LatinText(reply.sliced(layout.HardwareOffset, LongHardwareLength));
    identification.Rows.append({PropertyId::Hardware, hardware});
    identification.Rows.append(VersionProperty(PropertyId::ControllerFirmware,
                                               ByteAt(reply, FirmwareMajorOffset),
                                               ByteAt(reply, FirmwareMinorOffset)));

    // The type decides this, not the form; for other types the bytes at these offsets are left
    // unread.
    if (IsTypeWithMemoryAndSpeed(type)) {
        identification.Rows.append(
            NumberProperty(PropertyId::MemoryCapacity,
                           BigEndianNumber(reply.sliced(layout.MemoryOffset, MemoryLength))));
        identification.Rows.append(
            SpeedProperty(PropertyId::CommSpeed, type, ByteAt(reply, layout.SpeedOffset)));
    }
    return identification;
}

void ApplyIdentification(TDevice& device, const TIdentification& identification) {
    device.DeviceType = identification.DeviceType;
    TPropertyList& target =
        identification.OnModule ? device.ModuleProperties : device.DeviceProperties;
    // Rows are appended without looking for earlier ones, so applying an identification twice
    // lists them twice.
    target += identification.Rows;
    device.NoAnswer = 0;
}
