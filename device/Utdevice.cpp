#include "Utdevice.h"

#include <algorithm>

bool DeviceGreaterByIP(const TDevice& a, const TDevice& b) {
    // Code-unit order, spelled out: no locale, no code-point reordering of surrogates.
    return std::lexicographical_compare(b.IP.utf16(), b.IP.utf16() + b.IP.size(), a.IP.utf16(),
                                        a.IP.utf16() + a.IP.size());
}
