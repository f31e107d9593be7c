// Turned, scaled and mirrored blits: quarter turns and mirrors against a
// reference that moves each source pixel, their effects against BltFast of
// a source turned beforehand, the general path against the inverse of the
// turn in floating point, and the worked values of the blit's decisions.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "graphics/render/yrender.h"
#include "graphics/ysurf_2d_bltfx.h"
#include "raster_rig.h"

namespace {

class BltFxTest : public RasterTest {
 protected:
  std::mt19937 rng{77};

  static uint32_t LayoutMask(uint8_t type) {
    switch (type) {
      case YVT_INDEX8: return 0xFF;
      case YVT_RGB444: return 0x0FFF;
      case YVT_RGB555: return 0x7FFF;
      case YVT_RGB565: return 0xFFFF;
      default: return 0xFFFFFF;
    }
  }
  void Randomise(Y2DSurface& s) {
    uint8_t* p = s.Lock(nullptr);
    for (uint32_t i = 0; i < s.pitch * s.realHeight; ++i)
      YPix_Store(p + i * Bytes(s), Bytes(s), rng() & LayoutMask(s.videoType));
    s.Unlock();
  }
  // Virtual pixels in row order.
  std::vector<uint32_t> Pixels(Y2DSurface& s) { return Picture(s); }

  // Where a quarter turn (0-3 clockwise) and a mirror (before the turn)
  // put source pixel (x, y) of a w x h rectangle.
  static void Move(int32_t turn, uint8_t flip, int32_t w, int32_t h, int32_t& x, int32_t& y) {
    if (flip & 1) x = w - 1 - x;
    if (flip & 2) y = h - 1 - y;
    for (int32_t k = 0; k < turn; ++k) {  // one clockwise quarter: (x, y) -> (h - 1 - y, x)
      const int32_t nx = h - 1 - y;
      y = x;
      x = nx;
      std::swap(w, h);
    }
  }
  // The source rectangle turned into a surface of its own (virtual).
  void Turned(Y2DSurface& src, const tagRECT& r, int32_t turn, uint8_t flip, Y2DSurface& out) {
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    Make(out, turn & 1 ? h : w, turn & 1 ? w : h, src.videoType);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        int32_t tx = x, ty = y;
        Move(turn, flip, w, h, tx, ty);
        int32_t px = tx, py = ty;
        rig.ToPhysical(px, py, out.realWidth, out.realHeight);
        SetStored(out, px, py, At(src, r.left + x, r.top + y));
      }
    out.colorKey = src.colorKey;
  }
};

constexpr uint8_t kTypes[] = {YVT_INDEX8, YVT_RGB444, YVT_RGB555, YVT_RGB565, YVT_RGB888, YVT_XRGB8888};

// Every quarter turn and mirror, every format (15 and 24 bits drawn a pixel
// at a time), every display orientation, partly outside the destination.
TEST_F(BltFxTest, QuarterTurnsAndMirrorsMoveEverySourcePixelWhereTheReferenceDoes) {
  const tagRECT rect = {1, 1, 7, 5};
  const int32_t w = 6, h = 4;
  const int32_t positions[][2] = {{2, 3}, {-2, 9}};
  for (int orientation = 0; orientation < 4; ++orientation) {
    rig.Turn(orientation);
    for (uint8_t type : kTypes) {
      Y2DSurface src;
      Make(src, 9, 7, type);
      Randomise(src);
      for (int32_t turn = 0; turn < 4; ++turn)
        for (uint8_t flip = 0; flip < 4; ++flip)
          for (const auto& at : positions) {
            Y2DSurface dst;
            Make(dst, 12, 12, type);
            Fill(dst, 0x5A & LayoutMask(type));
            ASSERT_EQ(0, dst.BltFlip(at[0], at[1], &src, &rect, static_cast<uint16_t>(turn * 1024), flip, 0, 0));
            std::vector<uint32_t> expected(144, 0x5A & LayoutMask(type));
            for (int32_t y = 0; y < h; ++y)
              for (int32_t x = 0; x < w; ++x) {
                int32_t tx = x, ty = y;
                Move(turn, flip, w, h, tx, ty);
                tx += at[0], ty += at[1];
                if (tx >= 0 && ty >= 0 && tx < 12 && ty < 12) expected[ty * 12 + tx] = At(src, rect.left + x, rect.top + y);
              }
            ASSERT_EQ(expected, Pixels(dst)) << "orientation " << orientation << " type " << int(type) << " turn "
                                             << turn << " flip " << int(flip) << " at " << at[0];
          }
    }
  }
}

