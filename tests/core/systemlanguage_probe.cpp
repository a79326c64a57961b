/*
 * Prints the number SystemLanguageID() returns, so that a calling process can read it.
 */
#include "app_settings.h"

#include <cstdio>

int main() {
    std::printf("%u\n", static_cast<unsigned>(SystemLanguageID()));
    return 0;
}
