#pragma once

#include "sim_device.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

// The simulated Digi modules' side of ADDP configuration: reading the static
// network, DHCP and reboot requests, and building their responses. Written
// from the wire format on its own, like the other encoders, never from the
// scanner's codec. Pure functions.

enum class TSimADDPRequestKind { Static, DHCP, Reboot };

struct TSimADDPRequest {
    TSimADDPRequestKind Kind = TSimADDPRequestKind::Reboot;
    std::uint16_t Type = 0;
    TIPv4Bytes IP{}, Mask{}, Gateway{};
    bool DHCPOn = false;
    TMACBytes MAC{};
    QByteArray Password;
};

// A complete request of type 3, 5 or 7 (the payload exactly as long as its
// fields), else nullopt.
std::optional<TSimADDPRequest> ParseSimADDPRequest(QByteArrayView datagram);

// Error codes of tag 0x11.
inline constexpr std::uint8_t SimADDPSuccess = 0x00;
inline constexpr std::uint8_t SimADDPAuthenticationFailure = 0x01;
inline constexpr std::uint8_t SimADDPInvalidValue = 0x03;

// The response to a request of requestType: MAC (1), result flag (10: 0 for
// success, 0xFF otherwise), result message (9) and error code (17).
QByteArray EncodeSimADDPResponse(std::uint16_t requestType, const TMACBytes& mac,
                                 std::uint8_t errorCode);

// What the module does with a request for it: the error code it answers with,
// and on success the settings it takes (into addp). Static settings with a zero
// address or mask are an invalid value; a wrong password changes nothing.
std::uint8_t ApplySimADDPRequest(const TSimADDPRequest& request, TADDPConfig& addp);
