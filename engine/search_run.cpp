#include "search_run.h"

#include "discovery_protocol.h"
#include "neighbour_table.h"
#include "thread_order.h"

#include <algorithm>
#include <utility>

TDiscoveryRun::TDiscoveryRun(QObject* parent)
    : QObject(parent), FOverflowSource(&NeighbourTableOverflows),
      FEngineThread(new TEngine(FControl)) {
    qRegisterMetaType<TSearchProblem>();
    const TEngine* engine = FEngineThread.Engine();
    connect(engine, &TEngine::Replies, this, &TDiscoveryRun::OnReplies);
    connect(engine, &TEngine::Answered, this, &TDiscoveryRun::OnAnswered);
    connect(engine, &TEngine::ListeningStopped, this, &TDiscoveryRun::OnListeningStopped);
    connect(engine, &TEngine::PortUnusable, this, &TDiscoveryRun::OnPortUnusable);
    connect(engine, &TEngine::SendFailed, this, &TDiscoveryRun::OnSendFailed);
    connect(engine, &TEngine::AddressesSent, this, &TDiscoveryRun::OnAddressesSent);
    connect(engine, &TEngine::ADDPConfigured, this,
            [this](quint64 ticket, TADDPOutcome outcome, const TSystemError& reason) {
                ThreadReceived(TThreadHop::ToGui);
                Q_EMIT ADDPConfigured(ticket, outcome, reason);
            });

    // The wait and the quiet period bound when a search ends: a coarse timer
    // may fire 5 % early and cut off the replies the wait is there for.
    WaitTimer.setTimerType(Qt::PreciseTimer);
    WaitTimer.setInterval(RequestSpacingMs);
    WaitTimer.setSingleShot(true);
    connect(&WaitTimer, &QTimer::timeout, this, &TDiscoveryRun::OnWaitEnded);
    Timer.setTimerType(Qt::PreciseTimer);
    Timer.setInterval(QuietMs);
    Timer.setSingleShot(true);
    connect(&Timer, &QTimer::timeout, this, &TDiscoveryRun::OnQuietPeriodEnded);
    SafetyTimer.setInterval(SafetyMs);
    SafetyTimer.setSingleShot(true);
    connect(&SafetyTimer, &QTimer::timeout, this, &TDiscoveryRun::OnSafetyEnd);
    ShowTimer.setInterval(ShowIntervalMs);
    ShowTimer.setSingleShot(true);
    connect(&ShowTimer, &QTimer::timeout, this, &TDiscoveryRun::OnShowTimerEnded);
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
    const TThreadSend sent(TThreadHop::ToEngine);
    Q_EMIT FControl.ConfigureADDP(ticket, request);
    return ticket;
}

void TDiscoveryRun::CancelADDP(quint64 ticket) {
    Q_ASSERT(QThread::currentThread() == thread());
    const TThreadSend sent(TThreadHop::ToEngine);
    Q_EMIT FControl.CancelADDP(ticket);
}

namespace {

QString ReachKey(const QString& localIP, const QString& ip) {
    return localIP + QChar(0x1F) + ip;
}

} // namespace

QString TDiscoveryRun::ReachedFromOf(const TDevice& device) const {
    return FReachedFrom.value(ReachKey(device.LocalIP, device.IP));
}

void TDiscoveryRun::SetReachedFrom(const QString& localIP, const QString& moduleIP,
                                   const QString& from) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (from.isEmpty())
        FReachedFrom.remove(ReachKey(localIP, moduleIP));
    else
        FReachedFrom.insert(ReachKey(localIP, moduleIP), from);
    bool changed = false;
    for (TDeviceList* list : {&FDevices, &FHeld, &FLost}) {
        for (TDevice& device : *list) {
            if (device.LocalIP == localIP && device.IP == moduleIP && device.ReachedFrom != from) {
                device.ReachedFrom = from;
                changed = true;
            }
        }
    }
    // During a search its next show brings it.
    if (changed && !FBusy)
        Q_EMIT DevicesChanged();
}

void TDiscoveryRun::SetSafetyMs(int milliseconds) {
    SafetyTimer.setInterval(milliseconds);
}

void TDiscoveryRun::SetOverflowSource(std::function<std::optional<quint64>()> source) {
    FOverflowSource = std::move(source);
}

