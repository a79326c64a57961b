#include "connections.h"

#include "interface_list.h"

#include <QHostAddress>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

struct TSubnet {
    quint32 Network = 0;
    quint32 Mask = 0;
    int Length = 0;

    bool Holds(quint32 address) const { return (address & Mask) == Network; }
    QString Text() const {
        return QHostAddress(Network).toString() + QLatin1Char('/') + QString::number(Length);
    }
};

// An IPv4 address other than 0.0.0.0, when the text is one.
std::optional<quint32> AddressValue(const QString& ip) {
    bool ok = false;
    const quint32 address = QHostAddress(ip).toIPv4Address(&ok);
    if (!ok || address == 0)
        return std::nullopt;
    return address;
}

// The subnet of one address and mask, when the two make one.
std::optional<TSubnet> SubnetOf(const QString& ip, const QString& maskText) {
    bool maskOk = false;
    const std::optional<quint32> address = AddressValue(ip);
    const quint32 mask = QHostAddress(maskText).toIPv4Address(&maskOk);
    if (!address || !maskOk || mask == 0)
        return std::nullopt;
    // A mask is one run of ones from the top; anything else names no subnet.
    if (((~mask + 1) & ~mask) != 0)
        return std::nullopt;
    int length = 0;
    for (quint32 bits = mask; bits != 0; bits <<= 1)
        ++length;
    return TSubnet{*address & mask, mask, length};
}

// A record made without its address list (tests, older callers) still has IP/Mask.
QList<TNICAddress> AddressesOf(const TNIC& nic) {
    return nic.Addresses.isEmpty() ? QList<TNICAddress>{{nic.IP, nic.Mask}} : nic.Addresses;
}

// Every subnet of the connection, its first address's first.
QList<TSubnet> Subnets(const TNIC& nic) {
    QList<TSubnet> subnets;
    if (nic.Remote)
        return subnets;
    for (const TNICAddress& address : AddressesOf(nic)) {
        if (const auto subnet = SubnetOf(address.IP, address.Mask))
            subnets.append(*subnet);
    }
    return subnets;
}

// An address whose mask is no prefix (or 0.0.0.0) may hold any module: beside
// it, none can be said to lie outside the connection's subnets.
bool HasAddressWithoutSubnet(const TNIC& nic) {
    const QList<TNICAddress> addresses = AddressesOf(nic);
    return std::any_of(addresses.cbegin(), addresses.cend(), [](const TNICAddress& address) {
        return AddressValue(address.IP) && !SubnetOf(address.IP, address.Mask);
    });
}

} // namespace

bool SameConnection(const TNIC& a, const TNIC& b) {
    return a.ConnectionName == b.ConnectionName && a.Description == b.Description &&
           a.MAC == b.MAC && a.InterfaceName == b.InterfaceName &&
           a.InterfaceIndex == b.InterfaceIndex && a.IP == b.IP && a.Gateway == b.Gateway &&
           a.Mask == b.Mask && a.Addresses == b.Addresses && a.Wireless == b.Wireless &&
           a.DHCP == b.DHCP && a.OperStatus == b.OperStatus && a.IPValue == b.IPValue &&
           a.Remote == b.Remote;
}

QString SubnetText(const TNIC& nic) {
    if (nic.Remote)
        return {};
    const auto subnet = SubnetOf(nic.IP, nic.Mask);
    return subnet ? subnet->Text() : QString();
}

QStringList SubnetTexts(const TNIC& nic) {
    QStringList texts;
    for (const TSubnet& subnet : Subnets(nic)) {
        const QString text = subnet.Text();
        if (!texts.contains(text))
            texts.append(text);
    }
    return texts;
}

bool OutsideSubnet(const TDevice& device, const TNIC& nic) {
    bool ok = false;
    const quint32 address = QHostAddress(device.IP).toIPv4Address(&ok);
    const QList<TSubnet> subnets = Subnets(nic);
    if (subnets.isEmpty() || !ok || HasAddressWithoutSubnet(nic))
        return false;
    return std::none_of(subnets.cbegin(), subnets.cend(),
                        [address](const TSubnet& subnet) { return subnet.Holds(address); });
}

QString QuerySourceAddress(const TNIC& nic, const QString& moduleIP) {
    bool ok = false;
    const quint32 address = QHostAddress(moduleIP).toIPv4Address(&ok);
    if (!ok || nic.Remote)
        return nic.IP;
    // The narrowest subnet wins, as the system's routes choose: from an address
    // of a wider one the module would take the PC for a stranger and answer
    // through its gateway.
    QString source = nic.IP;
    int longest = -1;
    for (const TNICAddress& own : nic.Addresses) {
        const auto subnet = SubnetOf(own.IP, own.Mask);
        if (subnet && subnet->Holds(address) && subnet->Length > longest) {
            source = own.IP;
            longest = subnet->Length;
        }
    }
    return source;
}

QString ConnectionHolding(const QList<TNIC>& nics, const QString& ip) {
    const std::optional<quint32> address = AddressValue(ip);
    if (!address)
        return {};
    QString holding;
    int longest = -1;
    for (const TNIC& nic : nics) {
        if (!AddressValue(nic.IP))
            continue; // never searched: no record carries it
        for (const TSubnet& subnet : Subnets(nic)) {
            if (subnet.Holds(*address) && subnet.Length > longest) {
                holding = nic.IP;
                longest = subnet.Length;
            }
        }
    }
    return holding;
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
    ClearDevices();
    AddDevices(devices, shown);
}

void TNICHolder::AppendDevices(const TDeviceList& devices) {
    AddDevices(devices, {});
}

void TNICHolder::AddDevices(const TDeviceList& devices,
                            const std::function<bool(qsizetype)>& shown) {
    for (TNIC& nic : FNICs) {
        const TNICComparator answeredThrough(nic.IP);
        for (qsizetype index = 0; index < devices.size(); ++index) {
            const TDevice& device = devices[index];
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
        if (nic.Devices.contains(device))
            return &nic;
    }
    return nullptr;
}

void TNICHolder::ClearDevices() {
    for (TNIC& nic : FNICs)
        nic.Devices.clear();
}
