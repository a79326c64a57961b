#include "interface_list.h"

#include "address_spec.h"

QString MaskFromPrefixLength(std::uint8_t prefixLength) {
    return IPv4Text(PrefixMask(prefixLength));
}
