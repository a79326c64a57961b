/*
 * Handles --reach: finds a module that lies outside its connection's subnet and has a TReach make
 * it reachable through an added address. Check comes first, as Reach takes the option's value
 * without testing it. Reach runs a search and the TReach in an event loop of its own and hands the
 * live TReach to the caller, who must keep it while the address is needed. After the caller's next
 * search, Outcome tells whether the module answered.
 */
#include "reach_command.h"

#include "address_spec.h"
#include "outcome_texts.h"
#include "reach.h"
#include "search_run.h"
#include "stop_signal.h"
#include "texts.h"

#include <QCommandLineParser>
#include <QEventLoop>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int ExitReached = 0;
constexpr int ExitNotReached = 1;
constexpr int ExitUsage = 2;

void PrintError(const QString& message) {
    std::fprintf(stderr, "trovix-scan: %s\n", message.toLocal8Bit().constData());
}

} // namespace

TReachCommandLine::TReachCommandLine() : FReach(u"reach"_s, QString(), u"address"_s) {}

void TReachCommandLine::SetTexts() {
    FReach.setDescription(sScanOptionReach.Text());
    FReach.setValueName(sScanValueAddress.Text());
}

void TReachCommandLine::AddTo(QCommandLineParser& parser) const {
    parser.addOption(FReach);
}

QString TReachCommandLine::HelpText() {
    return sScanReachHelp.Text();
}

bool TReachCommandLine::Given(const QCommandLineParser& parser) const {
    return parser.isSet(FReach);
}

// Gives 0 when the use is right, so the caller can return any other value as the exit status. The
// caller names the options that cannot go with --reach.
int TReachCommandLine::Check(const QCommandLineParser& parser,
                             const QList<const QCommandLineOption*>& excluded) const {
    const QStringList values = parser.values(FReach);
    // Two addresses are refused as well, and the message then shows both with a space between
    // them.
    if (values.size() != 1 || !ParseIPv4Address(values.first())) {
        PrintError(sScanReachAddress.Text().arg(values.join(u' ')));
        return ExitUsage;
    }
    for (const QCommandLineOption* option : excluded) {
        if (parser.isSet(*option)) {
            PrintError(sScanReachNotWith.Text().arg(option->names().constFirst()));
            return ExitUsage;
        }
    }
    return 0;
}

std::unique_ptr<TReach> TReachCommandLine::Reach(const QCommandLineParser& parser,
                                                 int& status) const {
    const QString module = parser.value(FReach);
    const TStopSignal stop;
    TDiscoveryRun run;
    QEventLoop loop;
    std::unique_ptr<TReach> reach;
    // Stands if the loop ends without a call of end.
    status = ExitNotReached;
    // The last call before the loop returns decides: a stop or an Ended that arrives right after
    // Reached turns the status back to not reached.
    const auto end = [&loop, &status](int exitStatus) {
        status = exitStatus;
        loop.quit();
    };
    QObject::connect(&run, &TDiscoveryRun::SearchFinished, &loop, [&] {
        const TNIC* connection = nullptr;
        const TDevice* found = nullptr;
        for (const TNIC& nic : run.NICs().NICs()) {
            for (const TDevice* device : nic.Devices) {
                // Remote connections and modules marked as lost are passed over. The search does
                // not break off at a match, so the last one found is used.
                if (!nic.Remote && device->IP == module && device->Change != DeviceChange::Lost) {
                    connection = &nic;
                    found = device;
                }
            }
        }
        if (!found) {
            PrintError(sScanReachNotFound.Text().arg(module));
            end(ExitNotReached);
            return;
        }
        // A module inside the subnet needs no added address, so this counts as wrong use, not as a
        // failed attempt.
        if (!OutsideSubnet(*found, *connection)) {
            PrintError(sScanReachNotOutside.Text().arg(module));
            end(ExitUsage);
            return;
        }
        reach = std::make_unique<TReach>(ReachTargetFor(*found, *connection));
        TReach* started = reach.get();
        // The command line is the consent: the address proposed is taken.
        QObject::connect(started, &TReach::Proposed, &loop, [started] { started->Add(); });
        QObject::connect(started, &TReach::Reached, &loop, [&end] { end(ExitReached); });
        QObject::connect(started, &TReach::Failed, &loop,
                         [&end, started](TReachFailure failure, const TSystemError& reason) {
                             PrintError(ReachFailureText(failure, started->Target(), reason));
                             end(ExitNotReached);
                         });
        QObject::connect(started, &TReach::Ended, &loop, [&end] { end(ExitNotReached); });
        // Started only after the connections are made, so that no signal is missed.
        started->Start();
    });
    QObject::connect(&stop, &TStopSignal::Requested, &loop, [&end] { end(ExitNotReached); });
    // Queued, because a quit() before loop.exec() would be lost.
    QMetaObject::invokeMethod(
        &run, [&run] { run.Start(); }, Qt::QueuedConnection);
    loop.exec();
    // Returning nullptr also destroys a TReach that was already begun.
    if (status != ExitReached)
        return nullptr;
    // The handlers use locals of this call, while the TReach lives on with the caller and must not
    // call them again.
    QObject::disconnect(reach.get(), nullptr, &loop, nullptr);
    return reach;
}

// Looks for the module by both addresses, its own and that of the PC's connection. Being listed is
// not enough: a device with a NoAnswer count other than 0 is not reached.
int TReachCommandLine::Outcome(const TDiscoveryRun& run, const TReach& reach) {
    const TReachTarget& target = reach.Target();
    for (const TDevice& device : run.Devices()) {
        if (device.LocalIP != target.LocalIP || device.IP != target.Module)
            continue;
        if (device.NoAnswer != 0) {
            PrintError(sScanReachNoAnswer.Text().arg(target.Module, reach.Address()));
            return ExitNotReached;
        }
        return ExitReached;
    }
    PrintError(sScanReachNotFound.Text().arg(target.Module));
    return ExitNotReached;
}
