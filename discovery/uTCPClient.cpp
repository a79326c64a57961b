/*
 * Talks TCP to one host over a non-blocking socket, with a time limit on waiting and a way to
 * cancel. Connect, Write and ReadExactly try the socket first and call Wait only when it would
 * block. Wait polls the socket together with an eventfd that Cancel signals. Failures surface as
 * ETCPError; a failed Connect also closes its socket, while a failed read or write leaves it open
 * until Disconnect, the next Connect or the destructor.
 */
#include "uTCPClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char* what, int error) {
    throw ETCPError(std::string(what) + ": " + std::strerror(error));
}

sockaddr_in ToSockaddr(const QString& ip, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, ip.toLatin1().constData(), &address.sin_addr) != 1)
        throw ETCPError("not an IPv4 address: " + ip.toStdString());
    return address;
}

} // namespace

TTCPClient::TTCPClient() : FCancel(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TTCPClient::~TTCPClient() {
    Disconnect();
    if (FCancel >= 0)
        close(FCancel);
}

// Nothing here reads the eventfd back, so it stays signalled: after one Cancel each later Wait of
// this object fails too, even on a new connection.
void TTCPClient::Cancel() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(FCancel, &one, sizeof one);
}

void TTCPClient::Wait(short events, int timeoutMs, const char* what) {
    pollfd fds[2] = {{FSocket, events, 0}, {FCancel, POLLIN, 0}};
    for (;;) {
        const int ready = poll(fds, 2, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            Fail(what, errno);
        if (ready == 0)
            Fail(what, ETIMEDOUT);
        // Checked before success is reported, so a cancel wins even when the socket is ready at
        // the same moment.
        if (fds[1].revents != 0)
            Fail(what, ECANCELED);
        return;
    }
}

void TTCPClient::Connect(const QString& host, std::uint16_t port, const QString& localIP,
                         int timeoutMs) {
    Disconnect();
    const sockaddr_in remote = ToSockaddr(host, port);
    // Port 0 lets the system choose the local port; only the address, and with it the PC's
    // connection, is fixed.
    const sockaddr_in local = ToSockaddr(localIP, 0);
    FSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (FSocket < 0)
        Fail("socket", errno);
    try {
        if (bind(FSocket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
            Fail("bind", errno);
        if (connect(FSocket, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) {
            if (errno != EINPROGRESS)
                Fail("connect", errno);
            Wait(POLLOUT, timeoutMs, "connect");
            // A socket also becomes writable when its connect has failed, so only SO_ERROR tells
            // the two outcomes apart.
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(FSocket, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0)
                Fail("connect", error);
        }
    } catch (...) {
        Disconnect();
        throw;
    }
}

void TTCPClient::Disconnect() {
    if (FSocket >= 0)
        close(FSocket);
    FSocket = -1;
}

void TTCPClient::Write(const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        if (FSocket < 0)
            Fail("send", ENOTCONN);
        // MSG_NOSIGNAL turns a write to a closed connection into an error code; otherwise SIGPIPE
        // could end the process.
        const ssize_t sent = send(FSocket, data.constData() + done,
                                  static_cast<size_t>(data.size() - done), MSG_NOSIGNAL);
        if (sent > 0) {
            done += sent;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The limit applies to each wait, not to the whole transfer.
            Wait(POLLOUT, ReadTimeoutMs, "send");
        } else if (sent < 0 && errno != EINTR) {
            Fail("send", errno);
        }
    }
}

QByteArray TTCPClient::ReadExactly(int count) {
    QByteArray data;
    data.reserve(count);
    while (data.size() < count) {
        if (FSocket < 0)
            Fail("recv", ENOTCONN);
        char buffer[64];
        // Never asks for more than is still missing, so bytes after the wanted ones stay in the
        // socket for the next read. For 100 bytes it asks for 64, then, if all came, for 36.
        const size_t want =
            std::min<size_t>(sizeof buffer, static_cast<size_t>(count - data.size()));
        const ssize_t got = recv(FSocket, buffer, want, 0);
        if (got > 0) {
            data.append(buffer, got);
        } else if (got == 0) {
            // The peer closed before all bytes came: the partial data is dropped and the caller
            // gets an error.
            Fail("recv", ECONNRESET);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            Wait(POLLIN, ReadTimeoutMs, "recv");
        } else if (errno != EINTR) {
            Fail("recv", errno);
        }
    }
    return data;
}

void TTCPClient::DiscardInput() {
    if (FSocket < 0)
        return;
    char buffer[512];
    // Ends as soon as nothing is waiting, and equally on a closed connection or an error, which is
    // left for the next read or write to report.
    while (recv(FSocket, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}
