#include "graphics/render/yrender.h"

// The display compares this id with the newest library whose kernel lists it
// understands (1000) before it installs them.
int32_t yarvrender_getlibid() { return 1000; }