// Effects on a turned blit are those of BltFast on the source turned
// beforehand: the flip dispatchers' loops, the table kernels and the
// per-pixel path of 15 and 24 bits against the unrotated blit.
TEST_F(BltFxTest, EffectsOfTurnedBlitsAreThoseOfTheUnturnedBlit) {
  struct Effect {
    int32_t flags;
    uint32_t property;
  } effects[] = {{1, 0},   {8, 100},   {8, 128}, {9, 32},         {16, 0},          {17, 0},        {32, 0},
                 {24, 99}, {4, 0x55AA33}, {2 | 1, 0xFF3366}, {6, 0x80FFC040}, {12, 0x64203040}, {2, 0x80102030}};
  YRDR_BLITTABLE table{};
  for (int orientation : {0, 3}) {
    rig.Turn(orientation);
    for (uint8_t type : kTypes) {
      // With the display's kernels for this format where it has them.
      table = YRDR_BLITTABLE{};
      rig.display.blitTable = &table;
      rig.display.bufferType = type;
      switch (type) {
        case YVT_INDEX8: YRender_Get_BltFast8(table.fast), YRender_Get_BltFlip8(table.flip); break;
        case YVT_RGB444: YRender_Get_BltFast12(table.fast), YRender_Get_BltFlip12(table.flip); break;
        case YVT_RGB565: YRender_Get_BltFast16(table.fast), YRender_Get_BltFlip16(table.flip); break;
        case YVT_XRGB8888: YRender_Get_BltFast32(table.fast), YRender_Get_BltFlip32(table.flip); break;
        default: break;
      }
      // The fixed opacities have shift kernels in the unrotated table only,
      // which round otherwise than the blend: compare the blend with itself.
      for (int slot : {64, 65, 128, 129}) table.fast[slot] = nullptr;
      Y2DSurface src;
      Make(src, 8, 6, type);
      Randomise(src);
      // Make the key occur.
      for (int32_t i = 0; i < 6; ++i) SetStored(src, i, i, 0x21 & LayoutMask(type));
      src.colorKey = 0x21 & LayoutMask(type);
      const tagRECT rect = {0, 1, 7, 6};
      for (const Effect& fx : effects)
        for (int32_t turn = 0; turn < 4; ++turn) {
          const uint8_t flip = static_cast<uint8_t>((turn + fx.flags) & 3);
          Y2DSurface turned, a, b;
          Turned(src, rect, turn, flip, turned);
          Make(a, 10, 9, type);
          Randomise(a);
          Make(b, 10, 9, type);
          for (uint32_t y = 0; y < a.realHeight; ++y)
            for (uint32_t x = 0; x < a.realWidth; ++x) SetStored(b, int32_t(x), int32_t(y), Stored(a, int32_t(x), int32_t(y)));
          const int32_t ra = a.BltFlip(1, 2, &src, &rect, static_cast<uint16_t>(turn * 1024), flip, fx.flags, fx.property);
          const int32_t rb = b.BltFast(1, 2, &turned, nullptr, fx.flags, fx.property);
          ASSERT_EQ(rb, ra);
          ASSERT_EQ(Pixels(b), Pixels(a)) << "orientation " << orientation << " type " << int(type) << " flags "
                                          << fx.flags << " turn " << turn << " flip " << int(flip);
        }
    }
  }
  rig.display.blitTable = nullptr;
  rig.display.bufferType = 0;
}

