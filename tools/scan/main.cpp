// trovix-scan: one search on this PC's connections, printed as the window would
// show it, for scripts and for technicians without a desktop.

#include "Ulangstrings.h"
#include "uDM.h"
#include "uScanReport.h"
#include "uStdout.h"
#include "uTDiscoveryRun.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSysInfo>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int ExitUsage = 2;

void PrintError(const QString& message) {
    std::fprintf(stderr, "trovix-scan: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trovix-scan"));
    UseBinaryStdout();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs one search for display-controller network modules on every Ethernet and wireless\n"
        "connection of this PC (QEL, Lantronix and Digi ADDP discovery, then a TCP query of the\n"
        "controller behind each module on port 2101) and prints what the Trovix window would "
        "show:\n"
        "each connection with its modules and their properties.\n"
        "--json, --csv and --html (one of them at most) print it for scripts, spreadsheets or\n"
        "the browser instead.\n"
        "\n"
        "It prints once the search is over: 0.8 s after the requests have gone out on every\n"
        "connection, as soon as no reply has come for 0.5 s and no controller is still being\n"
        "asked; 15 s after the requests at the latest. A discovery port that could not be used\n"
        "on a connection is reported on standard error; the search goes on without it.\n"
        "\n"
        "Exit status: 0 after a completed search (also when nothing was found), 1 when the\n"
        "report could not be written, 2 for wrong arguments."));
    parser.addHelpOption();
    const QCommandLineOption jsonOption(
        QStringLiteral("json"),
        QStringLiteral(
            "Print JSON for scripts: {\"connections\": [...]}, one object per connection "
            "with its modules in tree order and their property rows."));
    const QCommandLineOption csvOption(
        QStringLiteral("csv"),
        QStringLiteral("Print a CSV table for spreadsheets: one row per module with its "
                       "connection, addresses, MAC, model names, firmware, note and last "
                       "search."));
    const QCommandLineOption htmlOption(
        QStringLiteral("html"),
        QStringLiteral("Print a web page to read or print: every connection and module with "
                       "all their properties, the time and this computer's name."));
    const QCommandLineOption langOption(
        QStringLiteral("lang"),
        QStringLiteral("Language of names and labels: en or pl. Default: the language chosen in "
                       "the Trovix window, else the system's."),
        QStringLiteral("en|pl"));
    parser.addOption(jsonOption);
    parser.addOption(csvOption);
    parser.addOption(htmlOption);
    parser.addOption(langOption);
    if (!parser.parse(QCoreApplication::arguments())) {
        PrintError(parser.errorText());
        return ExitUsage;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (!parser.positionalArguments().isEmpty()) {
        PrintError(
            QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()));
        return ExitUsage;
    }

    const bool json = parser.isSet(jsonOption);
    const bool csv = parser.isSet(csvOption);
    const bool html = parser.isSet(htmlOption);
    if (int(json) + int(csv) + int(html) > 1) {
        PrintError(QStringLiteral("--json, --csv and --html exclude each other: give one"));
        return ExitUsage;
    }

    TDM dm(TConfigPersistence::LoadOnly);
    DM = &dm;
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

    int status = 0;
    {
        TDiscoveryRun run;
        // Beside the report, never in it: the report stays what it is.
        QObject::connect(&run, &TDiscoveryRun::PortUnusable, &app,
                         [](std::uint16_t port, const QString& address) {
                             PrintError(sPortUnusable.Text().arg(port).arg(address));
                         });
        QObject::connect(&run, &TDiscoveryRun::SearchFinished, &app, [&] {
            QFile out;
            if (!out.open(stdout, QIODevice::WriteOnly)) {
                status = 1;
            } else {
                const TNICHolder& nics = run.NICs();
                const TDeviceList& devices = run.Devices();
                if (json)
                    out.write(ScanReportJson(nics, devices));
                else if (csv)
                    out.write(ScanReportCsv(nics, devices));
                else if (html)
                    out.write(ScanReportHtml(nics, devices, QDateTime::currentDateTime(),
                                             QSysInfo::machineHostName(), language));
                else
                    out.write(ScanReportText(nics, devices).toUtf8());
                out.flush();
            }
            QCoreApplication::exit(status);
        });
        QTimer::singleShot(0, &run, [&run] { run.acFindExecute(); });
        status = app.exec();
    }
    DM = nullptr;
    return status;
}
