#pragma once

#include "system_error.h"

class QAbstractSocket;

// What the system said when a call on the socket failed: the error code the
// failed call left (systemCode, LastSystemErrorCode() read at once after it),
// or, where the call left none, the kind the socket reports with its words.
TSystemError SocketSystemError(const QAbstractSocket& socket, int systemCode);
