// Handing a newly made reader to the display's loader slots, as every
// YLoader_Register<format> does.
#pragma once
#include <cstdint>

class ClassYDisplay;
class ClassYLoaderBase;

// Puts loader into the display's first free slot, which then owns it. 1
// registered; 0 when the display refused it, for no display or for no
// loader (a loader not taken is deleted).
uint32_t YLoader_Register(ClassYDisplay* display, ClassYLoaderBase* loader);
