#pragma once
#include <cstdio>

namespace RE50 {

// True when any argument is "--help" or "-h". Every tool then prints its usage
// on standard output and ends with 0 before it reads a file or opens a window,
// so `tool --help` works anywhere, display or not.
bool AsksForHelp(int argc, char** argv);

// Prints a tool's usage text: on standard output with exit code 0 when help
// was asked for, otherwise on standard error (a wrong command line) with 2.
int PrintUsage(const char* usage, bool asked);

}  // namespace RE50
