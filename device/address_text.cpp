#include "address_text.h"

#include <cstdint>

namespace {

// Hardware addresses are six bytes; the tagged-field rule leaves the separator
// out after the sixth byte only, whatever the length.
constexpr qsizetype MACLength = 6;
// An IPv4 address is four bytes; same rule for the dotted form.
constexpr qsizetype IPv4Length = 4;

QString HexPair(std::uint8_t byte) {
    return QStringLiteral("%1").arg(uint(byte), 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString MACText(QByteArrayView bytes) {
    QString text;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(':');
        text += HexPair(static_cast<std::uint8_t>(bytes[i]));
    }
    return text;
}

QString FieldMACText(QByteArrayView bytes) {
    QString text;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        text += HexPair(static_cast<std::uint8_t>(bytes[i]));
        if (i != MACLength - 1)
            text += QLatin1Char(':');
    }
    return text;
}

QString FieldIPv4Text(QByteArrayView bytes) {
    QString text;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        text += QString::number(static_cast<std::uint8_t>(bytes[i]));
        if (i != IPv4Length - 1)
            text += QLatin1Char('.');
    }
    return text;
}
