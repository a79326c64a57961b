#include "shell_open.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

using namespace Qt::StringLiterals;

// The shell's association opens it, and says at once whether it could.
void OpenInBrowser(const QUrl& url, QObject* context, const std::function<void()>& failed) {
    if (!QDesktopServices::openUrl(url))
        FailLater(context, failed);
}

// The Network Connections folder of the control panel, started as a program
// with its argument: no shell reads the command. control.exe hands the folder
// to Explorer and ends; its exit status says nothing, only its start does.
void OpenNetworkConnectionsPanel(QObject* context, const std::function<void()>& failed) {
    if (!QProcess::startDetached(u"control.exe"_s, {u"ncpa.cpl"_s}))
        FailLater(context, failed);
}

QString NetworkConnectionsPanelCommands() {
    return u"control.exe ncpa.cpl"_s;
}
