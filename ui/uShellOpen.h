#pragma once

class QUrl;

// What the window hands to the desktop: a web page to open in the user's
// browser, and the system's editor of network connections. Both are started
// without a shell and report nothing when they cannot start: the user sees that
// nothing opened.

void OpenInBrowser(const QUrl& url);
void OpenNetworkConnectionsPanel();
