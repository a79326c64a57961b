#include "system_error.h"

// The Winsock codes come with windows.h (winerror.h).
#include <windows.h>

// Winsock reports through the thread's last error too (WSAGetLastError is
// GetLastError), so one code covers sockets and files.
int LastSystemErrorCode() {
    return static_cast<int>(GetLastError());
}

void ClearLastSystemErrorCode() {
    SetLastError(0);
}

TSystemFault SystemFaultOf(int code) {
    switch (code) {
    case 0:
        return TSystemFault::None;
    case WSAENETUNREACH:
    case WSAENETDOWN:
        return TSystemFault::NetworkUnreachable;
    case WSAEHOSTUNREACH:
    case WSAEHOSTDOWN:
        return TSystemFault::HostUnreachable;
    case WSAECONNREFUSED:
        return TSystemFault::ConnectionRefused;
    case WSAETIMEDOUT:
        return TSystemFault::TimedOut;
    case WSAEADDRNOTAVAIL:
        return TSystemFault::AddressNotAvailable;
    case WSAEACCES:
    case ERROR_ACCESS_DENIED:
        return TSystemFault::PermissionDenied;
    case WSAENOBUFS:
        return TSystemFault::NoBufferSpace;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return TSystemFault::DiskFull;
    case ERROR_WRITE_PROTECT:
        return TSystemFault::ReadOnly;
    default:
        return TSystemFault::Other;
    }
}
