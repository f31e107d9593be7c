// The registration of one reader of each format with a display, in the order
// every load walks them: BMP, GIF, PNG, JPEG, TGA, 3DS, MS3D, Y3D. The
// framework calls it once at start-up, before the display opens.
#pragma once
#include <cstdint>

class ClassYDisplay;

// 1 when every reader was registered; 0 at the first one the display refuses
// (that one is deleted, the later ones are never made, the earlier ones stay).
uint32_t RegisterDisplayLoaders(ClassYDisplay* display);
