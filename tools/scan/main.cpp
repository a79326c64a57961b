// trovix-scan: one search on this PC's connections, printed as the window would
// show it, for scripts and for technicians without a desktop; or, with --watch,
// one search after another and a line for every module that comes or goes.

#include "addp_commands.h"
#include "address_spec.h"
#include "catalogue.h"
#include "compare_events.h"
#include "outcome_texts.h"
#include "reports.h"
#include "search_run.h"
#include "site_comparison.h"
#include "site_record.h"
#include "standard_output.h"
#include "stop_signal.h"
#include "texts.h"
#include "watch_events.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

constexpr int ExitWriteFailed = 1;
constexpr int ExitIncomplete = 1;
constexpr int ExitUsage = 2;
// --compare: the search differs from the record of the site.
constexpr int ExitDifferences = 3;

// --watch: from a second, for a module that reboots, to a day, for a site
// checked once a day.
constexpr int MinWatchSeconds = 1;
constexpr int MaxWatchSeconds = 86400;

void PrintError(const QString& message) {
    std::fprintf(stderr, "trovix-scan: %s\n", message.toLocal8Bit().constData());
}

// The bytes on standard output at once, for the reader at the other end of a
// pipe too; false when they could not all go.
bool WriteOut(const QByteArray& bytes) {
    const auto size = static_cast<std::size_t>(bytes.size());
    return std::fwrite(bytes.constData(), 1, size, stdout) == size && std::fflush(stdout) == 0;
}

// The seconds of --watch, or nothing when the text is not a whole number in range.
std::optional<int> WatchSeconds(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int seconds = text.toInt();
    if (seconds < MinWatchSeconds || seconds > MaxWatchSeconds)
        return std::nullopt;
    return seconds;
}

