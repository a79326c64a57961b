#include "sim_encoders.h"

#include <algorithm>

namespace {

constexpr int LantronixFirmwareOffset = 16;
constexpr int LantronixFirmwareLength = 16;
constexpr int LantronixFirmwareReplyLength = 32;
constexpr int LantronixProductOffset = 8;
constexpr int LantronixMACOffset = 24;
constexpr int LantronixProductReplyLength = 30;
constexpr int ADDPHeaderLength = 8; // "DIGI", type, payload length
constexpr int ShortIdentificationLength = 21;
constexpr int LongIdentificationLength = 23;
constexpr int MaxFieldLength = 255;

void AppendField(QByteArray& out, std::uint8_t tag, QByteArrayView value) {
    const QByteArrayView cut = value.first(std::min<qsizetype>(value.size(), MaxFieldLength));
    out.append(static_cast<char>(tag));
    out.append(static_cast<char>(cut.size()));
    out.append(cut);
}

template <std::size_t N> QByteArray ArrayBytes(const std::array<std::uint8_t, N>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(N));
}

QByteArray BigEndian(std::uint32_t value, int width) {
    QByteArray bytes;
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((value >> shift) & 0xFF));
    return bytes;
}

void PutBytes(QByteArray& out, qsizetype offset, QByteArrayView bytes) {
    for (qsizetype i = 0; i < bytes.size() && offset + i < out.size(); ++i)
        out[offset + i] = bytes[i];
}

// count bytes of value, zero-padded or cut.
QByteArray Padded(const QByteArray& value, qsizetype count) {
    QByteArray bytes = value.left(count);
    bytes.append(count - bytes.size(), '\0');
    return bytes;
}

std::uint8_t RandomByte(std::mt19937& random) {
    return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(random));
}

} // namespace

bool IsQELRequest(QByteArrayView request) {
    return request == QByteArrayView("QEL?");
}

std::optional<std::uint8_t> LantronixQuery(QByteArrayView request) {
    if (request.size() != 4 || request[0] != 0 || request[1] != 1 || request[2] != 0)
        return std::nullopt;
    const auto query = static_cast<std::uint8_t>(request[3]);
    if (query != 0xF4 && query != 0xF6)
        return std::nullopt;
    return query;
}

bool IsADDPDiscoveryFor(QByteArrayView request, const TMACBytes& mac) {
    static const QByteArray header = QByteArrayLiteral("DIGI\x00\x01\x00\x06");
    if (request.size() != 14 || !request.startsWith(header))
        return false;
    const QByteArrayView asked = request.sliced(8, 6);
    return asked == QByteArrayView("\xFF\xFF\xFF\xFF\xFF\xFF") || asked == ArrayBytes(mac);
}

QByteArray EncodeQELReply(const TQELReplyConfig& qel) {
    QByteArray out;
    if (qel.TypeCode)
        AppendField(out, 1, *qel.TypeCode);
    if (qel.MAC)
        AppendField(out, 3, ArrayBytes(*qel.MAC));
    if (qel.Port)
        AppendField(out, 4, BigEndian(*qel.Port, 2));
    if (qel.Mask)
        AppendField(out, 6, ArrayBytes(*qel.Mask));
    if (qel.Gateway)
        AppendField(out, 7, ArrayBytes(*qel.Gateway));
    if (qel.Firmware)
        AppendField(out, 8, *qel.Firmware);
    if (qel.Hardware)
        AppendField(out, 9, *qel.Hardware);
    if (qel.MemoryMB)
        AppendField(out, 10, BigEndian(*qel.MemoryMB, 4));
    if (qel.Standalone)
        AppendField(out, 11, QByteArray(1, *qel.Standalone ? '\xAA' : '\0'));
    out.append(qel.Extra);
    return out;
}

QByteArray EncodeLantronixFirmwareReply(const TLantronixConfig& lantronix) {
    QByteArray out(LantronixFirmwareReplyLength, '\0');
    out[3] = '\xF5';
    QByteArray firmware = lantronix.Firmware.left(LantronixFirmwareLength);
    if (firmware.size() < LantronixFirmwareLength)
        firmware.append('\0');
    firmware.append(LantronixFirmwareLength - firmware.size(), '\xFF');
    PutBytes(out, LantronixFirmwareOffset, firmware);
    return out;
}

QByteArray EncodeLantronixProductReply(const TLantronixConfig& lantronix) {
    QByteArray out(LantronixProductReplyLength, '\0');
    out[3] = '\xF7';
    PutBytes(out, LantronixProductOffset, Padded(lantronix.ProductId, 2));
    PutBytes(out, LantronixMACOffset, ArrayBytes(lantronix.MAC));
    return out;
}

