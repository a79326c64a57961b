/*
 * Builds the configuration requests and reads their responses. The three request functions differ
 * only in message type and leading fields; Frame adds the header, hardware address and password.
 * In the other direction, DecodeADDPConfigResponse turns a datagram into optional fields,
 * ADDPResponseAnswers matches it to a request by type and address, and ADDPResultOf reduces it to
 * one outcome. No state is kept between calls, so pairing a response with its request is up to the
 * caller.
 */
#include "addp_config_codec.h"

#include "wire_fields.h"

namespace {

constexpr qsizetype HeaderLength = 8; // "DIGI", type, payload length

namespace Tag {
constexpr std::uint8_t MAC = 0x01;
constexpr std::uint8_t Message = 0x09;
constexpr std::uint8_t ResultFlag = 0x0A;
constexpr std::uint8_t ConfigError = 0x0C;
constexpr std::uint8_t ErrorCode = 0x11;
} // namespace Tag

namespace Error {
constexpr std::uint8_t Success = 0x00;
constexpr std::uint8_t Authentication = 0x01;
} // namespace Error

QByteArrayView Magic() {
    return QByteArrayView("DIGI", 4);
}

void AppendWord(QByteArray& out, std::uint16_t value) {
    out.append(char(value >> 8));
    out.append(char(value & 0xFF));
}

template <std::size_t N> void AppendArray(QByteArray& out, const std::array<std::uint8_t, N>& a) {
    out.append(reinterpret_cast<const char*>(a.data()), qsizetype(N));
}

// The frame around a payload that ends with the module's address and the
// password. Built in one buffer reserved at its full size: the password is
// written once, into the datagram itself, and no grown or joined copy of it is
// left behind for the caller to wipe.
QByteArray Frame(std::uint16_t type, QByteArrayView fields, const TADDPMAC& mac,
                 QByteArrayView password) {
    // The length is sent as one byte, so 256 would go out as 0 and the password bytes would no
    // longer match it.
    if (password.size() > MaxADDPPasswordLength)
        return {};
    // The 1 is the password's length byte. A static request with a 4-byte password gives 12 + 6 +
    // 1 + 4 = 23, a datagram of 31 bytes; the largest payload, 12 + 6 + 1 + 255 = 274, still fits
    // the 16-bit length field.
    const qsizetype payload = fields.size() + qsizetype(mac.size()) + 1 + password.size();
    QByteArray datagram;
    datagram.reserve(HeaderLength + payload);
    datagram.append(Magic());
    AppendWord(datagram, type);
    AppendWord(datagram, std::uint16_t(payload));
    datagram.append(fields);
    AppendArray(datagram, mac);
    datagram.append(char(password.size()));
    datagram.append(password);
    return datagram;
}

// The caller makes sure offset + 1 lies inside bytes. The unsigned casts keep a byte of 0x80 or
// more from being sign-extended where char is signed; 0x01 0x2C reads as 300.
std::uint16_t Word(QByteArrayView bytes, qsizetype offset) {
    return std::uint16_t((std::uint8_t(bytes[offset]) << 8) | std::uint8_t(bytes[offset + 1]));
}

} // namespace

QByteArray ADDPStaticRequest(const TADDPIPv4& ip, const TADDPIPv4& mask, const TADDPIPv4& gateway,
                             const TADDPMAC& mac, QByteArrayView password) {
    // Holds the three addresses alone, 12 bytes. The password goes straight to Frame, so this
    // buffer needs no wiping.
    QByteArray payload;
    AppendArray(payload, ip);
    AppendArray(payload, mask);
    AppendArray(payload, gateway);
    return Frame(ADDPMessage::StaticRequest, payload, mac, password);
}

QByteArray ADDPDHCPRequest(bool on, const TADDPMAC& mac, QByteArrayView password) {
    const char flag = on ? '\x01' : '\x00';
    // The view points at the local flag, which is enough because Frame copies the byte before it
    // returns.
    return Frame(ADDPMessage::DHCPRequest, QByteArrayView(&flag, 1), mac, password);
}

