/*
 * Builds device replies as raw bytes. QEL and ADDP replies are chains of tag, length and value
 * made by Field; the others are zero-filled to a set size, with their marks at set offsets.
 */
#include "fake_replies.h"

namespace {

constexpr int ShortIdentificationBytes = 21;

// The length is one byte, so a value may have at most 255. Field(1, "AB") gives 01 02 41 42.
QByteArray Field(char tag, const QByteArray& value) {
    return QByteArray(1, tag) + QByteArray(1, char(value.size())) + value;
}

} // namespace

QByteArray FakeQELReply(const QByteArray& typeCode, bool standalone, std::uint8_t macEnd) {
    // The explicit size is needed because the leading zero byte would otherwise end the string.
    QByteArray mac("\x00\x1A\x2B\x3C\x4D\x5E", 6);
    mac[5] = static_cast<char>(macEnd);
    QByteArray reply = Field(1, typeCode) + Field(3, mac);
    if (standalone)
        reply += Field(11, QByteArray(1, char(0xAA)));
    return reply;
}

QByteArray FakeLantronixF7(std::uint8_t macEnd) {
    QByteArray reply(30, '\0');
    reply[3] = char(0xF7);
    reply.replace(8, 2, "X5");
    QByteArray mac("\x00\x20\x4A\x01\x02\x03", 6);
    mac[5] = static_cast<char>(macEnd);
    // Replacing six bytes with six keeps the reply at 30.
    reply.replace(24, 6, mac);
    return reply;
}

QByteArray FakeLantronixF5() {
    QByteArray reply(32, '\0');
    reply[3] = char(0xF5);
    reply.replace(16, 4, "V6.8");
    return reply;
}

QByteArray FakeADDPReply() {
    return QByteArray("DIGI\x00\x02\x00\x10", 8) +
           Field(1, QByteArray("\x00\x40\x9D\x31\xA2\xB7", 6)) + Field(13, "Connect ME");
}

QByteArray FakeIdentification(const QString& typeCode) {
    QByteArray reply = typeCode.toLatin1().leftJustified(4, '\0');
    reply += QByteArray("\x03\x01\x02\x00", 4);
    // Four code bytes and four fixed ones make 8; 13 zeros fill up to 21.
    return reply.leftJustified(ShortIdentificationBytes, '\0');
}
