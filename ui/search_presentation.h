#pragma once

#include "device_tree.h"
#include "site_comparison.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

class TDiscoveryRun;

// One view of a search: the connections, their adapters and the modules
// under them, each node with its texts, picture, marks and property rows, as
// a plain value. The window's tree and property list, the reports (text,
// JSON, CSV, HTML) and trovix-scan --watch all read it; none of them reads
// the run's lists.
//
// Contract:
// - Built on the GUI thread (it reads the catalogue, the notes and the
//   current language), by BuildPresentation, from the run as it is at that
//   moment. It holds no pointer into the run: it outlives SearchStarting and
//   the next search, and a copy is independent of the original.
// - Build it again, from the same run, whenever what it shows may change:
//   TDiscoveryRun::DevicesChanged, ModulesFound and SearchFinished; a language
//   switch (no new search: the texts render in the new language); a note
//   changed; "show empty connections" toggled; after TDiscoveryRun::ClearLost.
//   A build renders every node, in time linear in the modules (1000 modules
//   on 8 connections: 36 ms in a build without optimisation), unless it is
//   given the build before; a window that rebuilds on every signal of a
//   large search coalesces them as well.
// - Node keys (TTreeNode::Key) are unique among siblings and stay the same
//   from one build to the next, across searches and languages: a model
//   matches rows by them and tells changed rows by SameNode.
// - During a search after the first of a run, the modules of the search
//   before stay (TTreeNode::Held) until they answer again, under the same key;
//   modules show as soon as they are found. When the search has ended, a
//   module it missed for the first time stays unmarked; one missed twice in a
//   row is marked lost (Change) until the next search or ClearLost. "Other
//   networks" follows the same rule when a search searches no addresses.

struct TPresentationOptions {
    // The window's "show empty connections": connections without modules in
    // the tree too (the reports list every connection whatever this says).
    bool ShowEmptyConnections = false;
    // A report of the site to compare the search with (a record read by
    // LoadSiteRecord), or none; the caller keeps it while the build runs.
    // Compared (CompareSite), every module node shown as present carries how
    // it differs from the record (TTreeNode::Since, SinceWas, SinceRows), and
    // each module of the record not found now is a node of its own (Since
    // Missing), greyed, among the modules of its connection: the one with the
    // record's connection address, else the one whose subnet holds its
    // address, else "Other networks" for one found by address; else under
    // MissingElsewhere.
    const TSiteRecord* Reference = nullptr;
    // When the reference was made, as its "Since" says it.
    QDateTime ReferenceTime = {};
};

struct TSearchPresentation {
    // Every connection of the run in the system's order, "Other networks"
    // last: each a TNodeKind::Connection node with its one Description child,
    // whose children are the identified modules, then the UnrecognizedGroup
    // node with the others when there are any. What the reports print.
    QList<TTreeNode> Connections;
    // What the window's tree shows at the top level, in its order: the
    // connections with an address and an adapter (and "Other networks") once
    // any module shows, then, when the options ask for them, the other
    // connections with an adapter and no modules (Image EmptyConnection).
    // Shares its nodes with Connections.
    QList<TTreeNode> Tree;
    // Module nodes of the lost modules whose connection is no longer listed:
    // no tree shows them; trovix-scan --watch reports them lost.
    QList<TTreeNode> LostElsewhere;
    // The language fill its texts were rendered in (TextFillCount).
    std::uint64_t TextFill = 0;
    // The run's search had no connection of the PC's own (TDiscoveryRun::
    // NoConnection): Tree starts with one node that says so (Kind Connection,
    // Key "no-connection", no children, no rows), and the text and HTML
    // reports say it too.
    bool NoConnection = false;
    // Built with a reference (TPresentationOptions::Reference), and when it
    // was made, as "2026-03-04 10:00" in local time.
    bool Compared = false;
    QString Since;
    // The modules of the reference missing now that belong to no connection
    // listed: the tree shows them last, under a group node (Key "missing").
    QList<TTreeNode> MissingElsewhere;
};

// The presentation of the run as it is now. GUI thread. earlier: a build
// before this one, kept by the caller: its module nodes are taken over where
// nothing they show has changed, so that a build during a large search
// renders only what the answers since then changed. The result is the same
// with it or without.
TSearchPresentation BuildPresentation(const TDiscoveryRun& run,
                                      const TPresentationOptions& options = {},
                                      const TSearchPresentation* earlier = nullptr);

// The presentation of connections whose Devices have been assigned
// (TNICHolder::AssignDevices): what a finished search shows, without a run
// (tests; the reports' callers that hold lists).
TSearchPresentation BuildPresentation(const TNICHolder& nics,
                                      const TPresentationOptions& options = {},
                                      const TSearchPresentation* earlier = nullptr);

// The node reached from the top of nodes by this path of keys, or nullptr.
const TTreeNode* FindNode(const QList<TTreeNode>& nodes, const QStringList& keys);
