#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <QtGlobal>

#include <optional>

// The addresses a search by address asks one by one, as the user types them:
// single IPv4 addresses, ranges and CIDR blocks. Text only: no sockets, no
// words of the UI (the caller words the errors in its language).

namespace AddressSpec {
// Every address costs three requests, so a typo such as /8 instead of /24 must
// not turn into millions of datagrams.
inline constexpr int MaxAddresses = 4096;
} // namespace AddressSpec

enum class TAddressSpecError { None, Empty, BadItem, ReversedRange, NotUnicast, TooMany };

struct TAddressSpec {
    // Host byte order, in the order given, each once. Empty unless Error is None.
    QList<quint32> Addresses;
    // The items as normalised text ("10.1.2.10-10.1.2.60", "10.1.3.0/24",
    // "10.1.4.7"), each once; empty unless Error is None.
    QStringList Items;
    TAddressSpecError Error = TAddressSpecError::None;
    // The offending item as typed, for BadItem, ReversedRange and NotUnicast.
    QString Item;
    // How many distinct addresses the list holds: Addresses.size() when Error is
    // None, the whole count (however large) for TooMany, else 0.
    qsizetype Count = 0;
};

// Items are separated by commas, semicolons or white space in any mix; blanks
// around the "-" of a range belong to the range ("10.1.2.10 - 10.1.2.60").
// Forms: a.b.c.d; a.b.c.d-e.f.g.h; a.b.c.d-N (last byte up to N); a.b.c.d/N
// (N 0..32; host bits are ignored). Strict dotted decimal: four parts 0..255,
// no leading zeros, nothing that only inet_aton would read. A block of prefix
// 8 to 30 leaves out its network and broadcast addresses. An item that holds
// 0.0.0.0 or an address from 224.0.0.0 up (multicast, reserved, broadcast) is
// NotUnicast. The first bad item is reported before TooMany.
TAddressSpec ParseAddressSpec(const QString& text);

// The items joined for showing and storing: "10.1.2.10-10.1.2.60, 10.1.3.0/24";
// parsed again, it gives the same addresses.
QString AddressSpecText(const TAddressSpec& spec);

// One address in the strict dotted decimal of the items above (host byte
// order); any value, zero and broadcast included. nullopt for anything else.
std::optional<quint32> ParseIPv4Address(QStringView text);

// A dotted IPv4 address of a number in host byte order.
QString IPv4Text(quint32 address);

// The mask of a prefix length (host byte order): 0 for 0 or less, all ones
// for 32 or more.
quint32 PrefixMask(int prefixLength);
