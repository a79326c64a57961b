#include "single_instance.h"

#include <windows.h>

#include <memory>

namespace {

// The user SID of a process's token, in a buffer of its own; empty when it
// cannot be read.
std::unique_ptr<BYTE[]> UserOfProcess(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
    std::unique_ptr<BYTE[]> buffer;
    if (size > 0) {
        buffer = std::make_unique<BYTE[]>(size);
        if (!GetTokenInformation(token, ::TokenUser, buffer.get(), size, &size))
            buffer.reset();
    }
    CloseHandle(token);
    return buffer;
}

} // namespace

// The other end of the local socket (a named pipe) is the process that opened
// it: same user when the user SIDs of both tokens are equal.
bool PeerIsSameUser(qintptr socketDescriptor) {
    ULONG clientId = 0;
    if (!GetNamedPipeClientProcessId(reinterpret_cast<HANDLE>(socketDescriptor), &clientId))
        return false;
    HANDLE client = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, clientId);
    if (!client)
        return false;
    const std::unique_ptr<BYTE[]> peer = UserOfProcess(client);
    CloseHandle(client);
    const std::unique_ptr<BYTE[]> own = UserOfProcess(GetCurrentProcess());
    if (!peer || !own)
        return false;
    return EqualSid(reinterpret_cast<TOKEN_USER*>(peer.get())->User.Sid,
                    reinterpret_cast<TOKEN_USER*>(own.get())->User.Sid) != 0;
}
