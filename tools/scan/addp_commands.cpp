/*
 * Turns a parsed command line into one ADDP request, sends it to the module with the given MAC and
 * gives the outcome as an exit status. Run makes its usage checks first, then picks the password,
 * and only then starts a search inside the application's event loop. When the search finishes, one
 * handler looks the module up and sends the request; another ends the loop once the outcome
 * arrives, and a third when the user stops the program. The handlers share the request, the ticket
 * and the ended flag, all locals of Run, which stay alive because exec returns before Run does.
 */
#include "addp_commands.h"

#include "catalogue.h"
#include "network_settings.h"
#include "outcome_texts.h"
#include "search_run.h"
#include "secret_bytes.h"
#include "stop_signal.h"
#include "texts.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// ExitUsage comes only from checks made before the event loop starts, so with that status nothing
// has been searched or sent.
constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

constexpr char PasswordVariable[] = "TROVIX_ADDP_PASSWORD";

void PrintError(const QString& message) {
    std::fprintf(stderr, "trovix-scan: %s\n", message.toLocal8Bit().constData());
}

// The first line of the file, without its line end; nullopt when it cannot be read.
std::optional<TSecretBytes> PasswordFromFile(const QString& path) {
    QFile file(path);
    // Unbuffered: no read-ahead buffer of Qt's keeps a copy of the line.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    // Two of the 3 extra bytes are for a "\r\n" line end, the third shows that a password is too
    // long: one byte over the limit still fits with its line end, stays over it after the chop,
    // and Run refuses it rather than use a cut password. An empty file gives an empty password,
    // not nullopt.
    QByteArray line = file.readLine(MaxADDPPasswordLength + 3);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    TSecretBytes password(line);
    WipeBytes(line);
    return password;
}

} // namespace

// A value name is what makes an option take a value, so each has one from the start: a parser
// filled before SetTexts already reads the word after --ip as its value, not as a positional
// argument.
TADDPCommandLine::TADDPCommandLine()
    : FSet(u"addp-set"_s, QString(), u"MAC"_s), FDHCP(u"addp-dhcp"_s, QString(), u"MAC"_s),
      FReboot(u"addp-reboot"_s, QString(), u"MAC"_s), FIP(u"ip"_s, QString(), u"address"_s),
      FMask(u"mask"_s, QString(), u"mask"_s), FGateway(u"gateway"_s, QString(), u"address"_s),
      FPasswordFile(u"password-file"_s, QString(), u"file"_s) {}

// Call it before AddTo wherever the help is shown, because the parser keeps copies of the options.
// The three commands keep "MAC" as their value name in each language.
void TADDPCommandLine::SetTexts() {
    FSet.setDescription(sScanOptionADDPSet.Text());
    FDHCP.setDescription(sScanOptionADDPDHCP.Text());
    FReboot.setDescription(sScanOptionADDPReboot.Text());
    FIP.setDescription(sScanOptionIP.Text());
    FIP.setValueName(sScanValueAddress.Text());
    FMask.setDescription(sScanOptionMask.Text());
    FMask.setValueName(sScanValueMask.Text());
    FGateway.setDescription(sScanOptionGateway.Text());
    FGateway.setValueName(sScanValueAddress.Text());
    FPasswordFile.setDescription(sScanOptionPasswordFile.Text());
    FPasswordFile.setValueName(sScanValueFile.Text());
}

void TADDPCommandLine::AddTo(QCommandLineParser& parser) const {
    for (const QCommandLineOption* option :
         {&FSet, &FDHCP, &FReboot, &FIP, &FMask, &FGateway, &FPasswordFile})
        parser.addOption(*option);
}

QString TADDPCommandLine::HelpText() {
    return sScanADDPHelp.Text();
}

// True for a helper option alone too: --ip without a command still leads to Run, which then says
// that one command is needed.
bool TADDPCommandLine::Given(const QCommandLineParser& parser) const {
    for (const QCommandLineOption* option :
         {&FSet, &FDHCP, &FReboot, &FIP, &FMask, &FGateway, &FPasswordFile}) {
        if (parser.isSet(*option))
            return true;
    }
    return false;
}

