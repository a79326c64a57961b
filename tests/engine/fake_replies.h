#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Well-formed replies of the in-process devices, written out byte by byte here
// rather than with the codecs under test.

// QEL: type code (tag 1) and MAC 00:1A:2B:3C:4D:<macEnd> (tag 3), and the
// standalone mark (tag 11) when asked.
QByteArray FakeQELReply(const QByteArray& typeCode, bool standalone = false,
                        std::uint8_t macEnd = 0x5E);
// Lantronix: product reply (0xF7) of product "X5" with MAC 00:20:4A:01:02:<macEnd>,
// and firmware reply (0xF5) "V6.8".
QByteArray FakeLantronixF7(std::uint8_t macEnd = 0x03);
QByteArray FakeLantronixF5();
// ADDP: a reply with MAC and the name "Connect ME".
QByteArray FakeADDPReply();
// TCP query: the short identification of a controller type (zero-padded code).
QByteArray FakeIdentification(const QString& typeCode);
