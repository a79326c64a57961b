#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>

#include <optional>

// RFC 5227's address conflict detection, reduced to what choosing a
// temporary address needs: a probe asks "who has this address?" with sender
// address 0.0.0.0 (so that no host's ARP cache learns anything from it), and
// any host that uses the address, or probes for it too, answers or shows
// itself. The frames are built and read as plain bytes here; ProbeAddresses
// does the I/O (Linux, raw ARP socket: CAP_NET_RAW).

// The ARP packet (after the Ethernet header, 28 bytes) of a probe for address
// (host byte order) from the hardware address mac (6 bytes); empty for a mac
// of another size.
QByteArray ArpProbePacket(QByteArrayView mac, quint32 address);

// The candidate that an ARP packet (after the Ethernet header) shows to be in
// use: its sender address is one of candidates (a reply, a request, an
// announcement), or it is another host's probe for one of them. nullopt for
// a packet sent from ownMAC, of another kind (not Ethernet and IPv4), or cut
// short.
std::optional<quint32> ArpClaim(QByteArrayView packet, QByteArrayView ownMAC,
                                const QSet<quint32>& candidates);

// Probes every candidate on the interface at once (a few probes each, spaced)
// and listens for claims for about half a second: the candidates found in
// use. nullopt when the system refused the socket or a send (errorNumber says
// why).
std::optional<QSet<quint32>> ProbeAddresses(int interfaceIndex, QByteArrayView mac,
                                            const QList<quint32>& candidates, int& errorNumber);
