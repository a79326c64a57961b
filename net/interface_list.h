#pragma once

#include "connections.h"

#include <QList>
#include <QString>

#include <cstdint>

// The platform's Ethernet and wireless connections, in interface order, with
// every field of TNIC but Devices filled. One implementation per platform.
QList<TNIC> ReadSystemInterfaces();

// Dotted mask of an IPv4 prefix length; lengths above 32 count as 32.
QString MaskFromPrefixLength(std::uint8_t prefixLength);
