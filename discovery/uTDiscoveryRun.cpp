#include "uTDiscoveryRun.h"

#include "Umessages.h"
#include "uSynchronize.h"
#include "uTCPQueryCodec.h"
#include "uTDigiThread.h"
#include "uTQELThread.h"
#include "uTTCPThread.h"
#include "uTXPortThread.h"

#include <QEvent>
#include <QEventLoop>

#include <algorithm>

TDiscoveryRun::TDiscoveryRun(QObject* parent) : QObject(parent) {
    FDigiThread = std::make_unique<TDigiThread>(this, FDevices);
    FXPortThread = std::make_unique<TXPortThread>(this, FDevices);
    FQELThread = std::make_unique<TQELThread>(this, FDevices);

    Timer.setInterval(QuietMs);
    Timer.setSingleShot(true);
    connect(&Timer, &QTimer::timeout, this, &TDiscoveryRun::TimerTimer);
    SafetyTimer.setInterval(SafetyMs);
    SafetyTimer.setSingleShot(true);
    connect(&SafetyTimer, &QTimer::timeout, this, &TDiscoveryRun::SafetyTimerTimer);
}

TDiscoveryRun::~TDiscoveryRun() {
    FClosing = true;
    Timer.stop();
    SafetyTimer.stop();
    // A running query is cancelled and waited for; then the workers go, each
    // stopping its endpoint; the lists they write to go last.
    FTCPThread.reset();
    FQELThread.reset();
    FXPortThread.reset();
    FDigiThread.reset();
}

bool TDiscoveryRun::event(QEvent* event) {
    if (event->type() == WM_DISCOVERY_REPLY) {
        if (!FClosing)
            WMDiscoveryReply();
        return true;
    }
    if (event->type() == WM_TCP_QUERY_DONE) {
        if (!FClosing)
            WMTCPQueryDone();
        return true;
    }
    return QObject::event(event);
}

void TDiscoveryRun::acFindExecute() {
    if (FInRequestLoop)
        return;
    Q_EMIT SearchStarting();

    // Whatever an earlier search left running belongs to lists we now empty.
    ++FGeneration;
    if (FTCPThread)
        FTCPThread->Cancel();
    Timer.stop();
    SafetyTimer.stop();
    FQueryPending = false;
    FQueryEnded = false;
    FFinishedSent = false;
    FQueriedCount = 0;
    FNICs.ClearDevices();
    FDevices.clear();

    if (RefreshNICs() == 0) {
        FFinishedSent = true;
        Q_EMIT SearchFinished();
        return;
    }

    FBusy = true;
    Q_EMIT BusyChanged(true);
    FSearching = true;
    SetWorkersActive(true);

    QStringList addresses;
    for (const TNIC& nic : FNICs.NICs()) {
        if (nic.IP != QStringLiteral("0.0.0.0"))
            addresses.append(nic.IP);
    }
    FInRequestLoop = true;
    const std::uint64_t generation = FGeneration;
    for (const QString& address : addresses) {
        FDigiThread->Discover(address);
        FQELThread->Discover(address);
        FXPortThread->Discover(address);
        WaitPumping(RequestSpacingMs);
        if (FClosing || generation != FGeneration)
            return;
    }
    FInRequestLoop = false;

    SafetyTimer.start();
    // A query that ended during the loop left the endpoints listening and the
    // window busy; the loop is over now.
    if (FQueryEnded && !FTCPThread && !FQueryPending && !Timer.isActive()) {
        SetWorkersActive(false);
        RestoreIdle();
    }
    CheckFinished();
}

int TDiscoveryRun::RefreshNICs() {
    FNICs.Refresh();
    return FNICs.Count();
}

void TDiscoveryRun::WaitPumping(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void TDiscoveryRun::WMDiscoveryReply() {
    Timer.start(); // the quiet period starts anew
}

void TDiscoveryRun::TimerTimer() {
    Timer.stop();
    if (FTCPThread) {
        // One query at a time: this one starts when the running one has ended.
        FQueryPending = true;
        return;
    }
    StartQuery();
}

void TDiscoveryRun::StartQuery() {
    QList<TQueryTarget> targets;
    for (qsizetype index = FQueriedCount; index < FDevices.size(); ++index) {
        TDevice& device = FDevices[index];
        if (device.Standalone != 0)
            continue;
        device.NoAnswer = 1;
        targets.append({static_cast<int>(index), device.IP, device.LocalIP});
    }
    FQueriedCount = static_cast<int>(FDevices.size());
    FTCPThread = std::make_unique<TTCPThread>(this, std::move(targets), FGeneration);
    FTCPThread->start();
}

void TDiscoveryRun::WMTCPQueryDone() {
    if (!FTCPThread)
        return;
    // The thread posted this as its last act; it is ending or has ended.
    WaitServingSynchronize(*FTCPThread);
    const std::uint64_t generation = FTCPThread->Generation();
    const QList<TQueryResult> results = FTCPThread->TakeResults();
    FTCPThread.reset();

    if (generation == FGeneration) {
        for (const TQueryResult& result : results) {
            if (result.Identification && result.Index < FDevices.size())
                ApplyIdentification(FDevices[result.Index], *result.Identification);
        }
        FQueryEnded = true;
        // While the request loop runs, the endpoints listen on the connection
        // being probed; closing them now would lose its replies.
        if (!FInRequestLoop) {
            SetWorkersActive(false);
            RestoreIdle();
        }
        FSearching = false;
        // Records that arrived after this query started keep their places at
        // the end: the next query takes them from there.
        std::sort(FDevices.begin(), FDevices.begin() + FQueriedCount, DeviceGreaterByIP);
        FNICs.AssignDevices(FDevices);
        Q_EMIT DevicesChanged();
    }

    if (FQueryPending) {
        FQueryPending = false;
        StartQuery();
    }
    CheckFinished();
}

void TDiscoveryRun::SafetyTimerTimer() {
    if (FBusy)
        RestoreIdle();
    FSearching = false;
    SetWorkersActive(false);
    SafetyTimer.stop();
    // Modules found so far are shown even when their query has not ended yet; a
    // running query's results are placed by position, so the list is sorted only
    // when none runs.
    if (!FTCPThread)
        std::sort(FDevices.begin(), FDevices.begin() + FQueriedCount, DeviceGreaterByIP);
    FNICs.AssignDevices(FDevices);
    Q_EMIT DevicesChanged();
    if (!FFinishedSent) {
        FFinishedSent = true;
        Q_EMIT SearchFinished();
    }
}

void TDiscoveryRun::RestoreIdle() {
    if (!FBusy)
        return;
    FBusy = false;
    Q_EMIT BusyChanged(false);
}

void TDiscoveryRun::SetWorkersActive(bool active) {
    for (TBaseThread* worker :
         {static_cast<TBaseThread*>(FDigiThread.get()), static_cast<TBaseThread*>(FQELThread.get()),
          static_cast<TBaseThread*>(FXPortThread.get())}) {
        try {
            worker->SetActive(active);
        } catch (...) {
            // A binding kept from the previous search whose address has gone: the
            // request loop binds each connection afresh, so the search goes on.
        }
    }
}

void TDiscoveryRun::CheckFinished() {
    if (FFinishedSent || FInRequestLoop || !FQueryEnded || FTCPThread || FQueryPending ||
        Timer.isActive() || FQueriedCount < FDevices.size())
        return;
    FFinishedSent = true;
    Q_EMIT SearchFinished();
}
