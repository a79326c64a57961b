#pragma once

#include "device_record.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

// Digi ADDP: a 14-byte discovery request to 224.0.5.128 port 2362; replies begin
// "DIGI" and are walked as tag-length-value fields from offset 4.
inline constexpr std::uint16_t ADDPPort = 2362;
inline constexpr char ADDPGroup[] = "224.0.5.128";

QByteArray ADDPRequest();
std::uint8_t DigiTagToPropertyId(std::uint8_t tag);

// One reply as a record (kind 1); nullopt when it is not an ADDP reply or a used
// field runs past the end. A reply without tag 13 leaves ModuleType empty.
std::optional<TDevice> DecodeADDPReply(QByteArrayView datagram, const QString& peerIP,
                                       const QString& localIP);
