#pragma once

#include "uTCPClient.h"
#include "uTCPQueryCodec.h"

#include <QList>
#include <QThread>

#include <cstdint>
#include <optional>

class QObject;

// A module to ask, by its position in the device list when the query started.
struct TQueryTarget {
    int Index = 0;
    QString IP;
    QString LocalIP;
};

struct TQueryResult {
    int Index = 0;
    std::optional<TIdentification> Identification; // nullopt: no valid answer
};

// Asks the controller behind each target, one after the other, over one client.
//
// Contract: works on copies of what it needs (the targets), never on the device
// list, so the list may change while it runs. When its walk is over it posts
// WM_TCP_QUERY_DONE to the main window through Synchronize; the owner then
// takes the results on the GUI thread (TakeResults, after the thread finished)
// and writes them into the list. Cancel() ends the walk quickly from any thread.
class TTCPThread : public QThread {
    Q_OBJECT
public:
    // A module that does not accept the connection costs at most this long.
    static constexpr int ConnectTimeoutMs = 5000;
    // The controller answers the handshake at once when it is there at all.
    static constexpr int HandshakeTimeoutMs = 100;
    // The identification may take the controller a while to assemble.
    static constexpr int IdentificationTimeoutMs = 5000;

    TTCPThread(QObject* mainForm, QList<TQueryTarget> targets, std::uint64_t generation);
    ~TTCPThread() override;

    std::uint64_t Generation() const { return FGeneration; }
    void Cancel();
    // GUI thread, after the thread has finished.
    QList<TQueryResult> TakeResults();

    // The exchange with one connected module.
    static std::optional<TIdentification> QueryDevice(TTCPClient& client);

private:
    void run() override;
    void NotifyMainWindow();

    QObject* FMainForm;
    QList<TQueryTarget> FTargets;
    QList<TQueryResult> FResults;
    std::uint64_t FGeneration;
    TTCPClient FTCPClient;
};
