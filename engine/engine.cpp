#include "engine.h"

#include "discovery_worker.h"
#include "thread_order.h"

#include <QThread>

#include <algorithm>

TEngine::TEngine(const TEngineControl& control, QObject* parent)
    : QObject(parent), FQuery(new TTCPQuery(this)), FPacer(this) {
    FPacer.setInterval(PaceIntervalMs);
    connect(&FPacer, &QTimer::timeout, this, &TEngine::SendPaced);
    const auto& protocols = DiscoveryProtocols();
    for (std::size_t i = 0; i < protocols.size(); ++i) {
        TDiscoveryWorker* worker = FWorkers[i] = new TDiscoveryWorker(*protocols[i], this);
        connect(worker, &TDiscoveryWorker::Replies, this,
                [this](std::uint8_t kind, const QList<TDevice>& records) {
                    const TThreadSend sent(TThreadHop::ToGui);
                    Q_EMIT Replies(FGeneration, kind, records);
                });
        connect(worker, &TDiscoveryWorker::PortUnusable, this,
                [this](std::uint16_t port, const QString& address) {
                    const TThreadSend sent(TThreadHop::ToGui);
                    Q_EMIT PortUnusable(FGeneration, port, address);
                });
        connect(worker, &TDiscoveryWorker::SendFailed, this,
                [this](std::uint16_t port, const QString& address, const TSystemError& reason) {
                    const TThreadSend sent(TThreadHop::ToGui);
                    Q_EMIT SendFailed(FGeneration, port, address, reason);
                });
    }
    connect(FQuery, &TTCPQuery::Answered, this,
            [this](int index, const std::optional<TIdentification>& identification) {
                const TThreadSend sent(TThreadHop::ToGui);
                Q_EMIT Answered(FGeneration, index, identification);
            });
    connect(&control, &TEngineControl::Begin, this, &TEngine::Begin);
    connect(&control, &TEngineControl::Discover, this, &TEngine::Discover);
    connect(&control, &TEngineControl::DiscoverAddresses, this, &TEngine::DiscoverAddresses);
    connect(&control, &TEngineControl::StopListening, this, &TEngine::StopListening);
    connect(&control, &TEngineControl::Query, this, &TEngine::Query);
    auto* configure = new TADDPConfigure(this);
    connect(&control, &TEngineControl::ConfigureADDP, configure,
            [configure](quint64 ticket, const TADDPConfigRequest& request) {
                ThreadReceived(TThreadHop::ToEngine);
                configure->Send(ticket, request);
            });
    // Posted after the request it cancels, from the same thread: it arrives
    // after it, never before.
    connect(&control, &TEngineControl::CancelADDP, configure, [configure](quint64 ticket) {
        ThreadReceived(TThreadHop::ToEngine);
        configure->Cancel(ticket);
    });
    connect(configure, &TADDPConfigure::Finished, this,
            [this](quint64 ticket, TADDPOutcome outcome, const TSystemError& reason) {
                const TThreadSend sent(TThreadHop::ToGui);
                Q_EMIT ADDPConfigured(ticket, outcome, reason);
            });
}

void TEngine::AssertEngineThread() const {
    Q_ASSERT(QThread::currentThread() == thread());
}

void TEngine::Begin(quint64 generation) {
    AssertEngineThread();
    ThreadReceived(TThreadHop::ToEngine);
    FGeneration = generation;
    StopPacing();
    FQuery->Cancel();
    for (TDiscoveryWorker* worker : FWorkers)
        worker->Forget();
}

void TEngine::Discover(quint64 generation, const QString& localAddress) {
    AssertEngineThread();
    ThreadReceived(TThreadHop::ToEngine);
    if (generation != FGeneration)
        return;
    // Within a connection the requests keep their order: Digi, QEL, Lantronix.
    for (TDiscoveryWorker* worker : FWorkers)
        worker->Discover(localAddress);
}

void TEngine::DiscoverAddresses(quint64 generation, const QList<quint32>& addresses) {
    AssertEngineThread();
    ThreadReceived(TThreadHop::ToEngine);
    if (generation != FGeneration)
        return;
    bool open = false;
    for (TDiscoveryWorker* worker : FWorkers)
        open = worker->OpenByAddress() || open;
    StopPacing();
    if (open)
        FAddresses = addresses;
    // The first address goes at once.
    FPaceClock.start();
    FLastTickUs = 0;
    FTokensMicro = RequestsPerAddress() * 1'000'000;
    SendPaced();
    if (FNextAddress < FAddresses.size())
        FPacer.start();
}

