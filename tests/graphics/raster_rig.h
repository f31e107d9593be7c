// Surfaces for the drawing tests: made on a SurfaceRig, read and written as
// stored values in physical or virtual coordinates.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "surface_rig.h"

class RasterTest : public ::testing::Test {
 protected:
  SurfaceRig rig;

  RasterTest() { rig.math.Init(); }

  void Make(Y2DSurface& s, uint32_t w, uint32_t h, uint8_t type) {
    s.LinkYCD(&rig.ycd);
    ASSERT_EQ(0u, s.Create(w, h, type, 1));
  }
  static uint8_t Bytes(const Y2DSurface& s) { return s.bitsPerPixel / 8; }
  // Physical.
  static uint32_t Stored(Y2DSurface& s, int32_t x, int32_t y) {
    uint8_t* p = s.Lock(nullptr);
    uint32_t v = YPix_Load(p + (static_cast<size_t>(y) * s.pitch + x) * Bytes(s), Bytes(s));
    s.Unlock();
    return v;
  }
  static void SetStored(Y2DSurface& s, int32_t x, int32_t y, uint32_t v) {
    uint8_t* p = s.Lock(nullptr);
    YPix_Store(p + (static_cast<size_t>(y) * s.pitch + x) * Bytes(s), Bytes(s), v);
    s.Unlock();
  }
  // Virtual, through the rig's independent mapping.
  uint32_t At(Y2DSurface& s, int32_t x, int32_t y) const {
    rig.ToPhysical(x, y, static_cast<int32_t>(s.realWidth), static_cast<int32_t>(s.realHeight));
    return Stored(s, x, y);
  }
  // Every stored value in virtual row order.
  std::vector<uint32_t> Picture(Y2DSurface& s) const {
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < s.GetHeight(); ++y)
      for (uint32_t x = 0; x < s.GetWidth(); ++x) out.push_back(At(s, static_cast<int32_t>(x), static_cast<int32_t>(y)));
    return out;
  }
  static void Fill(Y2DSurface& s, uint32_t stored) {
    for (uint32_t y = 0; y < s.realHeight; ++y)
      for (uint32_t x = 0; x < s.realWidth; ++x) SetStored(s, static_cast<int32_t>(x), static_cast<int32_t>(y), stored);
  }
};
