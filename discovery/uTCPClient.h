#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

// A socket error of the blocking client: refused, unreachable, timed out, closed
// by the peer, or cancelled.
class ETCPError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A blocking TCP client for the query thread. Used by one thread; only Cancel()
// may be called from another thread, and makes every wait end at once.
class TTCPClient {
public:
    TTCPClient();
    ~TTCPClient();
    TTCPClient(const TTCPClient&) = delete;
    TTCPClient& operator=(const TTCPClient&) = delete;

    // Connects from localIP (port chosen by the system); waits at most timeoutMs.
    void Connect(const QString& host, std::uint16_t port, const QString& localIP, int timeoutMs);
    bool Connected() const { return FSocket >= 0; }
    void Disconnect();

    void Write(const QByteArray& data);
    // Exactly count bytes, waiting at most ReadTimeoutMs for each arrival of data.
    QByteArray ReadExactly(int count);
    // Drops whatever has arrived and not been read.
    void DiscardInput();

    int ReadTimeoutMs = 5000;

    void Cancel();

private:
    // Waits for events on the socket; throws on timeout or cancellation.
    void Wait(short events, int timeoutMs, const char* what);

    int FSocket = -1;
    int FCancel = -1;
};
