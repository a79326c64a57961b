#include "standard_output.h"

// Standard output passes bytes through unchanged here.
void UseBinaryStdout() {}
