#pragma once

#include "addp_configure.h"
#include "controller_query.h"
#include "controller_query_codec.h"
#include "device_record.h"
#include "system_error.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <array>
#include <cstdint>
#include <optional>

class TDiscoveryWorker;

// The GUI thread's side of the engine: each signal asks the engine (TEngine,
// connected in its constructor) for one thing. The only way anything reaches
// the engine thread is a queued signal of this object, and the only way back is
// a queued signal of TEngine: one kind of message in each direction, never a
// wait for the other thread. A generation names the search a message belongs
// to, so what an earlier search left on its way is told apart. Emit only inside
// a TThreadSend towards the engine, and TEngine's signals inside one towards the
// GUI (thread_order.h).
class TEngineControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // A new search: whatever the previous one left running (sockets, replies
    // counted, controllers being asked) is dropped.
    void Begin(quint64 generation);
    // Send every protocol's requests on one connection.
    void Discover(quint64 generation, const QString& localAddress);
    // Send every protocol's requests to each of these addresses (host byte
    // order), paced, through the system's routes; answered by AddressesSent.
    void DiscoverAddresses(quint64 generation, const QList<quint32>& addresses);
    // Hand over what the sockets hold and close them; answered by ListeningStopped.
    void StopListening(quint64 generation);
    // Ask the controllers behind these modules.
    void Query(quint64 generation, const QList<TQueryTarget>& targets);
    // One ADDP configuration request the user confirmed; answered by
    // ADDPConfigured with the same ticket. Searches do not touch it.
    void ConfigureADDP(quint64 ticket, const TADDPConfigRequest& request);
    // Stop the request of this ticket before any repetition goes out (see
    // TADDPConfigure::Cancel); ADDPConfigured reports it as Stopped.
    void CancelADDP(quint64 ticket);
};

// Everything that touches the network: one discovery worker per protocol and
// the controllers' query, on one engine thread with its own event loop.
//
// Contract: created on the GUI thread and handed to a TEngineThread before that
// thread starts; from then on every slot and every signal runs there
// (asserted). It is deleted on the engine thread as that thread ends, closing
// every socket. Results travel to the GUI thread as values; the device list is
// never seen here.
class TEngine : public QObject {
    Q_OBJECT
public:
    // Requests by address leave no faster than this: a router or a VPN between
    // the PC and the modules must not be flooded, nor the site's firewalls
    // alarmed, by a search of a few thousand addresses.
    static constexpr int MaxDatagramsPerSecond = 2000;
    static constexpr int PaceIntervalMs = 10;
    // Requests to a connected subnet wait in the system's send queue until
    // each neighbour answers, or fails to, after about 3 s; a full queue
    // holds the pace back for up to this long per address before that
    // address's requests count as refused.
    static constexpr int MaxBusyMs = 5000;

    explicit TEngine(const TEngineControl& control, QObject* parent = nullptr);

Q_SIGNALS:
    void Replies(quint64 generation, std::uint8_t kind, const QList<TDevice>& records);
    void Answered(quint64 generation, int index,
                  const std::optional<TIdentification>& identification);
    void ListeningStopped(quint64 generation);
    // Every request by address of the search has been handed to the system.
    void AddressesSent(quint64 generation);
    void PortUnusable(quint64 generation, std::uint16_t port, const QString& address);
    // The system refused to send a request from this connection's address
    // (empty: the requests by address).
    void SendFailed(quint64 generation, std::uint16_t port, const QString& address,
                    const TSystemError& reason);
    void ADDPConfigured(quint64 ticket, TADDPOutcome outcome, const TSystemError& reason);

private:
    void Begin(quint64 generation);
    void Discover(quint64 generation, const QString& localAddress);
    void DiscoverAddresses(quint64 generation, const QList<quint32>& addresses);
    void SendPaced();
    void StopPacing();
    qint64 RequestsPerAddress() const;
    void StopListening(quint64 generation);
    void Query(quint64 generation, const QList<TQueryTarget>& targets);
    void AssertEngineThread() const;

    std::array<TDiscoveryWorker*, 3> FWorkers{};
    TTCPQuery* FQuery;
    quint64 FGeneration = 0;
    // The requests by address still to send, and the pace they keep.
    QList<quint32> FAddresses;
    qsizetype FNextAddress = 0;
    std::size_t FNextWorker = 0; // of FNextAddress, after a full send queue
    QElapsedTimer FBusySince;    // the send queue has been full since
    qint64 FTokensMicro = 0;     // datagrams that may go now, in millionths
    qint64 FLastTickUs = 0;
    QElapsedTimer FPaceClock;
    QTimer FPacer;
};

// The engine thread: its event loop serves the engine, and the engine dies on
// it when the loop ends.
//
// Contract: owned and driven (Start, Stop) by one thread, the GUI thread.
class TEngineThread : public QThread {
    Q_OBJECT
public:
    // Takes the engine, which must not have a thread of its own yet.
    explicit TEngineThread(TEngine* engine);
    // Stop.
    ~TEngineThread() override;

    // The engine, until Stop; connect to it before Start.
    TEngine* Engine() const { return FEngine; }
    // Starts the thread unless it runs.
    void Start();
    // Ends the event loop and waits for the thread, whose last act is deleting
    // the engine; nothing there waits for the network, so this is quick. Then
    // the engine is gone, also when the thread never ran.
    void Stop();

private:
    void run() override;

    TEngine* FEngine;
};
