#include "controller_query.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>

TControllerExchange::TControllerExchange(TQueryTarget target, int connectTimeoutMs,
                                         int exchangeTimeoutMs, QObject* parent)
    : QObject(parent), FTarget(std::move(target)), FExchangeTimeoutMs(exchangeTimeoutMs),
      FSocket(new QTcpSocket(this)), FTimer(this) {
    // The controller sits on the connection itself or behind the site's
    // routers: never through a proxy, and none is looked up.
    FSocket->setProxy(QNetworkProxy::NoProxy);
    FTimer.setSingleShot(true);
    FTimer.setInterval(connectTimeoutMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { Finish(std::nullopt); });
    connect(FSocket, &QTcpSocket::connected, this, &TControllerExchange::Connected);
    connect(FSocket, &QTcpSocket::readyRead, this, &TControllerExchange::DataArrived);
    connect(FSocket, &QTcpSocket::errorOccurred, this, [this] { Finish(std::nullopt); });
    connect(FSocket, &QTcpSocket::disconnected, this, [this] { Finish(std::nullopt); });
}

void TControllerExchange::Start() {
    FTimer.start();
    // From the connection's own address, so the connection the module was
    // found on carries the exchange. A module found by address is reached the
    // way the system routes to it.
    if (!FTarget.LocalIP.isEmpty() && !FSocket->bind(QHostAddress(FTarget.LocalIP), 0)) {
        Finish(std::nullopt);
        return;
    }
    FSocket->connectToHost(QHostAddress(FTarget.IP), QueryPort);
}

void TControllerExchange::Connected() {
    FTimer.start(FExchangeTimeoutMs);
    FSocket->write(HandshakeRequest());
}

void TControllerExchange::DataArrived() {
    // Exactly what the step needs is read, never more: a controller that sends
    // without end cannot grow the buffer.
    while (!FFinished) {
        const qint64 wanted = FExpected - FBuffer.size();
        const QByteArray part = FSocket->read(wanted);
        if (part.isEmpty())
            return;
        FBuffer += part;
        if (FBuffer.size() < FExpected)
            return;
        if (FHandshakeDone) {
            Finish(DecodeIdentificationReply(FBuffer));
            return;
        }
        const std::optional<int> length = DecodeHandshakeReply(FBuffer);
        if (!length) {
            Finish(std::nullopt);
            return;
        }
        FHandshakeDone = true;
        FExpected = *length;
        FBuffer.clear();
        FSocket->write(IdentificationRequest());
    }
}

void TControllerExchange::Finish(const std::optional<TIdentification>& result) {
    if (FFinished)
        return;
    FFinished = true;
    FTimer.stop();
    // Disconnected and error signals of the close below must not end it twice.
    FSocket->disconnect(this);
    FSocket->close();
    Q_EMIT Done(this, result);
}

TTCPQuery::TTCPQuery(QObject* parent) : QObject(parent) {}

void TTCPQuery::AssertEngineThread() const {
    Q_ASSERT(QThread::currentThread() == thread());
}

void TTCPQuery::Enqueue(const QList<TQueryTarget>& targets) {
    AssertEngineThread();
    FQueue.append(targets);
    StartMore();
}

void TTCPQuery::Cancel() {
    AssertEngineThread();
    FQueue.clear();
    const QList<TControllerExchange*> running = std::exchange(FRunning, {});
    for (TControllerExchange* exchange : running)
        delete exchange;
}

void TTCPQuery::StartMore() {
    while (FRunning.size() < MaxParallel && !FQueue.isEmpty()) {
        auto* exchange =
            new TControllerExchange(FQueue.takeFirst(), ConnectTimeoutMs, ExchangeTimeoutMs, this);
        connect(exchange, &TControllerExchange::Done, this, &TTCPQuery::ExchangeDone);
        FRunning.append(exchange);
        exchange->Start();
    }
}

void TTCPQuery::ExchangeDone(TControllerExchange* exchange,
                             const std::optional<TIdentification>& result) {
    AssertEngineThread();
    FRunning.removeOne(exchange);
    const int index = exchange->Target().Index;
    // It may be inside one of its socket's signals now.
    exchange->deleteLater();
    Q_EMIT Answered(index, result);
    StartMore();
}
