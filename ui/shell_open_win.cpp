#include "shell_open.h"

#include <QProcess>
#include <QString>
#include <QStringList>

using namespace Qt::StringLiterals;

// The Network Connections folder of the control panel, started as a program
// with its argument: no shell reads the command.
bool OpenNetworkConnectionsPanel() {
    return QProcess::startDetached(u"control.exe"_s, {u"ncpa.cpl"_s});
}

QString NetworkConnectionsPanelCommands() {
    return u"control.exe ncpa.cpl"_s;
}
