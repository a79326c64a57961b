#pragma once

#include "controller_query_codec.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class QTcpSocket;

// A module to ask, by its place in the device list (records never move there
// during a search), with the addresses the exchange needs.
struct TQueryTarget {
    int Index = 0;
    QString IP;
    QString LocalIP;
};

// The exchange with one controller: connect from the connection's address,
// handshake, identification. Ends exactly once with Done; the owner deletes it.
//
// Contract: engine thread only, like its owner TTCPQuery.
class TControllerExchange : public QObject {
    Q_OBJECT
public:
    TControllerExchange(TQueryTarget target, int connectTimeoutMs, int exchangeTimeoutMs,
                        QObject* parent);
    const TQueryTarget& Target() const { return FTarget; }
    void Start();

Q_SIGNALS:
    // nullopt: refused, unreachable, silent, too slow or a broken reply.
    void Done(TControllerExchange* exchange, const std::optional<TIdentification>& result);

private:
    void Connected();
    void DataArrived();
    void Finish(const std::optional<TIdentification>& result);

    TQueryTarget FTarget;
    int FExchangeTimeoutMs;
    QTcpSocket* FSocket;
    QTimer FTimer;
    QByteArray FBuffer;
    int FExpected = HandshakeReplyLength;
    bool FHandshakeDone = false;
    bool FFinished = false;
};

// Asks the controllers behind the modules, side by side: up to MaxParallel
// exchanges at once, the rest queued in the order they came.
//
// Contract: lives on the engine thread; Enqueue and Cancel are called there
// (asserted) and Answered is emitted there, once per enqueued target unless
// Cancel drops it first. It works on the targets' copies, never on the list.
class TTCPQuery : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxParallel = 32;
    // A module that does not accept the connection costs at most this long.
    static constexpr int ConnectTimeoutMs = 5000;
    // Handshake and identification together, from the moment the connection
    // is up: a controller that drips its bytes cannot hold its place longer.
    static constexpr int ExchangeTimeoutMs = 3000;

    explicit TTCPQuery(QObject* parent = nullptr);

    void Enqueue(const QList<TQueryTarget>& targets);
    // Drops the queue and ends every running exchange at once, without answers.
    void Cancel();
    int Running() const { return static_cast<int>(FRunning.size()); }

Q_SIGNALS:
    void Answered(int index, const std::optional<TIdentification>& identification);

private:
    void StartMore();
    void ExchangeDone(TControllerExchange* exchange, const std::optional<TIdentification>& result);
    void AssertEngineThread() const;

    QList<TQueryTarget> FQueue;
    QList<TControllerExchange*> FRunning;
};
