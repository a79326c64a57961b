#pragma once

#include "search_presentation.h"

#include <QByteArray>

// What trovix-scan --watch prints after each search: one JSON object per module
// that came or went, each on a line of its own ended by "\n", UTF-8:
//   {"event": "found", "connection": "10.77.1.1", "ip": "10.77.1.10",
//    "mac": "00:1A:2B:3C:4D:10", "node": "10.77.1.10 (...)"}
// "event" is "found", "moved" or "lost"; "connection" the address of the PC's
// connection the module answered through, empty for a module found by address;
// "node" the module's text in the tree (current language). A "moved" line has
// one more key, "was", the address the module had in the search before (same
// hardware address, another IP). The found come first, then the moved, then
// the lost, each group by connection and then in the tree's order.
//
// first: the first search of the watch, whose every module is found; after it,
// only those marked New are. The lost are the modules marked so (missed by two
// searches in a row), also those whose connection has gone; held modules
// (missed once) are neither. Read from the presentation of the ended search.
QByteArray WatchEventLines(const TSearchPresentation& presentation, bool first);
