// Private helpers of the image writers (yldr_bmp.cpp, yldr_png.cpp,
// ysurf_2d_write.cpp): the colours a surface shows, read back at virtual
// positions that may lie outside it.
#pragma once
#include <cstdint>

#include "foundation/yrect.h"

class Y2DSurface;
class Y2DSurfaceBase;

namespace ywrite_detail {

// The palette the indices of an 8-bit surface show (the display's, else the
// surface's own); null for every other video type.
const uint32_t* ShownPalette(Y2DSurface* surface);
// 0x00BBGGRR at virtual (x, y), through palette when it is given; 0 outside
// the surface.
uint32_t ShownColour(Y2DSurface* surface, const uint32_t* palette, int64_t x, int64_t y);
// rect, or the whole surface for null.
tagRECT AreaOf(const Y2DSurfaceBase* surface, const tagRECT* rect);
// Whether (x, y) can be handed to a surface's 32-bit pixel reads.
inline bool InRange(int64_t x, int64_t y) {
  return x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX;
}

}  // namespace ywrite_detail
