#pragma once

#include "Utdevice.h"
#include "Utnic.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>

class TDigiThread;
class TQELThread;
class TTCPThread;
class TXPortThread;

// One search after another over the PC's connections: the request loop, the
// replies, the TCP query of the controllers and the end of a search. The main
// window drives it and shows what it holds; the command-line scanner runs the
// very same object without a window.
//
// Contract: lives on the GUI thread and is used only there. It owns the device
// list and the connection list; the workers write the device list only through
// the GUI thread (see TBaseThread), and the TCP query works on copies, so
// nothing else ever touches the list. Pointers into the list (the connections'
// Devices, a tree) are valid from DevicesChanged until SearchStarting.
class TDiscoveryRun : public QObject {
    Q_OBJECT
public:
    // Fixed pacing of a search.
    static constexpr int RequestSpacingMs = 800; // per connection: replies come within this
    static constexpr int QuietMs = 500;          // no reply for this long: ask the controllers
    static constexpr int SafetyMs = 15000;       // ends a search no TCP query ends

    explicit TDiscoveryRun(QObject* parent = nullptr);
    ~TDiscoveryRun() override;

    // Find (F5). Returns after the request loop; the rest of the search happens
    // in the event loop. Ignored while a request loop runs.
    void acFindExecute();

    const TDeviceList& Devices() const { return FDevices; }
    const TNICHolder& NICs() const { return FNICs; }
    bool Searching() const { return FSearching; }
    bool Busy() const { return FBusy; }
    bool InRequestLoop() const { return FInRequestLoop; }

Q_SIGNALS:
    // Emitted before the lists are emptied: drop every pointer into them now.
    void SearchStarting();
    // The busy state (hourglass, Find disabled) begins or ends.
    void BusyChanged(bool busy);
    // The lists hold results to show (end of a TCP query, safety end).
    void DevicesChanged();
    // The search is over: the request loop has ended and the last TCP query has
    // ended with no reply since, or the safety end came, or there was no
    // connection to search.
    void SearchFinished();

protected:
    bool event(QEvent* event) override;

private:
    int RefreshNICs();
    void WaitPumping(int milliseconds);
    void WMDiscoveryReply();
    void WMTCPQueryDone();
    void TimerTimer();
    void SafetyTimerTimer();
    void RestoreIdle();
    void SetWorkersActive(bool active);
    void StartQuery();
    void CheckFinished();

    TDeviceList FDevices;
    TNICHolder FNICs;
    std::unique_ptr<TDigiThread> FDigiThread;
    std::unique_ptr<TXPortThread> FXPortThread;
    std::unique_ptr<TQELThread> FQELThread;
    std::unique_ptr<TTCPThread> FTCPThread;
    QTimer Timer;
    QTimer SafetyTimer;

    bool FSearching = false;
    bool FBusy = false;
    bool FInRequestLoop = false;
    bool FQueryPending = false; // the quiet period ended while a query ran
    bool FQueryEnded = false;   // a query of this search has ended
    bool FFinishedSent = false;
    bool FClosing = false; // being destroyed: late notifications are ignored
    // Records before this index have been taken by a query of this search (or
    // need none); later ones arrived since. Only the untaken part is asked.
    int FQueriedCount = 0;
    // Tells a query of an earlier search from one of this search.
    std::uint64_t FGeneration = 0;
};
