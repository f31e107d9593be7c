// What the blits of Y2DSurface (BltFast, BltFlip, BltFx) settle before they
// lock anything, and what they hand their dispatchers besides the pixels:
// the effect flags with the fixed opacities, and the colour in the stored
// layout.
#pragma once
#include <cstdint>

#include "graphics/yeffect.h"
#include "graphics/ypixelformat.h"

namespace ysurf2d_blt {

// The effect flags as every blit settles them before anything is locked:
// add with subtract cancel, opacity 255 drops the opacity, any other opacity
// is quantised by the destination type.
struct BlitFlags {
  uint32_t e;       // effect bits left
  uint32_t o;       // the quantised opacity; 0 when none
  bool opacity;     // the opacity flag was asked (and processed)
};

inline bool Normalise(uint32_t flags, uint32_t property, uint8_t videoType, BlitFlags* out) {
  uint32_t e = flags & 0xFF;
  uint32_t o = (flags & YFX_COLORIZE) != 0 ? property >> 24 : property & 0xFF;
  if ((e & (YFX_ADD | YFX_SUBTRACT)) == (YFX_ADD | YFX_SUBTRACT)) e -= YFX_ADD | YFX_SUBTRACT;
  const bool opacity = (e & YFX_OPACITY) != 0;
  if (opacity) {
    if (o == 255) {
      e -= YFX_OPACITY;
      o = 0;
    } else {
      o = YPix_QuantiseOpacity(videoType, o);
      if (o == 0) return false;
    }
  } else {
    o = 0;
  }
  *out = {e, o, opacity};
  return true;
}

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
