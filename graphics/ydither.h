// Ordered-dither tables of the 16-bit formats: n x n entries (n = 16 for
// 4-bit channels, 8 for 5-bit, 4 for 6-bit green), each 0 or n. The entry at
// row r, column j (index r x n + j) is what a channel gains when the bits the
// format drops have the value j at dither position r; adding it before the
// channel is packed spreads the lost precision over neighbouring pixels.
// Column 0 is 0 everywhere, so black stays black. Read by the dithered
// gradient spans and by image loading.
#pragma once
#include <cstdint>

extern const uint32_t ydithertable16[256];
extern const uint32_t ydithertable8[64];
extern const uint32_t ydithertable4[16];
