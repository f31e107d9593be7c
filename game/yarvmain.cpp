// The program's application factory: the framework's entry calls it once.
#include <new>

#include "game/main.h"

ClassYarv* YarvMain(YARVSTARTUP*) { return new (std::nothrow) ClassMain(); }
