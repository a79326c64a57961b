// trovix-scan: one search on this PC's connections, printed as the window would
// show it, for scripts and for technicians without a desktop; or, with --watch,
// one search after another and a line for every module that comes or goes.

#include "addp_commands.h"
#include "address_spec.h"
#include "catalogue.h"
#include "compare_events.h"
#include "outcome_texts.h"
#include "qt_texts.h"
#include "reach.h"
#include "reach_command.h"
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

    // The options by name; their descriptions come in the chosen language.
    QCommandLineOption jsonOption(QStringLiteral("json"));
    QCommandLineOption csvOption(QStringLiteral("csv"));
    QCommandLineOption htmlOption(QStringLiteral("html"));
    QCommandLineOption csvSeparatorOption(QStringLiteral("csv-separator"), QString(),
                                          QStringLiteral("character"));
    QCommandLineOption langOption(QStringLiteral("lang"), QString(), QStringLiteral("en|pl"));
    QCommandLineOption addressOption(QStringLiteral("address"), QString(), QStringLiteral("list"));
    QCommandLineOption watchOption(QStringLiteral("watch"), QString(), QStringLiteral("seconds"));
    QCommandLineOption compareOption(QStringLiteral("compare"), QString(), QStringLiteral("file"));
    // Ours, not Qt's: Qt has no Polish for its own help option's text.
    QCommandLineOption helpOption(
        QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")});
    TADDPCommandLine addp;
    TReachCommandLine reachCommand;
    const QList<QCommandLineOption*> options{&jsonOption,  &csvOption,     &csvSeparatorOption,
                                             &htmlOption,  &langOption,    &addressOption,
                                             &watchOption, &compareOption, &helpOption};
    // The report formats: each prints one whole search, which --watch never has.
    const QList<const QCommandLineOption*> reportOptions{&jsonOption, &csvOption, &htmlOption};
    const auto addOptions = [&](QCommandLineParser& parser) {
        for (const QCommandLineOption* option : options)
            parser.addOption(*option);
        addp.AddTo(parser);
        reachCommand.AddTo(parser);
    };

    TDM dm(TConfigPersistence::LoadOnly);
    DM = &dm;
    const auto forgetDM = qScopeGuard([] { DM = nullptr; });
    // The language first, so that the help and every message speak it: --lang,
    // else the window's choice, else the system's.
    std::uint8_t language = ChooseFirstLanguage(dm.Config.LanguageID, SystemLanguageID());
    QString badLanguage;
    {
        QCommandLineParser first;
        addOptions(first);
        first.parse(QCoreApplication::arguments());
        if (first.isSet(langOption)) {
            const QString lang = first.value(langOption);
            if (lang == QStringLiteral("en"))
                language = LangEnglish;
            else if (lang == QStringLiteral("pl"))
                language = LangPolish;
            else
                badLanguage = lang;
        }
    }
    dm.LoadTexts(language);
    UseQtTexts(language);

    jsonOption.setDescription(sScanOptionJSON.Text());
    csvOption.setDescription(sScanOptionCSV.Text());
    csvSeparatorOption.setDescription(sScanOptionCSVSeparator.Text());
    csvSeparatorOption.setValueName(sScanValueCharacter.Text());
    htmlOption.setDescription(sScanOptionHTML.Text());
    langOption.setDescription(sScanOptionLang.Text());
    addressOption.setDescription(sScanOptionAddress.Text());
    addressOption.setValueName(sScanValueList.Text());
    watchOption.setDescription(sScanOptionWatch.Text());
    watchOption.setValueName(sScanValueSeconds.Text());
    compareOption.setDescription(sScanOptionCompare.Text());
    compareOption.setValueName(sScanValueFile.Text());
    helpOption.setDescription(sScanOptionHelp.Text());
    addp.SetTexts();
    reachCommand.SetTexts();
    QCommandLineParser parser;
    parser.setApplicationDescription(sScanHelp.Text() + TADDPCommandLine::HelpText() +
                                     TReachCommandLine::HelpText());
    addOptions(parser);

    if (!parser.parse(QCoreApplication::arguments())) {
        PrintError(parser.errorText());
        return ExitUsage;
    }
    // On standard output like every report of ours (Qt's own showHelp may
    // open a message box on Windows instead).
    if (parser.isSet(helpOption))
        return WriteOut(parser.helpText().toUtf8()) ? 0 : ExitWriteFailed;
    if (!badLanguage.isEmpty()) {
        PrintError(sScanLangValue.Text().arg(badLanguage));
        return ExitUsage;
    }
    if (!parser.positionalArguments().isEmpty() && !addp.Given(parser)) {
        PrintError(sScanUnexpectedArgument.Text().arg(parser.positionalArguments().first()));
        return ExitUsage;
    }
    std::optional<int> watchSeconds;
    if (parser.isSet(watchOption)) {
        const QString value = parser.value(watchOption);
        watchSeconds = WatchSeconds(value);
        if (!watchSeconds) {
            PrintError(
                sScanWatchSeconds.Text().arg(MinWatchSeconds).arg(MaxWatchSeconds).arg(value));
            return ExitUsage;
        }
        for (const QCommandLineOption* report : reportOptions) {
            if (parser.isSet(*report)) {
                PrintError(sScanWatchNotWithReport.Text().arg(report->names().constFirst()));
                return ExitUsage;
            }
        }
    }

    const bool json = parser.isSet(jsonOption);
    const bool csv = parser.isSet(csvOption);
    const bool html = parser.isSet(htmlOption);
    if (int(json) + int(csv) + int(html) > 1) {
        PrintError(sScanOneFormat.Text());
        return ExitUsage;
    }
    // Programs read the scanner's tables: commas unless told otherwise.
    TCsvStyle csvStyle;
    if (parser.isSet(csvSeparatorOption)) {
        const QStringList values = parser.values(csvSeparatorOption);
        if (values.size() > 1) {
            PrintError(sScanGivenTwice.Text().arg(csvSeparatorOption.names().constFirst()));
            return ExitUsage;
        }
        if (!csv) {
            PrintError(sScanCSVSeparatorOnlyWithCSV.Text());
            return ExitUsage;
        }
        const QString separator = values.constFirst();
        if (separator.size() != 1 || !UsableCsvSeparator(separator.front())) {
            PrintError(sScanCSVSeparatorBad.Text().arg(separator));
            return ExitUsage;
        }
        csvStyle.Separator = separator.front();
    }
    const bool compare = parser.isSet(compareOption);
    if (compare) {
        if (parser.values(compareOption).size() > 1 || parser.value(compareOption).isEmpty()) {
            PrintError(sScanCompareOneFile.Text());
            return ExitUsage;
        }
        for (const QCommandLineOption* report : {&csvOption, &htmlOption}) {
            if (parser.isSet(*report)) {
                PrintError(sScanCompareNotWith.Text().arg(report->names().constFirst()));
                return ExitUsage;
            }
        }
    }
    if (addp.Given(parser) && reachCommand.Given(parser)) {
        PrintError(sScanNotWithADDP.Text().arg(QStringLiteral("reach")));
        return ExitUsage;
    }
    if (addp.Given(parser))
        return addp.Run(parser, dm);
    if (reachCommand.Given(parser)) {
        if (const int wrong = reachCommand.Check(parser, {&addressOption, &compareOption}))
            return wrong;
    }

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
    // Held from before the search until after the run is gone: the address
    // goes when the scanner ends, however it ends.
    std::unique_ptr<TReach> reach;
    if (reachCommand.Given(parser)) {
        reach = reachCommand.Reach(parser, status);
        if (!reach)
            return status;
    }
    {
        // --watch only, like the timer below. Before the run, so that it is
        // still in place while the run's destructor stops the engine thread.
        std::optional<TStopSignal> stop;
        TDiscoveryRun run;
        if (reach) {
            const TReachTarget& target = reach->Target();
            run.SetReachedFrom(target.LocalIP, target.Module, reach->Address());
            QObject::connect(reach.get(), &TReach::Ended, &app, [&reach] {
                PrintError(sTemporaryAddressGone.Text().arg(reach->Address()));
                QCoreApplication::exit(ExitIncomplete);
            });
        }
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
                    report = ScanReportCsv(presentation, csvStyle);
                else if (html)
                    report = ScanReportHtml(presentation, QDateTime::currentDateTime(),
                                            QSysInfo::machineHostName(), language);
                else
                    report = ScanReportText(presentation).toUtf8();
                if (!WriteOut(report))
                    QCoreApplication::exit(ExitWriteFailed);
                else if (incomplete)
                    QCoreApplication::exit(ExitIncomplete);
                else if (reach)
                    QCoreApplication::exit(TReachCommandLine::Outcome(run, *reach));
                else
                    QCoreApplication::exit(differences.isEmpty() ? 0 : ExitDifferences);
            });
        }
        QTimer::singleShot(0, &run, search);
        status = app.exec();
    }
    return status;
}
