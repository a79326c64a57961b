/*
 * Builds ARP probe packets and decides whether a received ARP packet shows a candidate address to
 * be taken. Both work on the same 28-byte layout with big-endian fields, while addresses passed in
 * and out are in host byte order.
 */
#include "arp_probe.h"

#include <QtEndian>

#include <cstdint>

namespace {

constexpr qsizetype MacSize = 6;
constexpr qsizetype PacketSize = 28;
constexpr std::uint16_t HardwareEthernet = 1;
constexpr std::uint16_t ProtocolIPv4 = 0x0800;
constexpr std::uint16_t OperationRequest = 1;
constexpr std::uint16_t OperationReply = 2;
// Offsets in the packet.
constexpr qsizetype SenderMacAt = 8;
constexpr qsizetype SenderAddressAt = 14;
constexpr qsizetype TargetAddressAt = 24;

// The caller must have checked the packet's size; nothing is checked here.
quint32 ReadAddress(QByteArrayView packet, qsizetype at) {
    return qFromBigEndian<quint32>(packet.data() + at);
}

} // namespace

QByteArray ArpProbePacket(QByteArrayView mac, quint32 address) {
    if (mac.size() != MacSize)
        return {};
    QByteArray packet(PacketSize, '\0');
    char* bytes = packet.data();
    qToBigEndian<quint16>(HardwareEthernet, bytes);
    qToBigEndian<quint16>(ProtocolIPv4, bytes + 2);
    bytes[4] = MacSize;
    bytes[5] = 4;
    qToBigEndian<quint16>(OperationRequest, bytes + 6);
    // Six bytes replace six, so the packet keeps its size and the pointer used below stays valid.
    packet.replace(SenderMacAt, MacSize, mac.toByteArray());
    // Sender address 0.0.0.0 and target hardware address zero stay as made.
    qToBigEndian<quint32>(address, bytes + TargetAddressAt);
    return packet;
}

std::optional<quint32> ArpClaim(QByteArrayView packet, QByteArrayView ownMAC,
                                const QSet<quint32>& candidates) {
    // The size is tested first because all later reads use fixed offsets. Longer packets pass, as
    // short Ethernet frames arrive padded.
    if (packet.size() < PacketSize || qFromBigEndian<quint16>(packet.data()) != HardwareEthernet ||
        qFromBigEndian<quint16>(packet.data() + 2) != ProtocolIPv4 || packet[4] != MacSize ||
        packet[5] != 4)
        return std::nullopt;
    const quint16 operation = qFromBigEndian<quint16>(packet.data() + 6);
    if (operation != OperationRequest && operation != OperationReply)
        return std::nullopt;
    // Our own probes must not count as another host's claim.
    if (packet.sliced(SenderMacAt, MacSize) == ownMAC)
        return std::nullopt;
    const quint32 sender = ReadAddress(packet, SenderAddressAt);
    if (candidates.contains(sender))
        return sender;
    // Another host choosing the same address at the same moment (RFC 5227, 2.1.1).
    const quint32 target = ReadAddress(packet, TargetAddressAt);
    if (sender == 0 && operation == OperationRequest && candidates.contains(target))
        return target;
    return std::nullopt;
}
