#include "uTEngine.h"

#include "uTDiscoveryWorker.h"

#include <QThread>

TEngine::TEngine(const TEngineControl& control, QObject* parent)
    : QObject(parent), FQuery(new TTCPQuery(this)) {
    const auto& protocols = DiscoveryProtocols();
    for (std::size_t i = 0; i < protocols.size(); ++i) {
        TDiscoveryWorker* worker = FWorkers[i] = new TDiscoveryWorker(*protocols[i], this);
        connect(worker, &TDiscoveryWorker::Replies, this,
                [this](std::uint8_t kind, const QList<TDevice>& records) {
                    Q_EMIT Replies(FGeneration, kind, records);
                });
        connect(worker, &TDiscoveryWorker::PortUnusable, this,
                [this](std::uint16_t port, const QString& address) {
                    Q_EMIT PortUnusable(FGeneration, port, address);
                });
    }
    connect(FQuery, &TTCPQuery::Answered, this,
            [this](int index, const std::optional<TIdentification>& identification) {
                Q_EMIT Answered(FGeneration, index, identification);
            });
    connect(&control, &TEngineControl::Begin, this, &TEngine::Begin);
    connect(&control, &TEngineControl::Discover, this, &TEngine::Discover);
    connect(&control, &TEngineControl::StopListening, this, &TEngine::StopListening);
    connect(&control, &TEngineControl::Query, this, &TEngine::Query);
}

void TEngine::AssertEngineThread() const {
    Q_ASSERT(QThread::currentThread() == thread());
}

void TEngine::Begin(quint64 generation) {
    AssertEngineThread();
    FGeneration = generation;
    FQuery->Cancel();
    for (TDiscoveryWorker* worker : FWorkers)
        worker->Forget();
}

void TEngine::Discover(quint64 generation, const QString& localAddress) {
    AssertEngineThread();
    if (generation != FGeneration)
        return;
    // Within a connection the requests keep their order: Digi, QEL, Lantronix.
    for (TDiscoveryWorker* worker : FWorkers)
        worker->Discover(localAddress);
}

void TEngine::StopListening(quint64 generation) {
    AssertEngineThread();
    if (generation != FGeneration)
        return;
    for (TDiscoveryWorker* worker : FWorkers)
        worker->StopListening();
    Q_EMIT ListeningStopped(generation);
}

void TEngine::Query(quint64 generation, const QList<TQueryTarget>& targets) {
    AssertEngineThread();
    if (generation != FGeneration)
        return;
    FQuery->Enqueue(targets);
}
