#pragma once

#include "device_record.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// One IPv4 address of a connection, with its mask.
struct TNICAddress {
    QString IP;   // "10.88.0.1"
    QString Mask; // "255.255.255.0"

    friend bool operator==(const TNICAddress&, const TNICAddress&) = default;
};

// One network connection of the PC. A field added here joins SameConnection.
struct TNIC {
    QString ConnectionName; // interface alias when set, else the interface name
    QString Description;    // the adapter's name (Linux: AdapterName; Windows: the system's)
    QString MAC;            // "00:1A:2B:3C:4D:5E"; empty when the interface has none
    // The system's own name and number of the interface (Linux "enp3s0" and
    // its index; Windows the adapter's name and its IfIndex): what a change
    // of its addresses names it by.
    QString InterfaceName;
    std::uint32_t InterfaceIndex = 0;
    QString IP;      // first IPv4 address, "0.0.0.0" when none
    QString Gateway; // gateway of the default route through it, empty when none
    QString Mask;    // mask of the first address, "0.0.0.0" when none
    // Every IPv4 address of the connection in the system's order; the first is
    // IP/Mask. Empty when it has none. The temporary addresses that reach a
    // module (temporary_address.h) are not among them: they are no subnet of
    // the connection's.
    QList<TNICAddress> Addresses;
    bool Wireless = false;
    std::optional<bool> DHCP;     // whether the address is leased; nullopt: not known
    std::uint32_t OperStatus = 0; // 1 up ... 7 lower layer down
    std::uint32_t IPValue = 0;    // IP in network byte order, 0 for "0.0.0.0"
    // Not a connection of the PC: the modules found by address, wherever the
    // system's routes took the requests. IP is empty; Description holds the
    // addresses searched.
    bool Remote = false;
    // Devices found through this connection: pointers into the run's device list,
    // valid until that list is cleared; in the order the tree shows them.
    QList<const TDevice*> Devices;
};

// Whether two records of a connection say the same of it: every field but
// Devices.
bool SameConnection(const TNIC& a, const TNIC& b);

// The subnet of the connection's first address as "10.1.2.0/24"; empty when it
// has no address or its mask is no prefix.
QString SubnetText(const TNIC& nic);
// The subnets of all its addresses, in their order, each once; those whose mask
// is no prefix are left out (no address can be said to lie outside them).
QStringList SubnetTexts(const TNIC& nic);

// The module's address (the one its tree node shows) lies outside every subnet
// of the connection it answered through: its page and its controller are not
// reachable from the PC directly. Never for modules found by address, nor on a
// connection without a subnet, nor beside an address whose mask is no prefix.
bool OutsideSubnet(const TDevice& device, const TNIC& nic);

// The connection's address a controller query to moduleIP leaves from: the
// one whose subnet holds it (the narrowest such subnet, the first address of
// it on a tie), else the first (IP). IP itself for the modules found by
// address (empty: the system chooses).
QString QuerySourceAddress(const TNIC& nic, const QString& moduleIP);

// The address (IP) of the PC's connection among nics whose subnets hold ip:
// the narrowest such subnet, as the system's routes choose, the first
// connection on a tie; empty when none does (the modules found by address
// beyond the connected subnets).
QString ConnectionHolding(const QList<TNIC>& nics, const QString& ip);

// Ties a device to a connection: the device's LocalIP equals the connection's IP
// text exactly.
class TNICComparator {
public:
    explicit TNICComparator(const QString& ip);
    bool operator()(const TDevice& device) const;

private:
    QString FIP;
};

// The PC's connections in the order the system lists them. GUI thread only.
class TNICHolder {
public:
    // Discards all records and reads the connections anew from the system.
    void Refresh();
    // Replaces the records (tests, and platforms that enumerate elsewhere). A
    // record with an address but no Addresses gets IP/Mask as its one address.
    void Assign(QList<TNIC> nics);
    // Adds a record at the end (the modules found by address).
    void Append(TNIC nic);
    // ClearDevices, then every record gets the devices whose LocalIP is its IP
    // (only those whose list index shown accepts, when given), in descending
    // IP text order (DeviceGreaterByIP); devices with the same IP text keep
    // their list order.
    void AssignDevices(const TDeviceList& devices,
                       const std::function<bool(qsizetype)>& shown = {});
    void ClearDevices();
    // Adds the devices of a second list (the modules not found again) to the
    // records they belong to, in the same order rule.
    void AppendDevices(const TDeviceList& devices);
    // The record whose Devices holds this device, or nullptr.
    const TNIC* ConnectionOf(const TDevice* device) const;

    int Count() const { return FNICs.size(); }
    const TNIC& operator[](int index) const { return FNICs[index]; }
    const QList<TNIC>& NICs() const { return FNICs; }

private:
    void AddDevices(const TDeviceList& devices, const std::function<bool(qsizetype)>& shown);

    QList<TNIC> FNICs;
};
