// What the RGBA, orientation-change and resize tests share: a surface rig
// with helpers that create surfaces on it, fill them from a seed and compare
// them in virtual coordinates, and a per-field comparison of packed colours.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "graphics/ysurf_2drgba.h"
#include "surface_rig.h"

struct RgbaRig : SurfaceRig {
  explicit RgbaRig(uint8_t nativeType = YVT_RGB565) : SurfaceRig(nativeType) {}

  void Make(Y2DSurface& s, uint32_t w, uint32_t h, uint8_t type) {
    s.LinkYCD(&ycd);
    ASSERT_EQ(0u, s.Create(w, h, type, 1));
  }
  void Make(Y2DSurfaceRGBA& s, uint32_t w, uint32_t h, uint8_t type, uint32_t flags = 1) {
    s.LinkYCD(&ycd);
    ASSERT_EQ(0u, s.Create(w, h, type, flags));
  }

  // The mirror state a turn by r quarter turns leaves, as an orientation
  // record.
  static void Record(int r, int32_t out[3]) {
    static const int32_t kState[4][3] = {{1, 1, 0}, {-1, 1, 1}, {-1, -1, 0}, {1, -1, 1}};
    for (int i = 0; i < 3; ++i) out[i] = kState[r & 3][i];
  }
  int32_t* Current() {
    current[0] = display.xSign;
    current[1] = display.ySign;
    current[2] = display.axesSwapped;
    return current;
  }
  int32_t current[3] = {1, 1, 0};
};

// Each channel of 0x00BBGGRR times alpha / 256, the premultiplied form.
inline uint32_t Premultiply(uint32_t colour, uint32_t alpha) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) out |= (((colour >> shift) & 0xFF) * alpha >> 8) << shift;
  return out;
}

// Fills every pixel with colours and alphas drawn from seed. Straight values
// are handed to a premultiplied surface in its stored form.
inline void FillRandom(Y2DSurfaceRGBA& s, uint32_t seed, uint32_t colourMask = 0xFFFFFF) {
  std::mt19937 random(seed);
  for (uint32_t y = 0; y < s.GetHeight(); ++y)
    for (uint32_t x = 0; x < s.GetWidth(); ++x) {
      const uint32_t colour = random() & colourMask;
      const uint8_t alpha = static_cast<uint8_t>(random());
      if (s.IsPremultiplied())
        s.PutPixel(x, y, Premultiply(colour, alpha), static_cast<uint8_t>(255 - alpha));
      else
        s.PutPixel(x, y, colour, alpha);
    }
}

inline void FillRandom(Y2DSurface& s, uint32_t seed) {
  std::mt19937 random(seed);
  for (uint32_t y = 0; y < s.GetHeight(); ++y)
    for (uint32_t x = 0; x < s.GetWidth(); ++x) s.PutPixel(x, y, random() & 0xFFFFFF, 0, 0);
}

// The largest difference between two stored pixels of one layout, field by
// field (the raw values for 8 bits).
inline uint32_t FieldDistance(uint8_t type, uint32_t a, uint32_t b) {
  if (type == YVT_INDEX8) return a > b ? a - b : b - a;
  const YPixLayout l = YPix_Layout(type);
  uint32_t worst = 0;
  const uint8_t shifts[3] = {l.redShift, l.greenShift, l.blueShift};
  const uint8_t bits[3] = {l.redBits, l.greenBits, l.blueBits};
  for (int k = 0; k < 3; ++k) {
    const int32_t fa = (a >> shifts[k]) & ((1u << bits[k]) - 1), fb = (b >> shifts[k]) & ((1u << bits[k]) - 1);
    const uint32_t d = static_cast<uint32_t>(fa > fb ? fa - fb : fb - fa);
    if (d > worst) worst = d;
  }
  return worst;
}

// The stored value at virtual (x, y) of a drawing surface.
inline uint32_t StoredAt(RgbaRig& rig, Y2DSurface& s, int32_t x, int32_t y) {
  rig.ToPhysical(x, y, s.realWidth, s.realHeight);
  uint8_t* p = s.Lock(nullptr);
  const uint8_t bytes = s.bitsPerPixel / 8;
  const uint32_t v = YPix_Load(p + (static_cast<size_t>(y) * s.pitch + x) * bytes, bytes);
  s.Unlock();
  return v;
}

// The word at virtual (x, y) of an RGBA surface.
inline uint32_t WordAt(RgbaRig& rig, Y2DSurfaceRGBA& s, int32_t x, int32_t y) {
  rig.ToPhysical(x, y, s.realWidth, s.realHeight);
  return s.pixels[static_cast<size_t>(y) * s.pitch + x];
}

// The collision-mask bit of virtual (x, y).
inline bool MaskAt(RgbaRig& rig, Y2DSurfaceBase& s, int32_t x, int32_t y) {
  rig.ToPhysical(x, y, s.realWidth, s.realHeight);
  const uint32_t words = (s.realWidth + 31) / 32;
  const auto* mask = reinterpret_cast<const uint32_t*>(s.mask);
  return (mask[static_cast<size_t>(y) * words + x / 32] >> (31 - x % 32)) & 1;
}
