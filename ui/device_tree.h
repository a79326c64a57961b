#pragma once

#include "connections.h"
#include "device_record.h"
#include "property_values.h"

#include <QHash>
#include <QList>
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

enum class TNodeKind { Connection, Description, UnrecognizedGroup, Module };

struct TTreeNode {
    TNodeKind Kind = TNodeKind::Connection;
    QString Text; // as displayed (device texts cut at a zero character)
    int Image = 0;
    const TNIC* NIC = nullptr;       // connection and description nodes
    const TDevice* Device = nullptr; // module nodes
    // Module nodes: the address lies outside the connection's subnet, and how
    // the module compares with the previous search.
    bool OutsideSubnet = false;
    std::uint8_t Change = DeviceChange::None;
    // Module nodes: the hardware addresses of the other modules at its address
    // (AddressConflicts); empty when it is in no conflict.
    QStringList ConflictMACs;
    QList<TTreeNode> Children;
};

// Where one module goes and how it reads: its address, its model, tag (what
// tells it apart from other modules at its address, see TAddressConflict) and
// the technician's note on it when there is one.
struct TModuleNode {
    QString Text;
    int Image = 0;
    bool Unrecognized = false; // under "Unrecognized devices"
};
TModuleNode ModuleNodeFor(const TDevice& device, const QString& tag = {});

// A module that answered through its connection from the same address as
// modules with other hardware addresses.
struct TAddressConflict {
    QStringList OtherMACs; // the others at its address, each once, in the connection's order
    QString Tag;           // the end of its own MAC that no other there has: "…4D:02"
};

// Every address conflict of a connection, by module record (pointers of
// nic.Devices); a module in none is not in it. Modules without a hardware
// address and modules not found in the last search take no part, and records
// with the same MAC at one address are one module that answered twice. The one
// place that decides conflicts: the tree, the property rows and the reports all
// take theirs from it.
QHash<const TDevice*, TAddressConflict> AddressConflicts(const TNIC& nic);

// The whole tree. Connections' Devices lists must have been filled by
// TNICHolder::AssignDevices from the same (sorted) device list.
QList<TTreeNode> BuildDeviceTree(const TNICHolder& nics, const TDeviceList& devices,
                                 bool showEmptyConnections);

// What hangs under one connection's description node: its identified modules,
// then the "Unrecognized devices" node with the others when there are any. Each
// module goes before those already placed, so a Devices list in descending IP
// text order reads ascending. Whatever the connection's address and description.
QList<TTreeNode> ConnectionModuleNodes(const TNIC& nic);

// Property groups, in display order.
namespace PropertyGroup {
inline constexpr int Device = 0;
inline constexpr int Module = 1;
inline constexpr int Connection = 2;
} // namespace PropertyGroup

struct TPropertyRow {
    int Group = PropertyGroup::Device;
    int Image = TreeImage::DeviceRow;
    QString Label;
    QString Value;     // as displayed (device texts cut at a zero character)
    bool Note = false; // the module's note: the row to edit it from
};

// Device rows (group 0) then module rows (group 1), their values rendered by
// PropertyRowText. The module group ends with what
// the search adds: "Subnet" when the address lies outside the subnets of nic
// (the connection it answered through, when known); "Address conflict" with the
// other MACs at its address, and when its controller answered, that the answer
// may come from any module there; "Note" for every module with a hardware
// address (empty when it has no note); and "Last search" when it is new or was
// not found. device must be one of nic's Devices for its conflict to show.
QList<TPropertyRow> ModulePropertyRows(const TDevice& device, const TNIC* nic = nullptr);
// The same for a module node of ConnectionModuleNodes(nic), with the conflict
// the node was built with.
QList<TPropertyRow> ModulePropertyRows(const TTreeNode& module, const TNIC& nic);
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

// "also 00:1A:2B:3C:4D:02, 00:1A:2B:3C:4D:03" for the other MACs at a module's
// address, in the current language.
QString ConflictText(const QStringList& otherMACs);

// "new", "not found in the last search", or empty, in the current language.
QString ChangeText(std::uint8_t change);

// A device text as the native controls show it: up to its first zero character.
QString DisplayText(const QString& text);
