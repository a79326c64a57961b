/*
 * Decides administrator rights by the effective user id, not the real one.
 */
#include "uUserRights.h"

#include <unistd.h>

bool IsUserAdmin() {
    return geteuid() == 0;
}
