#pragma once

#include "device_record.h"
#include "discovery_protocol.h"
#include "system_error.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

class QHostAddress;
class QNetworkInterface;
class QUdpSocket;

// The interface holding this address of the PC, which a multicast request from
// that address leaves through; invalid when none holds it.
QNetworkInterface InterfaceOf(const QHostAddress& address);

// Sends one protocol's requests on the PC's connections and turns what comes
// back into records. One worker per protocol, all on the engine thread.
//
// Contract: created anywhere, then lives on the engine thread, and every call
// (Discover, StopListening, Forget) and every signal happens there (asserted).
// Its sockets (one per connection it was asked to search) are its children. It
// never sees the device list: it hands decoded records over by value (Replies)
// and the GUI thread folds them in with the protocol's merge rule.
class TDiscoveryWorker : public QObject {
    Q_OBJECT
public:
    // A site has a few hundred modules at most; more replies than this in one
    // search are a flood (a looping device, a hostile sender) and are dropped,
    // so memory stays bounded.
    static constexpr int MaxRepliesPerSearch = 8192;
    // No device we know sends a longer reply; longer datagrams are dropped.
    static constexpr int MaxDatagramSize = 8192;
    // Replies of a whole network may arrive in one burst while the engine is
    // busy elsewhere; a large socket buffer keeps the kernel from dropping them.
    static constexpr int ReceiveBufferBytes = 1 << 20;
    // Going inactive hands over what the socket holds, but a sender that keeps
    // filling it must not hold the engine: at most what a full receive buffer
    // holds, and no longer than a moment.
    static constexpr int MaxDrainDatagrams = 4096;
    static constexpr int MaxDrainMs = 50;
    // A lost request loses the replies of every module on a connection, and
    // sites lose datagrams (Wi-Fi, busy switches): each connection's requests
    // go out this many rounds, this far apart. A module answers each round;
    // the repeats fold into its record.
    static constexpr int RequestRounds = 3;
    static constexpr int RoundSpacingMs = 150;

    explicit TDiscoveryWorker(const TDiscoveryProtocol& protocol, QObject* parent = nullptr);

    const TDiscoveryProtocol& Protocol() const { return FProtocol; }

    // Binds a socket to the connection's address (port chosen by the system),
    // sends the protocol's requests from it (RequestRounds rounds) and listens
    // there until StopListening or Forget. A socket that cannot be bound is
    // reported once (PortUnusable) and the search goes on without it; so is a
    // request the system refuses to send (SendFailed).
    void Discover(const QString& localAddress);
    // Opens the socket for requests by address: bound to no connection, so
    // that the system's routes carry them (beyond routers too). Replies to it
    // become records without a connection address. False, after PortUnusable,
    // when it cannot be bound.
    bool OpenByAddress();
    // Sends the protocol's requests to one address (host byte order) from that
    // socket. Busy: the system's send queue is full for now (requests to a
    // connected subnet wait there until each neighbour answers or not), and
    // mayWait allows trying this address again later. The first refusal of a
    // search is reported (SendFailed, with an empty address).
    enum class TSendOutcome { Sent, Busy, Failed };
    TSendOutcome SendTo(quint32 address, bool mayWait);
    // Hands over every reply already in the sockets (bounded, see above) and
    // closes them.
    void StopListening();
    // Closes the sockets at once and starts counting replies afresh: a new search.
    void Forget();
    // Replies of this search taken so far (at most MaxRepliesPerSearch), and
    // datagrams read from the sockets, taken or not.
    int RepliesTaken() const { return FReplies; }
    int DatagramsRead() const { return FDatagrams; }
    // The local ports of the open sockets, in the order they were opened.
    QList<std::uint16_t> Ports() const;

Q_SIGNALS:
    // Decoded records of one burst, in arrival order.
    void Replies(std::uint8_t kind, const QList<TDevice>& records);
    // The protocol's socket could not be bound on this address.
    void PortUnusable(std::uint16_t port, const QString& address);
    // The system refused to send a request from this address (empty: the
    // requests by address); reason is what the system said. Once per socket.
    void SendFailed(std::uint16_t port, const QString& address, const TSystemError& reason);

private:
    // Reads at most maxDatagrams of what the socket holds; how many it read.
    int Read(QUdpSocket* socket, const QString& localAddress, int maxDatagrams,
             QList<TDevice>& records);
    void ReadBurst(QUdpSocket* socket, const QString& localAddress);
    // A socket for this protocol bound to local (port chosen by the system),
    // listening until the sockets close; nullptr after PortUnusable.
    QUdpSocket* OpenSocket(const QHostAddress& local, const QString& localAddress);
    void CloseSockets();
    void SendRound(QUdpSocket* socket, const QHostAddress& destination);
    // Failed, after SendFailed the first time, when the system refused it;
    // Busy only when mayWait and the refusal is for now only.
    TSendOutcome Send(QUdpSocket* socket, const QByteArray& request,
                      const QHostAddress& destination, bool mayWait = false);
    void AssertEngineThread() const;

    struct TSocket {
        QUdpSocket* Socket;
        QString LocalAddress; // what the records of its replies carry as LocalIP
        bool SendFailed = false;
    };
    const TDiscoveryProtocol& FProtocol;
    QList<TSocket> FSockets;
    QUdpSocket* FByAddress = nullptr; // one of FSockets, while open
    int FReplies = 0;
    int FDatagrams = 0;
    QByteArray FBuffer;
};