// A flip kernel that records what the dispatcher hands it.
struct Spy {
  static inline int32_t pixelStep, rowStep, width, height;
  static inline const uint8_t* src;
  static inline uint32_t opacity;
  static inline int calls;
  static int32_t Kernel(int32_t ps, int32_t rs, int32_t w, int32_t h, uint8_t*, const uint8_t* s, uint32_t,
                        uint32_t, uint32_t, uint32_t, uint32_t o) {
    pixelStep = ps, rowStep = rs, width = w, height = h, src = s, opacity = o;
    ++calls;
    return 1;
  }
};

TEST_F(BltFxTest, TheDispatcherGetsTheWorkedStepsAndFixedOpacities) {
  YRDR_BLITTABLE table{};
  table.flip[0] = Spy::Kernel;
  table.flip[64] = Spy::Kernel;
  rig.display.blitTable = &table;

  // Opacity 200 on a 12-bit pair, quarter turn: 200 & 0xF0 is 192, a fixed
  // high opacity.
  rig.display.bufferType = YVT_RGB444;
  Y2DSurface src12, dst12;
  Make(src12, 32, 20, YVT_RGB444);
  Make(dst12, 40, 40, YVT_RGB444);
  Spy::calls = 0;
  EXPECT_EQ(0, dst12.Blt(20, 20, &src12, nullptr, 1024, 0x10000, 0, 8, 200));
  EXPECT_EQ(1, Spy::calls);
  EXPECT_EQ(192u, Spy::opacity);
  EXPECT_EQ(20, Spy::width);
  EXPECT_EQ(32, Spy::height);

  // Mirroring a 10-pixel-wide rectangle starts at its rightmost column and
  // steps back one pixel.
  rig.display.bufferType = YVT_XRGB8888;
  Y2DSurface src, dst;
  Make(src, 16, 8, YVT_XRGB8888);
  Make(dst, 16, 8, YVT_XRGB8888);
  const tagRECT rect = {3, 2, 13, 6};
  Spy::calls = 0;
  EXPECT_EQ(0, dst.BltFlip(0, 0, &src, &rect, 0, 1, 0, 0));
  EXPECT_EQ(1, Spy::calls);
  EXPECT_EQ(-1, Spy::pixelStep);
  EXPECT_EQ(16, Spy::rowStep);
  EXPECT_EQ(src.pixels + (2 * 16 + 12) * 4, Spy::src);

  // A surface of another format than the drawing buffer never sees the table.
  Y2DSurface src16, dst16;
  Make(src16, 8, 8, YVT_RGB565);
  Make(dst16, 8, 8, YVT_RGB565);
  Spy::calls = 0;
  EXPECT_EQ(0, dst16.BltFlip(0, 0, &src16, nullptr, 2048, 0, 0, 0));
  EXPECT_EQ(0, Spy::calls);
  rig.display.blitTable = nullptr;
  rig.display.bufferType = 0;
}

TEST_F(BltFxTest, CentringPicksBltFastBltFlipOrTheSpans) {
  Y2DSurface src;
  Make(src, 40, 30, YVT_RGB565);
  Randomise(src);
  const tagRECT rect = {4, 5, 36, 25};  // 32 x 20
  struct Case {
    uint16_t rotation;
    int32_t x, y;  // where BltFlip (or BltFast) puts the top-left corner
  } cases[] = {{0, 30 - 16, 30 - 10}, {4096, 30 - 16, 30 - 10}, {1024, 30 - 10, 30 - 16}, {3072, 30 - 10, 30 - 16}};
  for (const Case& c : cases) {
    Y2DSurface a, b;
    Make(a, 60, 60, YVT_RGB565);
    Make(b, 60, 60, YVT_RGB565);
    EXPECT_EQ(0, a.Blt(30, 30, &src, &rect, c.rotation, 0x10000, 0, 0, 0));
    if (c.rotation == 0)
      EXPECT_EQ(0, b.BltFast(c.x, c.y, &src, &rect, 0, 0));
    else
      EXPECT_EQ(0, b.BltFlip(c.x, c.y, &src, &rect, c.rotation, 0, 0, 0));
    EXPECT_EQ(Pixels(b), Pixels(a)) << c.rotation;
  }

  // A 5 x 4 rectangle at scale 2: the odd width moves the centre one pixel
  // right, the corners lie 5 pixels left and right of it and 4 above and
  // below, and every source pixel becomes 2 x 2.
  Y2DSurface small, dst;
  Make(small, 5, 4, YVT_XRGB8888);
  Randomise(small);
  Make(dst, 24, 20, YVT_XRGB8888);
  EXPECT_EQ(0, dst.Blt(10, 9, &small, nullptr, 0, 0x20000, 0, 0, 0));
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      const bool inside = x >= 11 - 5 && x < 11 + 5 && y >= 9 - 4 && y < 9 + 4;
      ASSERT_EQ(inside ? At(small, (x - 6) / 2, (y - 5) / 2) : 0u, At(dst, x, y)) << x << "," << y;
    }
}

