// The demo program's application factory.
#include <new>

#include "framework/demo/ydemo.h"

ClassYarv* YarvMain(YARVSTARTUP*) { return new (std::nothrow) ClassYDemo(); }
