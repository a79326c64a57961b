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

// One reply as a record (kind 2) holding only what that reply carries, each
// row marked as a Lantronix row (TProperty::Protocol). nullopt when the
// datagram is not an 0xF5/0xF7 reply or is too short for its fields. A 0xF5
// reply leaves ModuleType empty.
std::optional<TDevice> DecodeLantronixReply(QByteArrayView datagram, const QString& peerIP,
                                            const QString& localIP);

// Folds a decoded reply into the list: into the first record with the same IP
// text on the same connection (any kind; a reply to the requests by address
// only into a record found that way), else appended. A record's Lantronix rows
// lead it, in one order whichever reply came first: the product reply's (name,
// MAC), then, in a record of the Lantronix kind, the module's address, then
// the producer (whichever reply came), then the firmware reply's firmware. The
// record's ModuleType becomes the product id only in a record of the Lantronix
// kind: one of another protocol keeps its own type code beside it. A reply
// whose rows the record already holds changes nothing (Repeated). One that
// would be appended is left out (Refused) when mayAdd is false.
TMergeResult MergeLantronixReply(TDeviceList& devices, const TDevice& reply, bool mayAdd = true);

// The first record of a Lantronix module at the reply's address on its
// connection, into which a reply of another protocol (QEL, Digi) of that
// module folds, or nullptr.
TDevice* LantronixRecordFor(TDeviceList& devices, const TDevice& reply);
// Folds that reply into the record: the record takes the reply's kind, type
// code, standalone mark and rows after its Lantronix rows, as if the reply had
// come first and the Lantronix replies had been merged into it.
void FoldIntoLantronixRecord(TDevice& record, const TDevice& reply);
