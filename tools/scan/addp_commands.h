#pragma once

#include <QCommandLineOption>
#include <QString>

class QCommandLineParser;
class TDM;

// trovix-scan's ADDP configuration commands: --addp-set, --addp-dhcp and
// --addp-reboot, each sent to one Digi module named by its MAC once a search
// has found it (the module is reached through the connection it answered on).
// The password comes from --password-file or TROVIX_ADDP_PASSWORD, else the
// configured default; it is never taken on the command line nor printed.
class TADDPCommandLine {
public:
    TADDPCommandLine();

    // The options' descriptions and the names of their values, in the
    // language of the texts loaded.
    void SetTexts();
    void AddTo(QCommandLineParser& parser) const;
    // The part of --help that tells the commands and their exit status.
    static QString HelpText();
    bool Given(const QCommandLineParser& parser) const;
    // Checks the command, searches, sends it and waits for its outcome; the
    // exit status: 0 done, 1 refused, wrong password, no answer or module not
    // found (the reason on standard error), 2 wrong use. Needs the running
    // application object and the data module with its texts loaded.
    int Run(const QCommandLineParser& parser, const TDM& dm) const;

private:
    QCommandLineOption FSet, FDHCP, FReboot, FIP, FMask, FGateway, FPasswordFile;
};
