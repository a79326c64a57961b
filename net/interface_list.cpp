#include "interface_list.h"

#include "address_text.h"

#include <QByteArrayView>

QString MaskFromPrefixLength(std::uint8_t prefixLength) {
    constexpr qsizetype Ipv4Bytes = 4;
    const unsigned bits = prefixLength > 32 ? 32U : prefixLength;
    const std::uint32_t mask = bits == 0 ? 0U : 0xFFFFFFFFU << (32U - bits);
    const char bytes[Ipv4Bytes] = {static_cast<char>(mask >> 24), static_cast<char>(mask >> 16),
                                   static_cast<char>(mask >> 8), static_cast<char>(mask)};
    return FieldIPv4Text(QByteArrayView(bytes, Ipv4Bytes));
}
