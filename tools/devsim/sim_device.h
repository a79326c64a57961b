#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// What one simulated device answers and how it misbehaves, as read from the
// simulator's JSON configuration. Plain values; texts that go on the wire are
// kept as the raw bytes they become (zero bytes and spaces included).

using TMACBytes = std::array<std::uint8_t, 6>;
using TIPv4Bytes = std::array<std::uint8_t, 4>;

// The maker's discovery reply. A field left unset is left out of the reply, so a
// configuration can describe sparse or odd replies as well as complete ones.
struct TQELReplyConfig {
    std::optional<QByteArray> TypeCode;    // tag 1
    std::optional<TMACBytes> MAC;          // tag 3
    std::optional<std::uint16_t> Port;     // tag 4
    std::optional<TIPv4Bytes> Mask;        // tag 6
    std::optional<TIPv4Bytes> Gateway;     // tag 7
    std::optional<QByteArray> Firmware;    // tag 8: major, minor
    std::optional<QByteArray> Hardware;    // tag 9
    std::optional<std::uint32_t> MemoryMB; // tag 10
    std::optional<bool> Standalone;        // tag 11: 0xAA when true, 0x00 when false
    QByteArray Extra;                      // appended as is after the fields above
};

// A Lantronix module (XPort family).
struct TLantronixConfig {
    QByteArray ProductId; // two characters
    QByteArray Firmware;  // up to 16 characters; padded as the firmware pads it
    TMACBytes MAC{};
};

// A Digi module speaking ADDP.
struct TADDPConfig {
    TMACBytes MAC{};
    TIPv4Bytes IP{};
    TIPv4Bytes Mask{};
    TIPv4Bytes Gateway{};
    QByteArray Firmware;
    QByteArray Name;
    QByteArray Extra; // appended as is after the fields
    // Configuration over ADDP (sim_addp_config.h): the password its requests must
    // carry, how long a reboot keeps the module silent, and the DHCP flag its
    // replies carry once set (by "dhcp" or a request; unset: no such field).
    QByteArray Password = QByteArrayLiteral("dbps");
    int RebootMs = 3000;
    std::optional<bool> DHCP;
    // The first this many configuration requests for it are carried out but
    // never answered, as if each answer were lost: the requester cannot tell
    // whether the module took it.
    int UnansweredRequests = 0;
};

// The display controller behind a module, answering on TCP port 2101.
struct TControllerConfig {
    QByteArray TypeCode;   // up to 4 bytes, zero-padded on the wire
    std::uint8_t Form = 1; // handshake byte 2: 1 short identification, else long
    std::uint8_t FirmwareMajor = 0;
    std::uint8_t FirmwareMinor = 0;
    QByteArray Hardware; // short form: major, minor bytes; long form: 4 characters
    std::uint32_t MemoryMB = 0;
    std::uint8_t SpeedCode = 0;
};

enum class TTCPFault {
    None,
    Refuse,             // nothing listens: the connection is refused
    DropSyn,            // the listener's accept queue is kept full: SYNs go unanswered
    Silent,             // the connection is accepted, nothing is ever sent
    WrongHandshake,     // the handshake is answered with HandshakeReply instead of "Ok"
    CloseMidReply,      // part of the identification is sent, then the connection closes
    Drip,               // every reply goes out one byte per DripIntervalMs, the handshake too
    DripIdentification, // the handshake is answered at once, the identification dripped
};

// How a device disappears after it has answered discovery, before the PC asks
// its controller.
enum class TVanish {
    None,
    Address, // its address is removed from the interface: connects find nobody there
    TCP,     // its controller's listener closes: connects are refused
};

// Which of the two Lantronix requests a module answers.
enum class TLantronixReplies {
    Both,
    Product,  // only 00 01 00 F6, with the F7 reply (product, MAC)
    Firmware, // only 00 01 00 F4, with the F5 reply (firmware)
};

struct TFaults {
    TTCPFault TCP = TTCPFault::None;
    int IdentificationDelayMs = 0; // before the identification reply
    int CloseAfterBytes = 10;      // CloseMidReply: identification bytes sent before closing
    QByteArray HandshakeReply = QByteArrayLiteral("No\x01");
    std::optional<int> TruncateTo; // every UDP reply cut to this many bytes
    std::optional<int> OversizeTo; // every UDP reply padded to this many bytes
    int Garbage = 0;               // random datagrams sent to the requester with each answer
    bool GarbageOnly = false;      // the real UDP reply is left out
    int UDPDelayMs = 0;            // before the UDP answer
    int DripIntervalMs = 1000;     // Drip, DripIdentification: one reply byte per this long
    // Garbage the protocol's reply check turns down, sent before each answer, one
    // datagram of each size (0 gives an empty datagram; at most 65507).
    QList<int> JunkSizes;
    // A request starts a flood: this many garbage datagrams a second to the
    // requester's address and port, for FloodMs. One flood per requester port.
    int FloodPerSecond = 0;
    int FloodMs = 3000;
    // A QEL request is answered with this many valid replies from the device's
    // one address, each with another MAC (its own, then the next ones up), as a
    // broken module or a bridge that loops might: sent by the flooder at
    // ManyMACsPerSecond, one round per requester port at a time. 0: one reply.
    int ManyMACs = 0;
    int ManyMACsPerSecond = 20000;
    TVanish Vanish = TVanish::None;
    int VanishAfterMs = 200; // after the device's first UDP answer
    // The controller serves one connection at a time, as a serial tunnel does:
    // while one is open, another is accepted and reset at once.
    bool OneClient = false;
    TLantronixReplies LantronixReplies = TLantronixReplies::Both;
    // The chance (0..1) that a discovery request to this device is lost, and
    // again that its answer is; unset: the configuration's loss.
    std::optional<double> Loss;
};

struct TSimDevice {
    QString IP;
    std::optional<TQELReplyConfig> QEL;
    std::optional<TLantronixConfig> Lantronix;
    std::optional<TADDPConfig> ADDP;
    std::optional<TControllerConfig> Controller;
    TFaults Faults;
};

struct TSimConfig {
    QList<TSimDevice> Devices;
    std::uint32_t Seed = 1; // of the garbage and loss generators, so a run can be repeated
    double Loss = 0;        // of every device whose faults set none
};

// Reads the JSON configuration: {"seed": n, "loss": x, "devices": [...]}. Returns nullopt and
// describes the first problem in error when the text is not a valid configuration.
std::optional<TSimConfig> ParseSimConfig(const QByteArray& json, QString& error);
