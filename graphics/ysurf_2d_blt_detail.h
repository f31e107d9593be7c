// What the blits of Y2DSurface (BltFast, BltFlip) hand their dispatchers
// besides the pixels: the effect flags with the fixed opacities, and the
// colour in the stored layout.
#pragma once
#include <cstdint>

#include "graphics/yeffect.h"
#include "graphics/ypixelformat.h"

namespace ysurf2d_blt {

// The fixed opacities have shift-based kernels of their own (flags 64, 128).
inline uint32_t FixedOpacityFlags(uint32_t e, uint32_t o) {
  if ((e & YFX_OPACITY) == 0) return e;
  if (o == 128 || o == 192 || o == 224 || o == 240) return (e & ~YFX_OPACITY) | 64;
  if (o == 16 || o == 32 || o == 64) return (e & ~YFX_OPACITY) | 128;
  return e;
}

// 0x00BBGGRR to what the dispatchers expect: the stored layout, with a tint
// colour halved per channel first. An 8-bit surface takes the index as it is.
inline uint32_t KernelColour(uint8_t type, uint32_t colour, uint32_t flags) {
  if (type == YVT_INDEX8) return colour;
  if ((flags & YFX_COLORIZE) == YFX_TINT) colour = (colour >> 1) & 0x7F7F7F;
  return YPix_Pack(type, colour);
}

}  // namespace ysurf2d_blt
