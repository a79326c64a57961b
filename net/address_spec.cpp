#include "address_spec.h"

#include "address_text.h"

#include <QByteArrayView>
#include <QSet>
#include <QStringView>
#include <QtEndian>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int AddressBits = 32;
// From here up: multicast (224.0.0.0/4), then 240.0.0.0/4 with the limited
// broadcast. None of them names one device.
constexpr quint32 FirstNotUnicast = 0xE0000000u;
// Blocks this wide or narrower keep their network and broadcast addresses out:
// the hosts a user means. /31 (point to point) and /32 have no such addresses,
// and wider blocks are far beyond MaxAddresses anyway.
constexpr int HostsOnlyShortest = 8;
constexpr int HostsOnlyLongest = 30;
constexpr quint32 LastByteMask = 0xFFu;

// Every address of an item lies between First and Last, inclusive.
struct TItem {
    QString Text; // normalised
    quint32 First = 0;
    quint32 Last = 0;
};

bool IsSeparator(QChar c) {
    return c == u',' || c == u';' || c.isSpace();
}

// Blanks may stand around a range's dash; a line break still ends the item.
bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// The items as typed, with the blanks around a range's dash kept inside.
QStringList SplitItems(const QString& text) {
    QStringList items;
    const qsizetype length = text.size();
    qsizetype i = 0;
    for (;;) {
        while (i < length && IsSeparator(text[i]))
            ++i;
        if (i == length)
            break;
        const qsizetype start = i;
        for (;;) {
            while (i < length && !IsSeparator(text[i]))
                ++i;
            qsizetype next = i;
            while (next < length && IsBlank(text[next]))
                ++next;
            if (text[i - 1] != u'-') {
                if (next == length || text[next] != u'-')
                    break;
                ++next;
                while (next < length && IsBlank(text[next]))
                    ++next;
            }
            // A dash with nothing after it on the line stays an item of its own.
            if (next == length || IsSeparator(text[next]))
                break;
            i = next;
        }
        items.append(text.mid(start, i - start));
    }
    return items;
}

// Decimal, ASCII digits only, no leading zero; inet_aton's octal and hex
// readings would name other addresses than the user sees.
std::optional<quint32> ParseNumber(QStringView text, quint32 maxValue) {
    constexpr qsizetype MaxDigits = 3;
    if (text.isEmpty() || text.size() > MaxDigits || (text.size() > 1 && text[0] == u'0'))
        return std::nullopt;
    quint32 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value > maxValue)
        return std::nullopt;
    return value;
}

std::optional<quint32> ParseAddress(QStringView text) {
    constexpr int Parts = 4;
    const QList<QStringView> parts = text.split(u'.');
    if (parts.size() != Parts)
        return std::nullopt;
    quint32 address = 0;
    for (QStringView part : parts) {
        const std::optional<quint32> value = ParseNumber(part, LastByteMask);
        if (!value)
            return std::nullopt;
        address = (address << 8) | *value;
    }
    return address;
}

QString AddressText(quint32 address) {
    const char bytes[] = {static_cast<char>(address >> 24), static_cast<char>(address >> 16),
                          static_cast<char>(address >> 8), static_cast<char>(address)};
    return FieldIPv4Text(QByteArrayView(bytes, sizeof bytes));
}

