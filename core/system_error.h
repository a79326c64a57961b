#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>

// What the system said when a call failed: the kind of failure, for the errors a
// technician meets on site, and the system's own words. The user reads our text
// for the kind with the words after it (ui/outcome_texts); the kinds come from
// the platform's error codes, never from reading the words.
enum class TSystemFault : std::uint8_t {
    None,  // nothing failed
    Other, // said in the system's words alone
    NetworkUnreachable,
    HostUnreachable, // no route to the host
    ConnectionRefused,
    TimedOut,
    AddressNotAvailable, // the local address is not (or no longer) the PC's
    PermissionDenied,
    NoBufferSpace,
    DiskFull,
    ReadOnly, // a read-only file system or a write-protected disk
};

struct TSystemError {
    TSystemFault Fault = TSystemFault::None;
    // In the system's language, without a closing full stop; may be empty.
    QString Words;

    bool operator==(const TSystemError&) const = default;
};
Q_DECLARE_METATYPE(TSystemError)

// The calling thread's last error code (errno; on Windows the thread's last
// error, which socket and file calls set). Read at once after the failed call:
// the next call may change it. One file per platform.
int LastSystemErrorCode();
// Sets it to 0, before a call whose failure is to be read.
void ClearLastSystemErrorCode();
// The kind of a platform error code (one file per platform); 0 is None.
TSystemFault SystemFaultOf(int code);
// The kind and the system's words for a platform error code. A failed call
// that left no code (0) is Other with wordsWithoutCode (a Qt class's
// errorString()), or None when those are empty too.
TSystemError SystemError(int code, const QString& wordsWithoutCode = QString());
