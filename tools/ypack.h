// The pack tool's commands, callable from a test as from main.
#pragma once
#include <cstdio>

// argv[0] is the program name, argv[1] the command. Returns 0 done,
// 1 something failed (reported on err), 2 bad usage.
int YPackRun(int argc, char** argv, FILE* out, FILE* err);
