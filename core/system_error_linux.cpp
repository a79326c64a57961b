/*
 * Reads, clears and classifies errno on Linux. The switch folds related codes into one kind; a
 * code without a case becomes Other, which SystemError still gives the system's words for.
 */
#include "system_error.h"

#include <cerrno>

int LastSystemErrorCode() {
    return errno;
}

void ClearLastSystemErrorCode() {
    errno = 0;
}

TSystemFault SystemFaultOf(int code) {
    switch (code) {
    case 0:
        return TSystemFault::None;
    case ENETUNREACH:
    case ENETDOWN:
        return TSystemFault::NetworkUnreachable;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return TSystemFault::HostUnreachable;
    case ECONNREFUSED:
        return TSystemFault::ConnectionRefused;
    case ETIMEDOUT:
        return TSystemFault::TimedOut;
    case EADDRNOTAVAIL:
        return TSystemFault::AddressNotAvailable;
    case EACCES:
    case EPERM:
        return TSystemFault::PermissionDenied;
    case ENOBUFS:
        return TSystemFault::NoBufferSpace;
    // A used-up quota counts as a full disk: either way there is no room left to write.
    case ENOSPC:
    case EDQUOT:
        return TSystemFault::DiskFull;
    case EROFS:
        return TSystemFault::ReadOnly;
    default:
        return TSystemFault::Other;
    }
}
