#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>

#include <memory>

class QCommandLineParser;
class TDiscoveryRun;
class TReach;

// trovix-scan --reach ADDRESS: the module found at ADDRESS outside the subnets
// of its connection is reached through a temporary address of this PC
// (net/reach.h), which stays while the scanner prints the search that asked
// it from there (with --watch, until the scanner is stopped) and goes before
// it exits.
class TReachCommandLine {
public:
    TReachCommandLine();

    // The option's description and the name of its value, in the language of
    // the texts loaded.
    void SetTexts();
    void AddTo(QCommandLineParser& parser) const;
    // The part of --help that tells what it does, the right it needs and its
    // exit status.
    static QString HelpText();
    bool Given(const QCommandLineParser& parser) const;
    // Wrong use (one IPv4 address, none of the options that do not go with
    // it): the reason said and the exit status 2; 0 when it is right.
    int Check(const QCommandLineParser& parser,
              const QList<const QCommandLineOption*>& excluded) const;
    // Searches, finds the module and puts the temporary address in place:
    // the reach that holds it, or nullptr with status the exit status (the
    // reason said). Runs the application's event loop meanwhile; SIGINT and
    // SIGTERM end it without changes.
    std::unique_ptr<TReach> Reach(const QCommandLineParser& parser, int& status) const;
    // After the search that asked the module from the temporary address: 0
    // when its controller answered (or it needs no asking), else 1 with the
    // reason said.
    static int Outcome(const TDiscoveryRun& run, const TReach& reach);

private:
    QCommandLineOption FReach;
};
