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

TProperty NumberProperty(std::uint8_t id, std::int32_t number) {
    return {id, {}, TValueKind::Number, number};
}

TProperty VersionProperty(std::uint8_t id, std::uint8_t major, std::uint8_t minor) {
    return {id, {}, TValueKind::Version, std::int32_t(major) << 8 | minor};
}

TProperty CodeProperty(std::uint8_t id, TValueKind kind, const QString& code) {
    return {id, code, kind, 0};
}

TProperty SpeedProperty(std::uint8_t id, const QString& type, std::uint8_t code) {
    return {id, type, TValueKind::Speed, code};
}

TProperty MakerProperty(std::uint8_t id) {
    return {id, {}, TValueKind::Maker, 0};
}

bool DeviceGreaterByIP(const TDevice& a, const TDevice& b) {
    // Code-unit order, spelled out: no locale, no code-point reordering of surrogates.
    return std::lexicographical_compare(b.IP.utf16(), b.IP.utf16() + b.IP.size(), a.IP.utf16(),
                                        a.IP.utf16() + a.IP.size());
}

QString DeviceMAC(const TDevice& device) {
    // A standalone device's rows are all its own: its address is among them.
    for (const TPropertyList* list : {&device.ModuleProperties, &device.DeviceProperties}) {
        for (const TProperty& property : *list) {
            if (property.Id == PropertyId::MAC)
                return property.Text;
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
