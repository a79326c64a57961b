#pragma once

#include "Utdevice.h"
#include "Utnic.h"
#include "uTCPQueryCodec.h"
#include "uTEngine.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

// One search after another over the PC's connections: the requests, the
// replies, the controllers' query and the end of a search. The main window
// drives it and shows what it holds; the command-line scanner runs the very
// same object without a window.
//
// Contract: lives on the GUI thread and is used only there; it never waits for
// another thread while a search runs. It owns the device list and the
// connection list; the engine (TEngine, on the engine thread it starts with the
// first search) hands records and answers over as values through queued
// signals, so nothing else touches the lists. Records never move while a
// search runs: pointers into the list (the connections' Devices, a tree) stay
// valid from DevicesChanged until the next SearchStarting.
class TDiscoveryRun : public QObject {
    Q_OBJECT
public:
    // Fixed pacing of a search.
    static constexpr int RequestSpacingMs =
        800;                               // after the last requests: replies come within this
    static constexpr int QuietMs = 500;    // no reply for this long: ask the controllers
    static constexpr int SafetyMs = 15000; // ends a search whose controllers never finish

    explicit TDiscoveryRun(QObject* parent = nullptr);
    // Stops the engine thread (its sockets close there) before the lists go.
    ~TDiscoveryRun() override;

    // Find (F5): sends the requests on every connection and returns; the rest
    // of the search happens in the event loop. Ignored until the wait after the
    // requests is over.
    void acFindExecute();
    // The same search, and besides it the requests by address to each of
    // these addresses (host byte order; see TEngine for the pace); with none,
    // exactly the search of Find. The modules
    // that answer them are listed under one more connection record, Remote,
    // whose Description is the description given (the addresses as written).
    // The wait after the requests starts when the last one has gone out.
    void SearchAddresses(const QList<quint32>& addresses, const QString& description);

    const TDeviceList& Devices() const { return FDevices; }
    // Modules the previous search found and the last one did not (each with
    // Change Lost). Listed under their connections, while that connection is
    // still there, until ClearLost or the next search.
    const TDeviceList& Lost() const { return FLost; }
    // True once a search has ended: from the next one on, modules it did not
    // find are New and those it does not find again are Lost.
    bool HasPrevious() const { return FHasPrevious; }
    // Takes the modules not found off the connections (Lost keeps them until
    // the next search, so nothing that shows them loses its records).
    void ClearLost();
    const TNICHolder& NICs() const { return FNICs; }
    // From Find until the first results show.
    bool Searching() const { return FSearching; }
    bool Busy() const { return FBusy; }
    bool InRequestLoop() const { return FInRequestLoop; }
    // Controllers asked in this search whose answer has not come yet.
    int QueriesOutstanding() const { return FOutstanding; }

    // Sends one ADDP configuration request the user has confirmed (see
    // TADDPConfigure) and returns its ticket; ADDPConfigured reports it. Runs
    // beside searches, which neither wait for it nor end it.
    quint64 ConfigureADDP(const TADDPConfigRequest& request);

    // Tests: where the connections come from (default: the system), and a
    // shorter safety period.
    void SetConnectionSource(std::function<QList<TNIC>()> source);
    void SetSafetyMs(int milliseconds);

Q_SIGNALS:
    // Emitted before the lists are emptied: drop every pointer into them now.
    void SearchStarting();
    // The busy state (hourglass, Find disabled) begins or ends.
    void BusyChanged(bool busy);
    // The lists hold more to show: a controller's answer, the end of a search.
    void DevicesChanged();
    // The search is over: the wait after the requests has passed, then the
    // quiet period with no controller still being asked; or the safety end; or
    // there was no connection to search.
    void SearchFinished();
    // A protocol's socket could not be bound on this connection's address; the
    // search went on without it. Once per port and address in a search.
    void PortUnusable(std::uint16_t port, const QString& address);
    void ADDPConfigured(quint64 ticket, TADDPOutcome outcome);

private:
    int RefreshNICs();
    void WMAddressesSent(quint64 generation);
    // Marks the found modules New (not found by the previous search); at the
    // end, also lists what the previous search found and this one did not.
    void MarkNew();
    void CompareWithPrevious();
    void WMDiscoveryReply(quint64 generation, std::uint8_t kind, const QList<TDevice>& records);
    void WMTCPQueryDone(quint64 generation, int index,
                        const std::optional<TIdentification>& identification);
    void WMListeningStopped(quint64 generation);
    void WMPortUnusable(quint64 generation, std::uint16_t port, const QString& address);
    void WaitTimerTimer();
    void TimerTimer();
    void SafetyTimerTimer();
    void RestoreIdle();
    void StartQuery();
    void ShowDevices();
    void CheckFinished();
    void Finish();

    TDeviceList FDevices;
    TDeviceList FLost;
    // The modules the search before this one found, and those the last ended
    // search found (the next search's previous), by DeviceIdentity.
    QHash<QString, TDevice> FPrevious;
    bool FHasPrevious = false;
    QHash<QString, TDevice> FLastFound;
    bool FHasLastFound = false;
    bool FShowLost = true;
    // Per record: shown in the tree (its answer came, or it needs none).
    QList<bool> FSettled;
    TNICHolder FNICs;
    std::function<QList<TNIC>()> FConnectionSource;
    TEngineControl FControl;
    TEngineThread FEngineThread; // runs the engine from the first search on
    QTimer WaitTimer;            // the wait after the last requests
    QTimer Timer;                // the quiet period
    QTimer SafetyTimer;

    bool FSearching = false;
    bool FBusy = false;
    bool FInRequestLoop = false;    // requests sent, their wait not over yet
    bool FSendingAddresses = false; // the requests by address are still going out
    bool FListening = false;        // the engine listens for replies of this search
    bool FStopping = false;         // the engine hands over its last replies
    bool FShowAll = false;          // after the end every record shows, answered or not
    bool FFinishedSent = false;
    // Records before this index have been taken by a query of this search (or
    // need none); later ones arrived since.
    int FQueriedCount = 0;
    int FOutstanding = 0;
    QSet<QPair<std::uint16_t, QString>> FUnusablePorts;
    // Tells messages of an earlier search from those of this search.
    quint64 FGeneration = 0;
    quint64 FADDPTicket = 0;
};
