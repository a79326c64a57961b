#pragma once

#include "device_record.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

// The exchange with the controller behind a module on TCP port 2101:
// "QEL?" -> "Ok"+form, then "QELi" -> identification reply of 21 or 23 bytes.
inline constexpr std::uint16_t QueryPort = 2101;
inline constexpr int HandshakeReplyLength = 3;
inline constexpr int ShortIdentificationLength = 21;
inline constexpr int LongIdentificationLength = 23;

QByteArray HandshakeRequest();      // "QEL?"
QByteArray IdentificationRequest(); // "QELi"

// Length of the identification reply that a 3-byte handshake reply announces
// (21 when byte 2 is 1, else 23); nullopt when it is not "Ok" or not 3 bytes.
std::optional<int> DecodeHandshakeReply(QByteArrayView reply);

struct TIdentification {
    QString DeviceType;    // trimmed type code
    bool OnModule = false; // rows belong to the module's list (TypesNamedOnModule)
    TPropertyList Rows;    // name, hardware, firmware[, memory, speed]
};

// A complete identification reply (exactly 21 bytes: short form, 23: long form);
// nullopt for any other length. The rows hold the type code, numbers and the
// hardware text as sent; whether memory and speed are there is the catalogue's
// fact about the type.
std::optional<TIdentification> DecodeIdentificationReply(QByteArrayView reply);

// Stores an identification in a record: DeviceType, rows appended after the
// existing ones of the target list, NoAnswer 0.
void ApplyIdentification(TDevice& device, const TIdentification& identification);
