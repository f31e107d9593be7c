/*
 * Host sound: the output is whatever the environment variable names.
 */
#include <cstdlib>

#include "platform/csound.h"

const char* ycSndDefaultOutput() { return std::getenv("VOSTREL_SOUND"); }
