#pragma once

#include "Utdevice.h"
#include "Utnic.h"

#include <QList>
#include <QString>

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
    QList<TTreeNode> Children;
};

// Where one module goes and how it reads: its address, its model, and the
// technician's note on it when there is one.
struct TModuleNode {
    QString Text;
    int Image = 0;
    bool Unrecognized = false; // under "Unrecognized devices"
};
TModuleNode ModuleNodeFor(const TDevice& device);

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

// The model name of the module's own type, and of the controller behind it
// (empty when no controller told its type), in the current language: what the
// "Name" and "ID" rows of the module's and the device's group show.
QString ModuleModelName(const TDevice& device);
QString ControllerModelName(const TDevice& device);

// Device rows (group 0) then module rows (group 1); ids 0 and 14 take the model
// name derived from the record at display time. The module group ends with what
// the search adds: "Subnet" when the address lies outside the subnet of nic
// (the connection it answered through, when known), "Note" for every module
// with a hardware address (empty when it has no note), and "Last search" when
// it is new or was not found.
QList<TPropertyRow> ModulePropertyRows(const TDevice& device, const TNIC* nic = nullptr);
// The eight rows of a connection (group 2); for the modules found by address,
// what they are and the addresses searched.
QList<TPropertyRow> ConnectionPropertyRows(const TNIC& nic);

// The name a connection shows: its own, or "Other networks" for the modules
// found by address (in the current language).
QString ConnectionNameText(const TNIC& nic);

// "outside 10.1.2.0/24" for the connection's subnet, in the current language.
QString OutsideSubnetText(const TNIC& nic);

// "new", "not found in the last search", or empty, in the current language.
QString ChangeText(std::uint8_t change);

// A device text as the native controls show it: up to its first zero character.
QString DisplayText(const QString& text);
