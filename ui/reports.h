#pragma once

#include "search_presentation.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <cstdint>

// The reports of a search: every connection of the presentation in its order
// with the modules found through it, in the order and with the texts the tree
// and the property view show, in the language the presentation was built in.
// They read nothing but the presentation (the catalogue for their own
// headings, in the current language). GUI (main) thread only, like the tree.

// Indented UTF-8 JSON: the record of the site (SiteRecordHeader: "format",
// "version", "created", "computer", "language") and its "connections", each
// connection with its "addresses" (every IPv4 address with its mask; "ip" and
// "mask" name the first) and its "modules", each module with "conflict"
// (AddressConflicts), "lantronixProduct", the product id of its Lantronix
// replies (beside the "moduleType" of its own protocol in a record of another),
// "status", the codes of the module table's "Status" (ModuleStatusCodes), and
// the values a comparison reads (InsertModuleRecord). languageId is the
// language the catalogue holds, as for ScanReportHtml.
QByteArray ScanReportJson(const TSearchPresentation& presentation, const QDateTime& created,
                          const QString& computerName, std::uint8_t languageId);
// The same document as an object, for a caller that adds to it.
QJsonObject ScanReportObject(const TSearchPresentation& presentation, const QDateTime& created,
                             const QString& computerName, std::uint8_t languageId);

// The same for a technician's terminal: a header line per connection, its modules
// indented beneath it, each module's property rows under their group headers.
// Device texts pass through TerminalSafeText.
QString ScanReportText(const TSearchPresentation& presentation);

// How a CSV table is written: the character between cells, and whether the
// text starts with a UTF-8 byte order mark (which spreadsheets need to read
// UTF-8 as such). By default what programs expect: commas, no mark.
struct TCsvStyle {
    QChar Separator = u',';
    bool ByteOrderMark = false;
};

// The style of the window's tables, for the user's spreadsheet: a byte order
// mark and the language's list separator, a comma in English, a semicolon in
// Polish (whose spreadsheets write a decimal comma).
TCsvStyle SpreadsheetCsvStyle(std::uint8_t languageId);

// Whether a character can separate the cells of a CSV table: any but the
// double quote, CR and LF, which RFC 4180 quoting gives a meaning of their own.
bool UsableCsvSeparator(QChar separator);

// A table for spreadsheets: a header row, then one row per module with its
// connection, addresses, hardware address, model names, firmware versions, note,
// change since the last search, the other MACs at its address (an address
// conflict), whether its controller answered (ControllerStateText) and, for an
// address outside its connection's subnets, the subnets. UTF-8, RFC 4180
// quoting (a cell holding the separator, a quote, CR or LF is quoted), CRLF
// line ends, in style's separator and with its byte order mark. A cell that a
// spreadsheet would read as a formula starts with an apostrophe instead.
QByteArray ScanReportCsv(const TSearchPresentation& presentation, const TCsvStyle& style = {});

// A self-contained web page (UTF-8, no scripts, nothing loaded from elsewhere,
// fit to print on A4 landscape, each table's header repeated on every page):
// the title; the site: when and on which computer it was made and the
// connections with their addresses; one table of every module with the
// module table's columns (ModuleTableCells); then the details: per
// connection its property rows and each module with its marks in words (new,
// not found, outside the subnet, address conflict), whether its controller
// answered, and all its property rows. Every text from a device, a note, a connection or
// computerName is escaped. languageId is the language the catalogue holds (the one last given to
// TDM::LoadTexts): it names the page's language for the browser's hyphenation and reader.
QByteArray ScanReportHtml(const TSearchPresentation& presentation, const QDateTime& created,
                          const QString& computerName, std::uint8_t languageId);

// text with every C0 control character, DEL and every C1 control character
// replaced by U+FFFD, so that a device cannot send escape sequences to the
// terminal that shows its texts.
QString TerminalSafeText(const QString& text);
