#pragma once

#include "device_record.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

// Lantronix discovery on port 30718: two 4-byte requests, replies 0xF5 (firmware)
// and 0xF7 (product id and MAC), folded into one record per module.
inline constexpr std::uint16_t LantronixPort = 30718;
inline constexpr std::uint8_t LantronixFirmwareQuery = 0xF4; // answered by 0xF5
inline constexpr std::uint8_t LantronixProductQuery = 0xF6;  // answered by 0xF7

// 00 01 00 <query>
QByteArray LantronixRequest(std::uint8_t query);

// One reply as a record (kind 2) holding only what that reply carries. nullopt
// when the datagram is not an 0xF5/0xF7 reply or is too short for its fields.
// A 0xF5 reply leaves ModuleType empty. Reads TDM (DM) for the product name.
std::optional<TDevice> DecodeLantronixReply(QByteArrayView datagram, const QString& peerIP,
                                            const QString& localIP);

// Rows of a product reply (name, MAC): they lead a merged record.
inline constexpr qsizetype ProductReplyRows = 2;

// Folds a decoded reply into the list: into the first record with the same IP
// text on the same connection (any kind; a reply to the requests by address
// only into a record found that way), else appended. The product reply's rows
// lead the record, the firmware reply's follow them, whichever came first; the
// record's ModuleType is replaced only when the reply carries one. A reply
// whose rows the record already holds changes nothing (Repeated). One that
// would be appended is left out (Refused) when mayAdd is false.
TMergeResult MergeLantronixReply(TDeviceList& devices, const TDevice& reply, bool mayAdd = true);
