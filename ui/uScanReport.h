#pragma once

#include "Utdevice.h"
#include "Utnic.h"

#include <QByteArray>
#include <QString>

// The scanner's report of a finished run: every connection of nics in list order
// with the modules found through it, in the order and with the texts the tree and
// the property view show. nics must have had AssignDevices(devices) called, and
// devices must not change until the report is written. Reads the catalogue, so
// the report follows the current language. GUI (main) thread only, like the tree.

// Indented UTF-8 JSON: {"connections": [...]}, each connection with its "modules".
QByteArray ScanReportJson(const TNICHolder& nics, const TDeviceList& devices);

// The same for a technician's terminal: a header line per connection, its modules
// indented beneath it, each module's property rows under their group headers.
// Device texts pass through TerminalSafeText.
QString ScanReportText(const TNICHolder& nics, const TDeviceList& devices);

// text with every C0 control character, DEL and every C1 control character
// replaced by U+FFFD, so that a device cannot send escape sequences to the
// terminal that shows its texts.
QString TerminalSafeText(const QString& text);
// TEMP-STUB
QByteArray ScanReportCsv(const TNICHolder& nics, const TDeviceList& devices);
QByteArray ScanReportHtml(const TNICHolder& nics, const TDeviceList& devices,
                          const class QDateTime& created, const QString& computerName);
