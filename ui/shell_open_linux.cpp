#include "shell_open.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

struct TCandidate {
    QString Program;
    QStringList Arguments;
};

// NetworkManager's own editor works on every desktop; the desktops' settings
// panels are the fall-backs.
const TCandidate Candidates[] = {
    {u"nm-connection-editor"_s, {}},
    {u"gnome-control-center"_s, {u"network"_s}},
    {u"systemsettings"_s, {u"kcm_networkmanagement"_s}},
};

} // namespace

bool OpenNetworkConnectionsPanel() {
    for (const TCandidate& candidate : Candidates) {
        const QString path = QStandardPaths::findExecutable(candidate.Program);
        if (!path.isEmpty() && QProcess::startDetached(path, candidate.Arguments))
            return true;
    }
    return false;
}

QString NetworkConnectionsPanelCommands() {
    QStringList commands;
    for (const TCandidate& candidate : Candidates)
        commands.append((QStringList{candidate.Program} + candidate.Arguments).join(u' '));
    return commands.join(u'\n');
}