void TEngine::SendPaced() {
    // A token bucket: a late tick may send what waited, but never more than
    // the bucket holds, so no second ever carries more than the limit.
    const qint64 perAddress = RequestsPerAddress();
    const qint64 burst =
        std::max<qint64>(perAddress, MaxDatagramsPerSecond * PaceIntervalMs / 1000);
    const qint64 rate = MaxDatagramsPerSecond - burst; // datagrams a second, burst included
    const qint64 elapsedUs = FPaceClock.nsecsElapsed() / 1000;
    FTokensMicro = std::min(FTokensMicro + (elapsedUs - FLastTickUs) * rate, burst * 1'000'000);
    FLastTickUs = elapsedUs;
    while (FNextAddress < FAddresses.size() && FTokensMicro >= perAddress * 1'000'000) {
        const quint32 address = FAddresses[FNextAddress];
        const bool mayWait = !FBusySince.isValid() || FBusySince.elapsed() < MaxBusyMs;
        for (; FNextWorker < FWorkers.size(); ++FNextWorker) {
            if (FWorkers[FNextWorker]->SendTo(address, mayWait) ==
                TDiscoveryWorker::TSendOutcome::Busy)
                break;
        }
        if (FNextWorker < FWorkers.size()) {
            // The queue drains as neighbours answer or fail: the next tick
            // tries this address again.
            if (!FBusySince.isValid())
                FBusySince.start();
            return;
        }
        FBusySince.invalidate();
        FNextWorker = 0;
        ++FNextAddress;
        // A request that cannot be sent still spends its share of the pace.
        FTokensMicro -= perAddress * 1'000'000;
    }
    if (FNextAddress < FAddresses.size())
        return;
    StopPacing();
    const TThreadSend sent(TThreadHop::ToGui);
    Q_EMIT AddressesSent(FGeneration);
}

qint64 TEngine::RequestsPerAddress() const {
    qint64 requests = 0;
    for (const TDiscoveryWorker* worker : FWorkers)
        requests += worker->Protocol().Requests.size();
    return requests;
}

void TEngine::StopPacing() {
    FPacer.stop();
    FAddresses.clear();
    FNextAddress = 0;
    FNextWorker = 0;
    FBusySince.invalidate();
}

void TEngine::StopListening(quint64 generation) {
    AssertEngineThread();
    ThreadReceived(TThreadHop::ToEngine);
    if (generation != FGeneration)
        return;
    StopPacing();
    for (TDiscoveryWorker* worker : FWorkers)
        worker->StopListening();
    const TThreadSend sent(TThreadHop::ToGui);
    Q_EMIT ListeningStopped(generation);
}

void TEngine::Query(quint64 generation, const QList<TQueryTarget>& targets) {
    AssertEngineThread();
    ThreadReceived(TThreadHop::ToEngine);
    if (generation != FGeneration)
        return;
    FQuery->Enqueue(targets);
}

TEngineThread::TEngineThread(TEngine* engine) : FEngine(engine) {
    setObjectName(QStringLiteral("engine"));
    FEngine->moveToThread(this);
}

TEngineThread::~TEngineThread() {
    Stop();
}

void TEngineThread::Start() {
    if (!isRunning() && FEngine)
        start();
}

void TEngineThread::Stop() {
    if (isRunning()) {
        {
            // What this thread did with the engine's connections comes before
            // the engine's end there.
            const TThreadSend sent(TThreadHop::ToEngine);
            quit();
        }
        wait();
        // The engine's end (its sockets, its connections to our objects) comes
        // before whatever this thread does next.
        ThreadReceived(TThreadHop::ToGui);
    } else {
        delete FEngine; // never ran: it has no socket yet
    }
    FEngine = nullptr;
}

void TEngineThread::run() {
    exec();
    ThreadReceived(TThreadHop::ToEngine);
    // Checked as any other code: closing its sockets may still emit.
    delete FEngine;
    // Stop takes the end once wait() has returned.
    const TThreadSend ended(TThreadHop::ToGui);
}
