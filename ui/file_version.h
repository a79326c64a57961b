#pragma once

#include <QString>
#include <QtGlobal>

// The program's four-number version (major.minor.patch.tweak), each number a
// 16-bit word as in a Windows file-version block.
struct TFileVersion {
    quint16 Major;
    quint16 Minor;
    quint16 Patch;
    quint16 Tweak;
};

// The version as the About window shows it: major, ".", minor, and the patch
// number directly after the minor one, all in decimal; the tweak number is left
// out. 2.0.9.33 reads "2.09", 1.10.3.0 reads "1.103".
QString FormatFileVersion(const TFileVersion& version);

// The version this program was built as (the project version set in CMake).
TFileVersion BuildFileVersion();

// The running program's version text: FormatFileVersion(BuildFileVersion()).
// A Windows build reads the executable's version resource instead and returns
// an empty text when it has none.
QString FileVersionText();
