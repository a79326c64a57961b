/*
 * Decodes the three kinds of ADDP configuration request, applies them to a module's TADDPConfig
 * and encodes the answer. ParseSimADDPRequest comes first; ApplySimADDPRequest then checks the
 * password, changes the settings and returns an error code, which goes into EncodeSimADDPResponse
 * along with the request's Type. No state is kept between calls. The request's MAC is parsed but
 * compared with nothing here, and a reboot is only acknowledged, so choosing the module and
 * keeping it silent are left to the caller.
 */
#include "sim_addp_config.h"

#include <algorithm>

namespace {

// "DIGI", then a two-byte type and a two-byte payload length.
constexpr qsizetype HeaderLength = 8;

// Big-endian: 00 05 gives 5. The casts to unsigned stop a byte above 0x7F from being sign-extended
// into the high byte. The caller makes sure that at + 1 is inside the view.
std::uint16_t Word(QByteArrayView bytes, qsizetype at) {
    return static_cast<std::uint16_t>((static_cast<std::uint8_t>(bytes[at]) << 8) |
                                      static_cast<std::uint8_t>(bytes[at + 1]));
}

// Has no bounds check of its own: ParseSimADDPRequest compares the sizes before its first call.
// Moves at past the bytes taken, so successive calls read successive fields.
template <std::size_t N>
void Take(QByteArrayView bytes, qsizetype& at, std::array<std::uint8_t, N>& into) {
    for (std::size_t i = 0; i < N; ++i)
        into[i] = static_cast<std::uint8_t>(bytes[at++]);
}

// The length is a single byte, so a value may have at most 255 bytes; the longest one used here is
// the 22-character failure message.
void AppendField(QByteArray& out, std::uint8_t tag, const QByteArray& value) {
    out.append(static_cast<char>(tag));
    out.append(static_cast<char>(value.size()));
    out.append(value);
}

bool IsZero(const TIPv4Bytes& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

} // namespace

std::optional<TSimADDPRequest> ParseSimADDPRequest(QByteArrayView datagram) {
    if (datagram.size() < HeaderLength || !datagram.startsWith("DIGI"))
        return std::nullopt;
    TSimADDPRequest request;
    request.Type = Word(datagram, 4);
    // Bytes between the header and the MAC: address, mask and gateway (12), the DHCP flag (1), or
    // nothing for a reboot.
    qsizetype fixed = 0;
    switch (request.Type) {
    case 3:
        request.Kind = TSimADDPRequestKind::Static;
        fixed = 12;
        break;
    case 5:
        request.Kind = TSimADDPRequestKind::Reboot;
        fixed = 0;
        break;
    case 7:
        request.Kind = TSimADDPRequestKind::DHCP;
        fixed = 1;
        break;
    default:
        return std::nullopt;
    }
    const qsizetype payload = Word(datagram, 6);
    // The password's length byte follows the 6-byte MAC: at 26 for a static request, 15 for DHCP,
    // 14 for a reboot.
    const qsizetype passwordAt = HeaderLength + fixed + 6;
    if (datagram.size() != HeaderLength + payload || datagram.size() < passwordAt + 1)
        return std::nullopt;
    const qsizetype passwordLength = static_cast<std::uint8_t>(datagram[passwordAt]);
    // Trailing bytes are refused as well as missing ones. A reboot request with a 4-character
    // password has 14 + 1 + 4 = 19 bytes and states a payload of 11.
    if (datagram.size() != passwordAt + 1 + passwordLength)
        return std::nullopt;
    qsizetype at = HeaderLength;
    if (request.Kind == TSimADDPRequestKind::Static) {
        Take(datagram, at, request.IP);
        Take(datagram, at, request.Mask);
        Take(datagram, at, request.Gateway);
    } else if (request.Kind == TSimADDPRequestKind::DHCP) {
        request.DHCPOn = datagram[at++] != 0;
    }
    Take(datagram, at, request.MAC);
    request.Password = datagram.sliced(passwordAt + 1, passwordLength).toByteArray();
    return request;
}

QByteArray EncodeSimADDPResponse(std::uint16_t requestType, const TMACBytes& mac,
                                 std::uint8_t errorCode) {
    QByteArray payload;
    AppendField(payload, 0x01,
                QByteArray(reinterpret_cast<const char*>(mac.data()), qsizetype(mac.size())));
    AppendField(payload, 0x0A, QByteArray(1, errorCode == SimADDPSuccess ? '\0' : '\xFF'));
    const char* message = errorCode == SimADDPSuccess                 ? "Operation Successful"
                          : errorCode == SimADDPAuthenticationFailure ? "Authentication Failure"
                                                                      : "Invalid Value";
    AppendField(payload, 0x09, QByteArray(message));
    AppendField(payload, 0x11, QByteArray(1, static_cast<char>(errorCode)));
    QByteArray out("DIGI");
    // A response has the type after its request's: 3 is answered with 4, 5 with 6, 7 with 8.
    const auto type = static_cast<std::uint16_t>(requestType + 1);
    out.append(static_cast<char>(type >> 8));
    out.append(static_cast<char>(type & 0xFF));
    out.append(static_cast<char>(payload.size() >> 8));
    out.append(static_cast<char>(payload.size() & 0xFF));
    return out + payload;
}

std::uint8_t ApplySimADDPRequest(const TSimADDPRequest& request, TADDPConfig& addp) {
    // Tested before the values, so a wrong password with a zero address is reported as an
    // authentication failure.
    if (request.Password != addp.Password)
        return SimADDPAuthenticationFailure;
    switch (request.Kind) {
    case TSimADDPRequestKind::Static:
        // A zero gateway is accepted. The test precedes the assignments, so a refused request
        // leaves addp as it was.
        if (IsZero(request.IP) || IsZero(request.Mask))
            return SimADDPInvalidValue;
        addp.IP = request.IP;
        addp.Mask = request.Mask;
        addp.Gateway = request.Gateway;
        addp.DHCP = false;
        break;
    case TSimADDPRequestKind::DHCP:
        // The static settings stay stored while DHCP is on.
        addp.DHCP = request.DHCPOn;
        break;
    case TSimADDPRequestKind::Reboot:
        break;
    }
    return SimADDPSuccess;
}