void TDiscoveryRun::Start() {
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
    ShowTimer.stop();
    FShowAnswersPending = false;
    FListening = false;
    FStopping = false;
    FShowAll = false;
    FFinishedSent = false;
    FQueriedCount = 0;
    FOutstanding = 0;
    FAsks.clear();
    FAsksByIP.clear();
    FSendingAddresses = false;
    FUnusablePorts.clear();
    FFailedSends.clear();
    FProblems.clear();
    FCrowded.clear();
    FCrowdedIndex.clear();
    HoldShown();
    FNICs.ClearDevices();
    FDevices.clear();
    FLost.clear();
    FShowLost = true;
    FHasPrevious = FHasEnded;
    FPrevious = FKnown;
    FPreviousByAddress.clear();
    for (auto it = FPrevious.cbegin(); it != FPrevious.cend(); ++it) {
        const QString byAddress = DeviceAddressIdentity(it.value().Record);
        // A module the last search found outranks one only remembered.
        if (!FPreviousByAddress.contains(byAddress) || it.value().Misses == 0)
            FPreviousByAddress.insert(byAddress, it.key());
    }
    FSettled.clear();

    RefreshNICs();
    FNoConnection = std::none_of(FNICs.NICs().cbegin(), FNICs.NICs().cend(),
                                 [](const TNIC& nic) { return !nic.Remote; });
    if (!addresses.isEmpty()) {
        TNIC remote;
        remote.Remote = true;
        remote.IP = QString(); // the LocalIP of every record found by address
        remote.Description = description;
        remote.OperStatus = 1; // shown as a connection that is up
        FNICs.Append(std::move(remote));
    }
    if (FNICs.Count() == 0) {
        // A search like any other, over at once: the busy state comes and
        // goes, and the lists show that nothing was searched, not what an
        // earlier search left (its modules held or lost as after any search).
        FBusy = true;
        Q_EMIT BusyChanged(true);
        CompareWithPrevious();
        TrimHeld();
        FFinishedSent = true;
        FShowAll = true;
        RestoreIdle();
        ShowDevices();
        Q_EMIT SearchFinished();
        return;
    }

    FBusy = true;
    Q_EMIT BusyChanged(true);
    FSearching = true;
    FOverflowsAtStart = FOverflowSource ? FOverflowSource() : std::nullopt;
    FEngineThread.Start();
    {
        const TThreadSend sent(TThreadHop::ToEngine);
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

void TDiscoveryRun::OnAddressesSent(quint64 generation) {
    ThreadReceived(TThreadHop::ToGui);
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

void TDiscoveryRun::OnWaitEnded() {
    FInRequestLoop = false;
    SafetyTimer.start();
    CheckFinished();
}

void TDiscoveryRun::OnReplies(quint64 generation, std::uint8_t kind,
                              const QList<TDevice>& records) {
    Q_ASSERT(QThread::currentThread() == thread());
    ThreadReceived(TThreadHop::ToGui);
    const TDiscoveryProtocol* protocol = ProtocolOf(kind);
    // Replies the engine hands over after the end (what its sockets still
    // held at the safety end) are left out: the search's results are out, its
    // problems said, and no controller would be asked about them. The next
    // search finds those modules again.
    if (generation != FGeneration || !protocol || FFinishedSent)
        return;
    bool changed = false;
    for (TDevice record : records) {
        // A reply to the requests by address from a connection's own subnet
        // came through that connection: it is that connection's module, one
        // record with whatever the broadcast found, never a copy of it.
        if (record.LocalIP.isEmpty())
            record.LocalIP = ConnectionHolding(FNICs.NICs(), record.IP);
        const bool room =
            FDevices.IndicesAt(record.LocalIP, record.IP).size() < MaxRecordsPerAddress;
        const QString localIP = room ? QString() : record.LocalIP;
        const QString ip = room ? QString() : record.IP;
        const QString mac = room ? QString() : DeviceMAC(record).toUpper();
        // A flood repeats itself each round of requests: a reply of a kind and
        // MAC left out before is left out again, without a look at the
        // records (the address takes no new ones, and theirs only complete).
        const QString leftOutKey = room ? QString() : QChar(u'0' + kind) + mac;
        if (!room) {
            const auto at = FCrowdedIndex.constFind(localIP + QChar(0x1F) + ip);
            if (at != FCrowdedIndex.cend() && FCrowded[*at].LeftOutKeys.contains(leftOutKey))
                continue;
        }
        switch (protocol->Merge(FDevices, std::move(record), room)) {
        case TMergeResult::Added:
        case TMergeResult::Completed:
            changed = true;
            break;
        case TMergeResult::Repeated:
            break;
        case TMergeResult::Refused: {
            const QString key = localIP + QChar(0x1F) + ip;
            auto at = FCrowdedIndex.constFind(key);
            if (at == FCrowdedIndex.cend()) {
                at = FCrowdedIndex.insert(key, FCrowded.size());
                FCrowded.append({localIP, ip, {}, {}});
            }
            FCrowded[*at].LeftOutKeys.insert(leftOutKey);
            if (!mac.isEmpty())
                FCrowded[*at].LeftOut.insert(mac);
            break;
        }
        }
    }
    FSettled.resize(FDevices.size(), false);
    for (qsizetype index = FQueriedCount; index < FDevices.size(); ++index)
        FDevices[index].ReachedFrom = ReachedFromOf(FDevices[index]);
    // Found and not yet taken by a query: its controller is to be asked (a
    // reply may also have made a record standalone before that).
    for (qsizetype index = FQueriedCount; index < FDevices.size(); ++index)
        FDevices[index].Asking = FDevices[index].Standalone == 0 ? 1 : 0;
    // A new module, or one that completed, waits for the quiet period before
    // its controller is asked, however late its reply came; repeats change
    // nothing and do not hold the search up.
    if (changed && FListening)
        Timer.start();
    if (changed)
        ShowSoon(FShowAll);
}

void TDiscoveryRun::ShowSoon(bool answers) {
    FShowAnswersPending = FShowAnswersPending || answers;
    if (!ShowTimer.isActive())
        ShowTimer.start();
}

void TDiscoveryRun::OnShowTimerEnded() {
    if (FShowAnswersPending) {
        ShowDevices();
    } else {
        MarkNew();
        Q_EMIT ModulesFound();
    }
}

void TDiscoveryRun::OnQuietPeriodEnded() {
    StartQuery();
    CheckFinished();
}

void TDiscoveryRun::StartQuery() {
    bool settled = false;
    QSet<QString> addresses;
    for (qsizetype index = FQueriedCount; index < FDevices.size(); ++index) {
        TDevice& device = FDevices[index];
        if (device.Standalone != 0) {
            FSettled[index] = true;
            settled = true;
            continue;
        }
        settled = Ask(static_cast<int>(index)) || settled;
        addresses.insert(device.IP);
    }
    FQueriedCount = static_cast<int>(FDevices.size());
    // One message for all of them: a thousand would each wake the engine.
    QList<TQueryTarget> targets;
    for (const QString& ip : std::as_const(addresses))
        NextAsk(ip, targets);
    SendAsks(targets);
    if (settled)
        ShowDevices();
}

bool TDiscoveryRun::Ask(int record) {
    const TDevice& device = FDevices[record];
    const QString mac = DeviceMAC(device).toUpper();
    QList<int>& asks = FAsksByIP[device.IP];
    for (const int id : std::as_const(asks)) {
        TAsk& ask = FAsks[id];
        if (ask.LocalIP != device.LocalIP && (mac.isEmpty() || !ask.MACs.contains(mac)))
            continue;
        if (!mac.isEmpty())
            ask.MACs.insert(mac);
        if (!ask.Done) {
            ask.Records.append(record);
            return false;
        }
        // Its reply came after the exchange had ended: the answer holds for it.
        Settle(record, ask.Answer);
        return true;
    }
    TAsk ask;
    ask.IP = device.IP;
    ask.LocalIP = device.LocalIP;
    // From the connection's address in the module's subnet, so the connection
    // the module was found on carries the exchange; a module found by address
    // is reached the way the system routes to it.
    for (const TNIC& nic : FNICs.NICs()) {
        if (!nic.Remote && nic.IP == device.LocalIP) {
            ask.Source = QuerySourceAddress(nic, device.IP);
            break;
        }
    }
    if (ask.Source.isEmpty())
        ask.Source = device.LocalIP;
    // A module outside the subnets answers only to an address in its own.
    if (const QString from = ReachedFromOf(device); !from.isEmpty())
        ask.Source = from;
    if (!mac.isEmpty())
        ask.MACs.insert(mac);
    ask.Records.append(record);
    asks.append(static_cast<int>(FAsks.size()));
    FAsks.append(std::move(ask));
    ++FOutstanding;
    return false;
}

void TDiscoveryRun::NextAsk(const QString& ip, QList<TQueryTarget>& targets) {
    for (const int id : FAsksByIP.value(ip)) {
        TAsk& ask = FAsks[id];
        if (ask.Done)
            continue;
        if (ask.Sent)
            return; // the address is busy: the next one goes when this one ends
        ask.Sent = true;
        targets.append({id, ask.IP, ask.Source});
        return;
    }
}

void TDiscoveryRun::SendAsks(const QList<TQueryTarget>& targets) {
    if (targets.isEmpty())
        return;
    const TThreadSend sent(TThreadHop::ToEngine);
    Q_EMIT FControl.Query(FGeneration, targets);
}

void TDiscoveryRun::OnAnswered(quint64 generation, int id,
                               const std::optional<TIdentification>& identification) {
    Q_ASSERT(QThread::currentThread() == thread());
    ThreadReceived(TThreadHop::ToGui);
    if (generation != FGeneration || id < 0 || id >= FAsks.size() || FAsks[id].Done)
        return;
    TAsk& ask = FAsks[id];
    ask.Done = true;
    ask.Answer = identification;
    --FOutstanding;
    for (const int record : std::as_const(ask.Records))
        Settle(record, identification);
    ask.Records.clear();
    QList<TQueryTarget> next;
    NextAsk(ask.IP, next);
    SendAsks(next);
    // Its rows show soon, while other controllers are still being asked.
    ShowSoon(true);
    CheckFinished();
}

void TDiscoveryRun::Settle(int record, const std::optional<TIdentification>& identification) {
    TDevice& device = FDevices[record];
    if (identification)
        ApplyIdentification(device, *identification);
    else
        device.NoAnswer = 1;
    device.Asking = 0;
    FSettled[record] = true;
}

void TDiscoveryRun::OnListeningStopped(quint64 generation) {
    ThreadReceived(TThreadHop::ToGui);
    if (generation != FGeneration || !FStopping)
        return;
    FStopping = false;
    // The last hand-over may have brought modules no controller was asked about.
    if (FQueriedCount < FDevices.size() && !FFinishedSent)
        StartQuery();
    CheckFinished();
}

void TDiscoveryRun::OnPortUnusable(quint64 generation, std::uint16_t port, const QString& address) {
    ThreadReceived(TThreadHop::ToGui);
    if (generation != FGeneration)
        return;
    const QPair<std::uint16_t, QString> key{port, address};
    if (FUnusablePorts.contains(key))
        return;
    FUnusablePorts.insert(key);
    Q_EMIT PortUnusable(port, address);
}

void TDiscoveryRun::OnSendFailed(quint64 generation, std::uint16_t, const QString& address,
                                 const TSystemError& reason) {
    ThreadReceived(TThreadHop::ToGui);
    if (generation != FGeneration || FFailedSends.contains(address))
        return;
    FFailedSends.insert(address);
    Report({TSearchProblem::TKind::SendFailed, address, reason, 0});
}

void TDiscoveryRun::Report(const TSearchProblem& problem) {
    FProblems.append(problem);
    Q_EMIT Problem(problem);
}

void TDiscoveryRun::CheckNeighbourTable() {
    if (!FOverflowsAtStart || !FOverflowSource)
        return;
    const std::optional<quint64> now = FOverflowSource();
    if (now && *now > *FOverflowsAtStart)
        Report({TSearchProblem::TKind::NeighbourTableFull, {}, {}, int(*now - *FOverflowsAtStart)});
    FOverflowsAtStart.reset();
}

void TDiscoveryRun::ReportCrowdedAddresses() {
    // One problem per module address, also when it flooded several
    // connections: the largest figures of them.
    QList<TSearchProblem> problems;
    QHash<QString, qsizetype> byIP;
    for (const TCrowdedAddress& crowded : std::as_const(FCrowded)) {
        QSet<QString> macs = crowded.LeftOut;
        const QList<qsizetype> listed = FDevices.IndicesAt(crowded.LocalIP, crowded.IP);
        for (const qsizetype index : listed) {
            if (const QString mac = DeviceMAC(FDevices[index]).toUpper(); !mac.isEmpty())
                macs.insert(mac);
        }
        const auto it = byIP.constFind(crowded.IP);
        if (it == byIP.cend()) {
            byIP.insert(crowded.IP, problems.size());
            TSearchProblem problem;
            problem.Kind = TSearchProblem::TKind::TooManyAtAddress;
            problem.Address = crowded.IP;
            problem.Count = int(macs.size());
            problem.Listed = int(listed.size());
            problems.append(std::move(problem));
            continue;
        }
        TSearchProblem& problem = problems[*it];
        problem.Count = std::max(problem.Count, int(macs.size()));
        problem.Listed = std::max(problem.Listed, int(listed.size()));
    }
    for (const TSearchProblem& problem : std::as_const(problems))
        Report(problem);
}

void TDiscoveryRun::OnSafetyEnd() {
    RestoreIdle();
    FSearching = false;
    if (FListening) {
        FListening = false;
        const TThreadSend sent(TThreadHop::ToEngine);
        Q_EMIT FControl.StopListening(FGeneration);
    }
    // Modules found so far show even while their controllers are still being
    // asked; later answers still arrive and show. Until then they are said
    // not to answer, as the search's end says of them.
    FShowAll = true;
    for (qsizetype index = 0; index < FDevices.size(); ++index) {
        TDevice& device = FDevices[index];
        if (device.Asking != 0 && !FSettled.value(index)) {
            device.Asking = 0;
            device.NoAnswer = 1;
        }
    }
    if (!FFinishedSent) {
        CompareWithPrevious();
        TrimHeld();
        CheckNeighbourTable();
        ReportCrowdedAddresses();
        int unanswered = 0;
        for (const TAsk& ask : std::as_const(FAsks))
            unanswered += ask.Done ? 0 : 1;
        unanswered += static_cast<int>(FDevices.size()) - FQueriedCount;
        if (unanswered > 0)
            Report({TSearchProblem::TKind::TimeRanOut, {}, {}, unanswered});
    }
    ShowDevices();
    if (!FFinishedSent) {
        FFinishedSent = true;
        Q_EMIT SearchFinished();
    }
}

void TDiscoveryRun::ShowDevices() {
    ShowTimer.stop();
    FShowAnswersPending = false;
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

QString TDiscoveryRun::KnownKey(const TDevice& device) const {
    const QString identity = DeviceIdentity(device);
    if (FPrevious.contains(identity))
        return identity;
    // A module known with its MAC may answer without it (a Lantronix module
    // whose product reply was lost), and the other way round.
    const QString byAddress = DeviceAddressIdentity(device);
    const QString known = FPreviousByAddress.value(byAddress);
    if (known.isEmpty())
        return {};
    const bool withMAC = !DeviceMAC(device).isEmpty();
    const bool knownWithMAC = !DeviceMAC(FPrevious.value(known).Record).isEmpty();
    return withMAC && knownWithMAC ? QString() : known;
}

bool TDiscoveryRun::WasLost(const TDevice& device) const {
    if (FWasLost.contains(DeviceIdentity(device)))
        return true;
    // Without a MAC on one side, by its address and protocol (as KnownKey).
    const auto lost = FWasLostByAddress.constFind(DeviceAddressIdentity(device));
    return lost != FWasLostByAddress.cend() && (DeviceMAC(device).isEmpty() || !*lost);
}

void TDiscoveryRun::MarkNew() {
    if (!FHasPrevious)
        return;
    // A Lantronix module's hardware address comes with its second reply, so
    // the mark is settled anew whenever the list shows.
    for (TDevice& device : FDevices) {
        const QString key = KnownKey(device);
        if (!key.isEmpty())
            device.Change = DeviceChange::None;
        else
            device.Change = WasLost(device) ? DeviceChange::FoundAgain : DeviceChange::New;
        const QString was = key.isEmpty() ? QString() : FPrevious.value(key).Record.IP;
        device.MovedFrom = was != device.IP ? was : QString();
    }
}

void TDiscoveryRun::CompareWithPrevious() {
    QSet<QString> found;
    QHash<QString, TKnown> known;
    for (const TDevice& device : std::as_const(FDevices)) {
        const QString previous = KnownKey(device);
        if (!previous.isEmpty())
            found.insert(previous);
        TDevice record = device;
        record.Change = DeviceChange::None;
        record.MovedFrom.clear();
        known.insert(DeviceIdentity(device), {std::move(record), 0});
    }
    for (auto it = FPrevious.cbegin(); it != FPrevious.cend(); ++it) {
        if (found.contains(it.key()) || known.contains(it.key()))
            continue;
        TKnown missed = it.value();
        // One search that misses a module may have lost its datagrams; two in
        // a row say it is gone.
        if (++missed.Misses < 2) {
            known.insert(it.key(), std::move(missed));
            continue;
        }
        missed.Record.Change = DeviceChange::Lost;
        FWasLost.insert(it.key());
        FWasLostByAddress.insert(DeviceAddressIdentity(missed.Record),
                                 !DeviceMAC(missed.Record).isEmpty());
        FLost.append(std::move(missed.Record));
    }
    FKnown = std::move(known);
    FHasEnded = true;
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
        const TThreadSend sent(TThreadHop::ToEngine);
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
    TrimHeld();
    CheckNeighbourTable();
    ReportCrowdedAddresses();
    ShowDevices();
    Q_EMIT SearchFinished();
}

void TDiscoveryRun::HoldShown() {
    // Copies first: the pointers reach into FHeld itself.
    TDeviceList held;
    for (const TDevice* device : ShownRecords())
        held.append(*device);
    FHeld = std::move(held);
    IndexHeld();
    for (const TNIC& nic : FNICs.NICs()) {
        if (nic.Remote) {
            FHeldRemote = nic;
            FHeldRemote->Devices.clear();
        }
    }
}

void TDiscoveryRun::TrimHeld() {
    TDeviceList kept;
    bool remote = false;
    for (const TDevice& device : std::as_const(FHeld)) {
        // Found again (no misses), or lost now (no longer known): the run's
        // own lists show it.
        const auto known = FKnown.constFind(DeviceIdentity(device));
        if (known == FKnown.cend() || known->Misses == 0)
            continue;
        TDevice record = device;
        record.Change = DeviceChange::None;
        record.MovedFrom.clear();
        // Held while an earlier search still asked its controller: that
        // exchange ended with that search, unanswered.
        if (record.Asking != 0) {
            record.Asking = 0;
            record.NoAnswer = 1;
        }
        remote = remote || record.LocalIP.isEmpty();
        kept.append(std::move(record));
    }
    FHeld = std::move(kept);
    IndexHeld();
    for (const TDevice& device : std::as_const(FLost))
        remote = remote || device.LocalIP.isEmpty();
    if (!remote)
        FHeldRemote.reset();
}

namespace {

// What ties a record to a held one (SameModule): its address, and each of its
// MACs, on its connection.
QString HeldAddressKey(const TDevice& device) {
    return device.LocalIP + QChar(0x1F) + device.IP;
}

QString HeldMACKey(const TDevice& device, const QString& mac) {
    return device.LocalIP + QChar(0x1F) + QChar(0x1F) + mac;
}

} // namespace

void TDiscoveryRun::IndexHeld() {
    FHeldBy.clear();
    for (qsizetype i = 0; i < FHeld.size(); ++i) {
        const TDevice& device = FHeld[i];
        FHeldBy[HeldAddressKey(device)].append(i);
        for (const QString& mac : DeviceMACs(device))
            FHeldBy[HeldMACKey(device, mac)].append(i);
    }
}

QList<qsizetype> TDiscoveryRun::HeldFor(const TDevice& device) const {
    QList<qsizetype> same;
    if (FHeldBy.isEmpty())
        return same;
    QList<qsizetype> candidates = FHeldBy.value(HeldAddressKey(device));
    for (const QString& mac : DeviceMACs(device))
        candidates += FHeldBy.value(HeldMACKey(device, mac));
    for (const qsizetype i : std::as_const(candidates))
        if (!same.contains(i) && SameModule(FHeld[i], device))
            same.append(i);
    return same;
}

QList<const TDevice*> TDiscoveryRun::ShownRecords() const {
    QList<const TDevice*> shown;
    // A module's new record takes the place of its held one once it has
    // answered; until then the held one stands for it, marks and all.
    QList<bool> replaced(FHeld.size(), false);
    QList<bool> taken(FDevices.size(), false);
    for (qsizetype index = 0; index < FDevices.size(); ++index) {
        if (FShowAll || FSettled.value(index)) {
            shown.append(&FDevices[index]);
            taken[index] = true;
            for (const qsizetype i : HeldFor(FDevices[index]))
                replaced[i] = true;
        }
    }
    for (qsizetype i = 0; i < FHeld.size(); ++i)
        if (!replaced[i])
            shown.append(&FHeld[i]);
    for (qsizetype index = 0; index < FDevices.size(); ++index) {
        if (taken[index])
            continue;
        const QList<qsizetype> same = HeldFor(FDevices[index]);
        const bool behindHeld = std::any_of(same.cbegin(), same.cend(),
                                            [&replaced](qsizetype i) { return !replaced[i]; });
        if (!behindHeld)
            shown.append(&FDevices[index]);
    }
    if (FShowLost)
        for (const TDevice& device : FLost)
            shown.append(&device);
    return shown;
}