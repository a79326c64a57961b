/*
 * Builds, indexes, orders and compares the records of found modules. TDeviceList keeps the records
 * in a deque and, beside it, a hash from connection and address to list positions, which append
 * and clear keep in step. Sorting goes through AddressOrderOf, which turns a record into a key of
 * plain values. Matching between searches rests on the MAC rows: DeviceMAC picks one for an
 * identity, DeviceMACs gathers them for SameModule, and address and protocol serve where a MAC is
 * lacking.
 */
#include "device_record.h"

#include <algorithm>
#include <optional>

// The position is taken before the record goes in, so the first one gets 0. The key must also be
// built first, because the move may empty the record's texts.
void TDeviceList::append(TDevice&& device) {
    FByAddress[AddressKey(device.LocalIP, device.IP)].append(size());
    FItems.push_back(std::move(device));
}

void TDeviceList::clear() {
    FItems.clear();
    FByAddress.clear();
}

// An address without records gives an empty list, and the lookup adds no entry to the hash.
QList<qsizetype> TDeviceList::IndicesAt(const QString& localIP, const QString& ip) const {
    return FByAddress.value(AddressKey(localIP, ip));
}

// The unit separator keeps the two texts apart, so that different pairs cannot run together into
// one key.
QString TDeviceList::AddressKey(const QString& localIP, const QString& ip) {
    return localIP + QChar(0x1F) + ip;
}

TProperty NumberProperty(std::uint8_t id, std::int32_t number) {
    return {id, {}, TValueKind::Number, number};
}

// The major number takes the high byte: version 2.5 is stored as 2 * 256 + 5 = 517.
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

namespace {

// The address as a number, or nullopt for a text that is no dotted IPv4
// address (four decimal numbers up to 255).
std::optional<quint32> IPv4Value(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (const QString& part : parts) {
        // At most three digits keep the sum below at 999 or less, so it cannot overflow before the
        // check against 255.
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        quint32 byte = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            byte = byte * 10 + static_cast<quint32>(c.unicode() - u'0');
        }
        if (byte > 255)
            return std::nullopt;
        value = value << 8 | byte;
    }
    return value;
}

// Whose reply gave a row of this record.
std::uint8_t RowProtocol(const TDevice& device, const TProperty& property) {
    return property.Protocol != DiscoveryKind::None ? property.Protocol : device.Kind;
}

} // namespace

bool DeviceGreaterByIP(const TDevice& a, const TDevice& b) {
    // Code-unit order, spelled out: no locale, no code-point reordering of surrogates.
    return std::lexicographical_compare(b.IP.utf16(), b.IP.utf16() + b.IP.size(), a.IP.utf16(),
                                        a.IP.utf16() + a.IP.size());
}

bool DeviceLessByAddress(const TDevice& a, const TDevice& b) {
    return AddressOrderOf(a) < AddressOrderOf(b);
}

// Each field decides only when those before it are equal. Text differs only between records
// without an IPv4 address, since it stays empty for the others.
bool TAddressOrder::operator<(const TAddressOrder& other) const {
    if (NotIPv4 != other.NotIPv4)
        return !NotIPv4;
    if (IPv4 != other.IPv4)
        return IPv4 < other.IPv4;
    if (Text != other.Text)
        return Text < other.Text;
    if (MAC != other.MAC)
        return MAC < other.MAC;
    return Kind < other.Kind;
}

TAddressOrder AddressOrderOf(const TDevice& device) {
    TAddressOrder order;
    if (const std::optional<quint32> ip = IPv4Value(device.IP))
        order.IPv4 = *ip;
    else
        order = {true, 0, device.IP, {}, {}};
    // Set after the branch above, whose assignment replaces the whole key. Capitals make the order
    // independent of how a reply spelled the address.
    order.MAC = DeviceMAC(device).toUpper();
    order.Kind = device.Kind;
    return order;
}

// The order of the tests matters: standalone outranks the other flags, and a module still being
// asked is reported as such whatever NoAnswer holds.
TControllerState ControllerStateOf(const TDevice& device) {
    if (device.Standalone != 0)
        return TControllerState::NotAsked;
    if (device.Asking != 0)
        return TControllerState::Asking;
    return device.NoAnswer != 0 ? TControllerState::NoAnswer : TControllerState::Answered;
}

// A Digi record (kind 1) with Lantronix replies folded in gives 2 | 4 = 6.
std::uint8_t DeviceProtocols(const TDevice& device) {
    std::uint8_t protocols = static_cast<std::uint8_t>(1u << device.Kind);
    if (device.LantronixParts != 0)
        protocols |= static_cast<std::uint8_t>(1u << DiscoveryKind::Lantronix);
    return protocols;
}

QString DeviceMAC(const TDevice& device) {
    // A standalone device's rows are all its own: its address is among them.
    const TProperty* first = nullptr;
    for (const TPropertyList* list : {&device.ModuleProperties, &device.DeviceProperties}) {
        for (const TProperty& property : *list) {
            if (property.Id != PropertyId::MAC)
                continue;
            if (RowProtocol(device, property) == device.Kind)
                return property.Text;
            // Kept as a fallback only: a row of the record's own protocol found later, even among
            // the device's rows, still wins.
            if (!first)
                first = &property;
        }
    }
    return first ? first->Text : QString();
}

QStringList DeviceMACs(const TDevice& device) {
    QStringList macs;
    for (const TPropertyList* list : {&device.ModuleProperties, &device.DeviceProperties}) {
        for (const TProperty& property : *list) {
            if (property.Id != PropertyId::MAC || property.Text.isEmpty())
                continue;
            // Capitals come before the duplicate check, so two spellings of one address count
            // once.
            const QString mac = property.Text.toUpper();
            if (!macs.contains(mac))
                macs.append(mac);
        }
    }
    return macs;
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

bool SameModule(const TDevice& a, const TDevice& b) {
    if (a.LocalIP != b.LocalIP)
        return false;
    const QStringList macsA = DeviceMACs(a);
    const QStringList macsB = DeviceMACs(b);
    // When both records have hardware addresses, these alone decide: a shared IP does not make two
    // modules one, and a different IP does not part them.
    if (!macsA.isEmpty() && !macsB.isEmpty())
        return std::any_of(macsA.cbegin(), macsA.cend(),
                           [&macsB](const QString& mac) { return macsB.contains(mac); });
    return a.IP == b.IP && (DeviceProtocols(a) & DeviceProtocols(b)) != 0;
}
