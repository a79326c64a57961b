#include "uShellOpen.h"

#include <QProcess>
#include <QStringList>

using namespace Qt::StringLiterals;

// The Network Connections folder of the control panel, started as a program
// with its argument: no shell reads the command.
void OpenNetworkConnectionsPanel() {
    QProcess::startDetached(u"control.exe"_s, {u"ncpa.cpl"_s});
}
