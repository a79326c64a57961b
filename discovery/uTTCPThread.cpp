/*
 * Runs one walk over the targets on its own thread, reusing a single client, and keeps one result
 * per target it got to. Each exchange has two steps: the handshake reply gives the length of the
 * identification to read next. The done notice goes out after the last append, so the owner finds
 * the results complete once the thread has ended.
 */
#include "uTTCPThread.h"

#include "Umessages.h"
#include "uSynchronize.h"

#include <QCoreApplication>
#include <QEvent>

TTCPThread::TTCPThread(QObject* mainForm, QList<TQueryTarget> targets, std::uint64_t generation)
    : FMainForm(mainForm), FTargets(std::move(targets)), FGeneration(generation) {}

TTCPThread::~TTCPThread() {
    // Cancelling first keeps the wait below short; run() uses the members, so they must outlive
    // it.
    Cancel();
    WaitServingSynchronize(*this);
}

void TTCPThread::Cancel() {
    // The flag is checked only between targets; the client's own cancel ends a wait already under
    // way.
    requestInterruption();
    FTCPClient.Cancel();
}

QList<TQueryResult> TTCPThread::TakeResults() {
    return std::exchange(FResults, {});
}

std::optional<TIdentification> TTCPThread::QueryDevice(TTCPClient& client) {
    client.ReadTimeoutMs = HandshakeTimeoutMs;
    client.Write(HandshakeRequest());
    const std::optional<int> length =
        DecodeHandshakeReply(client.ReadExactly(HandshakeReplyLength));
    if (!length)
        return std::nullopt;
    client.Write(IdentificationRequest());
    // Raises the limit from 100 to 5000 ms for the second read; the next call sets it back.
    client.ReadTimeoutMs = IdentificationTimeoutMs;
    return DecodeIdentificationReply(client.ReadExactly(*length));
}

void TTCPThread::run() {
    for (const TQueryTarget& target : FTargets) {
        if (isInterruptionRequested())
            break;
        TQueryResult result;
        result.Index = target.Index;
        try {
            if (FTCPClient.Connected())
                FTCPClient.Disconnect();
            FTCPClient.Connect(target.IP, QueryPort, target.LocalIP, ConnectTimeoutMs);
            result.Identification = QueryDevice(FTCPClient);
            FTCPClient.DiscardInput();
            FTCPClient.Disconnect();
        } catch (...) {
            // Refused, unreachable, silent or broken: the module stays without an answer.
            FTCPClient.Disconnect();
        }
        // Reached after a failure too, with Identification left empty.
        FResults.append(std::move(result));
    }
    Synchronize([this] { NotifyMainWindow(); });
    MarkThreadEnd();
}

void TTCPThread::NotifyMainWindow() {
    if (FMainForm != nullptr)
        QCoreApplication::postEvent(FMainForm, new QEvent(WM_TCP_QUERY_DONE));
}
