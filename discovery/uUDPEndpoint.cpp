#include "uUDPEndpoint.h"

#include "uSynchronize.h"

#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Replies of a whole network may arrive in one burst while the GUI thread is
// busy; a large socket buffer keeps the kernel from dropping them meanwhile.
constexpr int SocketBufferBytes = 1 << 20;

QString ErrnoText(const char* what) {
    return QString::fromLatin1(what) + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(errno));
}

[[noreturn]] void Fail(const char* what) {
    throw EUDPError(ErrnoText(what).toStdString());
}

sockaddr_in ToSockaddr(const QString& ip, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (ip.isEmpty()) {
        address.sin_addr.s_addr = htonl(INADDR_ANY);
    } else if (inet_pton(AF_INET, ip.toLatin1().constData(), &address.sin_addr) != 1) {
        throw EUDPError("not an IPv4 address: " + ip.toStdString());
    }
    return address;
}

void SetBroadcast(int socket, bool on) {
    const int value = on ? 1 : 0;
    setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &value, sizeof value);
}

} // namespace

TUDPBinding::~TUDPBinding() = default;

void TUDPBinding::Broadcast(const QByteArray& data, std::uint16_t port, const QString& host) {
    if (FSocket < 0)
        throw EUDPError("binding is not active");
    const sockaddr_in target = ToSockaddr(host, port);
    SetBroadcast(FSocket, true);
    const ssize_t sent = sendto(FSocket, data.constData(), static_cast<size_t>(data.size()), 0,
                                reinterpret_cast<const sockaddr*>(&target), sizeof target);
    const int sendErrno = errno;
    SetBroadcast(FSocket, BroadcastEnabled);
    if (sent != data.size()) {
        errno = sendErrno;
        Fail("sendto");
    }
}

TUDPServer::~TUDPServer() {
    SetActive(false);
}

TUDPBinding& TUDPServer::AddBinding() {
    FBindings.push_back(std::make_unique<TUDPBinding>());
    return *FBindings.back();
}

void TUDPServer::ClearBindings() {
    SetActive(false);
    FBindings.clear();
}

void TUDPServer::SetActive(bool active) {
    if (active == FActive)
        return;
    if (!active) {
        for (auto& binding : FBindings)
            Close(*binding);
        FActive = false;
        return;
    }
    if (FBindings.empty())
        AddBinding();
    try {
        for (auto& binding : FBindings)
            Open(*binding);
    } catch (...) {
        for (auto& binding : FBindings)
            Close(*binding);
        throw;
    }
    FActive = true;
}

void TUDPServer::Broadcast(const QByteArray& data, std::uint16_t port, const QString& host) {
    SetActive(true);
    FBindings.front()->Broadcast(data, port, host);
}

void TUDPServer::Open(TUDPBinding& binding) {
    const sockaddr_in local = ToSockaddr(binding.IP, 0);
    binding.FSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (binding.FSocket < 0)
        Fail("socket");
    // With administrator rights the buffer may exceed the system's default cap.
    if (setsockopt(binding.FSocket, SOL_SOCKET, SO_RCVBUFFORCE, &SocketBufferBytes,
                   sizeof SocketBufferBytes) != 0)
        setsockopt(binding.FSocket, SOL_SOCKET, SO_RCVBUF, &SocketBufferBytes,
                   sizeof SocketBufferBytes);
    if (bind(binding.FSocket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int bindErrno = errno;
        Close(binding);
        errno = bindErrno;
        Fail("bind");
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (getsockname(binding.FSocket, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
        binding.Port = ntohs(bound.sin_port);
    SetBroadcast(binding.FSocket, binding.BroadcastEnabled);
    binding.FWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (binding.FWake < 0) {
        const int eventErrno = errno;
        Close(binding);
        errno = eventErrno;
        Fail("eventfd");
    }
    binding.FListener = QThread::create([this, &binding] {
        Listen(binding);
        MarkThreadEnd();
    });
    binding.FListener->start();
}

void TUDPServer::Close(TUDPBinding& binding) {
    if (binding.FListener != nullptr) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(binding.FWake, &one, sizeof one);
        WaitServingSynchronize(*binding.FListener);
        delete binding.FListener;
        binding.FListener = nullptr;
    }
    if (binding.FWake >= 0)
        close(binding.FWake);
    if (binding.FSocket >= 0)
        close(binding.FSocket);
    binding.FWake = -1;
    binding.FSocket = -1;
}

void TUDPServer::Listen(TUDPBinding& binding) {
    // What has arrived is taken from the socket in batches and handed over in
    // one go, so a burst of replies costs one hand-over to the GUI thread, not
    // one per datagram, and the kernel's buffer empties quickly.
    constexpr int MaxBatch = 256;
    // A 1 MiB receive buffer holds a few thousand small datagrams at most.
    constexpr int MaxDrainDatagrams = 4096;
    constexpr auto MaxDrainTime = std::chrono::milliseconds(50);
    std::vector<TDatagram> batch;
    batch.reserve(MaxBatch);
    char buffer[ReceiveBufferSize];
    // Reads what the socket holds now, up to a batch.
    const auto readAvailable = [&] {
        while (batch.size() < MaxBatch) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t length =
                recvfrom(binding.FSocket, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC,
                         reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (length < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (length > ReceiveBufferSize)
                continue; // oversized: not a reply of any device we know
            char peer[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &from.sin_addr, peer, sizeof peer);
            batch.push_back({QByteArray(buffer, static_cast<qsizetype>(length)),
                             QString::fromLatin1(peer), ntohs(from.sin_port)});
        }
    };

    for (;;) {
        pollfd fds[2] = {{binding.FSocket, POLLIN, 0}, {binding.FWake, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents == 0) {
            batch.clear();
            readAvailable();
            Deliver(batch, binding);
            continue;
        }
        // Going inactive hands over what the socket holds, so no reply that
        // reached it is lost. A sender that keeps filling it (a flood) must not
        // hold the caller: the drain takes at most what a full receive buffer
        // holds, and no longer than a moment.
        const auto deadline = std::chrono::steady_clock::now() + MaxDrainTime;
        int drained = 0;
        do {
            batch.clear();
            readAvailable();
            drained += static_cast<int>(batch.size());
            Deliver(batch, binding);
        } while (!batch.empty() && drained < MaxDrainDatagrams &&
                 std::chrono::steady_clock::now() < deadline);
        return;
    }
}

void TUDPServer::Deliver(const std::vector<TDatagram>& batch, TUDPBinding& binding) {
    if (!OnUDPRead || batch.empty())
        return;
    const auto handleAll = [&] {
        for (const TDatagram& datagram : batch) {
            binding.PeerIP = datagram.PeerIP;
            binding.PeerPort = datagram.PeerPort;
            try {
                OnUDPRead(datagram.Bytes, binding);
            } catch (...) {
                // A broken datagram must never stop the listener.
            }
        }
    };
    if (ThreadedEvent) {
        handleAll();
        return;
    }
    try {
        Synchronize(handleAll);
    } catch (...) {
    }
}
