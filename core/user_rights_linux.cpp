#include "uUserRights.h"

bool UserMaySearch() {
    return true;
}
