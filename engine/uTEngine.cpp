/*
 * Runs the network side of a search on its own thread. Requests arrive as TEngineControl signals
 * and go on to the discovery workers or the controllers' query; results leave as TEngine signals
 * stamped with the current generation. Begin must come first in a search, because the other
 * requests are ignored unless they carry the generation it stored.
 */
#include "uTEngine.h"

#include "uTDiscoveryWorker.h"
#include "uTHandOver.h"

#include <QThread>

TEngine::TEngine(const TEngineControl& control, QObject* parent)
    : QObject(parent), FQuery(new TTCPQuery(this)) {
    const auto& protocols = DiscoveryProtocols();
    for (std::size_t i = 0; i < protocols.size(); ++i) {
        TDiscoveryWorker* worker = FWorkers[i] = new TDiscoveryWorker(*protocols[i], this);
        connect(worker, &TDiscoveryWorker::Replies, this,
                [this](std::uint8_t kind, const QList<TDevice>& records) {
                    const THandOver handOver;
                    Q_EMIT Replies(FGeneration, kind, records);
                });
        connect(worker, &TDiscoveryWorker::PortUnusable, this,
                [this](std::uint16_t port, const QString& address) {
                    const THandOver handOver;
                    Q_EMIT PortUnusable(FGeneration, port, address);
                });
    }
    connect(FQuery, &TTCPQuery::Answered, this,
            [this](int index, const std::optional<TIdentification>& identification) {
                const THandOver handOver;
                Q_EMIT Answered(FGeneration, index, identification);
            });
    // Qt picks direct or queued delivery at each emit, so these connections, made before the
    // engine moves, still run the slots on the engine thread afterwards.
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
    THandOver::Take();
    FGeneration = generation;
    // Results are stamped when they are emitted, not when they were asked for, so work left over
    // from search 1 would pass as search 2 unless it is dropped here.
    FQuery->Cancel();
    for (TDiscoveryWorker* worker : FWorkers)
        worker->Forget();
}

void TEngine::Discover(quint64 generation, const QString& localAddress) {
    AssertEngineThread();
    THandOver::Take();
    if (generation != FGeneration)
        return;
    // Within a connection the requests keep their order: Digi, QEL, Lantronix.
    for (TDiscoveryWorker* worker : FWorkers)
        worker->Discover(localAddress);
}

void TEngine::StopListening(quint64 generation) {
    AssertEngineThread();
    THandOver::Take();
    if (generation != FGeneration)
        return;
    // Replies the workers emit while stopping are queued ahead of ListeningStopped, so the GUI
    // thread has the last records before it ends the search.
    for (TDiscoveryWorker* worker : FWorkers)
        worker->StopListening();
    const THandOver handOver;
    Q_EMIT ListeningStopped(generation);
}

void TEngine::Query(quint64 generation, const QList<TQueryTarget>& targets) {
    AssertEngineThread();
    THandOver::Take();
    if (generation != FGeneration)
        return;
    FQuery->Enqueue(targets);
}

TEngineThread::TEngineThread(TEngine* engine) : FEngine(engine) {
    setObjectName(QStringLiteral("engine"));
    // Qt moves child objects along with the engine, but refuses to move an object that has a
    // parent itself, so the engine must be created without one.
    FEngine->moveToThread(this);
}

TEngineThread::~TEngineThread() {
    Stop();
}

// May be called before every request; it does nothing while the thread runs or once Stop has
// cleared the engine.
void TEngineThread::Start() {
    if (!isRunning() && FEngine)
        start();
}

void TEngineThread::Stop() {
    if (isRunning()) {
        {
            // What this thread did with the engine's connections comes before
            // the engine's end there.
            const THandOver handOver;
            quit();
        }
        wait();
        // The engine's end (its sockets, its connections to our objects) comes
        // before whatever this thread does next.
        THandOver::Take();
    } else {
        delete FEngine; // never ran: it has no socket yet
    }
    // TDiscoveryRun's destructor calls Stop and the thread's own destructor calls it again; the
    // second call then deletes only a null pointer.
    FEngine = nullptr;
}

void TEngineThread::run() {
    exec();
    THandOver::Take();
    // Deleted here, after the loop has ended, because Qt wants sockets and timers destroyed on the
    // thread they live in.
    delete FEngine;
    // Not held while deleting: closing its sockets may still emit.
    THandOver::Take();
}