// The general path against the turn inverted in floating point: pixels
// whose centre maps well inside the source show the source pixel there (to
// within one pixel of rounding), pixels well outside stay untouched.
TEST_F(BltFxTest, TurnedAndScaledBlitsSampleTheInverseOfTheTurn) {
  const double kPi = 3.14159265358979323846;
  Y2DSurface src;
  Make(src, 16, 11, YVT_XRGB8888);
  for (int32_t y = 0; y < 11; ++y)
    for (int32_t x = 0; x < 16; ++x) SetStored(src, x, y, static_cast<uint32_t>(y << 8 | x));
  const uint32_t untouched = 0xFFFFFF;
  struct Case {
    uint16_t rotation;
    uint32_t xScale, yScale;
    uint8_t flip;
  } cases[] = {{300, 0x10000, 0x10000, 0}, {1500, 0x18000, 0x18000, 1}, {2900, 0xC000, 0x14000, 2},
               {1024, 0x10001, 0x10001, 3}, {3500, 0x20000, 0x10000, 0}};
  for (const Case& c : cases) {
    Y2DSurface dst;
    Make(dst, 48, 44, YVT_XRGB8888);
    Fill(dst, untouched);
    Y2DBLTFX fx = {0, 0, c.xScale, c.yScale, c.rotation, c.flip};
    ASSERT_EQ(0, dst.BltFx(23, 21, &src, nullptr, &fx));
    // Centre point: the width 16 is even, the height 11 odd (one row down).
    const double cx = 23, cy = 22, sx = c.xScale / 65536.0, sy = c.yScale / 65536.0;
    const double angle = 2 * kPi * c.rotation / 4096;
    int drawn = 0;
    for (int32_t y = 0; y < 44; ++y)
      for (int32_t x = 0; x < 48; ++x) {
        const double rx = x + 0.5 - cx, ry = y + 0.5 - cy;
        double u = (std::cos(angle) * rx + std::sin(angle) * ry) / sx;
        double v = (-std::sin(angle) * rx + std::cos(angle) * ry) / sy;
        if (c.flip & 1) u = -u;
        if (c.flip & 2) v = -v;
        u += 8, v += 5.5;
        const uint32_t got = At(dst, x, y);
        if (u < -1 || v < -1 || u > 17 || v > 12) {
          ASSERT_EQ(untouched, got) << c.rotation << " at " << x << "," << y;
        } else if (u >= 1 && v >= 1 && u <= 15 && v <= 10) {
          ASSERT_NE(untouched, got) << c.rotation << " at " << x << "," << y;
          EXPECT_NEAR(std::floor(u), double(got & 0xFF), 1.0) << c.rotation << " at " << x << "," << y;
          EXPECT_NEAR(std::floor(v), double(got >> 8), 1.0) << c.rotation << " at " << x << "," << y;
          ++drawn;
        }
      }
    EXPECT_GT(drawn, 40) << c.rotation;
  }
}

