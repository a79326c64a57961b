#pragma once

#include "connections.h"
#include "controller_query_codec.h"
#include "device_record.h"
#include "engine.h"
#include "system_error.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

// Why a search's results may be incomplete, besides the ports it could not
// use. The window and the scanner say it in the user's words.
struct TSearchProblem {
    enum class TKind {
        // The system refused to send the requests from Address (empty: the
        // requests by address); Reason is what it said.
        SendFailed,
        // The system's neighbour table overflowed during the search: it drops
        // datagrams it has reported as sent, so modules may be missing.
        NeighbourTableFull,
        // The safety end came with Count controllers not yet answered.
        TimeRanOut,
        // Count different hardware addresses answered from Address (a module's
        // address, on one connection or by address); Listed of them have a
        // record (TDiscoveryRun::MaxRecordsPerAddress), the rest were left out.
        TooManyAtAddress,
    };
    TKind Kind = TKind::SendFailed;
    QString Address;
    TSystemError Reason;
    int Count = 0;
    int Listed = 0;
};
Q_DECLARE_METATYPE(TSearchProblem)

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
        800;                                  // after the last requests: replies come within this
    static constexpr int QuietMs = 500;       // no reply for this long: ask the controllers
    static constexpr int ShowIntervalMs = 50; // the lists show changes at most this often
    static constexpr int SafetyMs = 15000;    // ends a search whose controllers never finish
    // Records kept per connection and address (each protocol's replies
    // together). Factory-fresh modules sharing one address are a handful; far
    // more is a broken module or a looping bridge answering with ever new
    // MACs, and every record at an address carries the others in its conflict
    // row, so thousands of them would grow with their square. 64 is ample for
    // the real case; the rest are counted (TSearchProblem::TooManyAtAddress).
    static constexpr int MaxRecordsPerAddress = 64;

    explicit TDiscoveryRun(QObject* parent = nullptr);
    // Stops the engine thread (its sockets close there) before the lists go.
    ~TDiscoveryRun() override;

    // Find (F5): sends the requests on every connection and returns; the rest
    // of the search happens in the event loop. Ignored until the wait after the
    // requests is over.
    void Start();
    // The same search, and besides it the requests by address to each of
    // these addresses (host byte order; see TEngine for the pace); with none,
    // exactly the search of Find. The modules
    // that answer them are listed under one more connection record, Remote,
    // whose Description is the description given (the addresses as written).
    // The wait after the requests starts when the last one has gone out.
    void SearchAddresses(const QList<quint32>& addresses, const QString& description);

    const TDeviceList& Devices() const { return FDevices; }
    // Modules that two searches in a row, the last one included, did not find
    // (each with Change Lost); one search that misses a module (a lost datagram)
    // does not make it lost. Listed under their connections, while that
    // connection is still there, until ClearLost or the next search.
    const TDeviceList& Lost() const { return FLost; }
    // True once a search has ended: from the next one on, modules no earlier
    // search found are New, and those found at another address carry MovedFrom.
    bool HasPrevious() const { return FHasPrevious; }
    // Takes the modules not found off the connections (Lost keeps them until
    // the next search, so nothing that shows them loses its records).
    void ClearLost();
    // Whether Lost is still shown (until ClearLost or the next search).
    bool ShowsLost() const { return FShowLost; }
    // What an earlier search showed and this one has not replaced: copies of
    // the records on screen when this search started, each held until its
    // module answers again in this search (its new record is the same module:
    // SameModule), and shown in its stead until then. Once the search has ended, only the
    // modules it missed for the first time (one miss may be lost datagrams:
    // shown, unmarked, until the next search); the lost are in Lost.
    const TDeviceList& Held() const { return FHeld; }
    // The "Other networks" record of an earlier search when this one searched
    // no addresses: the held and lost modules found by address stay under it
    // instead of vanishing. Its Devices list is empty.
    const std::optional<TNIC>& HeldRemote() const { return FHeldRemote; }
    // Every record to show now, each once, as pointers into Devices, Lost and
    // Held (valid until the next change of the run): the answered records (all
    // of them once the search has ended), the held ones not yet answered
    // again, the records found but not yet answered that replace no held one
    // (a module shows as soon as it is found), then Lost while it is shown.
    QList<const TDevice*> ShownRecords() const;
    const TNICHolder& NICs() const { return FNICs; }
    // The current (or last) search had no connection of the PC's own to
    // search: there was none at all (the modules found by address aside).
    bool NoConnection() const { return FNoConnection; }
    // What kept the current (or last) search from being complete.
    const QList<TSearchProblem>& Problems() const { return FProblems; }
    // From Find until the first results show.
    bool Searching() const { return FSearching; }
    bool Busy() const { return FBusy; }
    bool InRequestLoop() const { return FInRequestLoop; }
    // Controller exchanges of this search not ended yet (asked, or waiting for
    // their address to be free).
    int QueriesOutstanding() const { return FOutstanding; }

    // Sends one ADDP configuration request the user has confirmed (see
    // TADDPConfigure) and returns its ticket; ADDPConfigured reports it. Runs
    // beside searches, which neither wait for it nor end it.
    quint64 ConfigureADDP(const TADDPConfigRequest& request);
    // Stops that request before any repetition of it goes out; a later
    // request to the same module is sent after the stop. ADDPConfigured
    // reports it as Stopped (unless its outcome was already on its way).
    void CancelADDP(quint64 ticket);

    // The module at moduleIP on the connection localIP is reached through
    // the PC's temporary address from (TReach): its controller is asked from
    // there from the next search on, and its records carry ReachedFrom at
    // once. An empty from ends it.
    void SetReachedFrom(const QString& localIP, const QString& moduleIP, const QString& from);

    // Tests: where the connections come from (default: the system), and a
    // shorter safety period.
    void SetConnectionSource(std::function<QList<TNIC>()> source);
    void SetSafetyMs(int milliseconds);
    // Where the system's count of neighbour-table overflows comes from
    // (default: the system; nullopt where it cannot be read). Read when a
    // search starts and when it ends: a rise says datagrams may have been
    // dropped (NeighbourTableFull).
    void SetOverflowSource(std::function<std::optional<quint64>()> source);

