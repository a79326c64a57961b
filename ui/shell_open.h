#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QUrl;

// What the window hands to the desktop: a web page or a saved report to open in
// the user's browser, and the system's editor of network connections. Each is
// a program started with its arguments, never through a shell, and watched
// without holding the window: when the system has nothing to start for it (no
// browser set up, no editor installed), or what it started fails (xdg-open's
// exit status 3 on a desktop without a browser), failed runs, on the GUI
// thread, unless context is gone by then. The window then says so.
//
// Contract: GUI thread only.
void OpenInBrowser(const QUrl& url, QObject* context, const std::function<void()>& failed);
void OpenNetworkConnectionsPanel(QObject* context, const std::function<void()>& failed);
// The commands OpenNetworkConnectionsPanel tries, one a line, for the user to
// run by hand when none started.
QString NetworkConnectionsPanelCommands();

// For the platform files: a program and its arguments.
struct TOpenCommand {
    QString Program;
    QStringList Arguments;
};
// Runs the commands one after the other until one starts and does not fail;
// failed when none did (at once, none given). A command fails when it cannot
// start, or when it ends with a non-zero status or a crash within
// OpenerFailureMs: an opener fails at once, while a browser or an editor it
// started may run for hours and end as it likes.
void RunOpener(const QList<TOpenCommand>& commands, QObject* context,
               const std::function<void()>& failed);
inline constexpr int OpenerFailureMs = 30'000;
// failed in a later turn of the event loop, unless context is gone by then.
void FailLater(QObject* context, const std::function<void()>& failed);
