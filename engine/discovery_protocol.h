#pragma once

#include "device_record.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// What sets one discovery protocol apart from the others. The one discovery
// worker (TDiscoveryWorker) speaks each of them from this description alone.
// Plain constant data: read from any thread.
struct TDiscoveryProtocol {
    std::uint8_t Kind = DiscoveryKind::None;
    std::uint16_t Port = 0;     // where the devices listen for the requests
    QString Destination;        // 255.255.255.255, or the multicast group
    bool Multicast = false;     // leaves through the connection's interface
    QList<QByteArray> Requests; // sent in this order on each connection, RequestRounds times
    // One datagram as a record; nullopt when it is no reply of this protocol.
    // Runs on the engine thread.
    std::optional<TDevice> (*Decode)(QByteArrayView datagram, const QString& peerIP,
                                     const QString& localIP) = nullptr;
    // Folds a decoded reply into the device list: a new record, rows a record
    // lacked, or a repeat that changes nothing; with mayAdd false, a reply
    // that would make a new record is left out (Refused). Runs on the GUI
    // thread, which owns the list.
    TMergeResult (*Merge)(TDeviceList& devices, TDevice&& reply, bool mayAdd) = nullptr;
};

// The three protocols in the order their requests go out on a connection.
const std::array<const TDiscoveryProtocol*, 3>& DiscoveryProtocols();
// The protocol of a discovery kind (Digi, Lantronix, QEL); nullptr for others.
const TDiscoveryProtocol* ProtocolOf(std::uint8_t kind);
