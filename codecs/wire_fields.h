#pragma once

#include "address_text.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Renderings of wire values shared by the protocol codecs, and the bounds-checked
// access they read packets through. Pure functions: no state, any thread.

// Each byte becomes the character with the same code (0..255); zero bytes stay.
QString LatinText(QByteArrayView bytes);

// "%d.%.02d": major, ".", minor with at least two digits (1, 5 -> "1.05").
QString VersionText(std::uint8_t major, std::uint8_t minor);

// The bytes as a big-endian unsigned number held in 32 bits, read as signed:
// longer values keep their low 32 bits, FF FF FF FF gives -1, no bytes give 0.
std::int32_t BigEndianNumber(QByteArrayView bytes);
// BigEndianNumber written as a decimal.
QString BigEndianNumberText(QByteArrayView bytes);

// A rendering of a whole field value: LatinText, MACText, FieldMACText,
// FieldIPv4Text or BigEndianNumberText.
using TRenderer = QString (*)(QByteArrayView);

// Removes characters with code 32 or less from both ends (controls and zero
// bytes too, unlike QString::trimmed).
QString TrimControls(const QString& text);

// count bytes from offset, or nullopt when any of them lies outside data.
std::optional<QByteArrayView> CheckedBytes(QByteArrayView data, qsizetype offset, qsizetype count);

// One tag-length-value field of a datagram: the tag, the length its length byte
// declares, and where the value would start. The value itself is not checked:
// whoever uses it reads it through CheckedBytes.
struct TTLVField {
    std::uint8_t Tag = 0;
    std::uint8_t Length = 0;
    qsizetype ValueOffset = 0;
};

// Walks the fields from start to the end of datagram, each a tag byte, a length
// byte L and L value bytes. visit returns false when it needed a byte past the
// end; the walk then fails. The walk also fails when a field's length byte is
// missing. Returns true when it reached the end.
bool WalkTLVFields(QByteArrayView datagram, qsizetype start,
                   const std::function<bool(const TTLVField&)>& visit);
