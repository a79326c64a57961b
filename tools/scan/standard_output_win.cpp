#include "standard_output.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

// The C runtime's text mode would turn every "\n" into "\r\n".
void UseBinaryStdout() {
    _setmode(_fileno(stdout), _O_BINARY);
}
