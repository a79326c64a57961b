/*
 * Starts the first network settings program that is both installed and launchable, trying the
 * candidates in list order.
 */
#include "uShellOpen.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

using namespace Qt::StringLiterals;

void OpenNetworkConnectionsPanel() {
    struct TCandidate {
        QString Program;
        QStringList Arguments;
    };
    // NetworkManager's own editor works on every desktop; the desktops' settings
    // panels are the fall-backs.
    const TCandidate candidates[] = {
        {u"nm-connection-editor"_s, {}},
        {u"gnome-control-center"_s, {u"network"_s}},
        {u"systemsettings"_s, {u"kcm_networkmanagement"_s}},
    };
    for (const TCandidate& candidate : candidates) {
        const QString path = QStandardPaths::findExecutable(candidate.Program);
        // A program that is found but fails to start does not end the search; the next one is
        // tried. When none starts, the function returns silently.
        if (!path.isEmpty() && QProcess::startDetached(path, candidate.Arguments))
            return;
    }
}