QByteArray EncodeADDPReply(const TADDPConfig& addp) {
    QByteArray payload;
    AppendField(payload, 1, ArrayBytes(addp.MAC));
    AppendField(payload, 2, ArrayBytes(addp.IP));
    AppendField(payload, 3, ArrayBytes(addp.Mask));
    AppendField(payload, 11, ArrayBytes(addp.Gateway));
    AppendField(payload, 8, addp.Firmware);
    AppendField(payload, 13, addp.Name);
    if (addp.DHCP)
        AppendField(payload, 16, QByteArray(1, *addp.DHCP ? '\x01' : '\0'));
    payload.append(addp.Extra);
    QByteArray out = QByteArrayLiteral("DIGI\x00\x02");
    out.append(
        BigEndian(static_cast<std::uint32_t>(std::min<qsizetype>(payload.size(), 0xFFFF)), 2));
    out.append(payload);
    return out;
}

QByteArray EncodeHandshakeReply(std::uint8_t form) {
    QByteArray out = QByteArrayLiteral("Ok");
    out.append(static_cast<char>(form));
    return out;
}

QByteArray EncodeIdentificationReply(const TControllerConfig& controller) {
    const bool shortForm = controller.Form == 1;
    QByteArray out = Padded(controller.TypeCode, 4);
    out.append(static_cast<char>(controller.FirmwareMajor));
    out.append(static_cast<char>(controller.FirmwareMinor));
    out.append(Padded(controller.Hardware, shortForm ? 2 : 4));
    out.append(BigEndian(controller.MemoryMB, 4));
    out.append(static_cast<char>(controller.SpeedCode));
    const int length = shortForm ? ShortIdentificationLength : LongIdentificationLength;
    out.append(length - out.size(), '\0');
    return out;
}

QByteArray ShapeDatagram(QByteArray reply, TSimProtocol protocol, const TFaults& faults) {
    if (faults.OversizeTo && reply.size() < *faults.OversizeTo) {
        qsizetype missing = *faults.OversizeTo - reply.size();
        if (protocol == TSimProtocol::Lantronix) {
            reply.append(missing, '\0');
        } else {
            // Fields of tag 0 are skipped by both tagged readers without reading
            // their values; an odd count starts with one 3-byte field so that no
            // tag is left without its length byte.
            if (missing % 2 == 1) {
                reply.append(QByteArrayView("\0\x01\0", 3));
                missing -= 3;
            }
            reply.append(std::max<qsizetype>(missing, 0), '\0');
            if (protocol == TSimProtocol::ADDP && reply.size() >= ADDPHeaderLength)
                PutBytes(reply, 6,
                         BigEndian(static_cast<std::uint32_t>(std::min<qsizetype>(
                                       reply.size() - ADDPHeaderLength, 0xFFFF)),
                                   2));
        }
    }
    if (faults.TruncateTo && reply.size() > *faults.TruncateTo)
        reply.truncate(*faults.TruncateTo);
    return reply;
}

QByteArray GarbageDatagram(TSimProtocol protocol, std::mt19937& random) {
    constexpr int MinLength = 5;
    constexpr int MaxLength = 64;
    return GarbageDatagram(protocol, random,
                           std::uniform_int_distribution<int>(MinLength, MaxLength)(random));
}

QByteArray GarbageDatagram(TSimProtocol protocol, std::mt19937& random, int size) {
    constexpr int MinCheckedLength = 5; // shorter datagrams are dropped for their size
    constexpr int MaxQELValue = 8;      // short fields, as in a noisy network
    QByteArray out;
    out.reserve(size);
    if (size < MinCheckedLength || protocol != TSimProtocol::QEL) {
        for (int i = 0; i < size; ++i)
            out.append(static_cast<char>(RandomByte(random)));
        if (size >= MinCheckedLength && protocol == TSimProtocol::Lantronix)
            out[0] = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random));
        if (size >= MinCheckedLength && protocol == TSimProtocol::ADDP && out[0] == 'D')
            out[0] = 'd';
        return out;
    }
    // Whole fields up to the last byte, which is a tag without its length byte.
    // No field may leave exactly one byte before that last tag: it could only be
    // another tag, and the walk would end normally.
    for (;;) {
        const qsizetype room = size - 1 - out.size();
        if (room == 0)
            break;
        const int most = static_cast<int>(std::min<qsizetype>(MaxQELValue, room - 2));
        int valueLength = std::uniform_int_distribution<int>(0, most)(random);
        if (room - 2 - valueLength == 1)
            valueLength += valueLength < most ? 1 : -1;
        out.append(static_cast<char>(RandomByte(random)));
        out.append(static_cast<char>(valueLength));
        for (int i = 0; i < valueLength; ++i)
            out.append(static_cast<char>(RandomByte(random)));
    }
    out.append(static_cast<char>(RandomByte(random)));
    return out;
}
