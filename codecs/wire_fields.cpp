/*
 * Turns raw packet bytes into text and numbers and guards reads against the end of the data.
 * WalkTLVFields hands each field's position to its visitor, which fetches the value through
 * CheckedBytes and passes it to one of the renderings.
 */
#include "wire_fields.h"

QString LatinText(QByteArrayView bytes) {
    return QString::fromLatin1(bytes);
}

QString VersionText(std::uint8_t major, std::uint8_t minor) {
    return QString::asprintf("%d.%.02d", int(major), int(minor));
}

std::int32_t BigEndianNumber(QByteArrayView bytes) {
    // Unsigned arithmetic wraps, so shifting every byte in keeps the low 32 bits.
    std::uint32_t value = 0;
    for (const char byte : bytes)
        value = (value << 8) | static_cast<std::uint8_t>(byte);
    return static_cast<std::int32_t>(value);
}

QString BigEndianNumberText(QByteArrayView bytes) {
    return QString::number(BigEndianNumber(bytes));
}

QString TrimControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

std::optional<QByteArrayView> CheckedBytes(QByteArrayView data, qsizetype offset, qsizetype count) {
    // Testing offset first keeps the subtraction from going negative and avoids an overflowing
    // sum: size 10, offset 8, count 3 compares 3 > 2 and gives nullopt.
    if (offset < 0 || count < 0 || offset > data.size() || count > data.size() - offset)
        return std::nullopt;
    return data.sliced(offset, count);
}

bool WalkTLVFields(QByteArrayView datagram, qsizetype start,
                   const std::function<bool(const TTLVField&)>& visit) {
    if (start < 0)
        return false;
    qsizetype p = start;
    while (p < datagram.size()) {
        if (p + 1 >= datagram.size())
            return false;
        TTLVField field;
        field.Tag = static_cast<std::uint8_t>(datagram[p]);
        field.Length = static_cast<std::uint8_t>(datagram[p + 1]);
        field.ValueOffset = p + 2;
        if (!visit(field))
            return false;
        // A length that carries p past the end just ends the loop with true; a truncated value
        // fails the walk only if visit asked for it.
        p += field.Length + 2;
    }
    return true;
}
