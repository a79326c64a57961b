#pragma once

#include "site_comparison.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>

// What trovix-scan --compare prints after a search: one JSON object per
// difference from the record of the site (CompareSite, in its order), each on
// a line of its own ended by "\n", UTF-8:
//   {"event": "changed", "connection": "10.77.1.1", "ip": "10.77.1.10",
//    "mac": "00:1A:2B:3C:4D:10", "changes": [{"field": "controllerFirmware",
//    "was": "3.05", "now": "3.06"}]}
// "event" is "new", "moved", "changed" or "missing"; "connection" the address
// of the PC's connection the module answered through (for a missing module,
// the one the record names), empty for a module found by address. A "moved"
// line has "was", the module's address in the record, and "changes" where
// its values differ as well; a "changed" line has "changes", each with the
// field's key in the report's module (SiteFieldKey) and its two values as
// texts. Nothing for no difference.
QByteArray CompareEventLines(const QList<TSiteDifference>& differences);

// The same objects, for the "differences" of the report that --json prints.
QJsonArray CompareEventsJson(const QList<TSiteDifference>& differences);
