#pragma once

// Whether this user may search: the check the main window makes before its
// first search, whose failure shows the administrator warning and ends the
// application. Where binding the discovery sockets needs elevated rights, it
// is the administrator check (IsUserAdmin); on Linux nothing a search does
// needs a privilege (ports above 1024, broadcast, multicast, TCP), so every
// user may search and the window runs as the user who started it. No side
// effects; callable from any thread.
bool UserMaySearch();
