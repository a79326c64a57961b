#pragma once

#include "search_presentation.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// The module table as plain data, read from the presentation's module nodes:
// its columns, one module's cells and status, the filter both views apply, and
// the summary of what the table lists. The window's table, the tree's filter
// and the reports (the web page's summary table, the JSON's "status") all take
// theirs from here. Texts in the current language; GUI thread, like the
// presentation.

// The table's columns, in the order it shows them first.
enum class TModuleColumn : std::uint8_t {
    IP,
    MAC,
    Protocol,
    Module,             // the module's model or product
    Controller,         // its controller's model, or the type code outside the catalogue
    ControllerFirmware, // its controller's firmware
    Status,             // ModuleStatusText
    Connection,         // the PC's connection it answered through
    Note,
};
inline constexpr int ModuleColumnCount = static_cast<int>(TModuleColumn::Note) + 1;

// The column's header in the current language.
QString ModuleColumnHeader(TModuleColumn column);
// The column's name in no language, which the settings keep: "ip", "mac",
// "protocol", "module", "controller", "controllerFirmware", "status",
// "connection", "note".
QString ModuleColumnCode(TModuleColumn column);

// What a module's marks say, each a mark of the tree, most important first:
// its controller being asked or not answering, an address conflict, an
// address outside its connection's subnets, not found in the last search;
// compared with a report, missing, moved, changed or new since; new, found
// again.
enum class TModuleMark : std::uint8_t {
    Asking,
    NoAnswer,
    Conflict,
    OutsideSubnet,
    Lost,
    SinceMissing,
    SinceMoved,
    SinceChanged,
    SinceNew,
    New,
    FoundAgain,
};

// The marks of a module node, most important first; none for a module with
// nothing to say but what it is.
QList<TModuleMark> ModuleMarks(const TTreeNode& module);
// The mark in no language, as the JSON report's "status" lists it: "asking",
// "noAnswer", "conflict", "outsideSubnet", "lost", "sinceMissing",
// "sinceMoved", "sinceChanged", "sinceNew", "new", "foundAgain".
QString ModuleMarkCode(TModuleMark mark);
// The mark in words as the tree's rows say it ("no answer", "address
// conflict", "outside 10.1.2.0/24"...).
QString ModuleMarkText(TModuleMark mark, const TTreeNode& module);
// The module's marks, codes, with "identified" for a module with none.
QStringList ModuleStatusCodes(const TTreeNode& module);
// The "Status" cell: the marks in words joined by ", ", or "identified".
QString ModuleStatusText(const TTreeNode& module);

// The protocols whose replies the module's record holds: "QEL", "Lantronix",
// "ADDP", or two of them joined by ", " for a module that answered both.
QString ProtocolText(const TDevice& device);

// One module's row: a text per column, in TModuleColumn order.
QStringList ModuleTableCells(const TTreeNode& module);

// How a module differs from the report it is compared with: its mark in
// words ("moved from 10.1.2.3"), and what differs, its Since rows but the
// mark's own ("Controller firmware: was 3.05, now 3.06", apart by "; ");
// SinceText both in one line. Empty for a module as recorded.
QString SinceMarkText(const TTreeNode& module);
QString SinceDetailsText(const TTreeNode& module);
QString SinceText(const TTreeNode& module);

// The module nodes under nodes, depth-first in the order the tree shows them
// (a connection's identified modules, then its unrecognised ones).
QList<const TTreeNode*> ModuleNodesOf(const QList<TTreeNode>& nodes);

// What the filter field keeps: the rows where any cell contains the text,
// whatever the case; a hardware address also when the text leaves out its
// separators or writes others ("00204a0a", "0020-4A0A" find 00:20:4A:0A:..).
// An empty (or blank) text keeps every row.
class TModuleFilter {
public:
    TModuleFilter() = default;
    explicit TModuleFilter(const QString& text);

    bool IsEmpty() const { return FText.isEmpty(); }
    const QString& Text() const { return FText; }
    // cells: ModuleTableCells.
    bool Matches(const QStringList& cells) const;

private:
    QString FText;
    // The text without the separators a hardware address is written with,
    // when what is left could be part of one; empty otherwise.
    QString FBareMAC;
};

// What the table lists, counted for the summary line.
struct TModuleSummary {
    int Modules = 0;    // present: not marked lost
    int Identified = 0; // of them, those whose controller answered or that are the device
    int NoAnswer = 0;
    int Conflict = 0;
    int Outside = 0;
    int Lost = 0;  // not found in the last search
    int Found = 0; // found by the search that runs (not held from the one before)
    // Compared with a report (TSearchPresentation::Compared): since when, and
    // the modules new, moved, changed and missing since.
    bool Compared = false;
    QString Since;
    int SinceNew = 0;
    int SinceMoved = 0;
    int SinceChanged = 0;
    int SinceMissing = 0;
};
TModuleSummary SummaryOf(const TSearchPresentation& presentation);

// The status bar's line: "14 modules: 9 identified, 5 no answer, 3 in
// conflict, 1 outside its subnet" (parts with a count of 0 left out), or
// "No modules found"; then "; 2 not found in the last search" and, compared
// with a report, "; since 2026-03-04 10:00: 1 new, 1 missing" ("No changes"
// when none); while searching "Searching… 12 modules found".
QString SummaryText(const TModuleSummary& summary, bool searching);