int TADDPCommandLine::Run(const QCommandLineParser& parser, const TDM& dm) const {
    const QStringList own{FSet.names().constFirst(),         FDHCP.names().constFirst(),
                          FReboot.names().constFirst(),      FIP.names().constFirst(),
                          FMask.names().constFirst(),        FGateway.names().constFirst(),
                          FPasswordFile.names().constFirst()};
    for (const QString& name : parser.optionNames()) {
        // Only --lang may stand beside these options, since it changes nothing but the language of
        // the messages; --json, for one, is refused here.
        if (!own.contains(name) && name != u"lang"_s) {
            PrintError(sScanNotWithADDP.Text().arg(name));
            return ExitUsage;
        }
    }
    // Counts the different commands: none gives 0, --addp-set with --addp-reboot gives 2, and both
    // are refused. The same command given twice still counts as 1 and is caught by the loop below.
    const int commands =
        int(parser.isSet(FSet)) + int(parser.isSet(FDHCP)) + int(parser.isSet(FReboot));
    if (commands != 1) {
        PrintError(sScanOneADDPCommand.Text());
        return ExitUsage;
    }
    for (const QCommandLineOption* option :
         {&FSet, &FDHCP, &FReboot, &FIP, &FMask, &FGateway, &FPasswordFile}) {
        // value() would return the last of several values and silently drop the others.
        if (parser.values(*option).size() > 1) {
            PrintError(sScanGivenTwice.Text().arg(option->names().constFirst()));
            return ExitUsage;
        }
    }
    const QStringList positional = parser.positionalArguments();

    TADDPConfigRequest request;
    QString macText;
    if (parser.isSet(FSet)) {
        request.Kind = TADDPConfigRequest::TKind::Static;
        macText = parser.value(FSet);
        if (!parser.isSet(FIP) || !parser.isSet(FMask) || !parser.isSet(FGateway)) {
            PrintError(sScanADDPSetNeeds.Text());
            return ExitUsage;
        }
        const TNetworkSettings settings =
            ParseNetworkSettings(parser.value(FIP), parser.value(FMask), parser.value(FGateway));
        if (settings.Error != TNetworkSettingsError::None) {
            PrintError(NetworkSettingsErrorText(settings));
            return ExitUsage;
        }
        request.IP = IPv4Bytes(settings.IP);
        request.Mask = IPv4Bytes(settings.Mask);
        request.Gateway = IPv4Bytes(settings.Gateway);
    } else {
        // Refused rather than ignored, so that nobody believes an address was set along with DHCP
        // or a reboot.
        if (parser.isSet(FIP) || parser.isSet(FMask) || parser.isSet(FGateway)) {
            PrintError(sScanOnlyWithADDPSet.Text());
            return ExitUsage;
        }
        if (parser.isSet(FDHCP)) {
            request.Kind = TADDPConfigRequest::TKind::DHCP;
            macText = parser.value(FDHCP);
            // The MAC is the option's own value and the switch is the one positional argument, as
            // in "--addp-dhcp 00:1A:2B:3C:4D:10 on". The comparison is exact: "ON" is refused.
            if (positional.size() != 1 ||
                (positional.first() != u"on"_s && positional.first() != u"off"_s)) {
                PrintError(sScanDHCPOnOff.Text());
                return ExitUsage;
            }
            request.DHCPOn = positional.first() == u"on"_s;
        } else {
            request.Kind = TADDPConfigRequest::TKind::Reboot;
            macText = parser.value(FReboot);
        }
    }
    // DHCP has checked its positional argument above; the other two commands take none.
    if (request.Kind != TADDPConfigRequest::TKind::DHCP && !positional.isEmpty()) {
        PrintError(sScanUnexpectedArgument.Text().arg(positional.first()));
        return ExitUsage;
    }
    const std::optional<std::array<std::uint8_t, 6>> mac = ParseMACAddress(macText);
    if (!mac) {
        PrintError(sScanNotMAC.Text().arg(macText));
        return ExitUsage;
    }
    request.MAC = *mac;

    // The file wins over the environment, and the environment over the configured default. A
    // variable that is set but empty still counts, so the default is not used then.
    if (parser.isSet(FPasswordFile)) {
        std::optional<TSecretBytes> password = PasswordFromFile(parser.value(FPasswordFile));
        if (!password) {
            PrintError(sScanPasswordFile.Text().arg(parser.value(FPasswordFile)));
            return ExitUsage;
        }
        request.Password = std::move(*password);
    } else if (qEnvironmentVariableIsSet(PasswordVariable)) {
        // Our copy; the environment's own is the system's.
        QByteArray password = qgetenv(PasswordVariable);
        request.Password = TSecretBytes(password);
        WipeBytes(password);
    } else {
        request.Password = TSecretBytes(dm.Config.ADDPDefaultPassword);
    }
    // Checked after the choice, so that the limit holds for a password from each of the three
    // sources.
    if (request.Password.Size() > MaxADDPPasswordLength) {
        PrintError(PasswordTooLongText());
        return ExitUsage;
    }

    const bool reboot = request.Kind == TADDPConfigRequest::TKind::Reboot;
    // Before the run, so that it is still in place while the run's destructor
    // stops the engine thread.
    const TStopSignal stop;
    TDiscoveryRun run;
    // Stays 0 until the request is handed over; the stop handler tells by it whether there is
    // anything to cancel.
    quint64 ticket = 0;
    // Once an outcome is said, nothing else is: the first end is the one.
    bool ended = false;
    // exit() only asks the loop to end, so another signal may still be delivered before exec
    // returns; the flag makes the handlers ignore it.
    const auto end = [&ended](int status) {
        ended = true;
        QCoreApplication::exit(status);
    };
    QObject::connect(&run, &TDiscoveryRun::SearchFinished, &run, [&] {
        if (ended)
            return;
        for (const TDevice& device : run.Devices()) {
            // MACs are compared as parsed bytes, not as text. A device whose MAC does not parse
            // gives nullopt, which is unequal to the request's MAC, and is skipped. The first
            // match is taken.
            if (device.Kind != DiscoveryKind::Digi || device.LocalIP.isEmpty() ||
                ParseMACAddress(DeviceMAC(device)) != request.MAC)
                continue;
            request.LocalAddress = device.LocalIP;
            ticket = run.ConfigureADDP(request);
            // The engine has its own copy now.
            request.Password.Wipe();
            // Leaves the loop running without an exit status: the outcome handler or the stop
            // handler ends it.
            return;
        }
        PrintError(sADDPModuleNotFound.Text().arg(macText.toUpper()));
        end(ExitFailed);
    });
    QObject::connect(&run, &TDiscoveryRun::ADDPConfigured, &run,
                     [&](quint64 done, TADDPOutcome outcome, const TSystemError& reason) {
                         if (ended || done != ticket)
                             return;
                         const QString text =
                             ADDPOutcomeText(outcome, reboot, request.LocalAddress, reason);
                         if (outcome == TADDPOutcome::Done) {
                             std::printf("%s\n", text.toLocal8Bit().constData());
                             std::fflush(stdout);
                             end(ExitDone);
                         } else {
                             PrintError(text);
                             end(ExitFailed);
                         }
                     });
    // Stopped, the request is never asked again: had the module taken it
    // unnoticed, a repetition could still undo a later, corrected one.
    QObject::connect(&stop, &TStopSignal::Requested, &run, [&] {
        if (ended)
            return;
        // With a ticket the request may already have reached the module, so the message is that of
        // a stopped request; without one, the user is told that nothing was sent.
        if (ticket != 0) {
            run.CancelADDP(ticket);
            PrintError(ADDPOutcomeText(TADDPOutcome::Stopped, reboot, request.LocalAddress));
        } else {
            PrintError(sADDPStoppedBeforeSending.Text());
        }
        end(ExitFailed);
    });
    // Queued, so that the search starts inside exec: an exit() called before the loop runs has no
    // effect, and the program would then wait on.
    QMetaObject::invokeMethod(
        &run, [&run] { run.Start(); }, Qt::QueuedConnection);
    return QCoreApplication::exec();
}