// --json --compare: the report, with the differences from the record in it.
QByteArray ReportWithDifferences(const TSearchPresentation& presentation, std::uint8_t language,
                                 const QList<TSiteDifference>& differences) {
    QJsonObject document = ScanReportObject(presentation, QDateTime::currentDateTime(),
                                            QSysInfo::machineHostName(), language);
    document.insert(QStringLiteral("differences"), CompareEventsJson(differences));
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trovix-scan"));
    UseBinaryStdout();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral(
            "Runs one search for display-controller network modules on every Ethernet and "
            "wireless\n"
            "connection of this PC (QEL, Lantronix and Digi ADDP discovery, then a TCP query of "
            "the\n"
            "controller behind each module on port 2101) and prints what the Trovix window would "
            "show:\n"
            "each connection with its modules and their properties.\n"
            "--json, --csv and --html (one of them at most) print it for scripts, spreadsheets or\n"
            "the browser instead.\n"
            "\n"
            "It prints once the search is over: 0.8 s after the requests have gone out on every\n"
            "connection, as soon as no reply has come for 0.5 s and no controller is still being\n"
            "asked; 15 s after the requests at the latest. A discovery port that could not be "
            "used\n"
            "on a connection is reported on standard error; the search goes on without it.\n"
            "\n"
            "With --address, the discovery requests also go to each address given, one by one,\n"
            "through this PC's routes (beyond routers too), at most 2000 datagrams a second; the\n"
            "modules that answer from beyond this PC's subnets are listed under one more\n"
            "connection, \"Other networks\" (one in a connection's subnet is listed once, under\n"
            "that connection). The wait after the requests starts when the last of them has gone\n"
            "out.\n"
            "\n"
            "With --watch, it searches again and again until it is stopped (Ctrl+C, SIGTERM) and\n"
            "after each search prints one line of JSON for every module that came, moved or went:\n"
            "{\"event\": \"found\"|\"moved\"|\"lost\", \"connection\": \"...\", \"ip\": \"...\", "
            "\"mac\": \"...\", \"node\": \"...\"}\n"
            "\"connection\" is the address of the PC's connection the module answered through\n"
            "(empty when found by address), \"node\" the module's text in the Trovix window. The\n"
            "first search reports every module as found. A module is known by its hardware\n"
            "address: one found at another address is \"moved\", with one more key, \"was\", its\n"
            "address before; one is \"lost\" once two searches in a row have missed it.\n"
            "\n"
            "With --compare FILE, the search is compared with the record of the site: a JSON\n"
            "report saved at an earlier visit (by --json or the window, also by versions before\n"
            "the report carried its own header, in either language). It prints one line of JSON\n"
            "for every difference, nothing when the site is as recorded:\n"
            "{\"event\": \"new\"|\"moved\"|\"changed\"|\"missing\", \"connection\": \"...\", "
            "\"ip\": \"...\", \"mac\": \"...\"}\n"
            "A module is known as above, never by the connection or the PC: \"moved\" has "
            "\"was\",\n"
            "its address in the record; \"changed\" (and \"moved\" where values differ too) has\n"
            "\"changes\": [{\"field\": \"controllerFirmware\", \"was\": \"3.05\", \"now\": "
            "\"3.06\"}, ...],\n"
            "the fields being the keys of a report's module: protocol, mac, moduleType,\n"
            "moduleFirmware, deviceType, controllerFirmware, controllerHardware, mask, gateway,\n"
            "standalone, controllerStatus. Notes, names, times and the language never differ.\n"
            "With --json, the report is printed instead, with the lines as its \"differences\";\n"
            "with --watch, every search is compared with the file and prints its lines.\n"
            "\n"
            "Exit status: 0 after a completed search (also when nothing was found), or when "
            "--watch\n"
            "was stopped; 1 when the report could not be written, or when the results may be\n"
            "incomplete: the system refused to send a connection's requests, its neighbour table\n"
            "overflowed during the search, the search's time ran out before every controller\n"
            "answered, or one address answered with more hardware addresses than are listed\n"
            "(64 per connection and address); the report is still printed, the reason goes to\n"
            "standard error; 2 for wrong arguments, including an address list that cannot be\n"
            "searched and a --compare file that cannot be read as a report (the reason on\n"
            "standard error); 3 after a completed search that --compare found different from\n"
            "the record.\n") +
        TADDPCommandLine::HelpText());
    parser.addHelpOption();
    const QCommandLineOption jsonOption(
        QStringLiteral("json"),
        QStringLiteral(
            "Print JSON for scripts: {\"connections\": [...]}, one object per connection "
            "with its modules in tree order and their property rows; \"addresses\" lists "
            "every address of a connection, \"conflict\" marks a module in an address "
            "conflict. It is the record of the site that --compare reads: \"format\", "
            "\"version\", \"created\", \"computer\" and \"language\" say what, when, where "
            "and in which language, and each module holds its values in no language "
            "(\"protocol\", \"moduleFirmware\", \"controllerFirmware\", "
            "\"controllerStatus\"...)."));
    const QCommandLineOption csvOption(
        QStringLiteral("csv"),
        QStringLiteral("Print a CSV table for spreadsheets: one row per module with its "
                       "connection, addresses, MAC, model names, firmware, note, last "
                       "search and the other MACs at its address (an address conflict)."));
    const QCommandLineOption htmlOption(
        QStringLiteral("html"),
        QStringLiteral("Print a web page to read or print: every connection and module with "
                       "all their properties, the time and this computer's name."));
    const QCommandLineOption langOption(
        QStringLiteral("lang"),
        QStringLiteral("Language of names and labels: en or pl. Default: the language chosen in "
                       "the Trovix window, else the system's."),
        QStringLiteral("en|pl"));
    const QCommandLineOption addressOption(
        QStringLiteral("address"),
        QStringLiteral("Also search these addresses, through the PC's routes: IPv4 addresses "
                       "(10.1.4.7), ranges (10.1.2.10-10.1.2.60, 10.1.2.10-60) and blocks "
                       "(10.1.3.0/24), separated by commas or spaces. May be given more than "
                       "once; at most 4096 addresses in all."),
        QStringLiteral("list"));
    const QCommandLineOption watchOption(
        QStringLiteral("watch"),
        QStringLiteral("Search again <seconds> (1 to 86400) after each search ends, until "
                       "stopped, printing a JSON line for every module found or lost (with "
                       "--compare: every difference from the file, after each search). Not "
                       "with --json, --csv or --html."),
        QStringLiteral("seconds"));
    parser.addOption(jsonOption);
    parser.addOption(csvOption);
    parser.addOption(htmlOption);
    parser.addOption(langOption);
    parser.addOption(addressOption);
    parser.addOption(watchOption);
    const QCommandLineOption compareOption(
        QStringLiteral("compare"),
        QStringLiteral("Compare the search with <file>, a JSON report saved at an earlier visit, "
                       "printing a JSON line for every module new, missing, moved or changed "
                       "since; exit status 3 when there is one. With --json, the report with "
                       "the differences in it. Not with --csv or --html."),
        QStringLiteral("file"));
    parser.addOption(compareOption);
    const TADDPCommandLine addp;
    addp.AddTo(parser);
    // The report formats: each prints one whole search, which --watch never has.
    const QList<const QCommandLineOption*> reportOptions{&jsonOption, &csvOption, &htmlOption};

    if (!parser.parse(QCoreApplication::arguments())) {
        PrintError(parser.errorText());
        return ExitUsage;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (!parser.positionalArguments().isEmpty() && !addp.Given(parser)) {
        PrintError(
            QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()));
        return ExitUsage;
    }
    std::optional<int> watchSeconds;
    if (parser.isSet(watchOption)) {
        const QString value = parser.value(watchOption);
        watchSeconds = WatchSeconds(value);
        if (!watchSeconds) {
            PrintError(QStringLiteral("--watch takes whole seconds from %1 to %2, not \"%3\"")
                           .arg(MinWatchSeconds)
                           .arg(MaxWatchSeconds)
                           .arg(value));
            return ExitUsage;
        }
        for (const QCommandLineOption* report : reportOptions) {
            if (parser.isSet(*report)) {
                PrintError(QStringLiteral("--watch prints changes, not a report: it does not "
                                          "go with --%1")
                               .arg(report->names().constFirst()));
                return ExitUsage;
            }
        }
    }

    const bool json = parser.isSet(jsonOption);
    const bool csv = parser.isSet(csvOption);
    const bool html = parser.isSet(htmlOption);
    if (int(json) + int(csv) + int(html) > 1) {
        PrintError(QStringLiteral("--json, --csv and --html exclude each other: give one"));
        return ExitUsage;
    }
    const bool compare = parser.isSet(compareOption);
    if (compare) {
        if (parser.values(compareOption).size() > 1 || parser.value(compareOption).isEmpty()) {
            PrintError(QStringLiteral("--compare takes one file"));
            return ExitUsage;
        }
        for (const QCommandLineOption* report : {&csvOption, &htmlOption}) {
            if (parser.isSet(*report)) {
                PrintError(QStringLiteral("--compare prints differences: it does not go with --%1")
                               .arg(report->names().constFirst()));
                return ExitUsage;
            }
        }
    }

    TDM dm(TConfigPersistence::LoadOnly);
    DM = &dm;
    const auto forgetDM = qScopeGuard([] { DM = nullptr; });
    std::uint8_t language = ChooseFirstLanguage(dm.Config.LanguageID, SystemLanguageID());
    if (parser.isSet(langOption)) {
        const QString lang = parser.value(langOption);
        if (lang == QStringLiteral("en")) {
            language = LangEnglish;
        } else if (lang == QStringLiteral("pl")) {
            language = LangPolish;
        } else {
            PrintError(QStringLiteral("--lang takes en or pl, not \"%1\"").arg(lang));
            return ExitUsage;
        }
    }
    dm.LoadTexts(language);
    if (addp.Given(parser))
        return addp.Run(parser, dm);

    // Read before the search: a file that is no record is said at once, in the
    // language of the output.
    TSiteRecord siteRecord;
    if (compare) {
        TSiteRecordRead read = LoadSiteRecord(parser.value(compareOption));
        if (read.Error != TSiteRecordError::None) {
            PrintError(SiteRecordErrorText(read));
            return ExitUsage;
        }
        siteRecord = std::move(read.Record);
    }

    // All the lists as one, as if typed into the window's box at once.
    TAddressSpec addresses;
    if (parser.isSet(addressOption)) {
        addresses = ParseAddressSpec(parser.values(addressOption).join(QStringLiteral(", ")));
        if (addresses.Error != TAddressSpecError::None) {
            PrintError(AddressSpecErrorText(addresses));
            return ExitUsage;
        }
    }

    int status = 0;
    {
        // --watch only, like the timer below. Before the run, so that it is
        // still in place while the run's destructor stops the engine thread.
        std::optional<TStopSignal> stop;
        TDiscoveryRun run;
        // Without --address, the list is empty: the search of the connections alone.
        const std::function<void()> search = [&run, &addresses] {
            run.SearchAddresses(addresses.Addresses, AddressSpecText(addresses));
        };
        // Beside the report, never in it: the report stays what it is.
        QObject::connect(&run, &TDiscoveryRun::PortUnusable, &app,
                         [](std::uint16_t port, const QString& address) {
                             PrintError(sPortUnusable.Text().arg(port).arg(address));
                         });
        // Results that may be incomplete are printed all the same, but never
        // pass for a complete search.
        bool incomplete = false;
        QObject::connect(&run, &TDiscoveryRun::Problem, &app,
                         [&incomplete](const TSearchProblem& problem) {
                             PrintError(SearchProblemText(problem));
                             incomplete = true;
                         });

        QTimer next;
        if (watchSeconds) {
            stop.emplace();
            QObject::connect(&*stop, &TStopSignal::Requested, &app,
                             [] { QCoreApplication::exit(0); });
            next.setSingleShot(true);
            // A coarse timer may be off by 5 %, over an hour in a day.
            next.setTimerType(Qt::PreciseTimer);
            next.setInterval(*watchSeconds * 1000);
            QObject::connect(&next, &QTimer::timeout, &run, search);
            QObject::connect(&run, &TDiscoveryRun::SearchFinished, &app, [&] {
                const TSearchPresentation presentation = BuildPresentation(run);
                const QByteArray lines =
                    compare ? CompareEventLines(
                                  CompareSite(siteRecord.Modules, ModuleRecords(presentation)))
                            : WatchEventLines(presentation, !run.HasPrevious());
                if (!WriteOut(lines)) {
                    QCoreApplication::exit(ExitWriteFailed);
                    return;
                }
                next.start();
            });
        } else {
            QObject::connect(&run, &TDiscoveryRun::SearchFinished, &app, [&] {
                const TSearchPresentation presentation = BuildPresentation(run);
                const QList<TSiteDifference> differences =
                    compare ? CompareSite(siteRecord.Modules, ModuleRecords(presentation))
                            : QList<TSiteDifference>();
                QByteArray report;
                if (compare && json)
                    report = ReportWithDifferences(presentation, language, differences);
                else if (compare)
                    report = CompareEventLines(differences);
                else if (json)
                    report = ScanReportJson(presentation, QDateTime::currentDateTime(),
                                            QSysInfo::machineHostName(), language);
                else if (csv)
                    report = ScanReportCsv(presentation);
                else if (html)
                    report = ScanReportHtml(presentation, QDateTime::currentDateTime(),
                                            QSysInfo::machineHostName(), language);
                else
                    report = ScanReportText(presentation).toUtf8();
                if (!WriteOut(report))
                    QCoreApplication::exit(ExitWriteFailed);
                else if (incomplete)
                    QCoreApplication::exit(ExitIncomplete);
                else
                    QCoreApplication::exit(differences.isEmpty() ? 0 : ExitDifferences);
            });
        }
        QTimer::singleShot(0, &run, search);
        status = app.exec();
    }
    return status;
}
