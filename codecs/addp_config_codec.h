#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <optional>

// Digi ADDP configuration: the requests that set a module's network settings,
// switch DHCP or restart it, and the reading of their responses. The frame is
// the discovery's ("DIGI", message type, payload length, big-endian); the
// module is named by its hardware address inside the request, so the request
// reaches it by multicast whatever its IP address. Plain functions over bytes:
// no texts, no sockets, any thread.

using TADDPMAC = std::array<std::uint8_t, 6>;
using TADDPIPv4 = std::array<std::uint8_t, 4>;

namespace ADDPMessage {
inline constexpr std::uint16_t StaticRequest = 0x0003;
inline constexpr std::uint16_t StaticResponse = 0x0004;
inline constexpr std::uint16_t RebootRequest = 0x0005;
inline constexpr std::uint16_t RebootResponse = 0x0006;
inline constexpr std::uint16_t DHCPRequest = 0x0007;
inline constexpr std::uint16_t DHCPResponse = 0x0008;
} // namespace ADDPMessage

// The password travels as one length byte and its bytes: longer ones cannot be sent.
inline constexpr qsizetype MaxADDPPasswordLength = 255;

// Each returns the whole datagram, or an empty array when the password is
// longer than MaxADDPPasswordLength. The password bytes are taken as given,
// and the datagram is the one copy of them made here: whoever holds it wipes
// it when done (WipeBytes).
QByteArray ADDPStaticRequest(const TADDPIPv4& ip, const TADDPIPv4& mask, const TADDPIPv4& gateway,
                             const TADDPMAC& mac, QByteArrayView password);
QByteArray ADDPDHCPRequest(bool on, const TADDPMAC& mac, QByteArrayView password);
QByteArray ADDPRebootRequest(const TADDPMAC& mac, QByteArrayView password);

// The response type that answers a request type (0 for any other type).
std::uint16_t ADDPResponseType(std::uint16_t requestType);

// What a response says, field by field; absent fields stay empty.
struct TADDPResponse {
    std::uint16_t Type = 0;
    std::optional<TADDPMAC> MAC;              // tag 0x01
    std::optional<QByteArray> Message;        // tag 0x09, as sent
    std::optional<std::uint8_t> ResultFlag;   // tag 0x0A, 0 = success
    std::optional<std::uint16_t> ConfigError; // tag 0x0C
    std::optional<std::uint8_t> ErrorCode;    // tag 0x11
};

// A configuration response (type 4, 6 or 8); nullopt when the datagram is not
// one, the payload length runs past the end, or a field is cut or of a wrong
// size. Bytes after the declared payload and unknown tags are ignored.
std::optional<TADDPResponse> DecodeADDPConfigResponse(QByteArrayView datagram);

enum class TADDPResult {
    Done,
    WrongPassword, // authentication failure
    Refused,       // a value the module does not take, or cannot save
};

// The error code decides, else the configuration error code, else the result
// flag; a response that says none of them reports success (a reboot answered
// with a result message alone).
TADDPResult ADDPResultOf(const TADDPResponse& response);

// The response answers the request of requestType sent to mac: the matching
// type, and the module's own hardware address when the response names one
// (a response naming none can only come from the module asked, as no other
// acts on a request for another address).
bool ADDPResponseAnswers(const TADDPResponse& response, std::uint16_t requestType,
                         const TADDPMAC& mac);
