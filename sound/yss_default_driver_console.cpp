// The console's sound output: the OSS device.
#include <new>

#include "sound/yss_gp2x.h"

yssDriver* yssCreateDefaultDriver() { return new (std::nothrow) yssGP2X(); }
