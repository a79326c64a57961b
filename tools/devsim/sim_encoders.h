#pragma once

#include "sim_device.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <random>

// The simulated devices' side of the wire: recognising requests and building
// replies. Pure functions (bytes in, bytes out); the sockets live in
// TDeviceSimulator. Written from the wire formats on their own, deliberately not
// sharing the scanner's codecs, so that the lab catches a constant both would
// otherwise get wrong together.

inline constexpr std::uint16_t SimQELPort = 9666;
inline constexpr std::uint16_t SimLantronixPort = 30718;
inline constexpr std::uint16_t SimADDPPort = 2362;
inline constexpr char SimADDPGroup[] = "224.0.5.128";
inline constexpr std::uint16_t SimControllerPort = 2101;

enum class TSimProtocol { QEL, Lantronix, ADDP };

// "QEL?" exactly.
bool IsQELRequest(QByteArrayView request);

// 0xF4 or 0xF6 for the Lantronix requests 00 01 00 F4 and 00 01 00 F6, else nullopt.
std::optional<std::uint8_t> LantronixQuery(QByteArrayView request);

// True for an ADDP discovery request ("DIGI", type 0x0001, length 6) that asks for
// every device (FF x6) or for this hardware address.
bool IsADDPDiscoveryFor(QByteArrayView request, const TMACBytes& mac);

// One datagram of tag-length-value fields in the order tag 1, 3, 4, 6, 7, 8, 9,
// 10, 11, then the extra bytes. Values longer than 255 bytes are cut to 255.
QByteArray EncodeQELReply(const TQELReplyConfig& qel);

// 32 bytes: 00 00 00 F5, zeros, the firmware text at 16 padded as XPort firmware
// pads it (text, one zero byte, 0xFF up to 16 bytes).
QByteArray EncodeLantronixFirmwareReply(const TLantronixConfig& lantronix);

// 30 bytes: 00 00 00 F7, zeros, the product id at 8, the MAC at 24.
QByteArray EncodeLantronixProductReply(const TLantronixConfig& lantronix);

// "DIGI", type 0x0002, payload length, then fields MAC (1), IP (2), mask (3),
// gateway (11), firmware (8), device name (13), DHCP (16, when set) and the
// extra bytes.
QByteArray EncodeADDPReply(const TADDPConfig& addp);

// "Ok" and the reply form.
QByteArray EncodeHandshakeReply(std::uint8_t form);

// 21 bytes when form is 1, else 23: type code (zero-padded to 4), firmware
// major and minor, hardware (short: 2 bytes, long: 4 characters, zero-padded),
// memory in MB big-endian, speed code, zero filler.
QByteArray EncodeIdentificationReply(const TControllerConfig& controller);

// The reply as the faults shape it: cut to TruncateTo bytes, or padded to
// OversizeTo bytes (two more when a 3-byte filler field is needed) with filler the protocol's
// reader skips (ignored zero-tag fields for the tagged protocols, zeros for Lantronix). The ADDP
// payload length word follows the padding.
QByteArray ShapeDatagram(QByteArray reply, TSimProtocol protocol, const TFaults& faults);

// Random bytes that the protocol's reply check turns down: for Lantronix the
// first byte is not 0, for ADDP the datagram does not start with "DIGI", and for
// QEL (which has no signature) random tag-length-value fields end in a tag whose
// length byte is missing. At least 5 bytes long, so none is dropped for its size.
QByteArray GarbageDatagram(TSimProtocol protocol, std::mt19937& random);

// The same kind of garbage, exactly size bytes long (0 to 65507). Under 5 bytes
// it is random: every reader drops such a datagram for its size alone.
QByteArray GarbageDatagram(TSimProtocol protocol, std::mt19937& random, int size);
