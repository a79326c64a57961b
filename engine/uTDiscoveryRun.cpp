#include "uTDiscoveryRun.h"

#include "uTDiscoveryProtocol.h"
#include "uTHandOver.h"

#include <utility>

TDiscoveryRun::TDiscoveryRun(QObject* parent)
    : QObject(parent), FEngineThread(new TEngine(FControl)) {
    const TEngine* engine = FEngineThread.Engine();
    connect(engine, &TEngine::Replies, this, &TDiscoveryRun::WMDiscoveryReply);
    connect(engine, &TEngine::Answered, this, &TDiscoveryRun::WMTCPQueryDone);
    connect(engine, &TEngine::ListeningStopped, this, &TDiscoveryRun::WMListeningStopped);
    connect(engine, &TEngine::PortUnusable, this, &TDiscoveryRun::WMPortUnusable);
    connect(engine, &TEngine::AddressesSent, this, &TDiscoveryRun::WMAddressesSent);
    connect(engine, &TEngine::ADDPConfigured, this, [this](quint64 ticket, TADDPOutcome outcome) {
        THandOver::Take();
        Q_EMIT ADDPConfigured(ticket, outcome);
    });

    WaitTimer.setInterval(RequestSpacingMs);
    WaitTimer.setSingleShot(true);
    connect(&WaitTimer, &QTimer::timeout, this, &TDiscoveryRun::WaitTimerTimer);
    Timer.setInterval(QuietMs);
    Timer.setSingleShot(true);
    connect(&Timer, &QTimer::timeout, this, &TDiscoveryRun::TimerTimer);
    SafetyTimer.setInterval(SafetyMs);
    SafetyTimer.setSingleShot(true);
    connect(&SafetyTimer, &QTimer::timeout, this, &TDiscoveryRun::SafetyTimerTimer);
}

TDiscoveryRun::~TDiscoveryRun() {
    // Messages still queued for this object die with it. The engine's loop
    // ends at once (nothing in it blocks); the engine is deleted on its thread
    // as that thread ends, closing every socket and connection.
    FEngineThread.Stop();
}

void TDiscoveryRun::SetConnectionSource(std::function<QList<TNIC>()> source) {
    FConnectionSource = std::move(source);
}

quint64 TDiscoveryRun::ConfigureADDP(const TADDPConfigRequest& request) {
    Q_ASSERT(QThread::currentThread() == thread());
    FEngineThread.Start();
    const quint64 ticket = ++FADDPTicket;
    const THandOver handOver;
    Q_EMIT FControl.ConfigureADDP(ticket, request);
    return ticket;
}

void TDiscoveryRun::SetSafetyMs(int milliseconds) {
    SafetyTimer.setInterval(milliseconds);
}

void TDiscoveryRun::acFindExecute() {
    SearchAddresses({}, {});
}

