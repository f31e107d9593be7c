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

// One reader of each format, in the order every load walks them: BMP, GIF,
// PNG, JPEG, TGA, 3DS, MS3D, Y3D (JPEG once its reader exists). The
// framework calls it once at start-up, before the display opens. 1 when
// every reader was registered; 0 at the first one the display refuses (that
// one is deleted, the later ones are never made, the earlier ones stay).
uint32_t RegisterDisplayLoaders(ClassYDisplay* display);
