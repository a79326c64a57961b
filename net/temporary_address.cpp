/*
 * Decides whether a module may be reached through a temporary address, and how that address is
 * picked and recognised. A request passes syntax, connection and range checks in turn, and the
 * first failure sets the refusal. The recognition test rebuilds the label with the function that
 * makes it, so both follow one rule.
 */
#include "temporary_address.h"

#include "address_spec.h"

#include <QRegularExpression>

namespace {

constexpr int MinPrefixLength = 8;
// A /31 or /32 holds no address besides the module's to take.
constexpr int MaxPrefixLength = 30;
// IFNAMSIZ less its terminating zero.
constexpr int MaxNameBytes = 15;
const QString LabelSuffix = QStringLiteral(":tvx");

struct TRange {
    quint32 Network;
    int PrefixLength;
};

// Network must have its host bits clear, because InPrivateRange compares it with a masked address.
constexpr TRange PrivateRanges[] = {
    {0x0A000000, 8},  // 10.0.0.0/8
    {0xAC100000, 12}, // 172.16.0.0/12
    {0xC0A80000, 16}, // 192.168.0.0/16
    {0xA9FE0000, 16}, // 169.254.0.0/16, link-local
};

} // namespace

bool IsInterfaceName(const QString& name) {
    const QByteArray bytes = name.toUtf8();
    if (bytes.isEmpty() || bytes.size() > MaxNameBytes || name == u"." || name == u"..")
        return false;
    for (const char c : bytes) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and fail as control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == '/' || byte == 0x7F)
            return false;
    }
    return true;
}

bool InPrivateRange(quint32 address, int prefixLength) {
    for (const TRange& range : PrivateRanges) {
        if (prefixLength >= range.PrefixLength &&
            (address & PrefixMask(range.PrefixLength)) == range.Network)
            return true;
    }
    return false;
}

TReachRequest CheckReachRequest(const QString& interfaceName, const QString& module,
                                const QString& prefixLength, std::optional<bool> ethernetOrWifi) {
    TReachRequest request;
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,2}$"));
    const std::optional<quint32> address = ParseIPv4Address(module);
    // The pattern keeps out signs and leading spaces, which toInt accepts; -1 then fails the range
    // check below.
    const int length = number.match(prefixLength).hasMatch() ? prefixLength.toInt() : -1;
    if (!IsInterfaceName(interfaceName) || !address || length < MinPrefixLength ||
        length > MaxPrefixLength) {
        request.Refusal = TReachOutcome::Usage;
        return request;
    }
    if (!ethernetOrWifi) {
        request.Refusal = TReachOutcome::NoConnection;
        return request;
    }
    if (!*ethernetOrWifi) {
        request.Refusal = TReachOutcome::NotEthernet;
        return request;
    }
    const quint32 mask = PrefixMask(length);
    const quint32 network = *address & mask;
    const quint32 broadcast = network | ~mask;
    if (!InPrivateRange(*address, length) || *address == network || *address == broadcast) {
        request.Refusal = TReachOutcome::NotPrivate;
        return request;
    }
    request.Interface = interfaceName;
    request.Module = *address;
    request.PrefixLength = length;
    return request;
}

QString TemporaryAddressLabel(const QString& interfaceName) {
    // Cut by characters, never through one: the label is text to the tools that show it.
    QString name = interfaceName;
    // The suffix leaves 11 bytes: abcdefghijklmno becomes abcdefghijk:tvx. Long names that differ
    // only after the cut share a label.
    while (name.toUtf8().size() > MaxNameBytes - LabelSuffix.size())
        name.chop(1);
    return name + LabelSuffix;
}

bool IsTemporaryAddress(int prefixLength, bool permanent, const QString& label,
                        const QString& interfaceName) {
    return prefixLength == 32 && !permanent && label == TemporaryAddressLabel(interfaceName);
}

QList<quint32> TemporaryAddressCandidates(quint32 module, int prefixLength,
                                          const QSet<quint32>& taken, int limit) {
    QList<quint32> candidates;
    if (prefixLength < MinPrefixLength || prefixLength > MaxPrefixLength)
        return candidates;
    const quint32 mask = PrefixMask(prefixLength);
    const quint32 network = module & mask;
    const quint32 broadcast = network | ~mask;
    for (quint32 address = broadcast - 1; address > network && candidates.size() < limit;
         --address) {
        if (address != module && !taken.contains(address))
            candidates.append(address);
    }
    return candidates;
}
