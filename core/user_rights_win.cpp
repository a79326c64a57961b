#include "user_rights.h"

#include <windows.h>

namespace {

// Whether the process's token has the local Administrators group enabled: under
// User Account Control a member whose process is not elevated gets false.
bool IsUserAdmin() {
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                  DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators))
        return false;
    BOOL member = FALSE;
    const bool checked = CheckTokenMembership(nullptr, administrators, &member) != 0;
    FreeSid(administrators);
    return checked && member;
}

} // namespace

// Binding the discovery sockets on every connection asks for administrator
// rights here; the manifest has Windows start the program elevated.
bool UserMaySearch() {
    return IsUserAdmin();
}
