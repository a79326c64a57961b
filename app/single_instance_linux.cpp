/*
 * Compares the user id the kernel recorded for the socket's peer with this process's effective
 * one; a failed query counts as another user.
 */
#include "single_instance.h"

#include <sys/socket.h>
#include <unistd.h>

bool PeerIsSameUser(qintptr socketDescriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                   &length) != 0 ||
        length != sizeof credentials)
        return false;
    return credentials.uid == geteuid();
}
