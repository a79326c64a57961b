#pragma once

#include <QString>

// The names the system has for one network interface's hardware (Linux). Any
// of them may be empty.
struct TAdapterFacts {
    QString Vendor;        // udev's hardware database: "Intel Corporation"
    QString Model;         // udev's hardware database: "Ethernet Connection (7) I219-LM"
    QString Driver;        // the kernel driver: "e1000e", "veth"
    QString InterfaceName; // "enp0s31f6", as given
};

// What the adapter node shows. Each fact is trimmed with its inner white space
// made single; an empty one counts as missing. In order of choice:
// - vendor and model joined: "Intel Corporation Ethernet Connection (7) I219-LM",
//   or the model alone when it begins with the vendor's first word already
//   ("Apple, Inc." and "Apple USB Ethernet Adapter");
// - the model alone;
// - the vendor with the driver, "Intel Corporation (igc)" (a chip newer than
//   the database), or the vendor alone without a driver;
// - the driver, then the interface name.
QString AdapterName(const TAdapterFacts& facts);

// Reads the facts of one interface of the caller's network namespace: the
// database names through libudev, from the interface's device, else from its
// parent; the driver bound to the device behind the interface, else the one the
// kernel names for the interface itself ("veth", "bridge"). Leaves out quietly
// what cannot be read: udev not running (no /run/udev), an interface gone
// meanwhile. InterfaceName is the name given. Any thread; sends nothing.
TAdapterFacts ReadAdapterFacts(const QString& interfaceName);
