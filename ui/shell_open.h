#pragma once

class QString;
class QUrl;

// What the window hands to the desktop: a web page or a saved report to open in
// the user's browser, and the system's editor of network connections. Both are
// started without a shell. Each returns false when the system could not start
// anything for it (no browser set up, no editor installed): the window says so.

bool OpenInBrowser(const QUrl& url);
bool OpenNetworkConnectionsPanel();
// The commands OpenNetworkConnectionsPanel tries, one a line, for the user to
// run by hand when none started.
QString NetworkConnectionsPanelCommands();
