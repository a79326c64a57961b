/*
 * Grants the search to every user, without asking the system anything.
 */
#include "user_rights.h"

bool UserMaySearch() {
    return true;
}
