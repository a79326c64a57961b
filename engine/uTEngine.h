#pragma once

#include "Utdevice.h"
#include "uTCPQueryCodec.h"
#include "uTTCPQuery.h"

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class TDiscoveryWorker;

// The GUI thread's side of the engine: each signal asks the engine (TEngine,
// connected in its constructor) for one thing. The only way anything reaches
// the engine thread is a queued signal of this object, and the only way back is
// a queued signal of TEngine: one kind of message in each direction, never a
// wait for the other thread. A generation names the search a message belongs
// to, so what an earlier search left on its way is told apart.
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
    // Hand over what the sockets hold and close them; answered by ListeningStopped.
    void StopListening(quint64 generation);
    // Ask the controllers behind these modules.
    void Query(quint64 generation, const QList<TQueryTarget>& targets);
};

// Everything that touches the network: one discovery worker per protocol and
// the controllers' query, on one engine thread with its own event loop.
//
// Contract: created on the GUI thread, then moved to the engine thread before
// that thread starts; from then on every slot and every signal runs there
// (asserted). It is deleted on the engine thread when that thread finishes
// (QThread::finished -> deleteLater), closing every socket. Results travel to
// the GUI thread as values; the device list is never seen here.
class TEngine : public QObject {
    Q_OBJECT
public:
    explicit TEngine(const TEngineControl& control, QObject* parent = nullptr);

Q_SIGNALS:
    void Replies(quint64 generation, std::uint8_t kind, const QList<TDevice>& records);
    void Answered(quint64 generation, int index,
                  const std::optional<TIdentification>& identification);
    void ListeningStopped(quint64 generation);
    void PortUnusable(quint64 generation, std::uint16_t port, const QString& address);

private:
    void Begin(quint64 generation);
    void Discover(quint64 generation, const QString& localAddress);
    void StopListening(quint64 generation);
    void Query(quint64 generation, const QList<TQueryTarget>& targets);
    void AssertEngineThread() const;

    std::array<TDiscoveryWorker*, 3> FWorkers{};
    TTCPQuery* FQuery;
    quint64 FGeneration = 0;
};
