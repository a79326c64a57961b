/*
 * Builds the error report for a failed socket call. A nonzero system code decides alone; with
 * zero, the socket's text goes into the report and its error kind is mapped to a fault.
 */
#include "socket_error.h"

#include <QAbstractSocket>

namespace {

TSystemFault FaultOf(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return TSystemFault::ConnectionRefused;
    case QAbstractSocket::SocketTimeoutError:
        return TSystemFault::TimedOut;
    case QAbstractSocket::SocketAccessError:
        return TSystemFault::PermissionDenied;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return TSystemFault::AddressNotAvailable;
    default:
        return TSystemFault::Other;
    }
}

} // namespace

TSystemError SocketSystemError(const QAbstractSocket& socket, int systemCode) {
    if (systemCode != 0)
        return SystemError(systemCode);
    TSystemError error = SystemError(0, socket.errorString());
    // A fault of None stays; any other gives way to the socket's kind.
    if (error.Fault != TSystemFault::None)
        error.Fault = FaultOf(socket.error());
    return error;
}
