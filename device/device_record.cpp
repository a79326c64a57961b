#include "device_record.h"

#include <algorithm>

void TDeviceList::append(TDevice&& device) {
    FByAddress[AddressKey(device.LocalIP, device.IP)].append(size());
    FItems.push_back(std::move(device));
}

void TDeviceList::clear() {
    FItems.clear();
    FByAddress.clear();
}

QList<qsizetype> TDeviceList::IndicesAt(const QString& localIP, const QString& ip) const {
    return FByAddress.value(AddressKey(localIP, ip));
}

QString TDeviceList::AddressKey(const QString& localIP, const QString& ip) {
    return localIP + QChar(0x1F) + ip;
}

bool DeviceGreaterByIP(const TDevice& a, const TDevice& b) {
    // Code-unit order, spelled out: no locale, no code-point reordering of surrogates.
    return std::lexicographical_compare(b.IP.utf16(), b.IP.utf16() + b.IP.size(), a.IP.utf16(),
                                        a.IP.utf16() + a.IP.size());
}

QString DeviceMAC(const TDevice& device) {
    // A standalone device's rows are all its own: its address is among them.
    for (const TPropertyList* list : {&device.ModuleProperties, &device.DeviceProperties}) {
        for (const auto& [id, text] : *list) {
            if (id == PropertyId::MAC)
                return text;
        }
    }
    return {};
}

QString DeviceIdentity(const TDevice& device) {
    // The unit separator cannot occur in an address text, so no two different
    // modules share an identity.
    const QChar separator(0x1F);
    const QString mac = DeviceMAC(device);
    if (!mac.isEmpty())
        return device.LocalIP + separator + QStringLiteral("mac") + separator + mac.toUpper();
    return DeviceAddressIdentity(device);
}

QString DeviceAddressIdentity(const TDevice& device) {
    const QChar separator(0x1F);
    return device.LocalIP + separator + device.IP + separator + QString::number(device.Kind);
}
