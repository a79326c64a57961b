#pragma once

#include "connections.h"
#include "device_record.h"
#include "property_values.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// What the device tree and the property view show, as plain data built from the
// connection list and the device list. The window maps it onto its widgets; the
// command-line scanner prints it. Texts are read from the catalogue at build
// time, so a rebuild after a language switch follows the new language.

// Pictures of the tree and the property rows (indices into the 16x16 image list).
namespace TreeImage {
inline constexpr int UnrecognizedGroup = 0;
inline constexpr int ModuleUnrecognized = 1;
inline constexpr int ModuleRecognized = 2;
inline constexpr int Description = 3;
inline constexpr int Connection = 4;
inline constexpr int ConnectionRow = 5;
inline constexpr int ModuleRow = 6;
inline constexpr int DeviceRow = 7;
inline constexpr int ModuleUnknownType = 8;
inline constexpr int EmptyConnection = 9;
} // namespace TreeImage

// Property groups, in display order.
namespace PropertyGroup {
inline constexpr int Device = 0;
inline constexpr int Module = 1;
inline constexpr int Connection = 2;
// How a module differs from the report it is compared with ("Since <date>").
inline constexpr int Since = 3;
inline constexpr int Count = 4;
} // namespace PropertyGroup

// How a module compares with the report of the site the search is compared
// with (TPresentationOptions::Reference); see TSiteChange.
namespace SinceChange {
inline constexpr std::uint8_t None = 0; // as recorded, or nothing compared
inline constexpr std::uint8_t New = 1;
inline constexpr std::uint8_t Moved = 2;
inline constexpr std::uint8_t Changed = 3;
// In the record, not found now: a node made from the record, which no
// command acts on.
inline constexpr std::uint8_t Missing = 4;
} // namespace SinceChange

struct TPropertyRow {
    int Group = PropertyGroup::Device;
    int Image = TreeImage::DeviceRow;
    QString Label;
    QString Value;     // as displayed (device texts cut at a zero character)
    bool Note = false; // the module's note: the row to edit it from

    friend bool operator==(const TPropertyRow&, const TPropertyRow&) = default;
};

enum class TNodeKind { Connection, Description, UnrecognizedGroup, Module };

// One node of the tree as a plain value: copies of the records it shows, its
// texts and property rows rendered in the language of the build, so that it
// outlives the run's lists and a copy is independent of the original.
struct TTreeNode {
    TNodeKind Kind = TNodeKind::Connection;
    // Tells the node from its siblings, and the same node from one build to
    // the next (also across searches): a connection "connection:" + its name
    // (its address without one; "remote" for "Other networks"), its adapter
    // "description", the group "unrecognized", a module its DeviceIdentity,
    // with "#2", "#3"... on the second and later records of one identity
    // among the siblings. A module that moves in or out of "Unrecognized
    // devices" changes its parent, not its key.
    QString Key;
    QString Text; // as displayed (device texts cut at a zero character)
    int Image = 0;
    // Every node: the connection it belongs to (its Devices list empty). What
    // the network settings of a connection, or a module's ADDP commands, need.
    TNIC Connection;
    // Module nodes: the record shown (IP, Kind, MAC, Digi or not...).
    TDevice Record;
    // Module nodes: under "Unrecognized devices".
    bool Unrecognized = false;
    // Module nodes: the record of an earlier search, shown until the module
    // answers again in this one (see TDiscoveryRun::Held).
    bool Held = false;
    // Module nodes: the address lies outside the connection's subnet, and how
    // the module compares with the previous search.
    bool OutsideSubnet = false;
    std::uint8_t Change = DeviceChange::None;
    // Module nodes: the first few hardware addresses of the other modules at
    // its address (AddressConflicts), and how many others there are beyond
    // them; empty and 0 when it is in no conflict. ConflictTag is the end of
    // its own MAC its text carries then.
    QStringList ConflictMACs;
    int ConflictMore = 0;
    QString ConflictTag;
    // The property rows the node shows: a module's (ModulePropertyRows), a
    // connection's and its adapter's (ConnectionPropertyRows); none for the
    // group.
    QList<TPropertyRow> Rows;
    // Module nodes, as the reports print them: the MAC as the reply gave it,
    // the technician's note, the model names of the module and its controller
    // (empty without one), the first firmware rows of each.
    QString MAC;
    QString Note;
    QString ModuleName;
    QString ControllerName;
    QString ModuleFirmware;
    QString ControllerFirmware;
    // Module nodes: the module table's row, a text per column
    // (ModuleTableCells), which the tree's filter reads too.
    QStringList Cells;
    // Module nodes, when the search is compared with a report: how the
    // module differs from the record (SinceChange), its address there when it
    // moved, and the rows of what differs, the record's value and the
    // search's (group PropertyGroup::Since), which its property list shows
    // after its own Rows.
    std::uint8_t Since = SinceChange::None;
    QString SinceWas;
    QList<TPropertyRow> SinceRows;
    QList<TTreeNode> Children;
};

// Whether two builds of a node show the same: everything but its children
// (compared on their own). What a model tells "changed" by.
bool SameNode(const TTreeNode& a, const TTreeNode& b);

