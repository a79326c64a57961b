/*
 * Groups devices under the connection they answered through and derives IPv4 subnets from a
 * connection's address and mask. Devices are matched by local address text, and the connections
 * hold pointers into the caller's device list, which must therefore outlive them. Connections have
 * to be set before devices are added, because adding walks only those present.
 */
#include "Utnic.h"

#include "uInterfaceList.h"

#include <QHostAddress>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The connection's network and prefix length, when its address and mask make one.
std::optional<std::pair<quint32, int>> Subnet(const TNIC& nic) {
    if (nic.Remote)
        return std::nullopt;
    bool addressOk = false;
    bool maskOk = false;
    const quint32 address = QHostAddress(nic.IP).toIPv4Address(&addressOk);
    const quint32 mask = QHostAddress(nic.Mask).toIPv4Address(&maskOk);
    // An unset address or mask yields no subnet, so a returned length lies between 1 and 32.
    if (!addressOk || !maskOk || address == 0 || mask == 0)
        return std::nullopt;
    // A mask is one run of ones from the top; anything else names no subnet.
    if (((~mask + 1) & ~mask) != 0)
        return std::nullopt;
    int length = 0;
    for (quint32 bits = mask; bits != 0; bits <<= 1)
        ++length;
    return std::pair{address & mask, length};
}

} // namespace

QString SubnetText(const TNIC& nic) {
    const auto subnet = Subnet(nic);
    if (!subnet)
        return {};
    return QHostAddress(subnet->first).toString() + QLatin1Char('/') +
           QString::number(subnet->second);
}

bool OutsideSubnet(const TDevice& device, const TNIC& nic) {
    const auto subnet = Subnet(nic);
    bool ok = false;
    const quint32 address = QHostAddress(device.IP).toIPv4Address(&ok);
    // Without a subnet or a readable device address nothing can be said, and the answer is false.
    if (!subnet || !ok)
        return false;
    // Shifting 32 bits by 32 is undefined, hence the separate zero case. Length 24 shifts by 8,
    // giving 255.255.255.0.
    const quint32 mask = subnet->second == 0 ? 0 : ~quint32(0) << (32 - subnet->second);
    return (address & mask) != subnet->first;
}

TNICComparator::TNICComparator(const QString& ip) : FIP(ip) {}

bool TNICComparator::operator()(const TDevice& device) const {
    // Text against text on purpose: "192.168.001.010" is not "192.168.1.10".
    return device.LocalIP == FIP;
}

void TNICHolder::Refresh() {
    FNICs = ReadSystemInterfaces();
}

void TNICHolder::Assign(QList<TNIC> nics) {
    for (TNIC& nic : nics) {
        if (nic.Addresses.isEmpty() && !nic.Remote && !nic.IP.isEmpty() &&
            nic.IP != QStringLiteral("0.0.0.0"))
            nic.Addresses.append({nic.IP, nic.Mask});
    }
    FNICs = std::move(nics);
}

void TNICHolder::Append(TNIC nic) {
    FNICs.append(std::move(nic));
}

void TNICHolder::AssignDevices(const TDeviceList& devices,
                               const std::function<bool(qsizetype)>& shown) {
    // Without clearing first, devices already listed would appear twice.
    ClearDevices();
    AddDevices(devices, shown);
}

void TNICHolder::AppendDevices(const TDeviceList& devices) {
    // The empty function means no filter: every matching device is added to those already there.
    AddDevices(devices, {});
}

void TNICHolder::AddDevices(const TDeviceList& devices,
                            const std::function<bool(qsizetype)>& shown) {
    for (TNIC& nic : FNICs) {
        const TNICComparator answeredThrough(nic.IP);
        for (qsizetype index = 0; index < devices.size(); ++index) {
            const TDevice& device = devices[index];
            // The filter gets the index in the whole device list, not the position under this
            // connection.
            if (answeredThrough(device) && (!shown || shown(index)))
                nic.Devices.append(&device);
        }
        // The order the tree shows, kept out of the list itself: records never
        // move there while a search runs, so pointers to them stay valid.
        std::stable_sort(
            nic.Devices.begin(), nic.Devices.end(),
            [](const TDevice* a, const TDevice* b) { return DeviceGreaterByIP(*a, *b); });
    }
}

const TNIC* TNICHolder::ConnectionOf(const TDevice* device) const {
    for (const TNIC& nic : FNICs) {
        // Compares pointers, not contents: a copy of a listed device is not found.
        if (nic.Devices.contains(device))
            return &nic;
    }
    return nullptr;
}

void TNICHolder::ClearDevices() {
    for (TNIC& nic : FNICs)
        nic.Devices.clear();
}
