/*
 * Passes the command line to YPackRun and exits with its result.
 */
#include "tools/ypack.h"

int main(int argc, char** argv) { return YPackRun(argc, argv, stdout, stderr); }
