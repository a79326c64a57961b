#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QThread;

// A bind or send failure of the endpoint.
class EUDPError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One local address the endpoint listens on: one socket, one listener thread.
class TUDPBinding {
public:
    TUDPBinding() = default;
    ~TUDPBinding();
    TUDPBinding(const TUDPBinding&) = delete;
    TUDPBinding& operator=(const TUDPBinding&) = delete;

    QString IP;             // local IPv4 address to bind
    std::uint16_t Port = 0; // 0: the system chooses; the bound port once active
    bool BroadcastEnabled = false;
    QString PeerIP; // sender of the datagram being handled
    std::uint16_t PeerPort = 0;

    // Sends one datagram from this binding's socket to host:port, with broadcast
    // permission switched on for the send only.
    void Broadcast(const QByteArray& data, std::uint16_t port, const QString& host);

private:
    friend class TUDPServer;
    int FSocket = -1;
    int FWake = -1; // eventfd that tells the listener to drain and stop
    QThread* FListener = nullptr;
};

using TUDPReadEvent = std::function<void(const QByteArray& datagram, TUDPBinding& binding)>;

// The UDP endpoint a discovery worker owns.
//
// Contract: configuration (bindings, Active, OnUDPRead, ThreadedEvent) is
// changed on the GUI thread only. OnUDPRead runs once per received datagram: on
// the listener thread when ThreadedEvent, else on the GUI thread through
// Synchronize while the listener waits. Calls for one binding never overlap; an
// exception leaving the handler is dropped and the listener goes on.
// Going inactive first hands every datagram already received by the socket to
// the handler, then closes the socket: nothing that reached the PC while the
// endpoint listened is lost.
class TUDPServer {
public:
    TUDPServer() = default;
    ~TUDPServer();
    TUDPServer(const TUDPServer&) = delete;
    TUDPServer& operator=(const TUDPServer&) = delete;

    // Datagrams larger than this are not replies of any device we know and are dropped.
    static constexpr int ReceiveBufferSize = 8192;

    bool ThreadedEvent = false;
    TUDPReadEvent OnUDPRead;

    bool Active() const { return FActive; }
    // true: binds every binding (an empty list first gets an any-address binding)
    // and starts the listeners; throws EUDPError when a bind fails (nothing is
    // left active then). false: drains, stops the listeners, closes the sockets;
    // the bindings stay configured.
    void SetActive(bool active);

    TUDPBinding& AddBinding();
    void ClearBindings(); // only while inactive
    int BindingCount() const { return static_cast<int>(FBindings.size()); }
    TUDPBinding& Binding(int index) { return *FBindings[index]; }

    // Sends from the current (first) binding, activating the endpoint first.
    void Broadcast(const QByteArray& data, std::uint16_t port, const QString& host);

private:
    void Open(TUDPBinding& binding);
    void Close(TUDPBinding& binding);
    struct TDatagram {
        QByteArray Bytes;
        QString PeerIP;
        std::uint16_t PeerPort = 0;
    };
    void Listen(TUDPBinding& binding);
    void Deliver(const std::vector<TDatagram>& batch, TUDPBinding& binding);

    std::vector<std::unique_ptr<TUDPBinding>> FBindings;
    bool FActive = false;
};