// Where one module goes and how it reads: its address, its model, tag (what
// tells it apart from other modules at its address, see TAddressConflict) and
// the technician's note on it when there is one. By the state of its
// controller (ControllerStateOf): being asked, the name its reply gives it
// with the modules of its connection (with the unrecognised when the reply
// names nothing the catalogue knows); answered, or a standalone device, the
// model name of its type, or "Unknown device" and the code; no answer, as
// the protocol names the module, under "Unrecognized devices".
struct TModuleNode {
    QString Text;
    int Image = 0;
    bool Unrecognized = false; // under "Unrecognized devices"
};
TModuleNode ModuleNodeFor(const TDevice& device, const QString& tag = {});

// A module that answered through its connection from the same address as
// modules with other hardware addresses.
struct TAddressConflict {
    // The first others at its address (at most ConflictMACsShown), each once,
    // in the connection's order, and how many others follow them.
    QStringList OtherMACs;
    int MoreMACs = 0;
    QString Tag; // the end of its own MAC that no other there has: "…4D:02"
};

// Other MACs a conflict names; the rest are counted ("and 12 more"), so that
// what a module shows does not grow with the modules at its address.
inline constexpr int ConflictMACsShown = 4;

// Every address conflict of a connection, by module record (pointers of
// nic.Devices); a module in none is not in it. Modules without a hardware
// address and modules not found in the last search take no part, and records
// with the same MAC at one address are one module that answered twice. The one
// place that decides conflicts: the tree, the property rows and the reports all
// take theirs from it. Records held from an earlier search take part as they
// show: until its module answers again, a held row keeps its marks. The others
// come in the order of their MACs, whatever order they answered in, so that a
// site that has not changed reads the same at every search.
QHash<const TDevice*, TAddressConflict> AddressConflicts(const TNIC& nic);

// A connection's node with its adapter's node under it and the modules of
// nic.Devices under that (ConnectionModuleNodes). held: those of nic.Devices
// held from an earlier search. earlier: the connection nodes of an earlier
// build in the language of this one, whose module nodes are taken over where
// nothing they show has changed.
TTreeNode ConnectionTreeNode(const TNIC& nic, const QSet<const TDevice*>& held = {},
                             const QList<TTreeNode>& earlier = {});

// What hangs under one connection's description node: its identified modules,
// then the "Unrecognized devices" node with the others when there are any,
// each in address order (DeviceLessByAddress) whatever the order of
// nic.Devices. Whatever the connection's address and description.
// earlier: this connection's description node of an earlier build in the
// language of this one, or nullptr. A module node of it with the same key, the
// same record, held state, conflict and note, on the same connection, is taken
// as it is instead of rendered again.
QList<TTreeNode> ConnectionModuleNodes(const TNIC& nic, const QSet<const TDevice*>& held = {},
                                       const TTreeNode* earlier = nullptr);

// Device rows (group 0) then module rows (group 1), their values rendered by
// PropertyRowText; a record holding two protocols' replies labels the rows
// that name the module and its firmware with their protocol ("QEL ID",
// "Lantronix product", "QEL firmware"). The device group opens with
// "Controller" while the controller is being asked or when it did not answer.
// The module group ends with what the search adds: "Subnet" when the address
// lies outside the subnets of nic (the connection it answered through, when
// known); "Reached from" with the PC's temporary address its controller is
// asked from (TDevice::ReachedFrom); "Address conflict" with the other MACs at
// its address, and when its controller answered, that the answer may come
// from any module there; "Note" for every module with a hardware address
// (empty when it has no note); and "Last search" when it is new or was not
// found. device must be one of nic's Devices for its conflict to show.
QList<TPropertyRow> ModulePropertyRows(const TDevice& device, const TNIC* nic = nullptr);
// The eight rows of a connection (group 2), and after its first address's
// "Mask" an "IP" and a "Mask" row for each further address; for the modules
// found by address, what they are and the addresses searched.
QList<TPropertyRow> ConnectionPropertyRows(const TNIC& nic);

// Every IPv4 address of a connection with its mask, the first being IP/Mask
// (also for a record made without its address list); none for the modules
// found by address or a connection without an address.
QList<TNICAddress> ConnectionAddresses(const TNIC& nic);

// The name a connection shows: its own, or "Other networks" for the modules
// found by address (in the current language).
QString ConnectionNameText(const TNIC& nic);

// "outside 10.1.2.0/24" for the connection's subnet, or "outside 10.1.2.0/24,
// 192.168.1.0/24" for all of them when it has several, in the current language.
QString OutsideSubnetText(const TNIC& nic);

// "00:1A:2B:3C:4D:02, 00:1A:2B:3C:4D:03" for the other MACs at a module's
// address, with "and 12 more" after them when more follow (more: how many),
// in the current language.
QString ConflictMACsText(const QStringList& otherMACs, int more = 0);
// The same after "also": the value of the "Address conflict" row.
QString ConflictText(const QStringList& otherMACs, int more = 0);

// "new", "not found in the last search", "found again", or empty, in the
// current language.
QString ChangeText(std::uint8_t change);

// "not asked", "asking…", "answered" or "no answer", in the current language.
QString ControllerStateText(TControllerState state);

// A device text as the native controls show it: up to its first zero character.
QString DisplayText(const QString& text);
