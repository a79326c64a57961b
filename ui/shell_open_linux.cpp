#include "shell_open.h"

#include <QDesktopServices>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// NetworkManager's own editor works on every desktop; the desktops' settings
// panels are the fall-backs.
const TOpenCommand Candidates[] = {
    {u"nm-connection-editor"_s, {}},
    {u"gnome-control-center"_s, {u"network"_s}},
    {u"systemsettings"_s, {u"kcm_networkmanagement"_s}},
};

} // namespace

void OpenInBrowser(const QUrl& url, QObject* context, const std::function<void()>& failed) {
    // The desktop's opener, whose exit status says whether anything could open it.
    const QString opener = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (!opener.isEmpty()) {
        RunOpener({{opener, {url.isLocalFile() ? url.toLocalFile() : url.toString()}}}, context,
                  failed);
        return;
    }
    // Without it, what Qt knows besides ($BROWSER, the browsers it knows by
    // name), which only says whether one started.
    if (!QDesktopServices::openUrl(url))
        FailLater(context, failed);
}

void OpenNetworkConnectionsPanel(QObject* context, const std::function<void()>& failed) {
    QList<TOpenCommand> installed;
    for (const TOpenCommand& candidate : Candidates) {
        const QString path = QStandardPaths::findExecutable(candidate.Program);
        if (!path.isEmpty())
            installed.append({path, candidate.Arguments});
    }
    RunOpener(installed, context, failed);
}

QString NetworkConnectionsPanelCommands() {
    QStringList commands;
    for (const TOpenCommand& candidate : Candidates)
        commands.append((QStringList{candidate.Program} + candidate.Arguments).join(u' '));
    return commands.join(u'\n');
}
