// What the RGBA surface's own files share (core, loading, blits, resizing):
// the colour packing of its pixel words and the premultiplied store.
#pragma once
#include <cstdint>

#include "graphics/yeffect.h"
#include "graphics/ypixelformat.h"

// 0x00BBGGRR into the colour bits of a pixel word of target type `type`. Unlike
// a Y2DSurface, target type 1 keeps the whole 24-bit colour: an 8-bit
// destination takes its low byte when blitted.
constexpr uint32_t YRgba_Pack(uint8_t type, uint32_t colour) {
  return type == YVT_INDEX8 ? colour & 0xFFFFFF : YPix_Pack(type, colour);
}
constexpr uint32_t YRgba_Unpack(uint8_t type, uint32_t bits) {
  return type == YVT_INDEX8 ? bits & 0xFFFFFF : YPix_Unpack(type, bits);
}

// What a writer of straight colour and alpha hands to PutPixel: on a
// premultiplied surface the colour scaled by alpha / 256 and 255 - alpha.
struct YRgbaStored {
  uint32_t colour;
  uint8_t alpha;
};
constexpr YRgbaStored YRgba_Store(bool premultiplied, uint32_t colour, uint8_t alpha) {
  return premultiplied ? YRgbaStored{YEffect_ScaleColour(colour, alpha), static_cast<uint8_t>(255 - alpha)}
                       : YRgbaStored{colour, alpha};
}

static_assert(YRgba_Store(true, 0xFF8040, 128).colour == 0x7F4020 && YRgba_Store(true, 0, 128).alpha == 127,
              "premultiplied store");
