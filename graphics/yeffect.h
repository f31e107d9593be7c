// Normalising the effect flags of a fill or a single pixel: the colour
// modifiers (fill, tint, colorize) turn into a plain colour, add and subtract
// together cancel, and opacity resolves into "solid", "nothing" or a blend.
// Shared by Y2DSurface::PutPixelRaw and Y2DSurface::FillRectV.
#pragma once
#include <cstdint>

#include "graphics/ypixelformat.h"

enum : uint32_t {
  YFX_COLORKEY = 0x01,
  YFX_FILL = 0x02,
  YFX_TINT = 0x04,
  YFX_COLORIZE = 0x06,
  YFX_OPACITY = 0x08,
  YFX_ADD = 0x10,
  YFX_SUBTRACT = 0x20,
  YFX_NATIVE = 0x40000000,
  YFX_NONATIVE = 0x80000000,
};

struct YEffect {
  uint32_t colour;   // 0x00BBGGRR after the modifiers (an index on type 1)
  uint32_t flags;    // what is left of the low byte: YFX_OPACITY, YFX_ADD or YFX_SUBTRACT
  uint32_t opacity;  // the unquantised opacity of a blend
};

// Scales the three channels of 0x00BBGGRR by a / 256.
constexpr uint32_t YEffect_ScaleColour(uint32_t colour, uint32_t a) {
  return ((((colour & 0xFF00FF) * a) >> 8) & 0xFF00FF) | ((((colour & 0xFF00) * a) >> 8) & 0xFF00);
}

// False when nothing is to be drawn (an opacity that quantises to 0 on the
// destination type).
inline bool YEffect_Resolve(uint32_t colour, uint32_t flags, uint32_t property, uint8_t videoType, YEffect* out) {
  uint32_t f = flags & 0xFF;
  uint32_t a = (f & YFX_COLORIZE) != 0 ? property >> 24 : property;
  if ((f & (YFX_ADD | YFX_SUBTRACT)) == (YFX_ADD | YFX_SUBTRACT)) f &= ~(YFX_ADD | YFX_SUBTRACT);
  if ((f & YFX_COLORIZE) == YFX_COLORIZE) {
    uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    uint32_t m = r > g ? r : g;
    if (b > m) m = b;
    uint32_t pr = property & 0xFF, pg = (property >> 8) & 0xFF, pb = (property >> 16) & 0xFF;
    colour = ((pr * m) >> 8) | ((pg * m) >> 8) << 8 | ((pb * m) >> 8) << 16;
  } else if (f & YFX_FILL) {
    colour = property & 0xFFFFFF;
  } else if (f & YFX_TINT) {
    colour = ((colour >> 1) & 0x7F7F7F) + ((property >> 1) & 0x7F7F7F);
  }
  f &= ~YFX_COLORIZE;
  if (f & YFX_OPACITY) {
    if (f & (YFX_ADD | YFX_SUBTRACT)) {
      // Add and subtract take the opacity as a weaker colour.
      colour = YEffect_ScaleColour(colour, a);
      f &= ~YFX_OPACITY;
    } else if (a >= 255) {
      f &= ~YFX_OPACITY;
    } else if (YPix_QuantiseOpacity(videoType, a) == 0) {
      return false;
    }
  }
  out->colour = colour;
  out->flags = f & (YFX_OPACITY | YFX_ADD | YFX_SUBTRACT);
  out->opacity = a;
  return true;
}
