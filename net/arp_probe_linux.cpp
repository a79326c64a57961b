/*
 * Sends ARP probes for all candidates in several rounds and gathers the addresses that other hosts
 * claim. Each round broadcasts one probe per candidate, then listens, handing every received
 * packet to ArpClaim and adding its result to a shared set. The socket closes itself on every way
 * out, and a failed socket, bind or send ends the whole attempt with its error number.
 */
#include "arp_probe.h"

#include <QDeadlineTimer>

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A few probes per candidate, spaced, as RFC 5227 sends them (there 1-2 s
// apart; a LAN answers within milliseconds, so a shorter spacing keeps the
// choice under a second): one lost frame does not make a taken address free.
constexpr int ProbesPerCandidate = 3;
constexpr int ProbeSpacingMs = 100;
// After the last probe: a host answers within this, however busy.
constexpr int AnswerWaitMs = 300;
constexpr int MaxPacketSize = 1500;

class TPacketSocket {
public:
    // With SOCK_DGRAM the kernel adds and strips the Ethernet header, so packets start at the ARP
    // part, as ArpProbePacket and ArpClaim expect.
    TPacketSocket() : FFd(::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ARP))) {}
    ~TPacketSocket() {
        if (FFd >= 0)
            ::close(FFd);
    }
    // A copy would close the same descriptor twice.
    TPacketSocket(const TPacketSocket&) = delete;
    TPacketSocket& operator=(const TPacketSocket&) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

} // namespace

std::optional<QSet<quint32>> ProbeAddresses(int interfaceIndex, QByteArrayView mac,
                                            const QList<quint32>& candidates, int& errorNumber) {
    errorNumber = 0;
    QSet<quint32> claimed;
    // Nothing to probe is a success with no claims, and needs no socket.
    if (candidates.isEmpty())
        return claimed;
    const TPacketSocket socket;
    if (socket.Fd() < 0) {
        // Saved at once, before a later call can change errno.
        errorNumber = errno;
        return std::nullopt;
    }
    sockaddr_ll local{};
    local.sll_family = AF_PACKET;
    local.sll_protocol = htons(ETH_P_ARP);
    local.sll_ifindex = interfaceIndex;
    // Binding limits reception to ARP packets of this one interface.
    if (::bind(socket.Fd(), reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        errorNumber = errno;
        return std::nullopt;
    }
    sockaddr_ll broadcast = local;
    broadcast.sll_halen = ETH_ALEN;
    std::memset(broadcast.sll_addr, 0xFF, ETH_ALEN);
    const QSet<quint32> wanted(candidates.cbegin(), candidates.cend());

    const auto sendProbes = [&]() -> bool {
        for (const quint32 candidate : candidates) {
            const QByteArray probe = ArpProbePacket(mac, candidate);
            if (::sendto(socket.Fd(), probe.constData(), probe.size(), 0,
                         reinterpret_cast<const sockaddr*>(&broadcast),
                         sizeof(broadcast)) != probe.size()) {
                // A short send sets no errno; EIO keeps the caller from seeing a failure with
                // error 0.
                errorNumber = errno != 0 ? errno : EIO;
                return false;
            }
        }
        return true;
    };
    const auto listen = [&](int milliseconds) {
        // One deadline spans the whole wait: arriving packets do not restart it. Once it has
        // passed, poll gets 0 and the loop merely drains what is already queued.
        const QDeadlineTimer deadline(milliseconds);
        QByteArray packet(MaxPacketSize, '\0');
        for (;;) {
            pollfd waiting{socket.Fd(), POLLIN, 0};
            const int ready = ::poll(&waiting, 1, static_cast<int>(deadline.remainingTime()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return;
            const ssize_t size =
                ::recv(socket.Fd(), packet.data(), packet.size(), MSG_DONTWAIT | MSG_TRUNC);
            if (size <= 0)
                continue;
            // MSG_TRUNC makes recv return the packet's real length, which may exceed the buffer:
            // of 2000 bytes only 1500 are there to read.
            const qsizetype kept = std::min<qsizetype>(size, packet.size());
            if (const std::optional<quint32> claim =
                    ArpClaim(QByteArrayView(packet).first(kept), mac, wanted))
                claimed.insert(*claim);
        }
    };
    for (int probe = 0; probe < ProbesPerCandidate; ++probe) {
        if (!sendProbes())
            return std::nullopt;
        // Two waits of 100 ms and a last one of 300 ms make about half a second in all.
        listen(probe + 1 < ProbesPerCandidate ? ProbeSpacingMs : AnswerWaitMs);
    }
    return claimed;
}
