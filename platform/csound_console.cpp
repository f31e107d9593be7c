/*
 * Console sound: the OSS choice, so the library opens its "/dev/dsp" device.
 */
#include "platform/csound.h"

const char* ycSndDefaultOutput() { return "oss"; }
