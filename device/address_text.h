#pragma once

#include <QByteArrayView>
#include <QString>

// Renderings of hardware and IPv4 addresses from their bytes, shared by the
// protocol codecs and the enumeration of the PC's connections. Pure functions.

// Upper-case hexadecimal byte pairs joined by ":" ("00:1A:2B").
QString MACText(QByteArrayView bytes);

// The tagged-field form of a hardware address: two upper-case hex digits per
// byte, with ":" after every byte except the sixth. Six bytes give the usual
// "00:1A:2B:3C:4D:5E"; other lengths keep the rule, so seven bytes end in ":".
QString FieldMACText(QByteArrayView bytes);

// The tagged-field form of an IPv4 address: decimal bytes with "." after every
// byte except the fourth ("192.168.1.10" for four bytes).
QString FieldIPv4Text(QByteArrayView bytes);