void TDiscoveryRun::SearchAddresses(const QList<quint32>& addresses, const QString& description) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (FInRequestLoop)
        return;
    Q_EMIT SearchStarting();

    // Whatever an earlier search left running belongs to lists we now empty.
    ++FGeneration;
    WaitTimer.stop();
    Timer.stop();
    SafetyTimer.stop();
    FListening = false;
    FStopping = false;
    FShowAll = false;
    FFinishedSent = false;
    FQueriedCount = 0;
    FOutstanding = 0;
    FSendingAddresses = false;
    FUnusablePorts.clear();
    FNICs.ClearDevices();
    FDevices.clear();
    FLost.clear();
    FShowLost = true;
    FPrevious = FLastFound;
    FHasPrevious = FHasLastFound;
    FSettled.clear();

    RefreshNICs();
    if (!addresses.isEmpty()) {
        TNIC remote;
        remote.Remote = true;
        remote.IP = QString(); // the LocalIP of every record found by address
        remote.Description = description;
        remote.OperStatus = 1; // shown as a connection that is up
        FNICs.Append(std::move(remote));
    }
    if (FNICs.Count() == 0) {
        CompareWithPrevious();
        FFinishedSent = true;
        Q_EMIT SearchFinished();
        return;
    }

    FBusy = true;
    Q_EMIT BusyChanged(true);
    FSearching = true;
    FEngineThread.Start();
    {
        const THandOver handOver;
        Q_EMIT FControl.Begin(FGeneration);
        // Every connection at once: the replies of one do not wait for another's.
        for (const TNIC& nic : FNICs.NICs()) {
            if (!nic.Remote && nic.IP != QStringLiteral("0.0.0.0")) {
                Q_EMIT FControl.Discover(FGeneration, nic.IP);
                FListening = true;
            }
        }
        if (!addresses.isEmpty()) {
            Q_EMIT FControl.DiscoverAddresses(FGeneration, addresses);
            FListening = true;
            FSendingAddresses = true;
        }
    }
    if (!FListening) {
        // No connection has an address: nothing can answer.
        CheckFinished();
        return;
    }
    // Nothing answered yet counts as quiet from here on.
    Timer.start();
    FInRequestLoop = true;
    if (!FSendingAddresses)
        WaitTimer.start();
}

void TDiscoveryRun::WMAddressesSent(quint64 generation) {
    THandOver::Take();
    if (generation != FGeneration || !FSendingAddresses)
        return;
    FSendingAddresses = false;
    // Replies to the last requests come within the usual wait.
    WaitTimer.start();
}

int TDiscoveryRun::RefreshNICs() {
    if (FConnectionSource)
        FNICs.Assign(FConnectionSource());
    else
        FNICs.Refresh();
    return FNICs.Count();
}

void TDiscoveryRun::WaitTimerTimer() {
    FInRequestLoop = false;
    SafetyTimer.start();
    CheckFinished();
}

void TDiscoveryRun::WMDiscoveryReply(quint64 generation, std::uint8_t kind,
                                     const QList<TDevice>& records) {
    Q_ASSERT(QThread::currentThread() == thread());
    THandOver::Take();
    const TDiscoveryProtocol* protocol = ProtocolOf(kind);
    if (generation != FGeneration || !protocol)
        return;
    bool complete = false;
    for (TDevice record : records)
        complete = protocol->Merge(FDevices, std::move(record)) || complete;
    FSettled.resize(FDevices.size(), false);
    if (complete && FListening)
        Timer.start(); // the quiet period starts anew
    if (FShowAll)
        ShowDevices();
}

void TDiscoveryRun::TimerTimer() {
    StartQuery();
    CheckFinished();
}

void TDiscoveryRun::StartQuery() {
    QList<TQueryTarget> targets;
    bool settled = false;
    for (qsizetype index = FQueriedCount; index < FDevices.size(); ++index) {
        TDevice& device = FDevices[index];
        if (device.Standalone != 0) {
            FSettled[index] = true;
            settled = true;
            continue;
        }
        // Stays so unless its controller answers.
        device.NoAnswer = 1;
        targets.append({static_cast<int>(index), device.IP, device.LocalIP});
    }
    FQueriedCount = static_cast<int>(FDevices.size());
    if (!targets.isEmpty()) {
        FOutstanding += static_cast<int>(targets.size());
        const THandOver handOver;
        Q_EMIT FControl.Query(FGeneration, targets);
    }
    if (settled)
        ShowDevices();
}

void TDiscoveryRun::WMTCPQueryDone(quint64 generation, int index,
                                   const std::optional<TIdentification>& identification) {
    Q_ASSERT(QThread::currentThread() == thread());
    THandOver::Take();
    if (generation != FGeneration || index < 0 || index >= FDevices.size())
        return;
    --FOutstanding;
    if (identification)
        ApplyIdentification(FDevices[index], *identification);
    // Its rows show now, while other controllers are still being asked.
    FSettled[index] = true;
    ShowDevices();
    CheckFinished();
}

