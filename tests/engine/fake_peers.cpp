/*
 * Plays network devices for tests on real IPv4 sockets: a UDP responder that passes each datagram
 * to a callback and sends what it returns, and a TCP controller that reacts to four-byte requests
 * by mode. Both bind in the initializer list, so a failed bind throws before a thread exists.
 * Their threads loop on WaitReadable; the destructors set the stop flag, join, and then close the
 * descriptors the thread was using. The counters are atomic because the test reads them from
 * another thread.
 */
#include "fake_peers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bounds one poll, so an idle thread notices the stop flag within about 20 ms.
constexpr int PollSliceMs = 20;

sockaddr_in Address(const QString& ip, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Empty selects the wildcard address, which lets a bound UDP socket receive broadcasts and
    // multicast as well as unicast.
    if (ip.isEmpty())
        address.sin_addr.s_addr = htonl(INADDR_ANY);
    else
        inet_pton(AF_INET, ip.toLatin1().constData(), &address.sin_addr);
    return address;
}

int BoundSocket(int type, const QString& ip, std::uint16_t port) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    const int one = 1;
    // Lets a later test bind the same TCP port while connections of an earlier one are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in address = Address(ip, port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        throw std::runtime_error("fake peer cannot bind");
    }
    return fd;
}

bool WaitReadable(int fd, const std::atomic<bool>& stop) {
    while (!stop) {
        pollfd p{fd, POLLIN, 0};
        // A timeout gives 0 and leads back to the flag check. A hang-up counts as readable too, so
        // the caller's recv gets to see it.
        if (poll(&p, 1, PollSliceMs) > 0)
            return true;
    }
    return false;
}

} // namespace

void SendDatagram(const QString& fromIP, const QString& ip, std::uint16_t port,
                  const QByteArray& bytes) {
    // Port 0 lets the system pick the source port: replies carry the chosen address, but not the
    // port the request was sent to.
    const int fd = BoundSocket(SOCK_DGRAM, fromIP, 0);
    const sockaddr_in target = Address(ip, port);
    sendto(fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0,
           reinterpret_cast<const sockaddr*>(&target), sizeof target);
    close(fd);
}

TFakeUDPResponder::TFakeUDPResponder(std::uint16_t port, TAnswer answer, const char* joinGroup,
                                     const char* groupInterface)
    : FSocket(BoundSocket(SOCK_DGRAM, QString(), port)), FAnswer(std::move(answer)) {
    if (joinGroup != nullptr) {
        ip_mreq request{};
        inet_pton(AF_INET, joinGroup, &request.imr_multiaddr);
        inet_pton(AF_INET, groupInterface, &request.imr_interface);
        setsockopt(FSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request);
    }
    FThread = std::thread([this] { Run(); });
}

TFakeUDPResponder::~TFakeUDPResponder() {
    // The flag is looked at between datagrams, so the join also waits for the remaining replies
    // and delays of the request in hand.
    FStop = true;
    FThread.join();
    close(FSocket);
}

void TFakeUDPResponder::Run() {
    while (WaitReadable(FSocket, FStop)) {
        char buffer[2048];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t got = recvfrom(FSocket, buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0)
            continue;
        // Raised before the answer goes out, so a test that holds the reply finds its request
        // counted.
        ++FRequests;
        char peer[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, peer, sizeof peer);
        for (const TFakeReply& reply :
             FAnswer(QByteArray(buffer, got), QString::fromLatin1(peer))) {
            // Delays add up: replies with 0, 50 and 50 ms leave about 0, 50 and 100 ms after the
            // callback returns.
            if (reply.DelayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.DelayMs));
            SendDatagram(reply.FromIP, QString::fromLatin1(peer), ntohs(from.sin_port),
                         reply.Bytes);
        }
    }
}

TFakeController::TFakeController(const QString& ip, std::uint16_t port, TMode mode,
                                 QByteArray handshake, QByteArray identification,
                                 int identificationDelayMs)
    : FListen(BoundSocket(SOCK_STREAM, ip, port)), FMode(mode), FHandshake(std::move(handshake)),
      FIdentification(std::move(identification)), FIdentificationDelayMs(identificationDelayMs) {
    if (mode == TMode::NoAccept) {
        // A full accept queue makes the kernel drop further SYNs: a host that never answers.
        listen(FListen, 0);
        // Linux still queues one connection at backlog 0. This one takes that place and keeps it,
        // as no thread runs in this mode to accept it.
        FFiller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in self = Address(ip, port);
        connect(FFiller, reinterpret_cast<const sockaddr*>(&self), sizeof self);
        return;
    }
    listen(FListen, 16);
    FThread = std::thread([this] { Run(); });
}

TFakeController::~TFakeController() {
    FStop = true;
    // NoAccept starts no thread, and joining an empty std::thread throws.
    if (FThread.joinable())
        FThread.join();
    if (FFiller >= 0)
        close(FFiller);
    close(FListen);
}

// Clients are served one at a time; others wait in the accept queue until the current connection
// ends.
void TFakeController::Run() {
    while (WaitReadable(FListen, FStop)) {
        const int client = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++FConnections;
        char request[4];
        int have = 0;
        bool handshakeDone = false;
        while (WaitReadable(client, FStop)) {
            // TCP may split a request, so bytes gather until there are four: after 3, only 1 more
            // is read. Bytes of a following request stay in the socket.
            const ssize_t got = recv(client, request + have, sizeof request - have, 0);
            if (got <= 0)
                break;
            have += static_cast<int>(got);
            if (have < 4)
                continue;
            have = 0;
            // The request is consumed and the connection stays open, so the client meets silence
            // rather than a close.
            if (FMode == TMode::Silent)
                continue;
            // Position decides, not content: the first four bytes get the handshake, each later
            // four the identification.
            if (!handshakeDone) {
                handshakeDone = true;
                const QByteArray answer =
                    FMode == TMode::WrongHandshake ? QByteArrayLiteral("No\x01") : FHandshake;
                // Without MSG_NOSIGNAL, a client that has already gone could end the test process
                // through SIGPIPE.
                send(client, answer.constData(), static_cast<size_t>(answer.size()), MSG_NOSIGNAL);
                continue;
            }
            // The half rounds down: of 21 bytes 10 are sent, then the break below closes the
            // connection.
            const QByteArray answer = FMode == TMode::CloseMidReply
                                          ? FIdentification.left(FIdentification.size() / 2)
                                          : FIdentification;
            if (FIdentificationDelayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(FIdentificationDelayMs));
            send(client, answer.constData(), static_cast<size_t>(answer.size()), MSG_NOSIGNAL);
            if (FMode == TMode::CloseMidReply)
                break;
        }
        close(client);
    }
}
