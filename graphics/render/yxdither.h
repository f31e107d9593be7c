// Ordered dithering: the tables the Gouraud span kernels dither with and the
// rule the surfaces' loader callbacks apply to each loaded pixel.
#pragma once
#include <cstdint>

// n x n entries of 0 or n (n = 16, 8, 4): row (x + y) mod n, column the
// channel bits the format drops. Column 0 is 0 everywhere, so black stays black.
extern const uint32_t (&ydithertable16)[256];
extern const uint32_t (&ydithertable8)[64];
extern const uint32_t (&ydithertable4)[16];

// Ordered dithering of rgb (0x00BBGGRR) at image position (x, y) for video
// types 2 (4 bits a channel), 3 (5) and 4 (5, green 6); other types and
// channels at or above the format's top step come back unchanged.
uint32_t YLoad_Dither(uint8_t videoType, uint32_t rgb, uint32_t x, uint32_t y);