QByteArray ADDPRebootRequest(const TADDPMAC& mac, QByteArrayView password) {
    return Frame(ADDPMessage::RebootRequest, {}, mac, password);
}

std::uint16_t ADDPResponseType(std::uint16_t requestType) {
    switch (requestType) {
    case ADDPMessage::StaticRequest:
    case ADDPMessage::RebootRequest:
    case ADDPMessage::DHCPRequest:
        // Relies on each response number being its request's plus one, as 0x0007 and 0x0008. The 0
        // for other types matches no decoded response, since the decoder accepts only 4, 6 and 8.
        return std::uint16_t(requestType + 1);
    default:
        return 0;
    }
}

std::optional<TADDPResponse> DecodeADDPConfigResponse(QByteArrayView datagram) {
    // The size check also covers the two header words read below, at offsets 4 and 6.
    if (datagram.size() < HeaderLength || !datagram.startsWith(Magic()))
        return std::nullopt;
    TADDPResponse response;
    response.Type = Word(datagram, 4);
    if (response.Type != ADDPMessage::StaticResponse &&
        response.Type != ADDPMessage::RebootResponse && response.Type != ADDPMessage::DHCPResponse)
        return std::nullopt;
    const qsizetype payloadLength = Word(datagram, 6);
    // A declared payload of 23 needs at least 31 bytes; a longer datagram passes and is trimmed
    // below.
    if (HeaderLength + payloadLength > datagram.size())
        return std::nullopt;
    // Padding after the declared payload is not the module's to say.
    const QByteArrayView frame = datagram.first(HeaderLength + payloadLength);

    // A field of the wrong size clears this but lets the walk go on, while a cut field stops it;
    // either way the whole response is rejected at the end.
    bool sized = true;
    const bool complete = WalkTLVFields(frame, HeaderLength, [&](const TTLVField& field) {
        const auto value = CheckedBytes(frame, field.ValueOffset, field.Length);
        if (!value)
            return false;
        switch (field.Tag) {
        case Tag::MAC:
            if (value->size() != 6) {
                sized = false;
                break;
            }
            // The size test above keeps the copy within the six-byte array. If the tag occurs
            // twice, the later value replaces the earlier one.
            response.MAC.emplace();
            std::copy(value->begin(), value->end(), response.MAC->begin());
            break;
        case Tag::Message:
            response.Message = value->toByteArray();
            break;
        case Tag::ResultFlag:
            if (value->size() != 1)
                sized = false;
            else
                response.ResultFlag = std::uint8_t((*value)[0]);
            break;
        case Tag::ConfigError:
            if (value->size() != 2)
                sized = false;
            else
                response.ConfigError = Word(*value, 0);
            break;
        case Tag::ErrorCode:
            if (value->size() != 1)
                sized = false;
            else
                response.ErrorCode = std::uint8_t((*value)[0]);
            break;
        default:
            break; // what else a firmware adds says nothing about the outcome
        }
        return true;
    });
    if (!complete || !sized)
        return std::nullopt;
    return response;
}

TADDPResult ADDPResultOf(const TADDPResponse& response) {
    // A present error code settles the outcome even when it is success: a nonzero ConfigError or
    // ResultFlag beside it is then not looked at.
    if (response.ErrorCode) {
        if (*response.ErrorCode == Error::Success)
            return TADDPResult::Done;
        return *response.ErrorCode == Error::Authentication ? TADDPResult::WrongPassword
                                                            : TADDPResult::Refused;
    }
    if (response.ConfigError && *response.ConfigError != 0)
        return TADDPResult::Refused;
    if (response.ResultFlag && *response.ResultFlag != 0)
        return TADDPResult::Refused;
    return TADDPResult::Done;
}

bool ADDPResponseAnswers(const TADDPResponse& response, std::uint16_t requestType,
                         const TADDPMAC& mac) {
    if (response.Type != ADDPResponseType(requestType))
        return false;
    return !response.MAC || *response.MAC == mac;
}
