#pragma once

#include "device_record.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

// The maker's own discovery protocol: "QEL?" broadcast to port 9666, replies of
// tag-length-value fields with no header.
inline constexpr std::uint16_t QELPort = 9666;

QByteArray QELRequest();
std::uint8_t QELTagToPropertyId(std::uint8_t tag);

// Turns one reply into a record (kind 3). nullopt when the datagram is not a
// reply (4 bytes or fewer) or a field runs past its end: the datagram is dropped.
// Reads TDM (DM) for the model name of tag 1 and the catalogue texts.
std::optional<TDevice> DecodeQELReply(QByteArrayView datagram, const QString& peerIP,
                                      const QString& localIP);