// One item typed by the user; error is None when it is usable.
TItem ParseItem(const QString& typed, TAddressSpecError& error) {
    QString text = typed;
    text.remove(u' ');
    text.remove(u'\t');
    TItem item;
    error = TAddressSpecError::BadItem;
    // The extent before a block drops its network and broadcast addresses: an
    // item is refused for any address it covers that is no unicast.
    quint32 extentFirst = 0;
    quint32 extentLast = 0;
    if (const qsizetype slash = text.indexOf(u'/'); slash >= 0) {
        const std::optional<quint32> address = ParseAddress(QStringView(text).left(slash));
        const std::optional<quint32> prefix =
            ParseNumber(QStringView(text).mid(slash + 1), static_cast<quint32>(AddressBits));
        if (!address || !prefix)
            return item;
        const quint32 mask = *prefix == 0 ? 0 : ~quint32(0) << (AddressBits - *prefix);
        extentFirst = *address & mask;
        extentLast = extentFirst | ~mask;
        item.First = extentFirst;
        item.Last = extentLast;
        if (*prefix >= HostsOnlyShortest && *prefix <= HostsOnlyLongest) {
            ++item.First;
            --item.Last;
        }
        item.Text = AddressText(extentFirst) + u'/' + QString::number(*prefix);
    } else if (const qsizetype dash = text.indexOf(u'-'); dash >= 0) {
        const std::optional<quint32> first = ParseAddress(QStringView(text).left(dash));
        const QStringView end = QStringView(text).mid(dash + 1);
        std::optional<quint32> last;
        if (end.contains(u'.')) {
            last = ParseAddress(end);
        } else if (const std::optional<quint32> lastByte = ParseNumber(end, LastByteMask);
                   lastByte && first) {
            last = (*first & ~LastByteMask) | *lastByte;
        }
        if (!first || !last)
            return item;
        if (*last < *first) {
            error = TAddressSpecError::ReversedRange;
            return item;
        }
        extentFirst = item.First = *first;
        extentLast = item.Last = *last;
        item.Text = AddressText(*first) + u'-' + AddressText(*last);
    } else {
        const std::optional<quint32> address = ParseAddress(text);
        if (!address)
            return item;
        extentFirst = extentLast = item.First = item.Last = *address;
        item.Text = AddressText(*address);
    }
    error = extentFirst == 0 || extentLast >= FirstNotUnicast ? TAddressSpecError::NotUnicast
                                                              : TAddressSpecError::None;
    return item;
}

// Distinct addresses of all items, counted without listing them.
quint64 DistinctCount(QList<TItem> items) {
    std::sort(items.begin(), items.end(),
              [](const TItem& a, const TItem& b) { return a.First < b.First; });
    quint64 count = 0;
    quint64 countedUpTo = 0; // one past the last address counted
    for (const TItem& item : items) {
        const quint64 first = std::max<quint64>(item.First, countedUpTo);
        const quint64 end = quint64(item.Last) + 1;
        if (end > first) {
            count += end - first;
            countedUpTo = end;
        }
    }
    return count;
}

} // namespace

TAddressSpec ParseAddressSpec(const QString& text) {
    TAddressSpec spec;
    QList<TItem> items;
    QSet<QString> seenTexts;
    for (const QString& typed : SplitItems(text)) {
        TAddressSpecError error = TAddressSpecError::None;
        TItem item = ParseItem(typed, error);
        if (error != TAddressSpecError::None) {
            spec.Error = error;
            spec.Item = typed;
            return spec;
        }
        if (seenTexts.contains(item.Text))
            continue;
        seenTexts.insert(item.Text);
        items.append(std::move(item));
    }
    if (items.isEmpty()) {
        spec.Error = TAddressSpecError::Empty;
        return spec;
    }
    const quint64 count = DistinctCount(items);
    spec.Count = static_cast<qsizetype>(count);
    if (count > quint64(AddressSpec::MaxAddresses)) {
        spec.Error = TAddressSpecError::TooMany;
        return spec;
    }
    spec.Addresses.reserve(spec.Count);
    QSet<quint32> seen;
    seen.reserve(spec.Count);
    for (const TItem& item : items) {
        spec.Items.append(item.Text);
        // 64 bits, so that the loop ends even at the top of the address space.
        for (quint64 address = item.First; address <= item.Last; ++address) {
            const auto value = static_cast<quint32>(address);
            if (!seen.contains(value)) {
                seen.insert(value);
                spec.Addresses.append(value);
            }
        }
    }
    return spec;
}

QString AddressSpecText(const TAddressSpec& spec) {
    return spec.Items.join(u", "_s);
}

std::optional<quint32> ParseIPv4Address(QStringView text) {
    return ParseAddress(text);
}

QString IPv4Text(quint32 address) {
    const quint32 bytes = qToBigEndian(address);
    return FieldIPv4Text(QByteArrayView(reinterpret_cast<const char*>(&bytes), sizeof(bytes)));
}

quint32 PrefixMask(int prefixLength) {
    if (prefixLength <= 0)
        return 0;
    return prefixLength >= 32 ? ~quint32(0) : ~quint32(0) << (32 - prefixLength);
}