void TDiscoveryRun::WMListeningStopped(quint64 generation) {
    THandOver::Take();
    if (generation != FGeneration || !FStopping)
        return;
    FStopping = false;
    // The last hand-over may have brought modules no controller was asked about.
    if (FQueriedCount < FDevices.size() && !FFinishedSent)
        StartQuery();
    CheckFinished();
}

void TDiscoveryRun::WMPortUnusable(quint64 generation, std::uint16_t port, const QString& address) {
    THandOver::Take();
    if (generation != FGeneration)
        return;
    const QPair<std::uint16_t, QString> key{port, address};
    if (FUnusablePorts.contains(key))
        return;
    FUnusablePorts.insert(key);
    Q_EMIT PortUnusable(port, address);
}

void TDiscoveryRun::SafetyTimerTimer() {
    RestoreIdle();
    FSearching = false;
    if (FListening) {
        FListening = false;
        const THandOver handOver;
        Q_EMIT FControl.StopListening(FGeneration);
    }
    // Modules found so far show even while their controllers are still being
    // asked; later answers still arrive and show.
    FShowAll = true;
    if (!FFinishedSent)
        CompareWithPrevious();
    ShowDevices();
    if (!FFinishedSent) {
        FFinishedSent = true;
        Q_EMIT SearchFinished();
    }
}

void TDiscoveryRun::ShowDevices() {
    FSearching = false;
    MarkNew();
    if (FShowAll) {
        FNICs.AssignDevices(FDevices);
    } else {
        FNICs.AssignDevices(FDevices, [this](qsizetype index) { return FSettled.value(index); });
    }
    if (FShowLost)
        FNICs.AppendDevices(FLost);
    Q_EMIT DevicesChanged();
}

void TDiscoveryRun::MarkNew() {
    if (!FHasPrevious)
        return;
    // A Lantronix module's hardware address comes with its second reply, so
    // the mark is settled anew whenever the list shows.
    for (TDevice& device : FDevices) {
        device.Change =
            FPrevious.contains(DeviceIdentity(device)) ? DeviceChange::None : DeviceChange::New;
    }
}

void TDiscoveryRun::CompareWithPrevious() {
    QHash<QString, TDevice> found;
    for (const TDevice& device : std::as_const(FDevices))
        found.insert(DeviceIdentity(device), device);
    if (FHasPrevious) {
        for (auto it = FPrevious.cbegin(); it != FPrevious.cend(); ++it) {
            if (found.contains(it.key()))
                continue;
            TDevice lost = it.value();
            lost.Change = DeviceChange::Lost;
            FLost.append(std::move(lost));
        }
    }
    for (TDevice& device : found)
        device.Change = DeviceChange::None;
    FLastFound = std::move(found);
    FHasLastFound = true;
}

void TDiscoveryRun::ClearLost() {
    if (!FShowLost)
        return;
    FShowLost = false;
    ShowDevices();
}

void TDiscoveryRun::RestoreIdle() {
    if (!FBusy)
        return;
    FBusy = false;
    Q_EMIT BusyChanged(false);
}

void TDiscoveryRun::CheckFinished() {
    if (FFinishedSent || FInRequestLoop || FStopping || Timer.isActive() || FOutstanding > 0 ||
        FQueriedCount < FDevices.size())
        return;
    if (FListening) {
        // The engine hands over what reached its sockets, then the end comes.
        FListening = false;
        FStopping = true;
        const THandOver handOver;
        Q_EMIT FControl.StopListening(FGeneration);
        return;
    }
    Finish();
}

void TDiscoveryRun::Finish() {
    SafetyTimer.stop();
    FFinishedSent = true;
    FSearching = false;
    RestoreIdle();
    FShowAll = true;
    CompareWithPrevious();
    ShowDevices();
    Q_EMIT SearchFinished();
}