Q_SIGNALS:
    // Emitted before the lists are emptied: drop every pointer into them now.
    void SearchStarting();
    // The busy state (hourglass, Find disabled) begins or ends.
    void BusyChanged(bool busy);
    // The lists hold more to show: a controller's answer, the end of a search.
    void DevicesChanged();
    // Replies brought modules (or completed one) that no controller has
    // answered for yet: ShownRecords holds them. During a search only.
    void ModulesFound();
    // The search is over: the wait after the requests has passed, then the
    // quiet period with no controller still being asked; or the safety end; or
    // there was no connection to search.
    void SearchFinished();
    // A protocol's socket could not be bound on this connection's address; the
    // search went on without it. Once per port and address in a search.
    void PortUnusable(std::uint16_t port, const QString& address);
    // Something kept this search from finding or asking everything; the search
    // goes on (once per kind and address in a search). Problems() holds them all.
    void Problem(const TSearchProblem& problem);
    void ADDPConfigured(quint64 ticket, TADDPOutcome outcome, const TSystemError& reason);

private:
    // One exchange with the controller at an address: the records that take
    // its answer, and whether it ended. A controller may take one client at
    // a time (as serial tunnels do), so an address has one exchange at a time
    // in a search: records on another connection of the same LAN, of another
    // protocol, or found by address join it (same connection or same MAC);
    // others wait until it ends and get one of their own.
    struct TAsk {
        QString IP;
        QString LocalIP; // the connection of the record that opened it
        QString Source;  // the PC's address it leaves from
        QSet<QString> MACs;
        QList<int> Records;
        bool Sent = false;
        bool Done = false;
        std::optional<TIdentification> Answer;
    };
    // What the searches so far know of a module, by DeviceIdentity.
    struct TKnown {
        TDevice Record;
        int Misses = 0; // searches in a row that did not find it
    };

    int RefreshNICs();
    void OnAddressesSent(quint64 generation);
    // Marks the found modules New (not known from earlier searches), found
    // again (marked lost by an earlier search of the run) or moved.
    void MarkNew();
    bool WasLost(const TDevice& device) const;
    void CompareWithPrevious();
    // The key in FPrevious of the module this record is, or an empty text.
    QString KnownKey(const TDevice& device) const;
    void OnReplies(quint64 generation, std::uint8_t kind, const QList<TDevice>& records);
    void OnAnswered(quint64 generation, int ask,
                    const std::optional<TIdentification>& identification);
    void OnListeningStopped(quint64 generation);
    void OnPortUnusable(quint64 generation, std::uint16_t port, const QString& address);
    void OnSendFailed(quint64 generation, std::uint16_t port, const QString& address,
                      const TSystemError& reason);
    void OnWaitEnded();
    void OnQuietPeriodEnded();
    void OnSafetyEnd();
    void Report(const TSearchProblem& problem);
    void CheckNeighbourTable();
    // Reports every address that answered with more records than it may keep.
    void ReportCrowdedAddresses();
    void RestoreIdle();
    void StartQuery();
    // Joins the record to the exchange of its address, or opens one; true when
    // that exchange has already ended and the record took its answer.
    bool Ask(int record);
    // The exchange of ip that may go now, if any, joins targets: one per
    // address at a time.
    void NextAsk(const QString& ip, QList<TQueryTarget>& targets);
    void SendAsks(const QList<TQueryTarget>& targets);
    void Settle(int record, const std::optional<TIdentification>& identification);
    void ShowDevices();
    // Answers and replies come hundreds a second on a large site: the lists
    // are brought up to date (ShowDevices, or for replies alone MarkNew and
    // ModulesFound) at most once per ShowIntervalMs. ShowDevices itself does
    // what is pending at once; a search's end always does.
    void ShowSoon(bool answers);
    void OnShowTimerEnded();
    // Copies what is on screen into FHeld as a search starts.
    void HoldShown();
    // After the end: keeps held only the modules missed for the first time.
    void TrimHeld();
    // FHeldBy anew, after FHeld changed.
    void IndexHeld();
    // The held records that are the same module as device (SameModule).
    QList<qsizetype> HeldFor(const TDevice& device) const;
    void CheckFinished();
    void Finish();

    TDeviceList FDevices;
    TDeviceList FLost;
    TDeviceList FHeld;
    // The held records by their address and by each of their MACs, on their
    // connection: a large site's window asks for ShownRecords many times a
    // second, and no record is compared with every held one.
    QHash<QString, QList<qsizetype>> FHeldBy;
    std::optional<TNIC> FHeldRemote;
    // What the searches before this one knew (the mark of New and MovedFrom
    // compare with it), and what they know once this one has ended.
    QHash<QString, TKnown> FPrevious;
    // DeviceAddressIdentity -> key in FPrevious, for records without a MAC.
    QHash<QString, QString> FPreviousByAddress;
    QHash<QString, TKnown> FKnown;
    // The modules this run has marked Lost, by DeviceIdentity, and by
    // DeviceAddressIdentity (whether that record had a MAC): back, they are
    // found again rather than new.
    QSet<QString> FWasLost;
    QHash<QString, bool> FWasLostByAddress;
    bool FHasPrevious = false;
    bool FHasEnded = false; // a search has ended in this run
    bool FShowLost = true;
    // Per record: shown in the tree (its answer came, or it needs none).
    QList<bool> FSettled;
    TNICHolder FNICs;
    std::function<QList<TNIC>()> FConnectionSource;
    std::function<std::optional<quint64>()> FOverflowSource;
    std::optional<quint64> FOverflowsAtStart;
    TEngineControl FControl;
    TEngineThread FEngineThread; // runs the engine from the first search on
    QTimer WaitTimer;            // the wait after the last requests
    QTimer Timer;                // the quiet period
    QTimer SafetyTimer;
    QTimer ShowTimer; // coalesces updates of the lists (ShowSoon)
    bool FShowAnswersPending = false;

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
    QList<TAsk> FAsks; // by the number the engine answers with
    // The temporary addresses modules are reached from, by LocalIP and IP.
    QHash<QString, QString> FReachedFrom;
    QString ReachedFromOf(const TDevice& device) const;
    QHash<QString, QList<int>> FAsksByIP;
    QSet<QPair<std::uint16_t, QString>> FUnusablePorts;
    QSet<QString> FFailedSends;
    QList<TSearchProblem> FProblems;
    // Addresses of this search that answered with more records than
    // MaxRecordsPerAddress: the hardware addresses of those left out (each
    // once, in capitals), and each with its discovery kind in front (what
    // tells a repeat), in the order the addresses overflowed.
    struct TCrowdedAddress {
        QString LocalIP;
        QString IP;
        QSet<QString> LeftOut;
        QSet<QString> LeftOutKeys;
    };
    QList<TCrowdedAddress> FCrowded;
    QHash<QString, qsizetype> FCrowdedIndex; // LocalIP and IP -> FCrowded
    bool FNoConnection = false;
    // Tells messages of an earlier search from those of this search.
    quint64 FGeneration = 0;
    quint64 FADDPTicket = 0;
};