TEST_F(BltFxTest, TheRecordComesBackNormalisedUnlessItIsPlain) {
  Y2DSurface src, dst;
  Make(src, 8, 8, YVT_RGB565);
  Make(dst, 16, 16, YVT_RGB565);
  Y2DBLTFX fx = {8 | 4, 0x64102030, 0x10000, 0x10000, 100, 0};
  EXPECT_EQ(0, dst.BltFx(8, 8, &src, nullptr, &fx));
  EXPECT_EQ(0x60102030u, fx.property);  // 100 & 0xF8
  EXPECT_EQ(12u, fx.flags);
  Y2DBLTFX plain = {8 | 4, 0x64102030, 0x10000, 0x10000, 0, 0};
  EXPECT_EQ(0, dst.BltFx(8, 8, &src, nullptr, &plain));
  EXPECT_EQ(0x64102030u, plain.property);
  // Opacity 255 drops the opacity: the top byte comes back 0; add with
  // subtract cancel.
  Y2DBLTFX opaque = {8 | 2 | 1 | 48, 0xFF102030, 0x10000, 0x10000, 100, 0};
  EXPECT_EQ(0, dst.BltFx(8, 8, &src, nullptr, &opaque));
  EXPECT_EQ(0x00102030u, opaque.property);
  EXPECT_EQ(3u, opaque.flags);
}

TEST_F(BltFxTest, RefusalsAndOutOfRangeTurnsDrawNothing) {
  Y2DSurface src, dst, other;
  Make(src, 20, 12, YVT_XRGB8888);
  Randomise(src);
  Make(dst, 32, 32, YVT_XRGB8888);
  Make(other, 20, 12, YVT_RGB565);
  const std::vector<uint32_t> blank = Pixels(dst);
  EXPECT_EQ(1, dst.Blt(5, 5, nullptr, nullptr, 100, 0x10000, 0, 0, 0));
  EXPECT_EQ(11, dst.Blt(5, 5, &other, nullptr, 100, 0x10000, 0, 0, 0));
  EXPECT_EQ(3, dst.BltFlip(5, 5, &other, nullptr, 1024, 0, 0, 0));
  EXPECT_EQ(4, dst.BltFlip(5, 5, &src, nullptr, 1000, 0, 0, 0));
  EXPECT_EQ(10, dst.Blt(5, 5, &src, nullptr, 100, 0x10000, 0, 8, 0));
  EXPECT_EQ(4, dst.Blt(16, 16, &src, nullptr, 100, 0, 0, 0, 0));            // scale 0
  EXPECT_EQ(4, dst.Blt(16, -1000, &src, nullptr, 100, 0x10000, 0, 0, 0));   // every row above the surface
  Y2DSurface wide;
  Make(wide, 100, 8, YVT_XRGB8888);
  EXPECT_EQ(4, dst.Blt(16, 16, &wide, nullptr, 100, 0xFFFFFFFF, 0, 0, 0));  // corners past 2^21 pixels
  EXPECT_EQ(4, dst.Blt(INT32_MAX, 16, &src, nullptr, 100, 0x10000, 0, 0, 0));
  EXPECT_EQ(blank, Pixels(dst));
  EXPECT_EQ(0u, dst.lockCount);
  EXPECT_EQ(0u, src.lockCount);

  // A huge scale of a small source covers the whole surface (the texture
  // steps underflow 22.10 there). The turn takes the angle's low 12 bits.
  Y2DSurface tiny;
  Make(tiny, 4, 4, YVT_XRGB8888);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) SetStored(tiny, x, y, static_cast<uint32_t>(y * 4 + x + 1));
  Y2DSurface huge, a, b;
  Make(huge, 32, 32, YVT_XRGB8888);
  Make(a, 32, 32, YVT_XRGB8888);
  Make(b, 32, 32, YVT_XRGB8888);
  EXPECT_EQ(0, huge.Blt(16, 16, &tiny, nullptr, 700, 0xFFFFFFFF, 0, 0, 0));
  for (uint32_t p : Pixels(huge)) ASSERT_TRUE(p >= 1 && p <= 16) << p;
  Y2DBLTFX high = {0, 0, 0x18000, 0x18000, 700 + 4096 * 3, 0};
  Y2DBLTFX low = {0, 0, 0x18000, 0x18000, 700, 0};
  EXPECT_EQ(0, a.BltFx(16, 16, &src, nullptr, &high));
  EXPECT_EQ(0, b.BltFx(16, 16, &src, nullptr, &low));
  EXPECT_EQ(Pixels(b), Pixels(a));
}

}  // namespace
