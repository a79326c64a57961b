#pragma once

// Makes standard output take the report's bytes as they are: UTF-8, lines ended
// by "\n" alone, whatever the platform's C runtime would translate. One file per
// platform. Call before anything is written.
void UseBinaryStdout();
