#include "uStdout.h"

// Standard output passes bytes through unchanged here.
void UseBinaryStdout() {}
