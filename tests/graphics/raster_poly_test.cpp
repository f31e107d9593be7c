// Triangles: coverage (every pixel of a tiled area exactly once), the worked
// small triangle, clipping, far vertices, Gouraud values against barycentric
// interpolation, the dither's mean, textures against the affine map, and
// the effects and the format check of textured triangles.
#include <algorithm>
#include <cmath>
#include <random>

#include "graphics/render/yxgradient.h"
#include "graphics/ysurf_2d_span_detail.h"
#include "raster_rig.h"

namespace {

class PolyTest : public RasterTest {
 protected:
  std::mt19937 rng{11};
  int32_t Random(int32_t from, int32_t to) { return std::uniform_int_distribution<int32_t>(from, to)(rng); }
};

TEST_F(PolyTest, TheSmallTriangleCoversItsWorkedColumns) {
  Y2DSurface s;
  Make(s, 8, 8, YVT_XRGB8888);
  s.FillPoly(0, 0, 4, 0, 0, 4, 0x010000, 16, 0);
  const int32_t columns[8] = {3, 2, 1, 0, 0, 0, 0, 0};  // covered columns per row
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(x < columns[y] ? 1u : 0u, At(s, x, y)) << x << "," << y;
  // The hypotenuse alone: step -1023 a row from 3073.
  ysurf2d_span::SpanBuffers b;
  ASSERT_TRUE(ysurf2d_span::GetSpans(s, &b));
  ysurf2d_span::ResetSpans(b, 0, 7, 8, true);
  s.ScanPolyLine(4 << 10, 0, 0, 4 << 10, 0, 0, 4096, 1000);
  EXPECT_EQ(3073, b.rightSide[0]);
  EXPECT_EQ(3073 - 1023, b.rightSide[1]);
  EXPECT_EQ(1023, b.rightSide[b.plane + 0]);  // a from 0 to 4096 rises as x falls
  EXPECT_EQ(2, b.right[0]);
  EXPECT_EQ(-1, b.right[4]);
}

TEST_F(PolyTest, FansTileTheirRectangleOnceInEveryOrientation) {
  // Four triangles around a point anywhere inside (22.10, any fraction),
  // added on black: each pixel of the rectangle exactly 1, nothing outside.
  for (int turn = 0; turn < 4; ++turn) {
    rig.Turn(turn);
    for (int i = 0; i < 25; ++i) {
      Y2DSurface s;
      Make(s, 20, 14, YVT_RGB565);
      const int32_t l = Random(-4, 8), t = Random(-4, 6), r = Random(l + 1, 24), b = Random(t + 1, 18);
      const int32_t cx = Random(l * 1024, r * 1024), cy = Random(t * 1024, b * 1024);
      const int32_t L = l * 1024, T = t * 1024, R = r * 1024, B = b * 1024;
      s.FillPolyV(cx, cy, L, T, R, T, 0x080000, 16, 0);
      s.FillPolyV(cx, cy, R, T, R, B, 0x080000, 16, 0);
      s.FillPolyV(R, B, cx, cy, L, B, 0x080000, 16, 0);
      s.FillPolyV(L, B, L, T, cx, cy, 0x080000, 16, 0);
      for (int32_t y = 0; y < 14; ++y)
        for (int32_t x = 0; x < 20; ++x)
          ASSERT_EQ(x >= l && x < r && y >= t && y < b ? 1u : 0u, At(s, x, y))
              << "turn " << turn << " rect " << l << "," << t << "," << r << "," << b << " centre " << cx << ","
              << cy << " at " << x << "," << y;
    }
  }
}

TEST_F(PolyTest, ShapesOutsideTheSurfaceOrTheClipDrawAndWriteNothing) {
  Y2DSurface s;
  Make(s, 16, 16, YVT_XRGB8888);
  tagRECT clip = {2, 4, 14, 10};
  s.SetClipper(&clip);
  ysurf2d_span::SpanBuffers b;
  ASSERT_TRUE(ysurf2d_span::GetSpans(s, &b));
  for (uint32_t r = 0; r < 16; ++r) b.left[r] = b.right[r] = 77;
  s.FillPoly(0, 0, 15, 0, 8, 3, 0xFFFFFF, 0, 0);     // above the clip rectangle
  s.FillPoly(0, 11, 15, 12, 8, 15, 0xFFFFFF, 0, 0);  // below it
  s.FillPoly(1, 1, 9, 1, 14, 1, 0xFFFFFF, 0, 0);     // one row high
  s.FillPolyV(-5000, -900, 1000, -3000, 1023, 1023, 0xFFFFFF, 0, 0);  // left of and above the surface
  s.GradientPoly(0, 0, 0xFF, 15, 0, 0xFF, 8, 3, 0xFF, 0);
  for (uint32_t r = 0; r < 16; ++r) {
    EXPECT_EQ(77, b.left[r]) << r;
    EXPECT_EQ(77, b.right[r]) << r;
  }
  EXPECT_EQ(std::vector<uint32_t>(256, 0u), Picture(s));
  s.FillPoly(3, 3, 3, 9, 3, 12, 0xFFFFFF, 0, 0);  // no width
  EXPECT_EQ(std::vector<uint32_t>(256, 0u), Picture(s));
  // Inside, only the clip rectangle is drawn.
  s.FillPoly(-10, -10, 40, -10, -10, 40, 0x010000, 16, 0);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(x >= 2 && x < 14 && y >= 4 && y < 10 ? 1u : 0u, At(s, x, y));
  EXPECT_EQ(0u, s.lockCount);
}

TEST_F(PolyTest, FarVerticesCoverTheSurfaceWithoutWrapping) {
  // Sides millions of pixels long: their steps overflow 32-bit products and
  // their columns do not fit the 16-bit span ends.
  Y2DSurface s;
  Make(s, 64, 48, YVT_XRGB8888);
  s.FillPoly(-1000000, -1000000, 2000000, -1000000, -1000000, 2000000, 0x010000, 16, 0);
  EXPECT_EQ(std::vector<uint32_t>(64 * 48, 1u), Picture(s));
  Y2DSurface g;
  Make(g, 64, 48, YVT_XRGB8888);
  g.GradientPolyV(INT32_MIN, INT32_MIN, 0x0000FF, INT32_MAX, INT32_MIN, 0x0000FF, 0, INT32_MAX, 0x0000FF, 0);
  // A side from x = -40000 rises steeply: rows far from its end start left of the surface.
  Y2DSurface t;
  Make(t, 64, 48, YVT_XRGB8888);
  t.FillPoly(-40000, 0, 64, 0, 64, 48, 0x010000, 16, 0);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 64; ++x) EXPECT_EQ(1u, At(t, x, y)) << x << "," << y;
  EXPECT_EQ(std::vector<uint32_t>(64 * 48, 0xFF0000u), Picture(g));
}

TEST_F(PolyTest, GouraudCoversWhatTheFlatFillCoversAndInterpolatesBarycentrically) {
  for (int turn : {0, 3}) {
    rig.Turn(turn);
    for (int i = 0; i < 30; ++i) {
      Y2DSurface flat, shaded;
      Make(flat, 32, 24, YVT_XRGB8888);
      Make(shaded, 32, 24, YVT_XRGB8888);
      int32_t x[3], y[3];
      uint32_t c[3];
      for (int k = 0; k < 3; ++k) {
        x[k] = Random(-8 * 1024, 40 << 10);
        y[k] = Random(-8 * 1024, 30 << 10);
        c[k] = static_cast<uint32_t>(Random(0, 0xFFFFFF)) | 0x404040;  // never black, also a little outside
      }
      flat.FillPolyV(x[0], y[0], x[1], y[1], x[2], y[2], 0xFFFFFF, 0, 0);
      shaded.GradientPolyV(x[0], y[0], c[0], x[1], y[1], c[1], x[2], y[2], c[2], 0);
      // Barycentric interpolation at the pixel's lower right corner, the
      // point the spans sample (unturned only).
      const double det = double(y[1] - y[2]) * (x[0] - x[2]) + double(x[2] - x[1]) * (y[0] - y[2]);
      for (int32_t py = 0; py < 24; ++py)
        for (int32_t px = 0; px < 32; ++px) {
          const uint32_t p = At(shaded, px, py);
          ASSERT_EQ(At(flat, px, py) != 0, p != 0) << i << ": " << px << "," << py;
          if (p == 0 || turn != 0 || std::abs(det) < 1e7) continue;
          const double sx = (px + 1) * 1024.0, sy = (py + 1) * 1024.0;
          const double w0 = (double(y[1] - y[2]) * (sx - x[2]) + double(x[2] - x[1]) * (sy - y[2])) / det;
          const double w1 = (double(y[2] - y[0]) * (sx - x[2]) + double(x[0] - x[2]) * (sy - y[2])) / det;
          const double w2 = 1 - w0 - w1;
          if (w0 < 0 || w1 < 0 || w2 < 0) continue;  // sample point just outside: extrapolated
          for (int ch = 0; ch < 3; ++ch) {
            const double v = w0 * (c[0] >> (8 * ch) & 0xFF) + w1 * (c[1] >> (8 * ch) & 0xFF) + w2 * (c[2] >> (8 * ch) & 0xFF);
            EXPECT_NEAR(v, p >> (16 - 8 * ch) & 0xFF, 2.5) << i << ": " << px << "," << py << " channel " << ch;
          }
        }
    }
  }
}

TEST_F(PolyTest, GouraudOfOneColourIsThatColourExactly) {
  struct Case {
    uint8_t type;
    uint32_t stored;
  } cases[] = {{YVT_XRGB8888, 0x00ABCDEF}, {YVT_RGB888, 0x00ABCDEF}, {YVT_RGB565, YPix_Pack(YVT_RGB565, 0xEFCDAB)},
               {YVT_RGB555, YPix_Pack(YVT_RGB555, 0xEFCDAB)}, {YVT_RGB444, YPix_Pack(YVT_RGB444, 0xEFCDAB)}};
  for (const Case& c : cases) {
    Y2DSurface s;
    Make(s, 16, 16, c.type);
    s.GradientPoly(1, 1, 0xEFCDAB, 15, 3, 0xEFCDAB, 4, 14, 0xEFCDAB, 0);
    int covered = 0;
    for (uint32_t v : Picture(s)) {
      if (v == 0) continue;
      ++covered;
      EXPECT_EQ(c.stored, v) << int(c.type);
    }
    EXPECT_GT(covered, 60);
  }
}

TEST_F(PolyTest, DitheredGouraudKeepsTheMeanOverTheDitherPeriod) {
  // A flat colour dithered along a row: over n consecutive pixels the
  // packed channel adds up to exactly n times the 8-bit value. One triangle
  // whose rows all start at column 0, so that the dither position is
  // row + column.
  struct Case {
    uint8_t type;
    uint32_t colour;  // 0x00BBGGRR
    int period;
  } cases[] = {{YVT_RGB444, 0x5A3109, 16}, {YVT_RGB555, 0x5A3109, 8}, {YVT_RGB565, 0x5A3109, 8}};
  for (const Case& c : cases) {
    Y2DSurface s;
    Make(s, 64, 8, c.type);
    s.GradientPoly(0, 0, c.colour, 400, 0, c.colour, 0, 400, c.colour, 0x100);
    const YPixLayout l = YPix_Layout(c.type);
    for (int32_t y = 0; y < 8; ++y) {
      for (int32_t x0 = 0; x0 + 16 <= 64; x0 += 16) {
        const uint8_t shifts[3] = {l.redShift, l.greenShift, l.blueShift};
        const uint8_t bits[3] = {l.redBits, l.greenBits, l.blueBits};
        for (int ch = 0; ch < 3; ++ch) {
          const int n = bits[ch] == 6 ? 4 : c.period;
          int sum = 0;
          for (int32_t x = x0; x < x0 + n; ++x) sum += (At(s, x, y) >> shifts[ch] & ((1u << bits[ch]) - 1)) << (8 - bits[ch]);
          EXPECT_EQ(n * int(c.colour >> (8 * ch) & 0xFF), sum) << int(c.type) << " row " << y << " channel " << ch;
        }
        // Positions 16 apart take the same entry.
        EXPECT_EQ(At(s, x0, y), At(s, (x0 + 16) % 64, y));
      }
    }
    // Row 0 starts at position 0: 0x09 of red on 4:4:4 gains its step at
    // position 4 (row 4, column 9 of the table), not at 3.
    if (c.type == YVT_RGB444) {
      EXPECT_EQ(0x100u, At(s, 4, 0) & 0xF00);
      EXPECT_EQ(0u, At(s, 3, 0) & 0xF00);
    }
    // Without the flag: the truncated colour everywhere.
    s.GradientRect(nullptr, c.colour, c.colour, c.colour, c.colour, 0);
    EXPECT_EQ(std::vector<uint32_t>(64 * 8, YPix_Pack(c.type, c.colour)), Picture(s));
  }
}

// A texture whose texel (u, v) holds u + 256 v (32-bit) so that reads can
// be traced back to texel positions.
class TextureTest : public PolyTest {
 protected:
  void MakeTexture(Y2DSurface& t, uint32_t w, uint32_t h) {
    Make(t, w, h, YVT_XRGB8888);
    for (uint32_t v = 0; v < h; ++v)
      for (uint32_t u = 0; u < w; ++u) SetStored(t, int32_t(u), int32_t(v), 0x1000000u | u | v << 8);
  }
};

TEST_F(TextureTest, TexelsFollowTheAffineMapWrappingAround) {
  Y2DSurface tex;
  MakeTexture(tex, 20, 12);
  for (int i = 0; i < 30; ++i) {
    Y2DSurface s;
    Make(s, 40, 32, YVT_XRGB8888);
    int32_t x[3], y[3], u[3], v[3];
    for (int k = 0; k < 3; ++k) {
      x[k] = Random(-4 * 1024, 44 << 10);
      y[k] = Random(-4 * 1024, 36 << 10);
      u[k] = Random(-30 * 1024, 50 << 10);
      v[k] = Random(-30 * 1024, 50 << 10);
    }
    s.TexturePolyV(x[0], y[0], u[0], v[0], x[1], y[1], u[1], v[1], x[2], y[2], u[2], v[2], &tex, 0, 0);
    const double det = double(y[1] - y[2]) * (x[0] - x[2]) + double(x[2] - x[1]) * (y[0] - y[2]);
    if (std::abs(det) < 1e8) continue;
    for (int32_t py = 0; py < 32; ++py)
      for (int32_t px = 0; px < 40; ++px) {
        const uint32_t p = At(s, px, py);
        if (p == 0) continue;
        const double sx = (px + 1) * 1024.0, sy = (py + 1) * 1024.0;
        const double w0 = (double(y[1] - y[2]) * (sx - x[2]) + double(x[2] - x[1]) * (sy - y[2])) / det;
        const double w1 = (double(y[2] - y[0]) * (sx - x[2]) + double(x[0] - x[2]) * (sy - y[2])) / det;
        const double w2 = 1 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        const double eu = (w0 * u[0] + w1 * u[1] + w2 * u[2]) / 1024, ev = (w0 * v[0] + w1 * v[1] + w2 * v[2]) / 1024;
        // Within a texel of the exact position, wrapped into the texture.
        const double du = std::remainder(double(p & 0xFF) + 0.5 - eu, 20.0);
        const double dv = std::remainder(double(p >> 8 & 0xFF) + 0.5 - ev, 12.0);
        EXPECT_LE(std::abs(du), 1.6) << i << ": " << px << "," << py;
        EXPECT_LE(std::abs(dv), 1.6) << i << ": " << px << "," << py;
      }
  }
}

TEST_F(TextureTest, EffectsKeyAndFormatCheck) {
  Y2DSurface tex;
  Make(tex, 8, 8, YVT_XRGB8888);
  tex.FillRect(nullptr, 0x204060, 0, 0);  // stored 0x604020
  tagRECT keyed = {0, 0, 8, 4};
  tex.FillRect(&keyed, 0xFF00FF, 0, 0);
  tex.SetColorKey(0xFF00FF);
  struct Case {
    int32_t flags;
    uint32_t property;
    uint32_t top, bottom;  // stored results on the keyed and the plain half, over a 0x101010 background
  } cases[] = {
      {0, 0, 0xFF00FF, 0x604020},
      {1, 0, 0x101010, 0x604020},                                 // key
      {16, 0, 0xFF10FF, 0x705030},                                // add
      {32, 0, 0x001000, 0x000000},                                // subtract
      {1 | 2, 0x00000080, 0x101010, 0x800000},                   // fill with the property's colour (red 0x80)
      {1 | 4, 0x00000080, 0x101010, 0x702010},                   // tint: halves added
      {1 | 8, 128, 0x101010, (0x10 + 0x60) / 2 << 16 | (0x10 + 0x40) / 2 << 8 | (0x10 + 0x20) / 2},
      {1 | 8, 300, 0x101010, 0x604020},                           // opacity 255 or more: plain
  };
  for (const Case& c : cases) {
    Y2DSurface s;
    Make(s, 8, 8, YVT_XRGB8888);
    s.FillRect(nullptr, 0x101010, 0, 0);
    s.TexturePoly(-1, -1, 0, 0, 9, -1, 8, 0, -1, 9, 0, 8, &tex, c.flags, c.property);
    s.TexturePoly(9, -1, 8, 0, 9, 9, 8, 8, -1, 9, 0, 8, &tex, c.flags, c.property);
    EXPECT_EQ(c.top, Stored(s, 3, 1)) << c.flags;
    EXPECT_EQ(c.bottom, Stored(s, 3, 6)) << c.flags;
  }
  // Another format is never read: nothing drawn, both lock counts as before.
  for (uint8_t type : {YVT_INDEX8, YVT_RGB565, YVT_RGB888}) {
    Y2DSurface small;
    Make(small, 4, 4, type);
    small.FillRect(nullptr, 0xFFFFFF, 0, 0);
    Y2DSurface s;
    Make(s, 64, 64, YVT_XRGB8888);
    s.TexturePoly(0, 0, 0, 0, 64, 0, 64, 0, 0, 64, 0, 64, &small, 0, 0);
    EXPECT_EQ(std::vector<uint32_t>(64 * 64, 0u), Picture(s)) << int(type);
    EXPECT_EQ(0u, small.lockCount);
  }
  // Opacity 5 on 5:6:5 quantises to nothing before anything is locked.
  Y2DSurface t565, s565;
  Make(t565, 8, 8, YVT_RGB565);
  Make(s565, 8, 8, YVT_RGB565);
  t565.FillRect(nullptr, 0xFFFFFF, 0, 0);
  s565.Lock(nullptr);
  s565.TexturePoly(0, 0, 0, 0, 8, 0, 8, 0, 0, 8, 0, 8, &t565, 8, 5);
  EXPECT_EQ(1u, s565.lockCount);
  EXPECT_EQ(0u, t565.lockCount);
  s565.Unlock();
  EXPECT_EQ(std::vector<uint32_t>(64, 0u), Picture(s565));
  s565.TexturePoly(0, 0, 0, 0, 8, 0, 8, 0, 0, 8, 0, 8, nullptr, 0, 0);
  EXPECT_EQ(std::vector<uint32_t>(64, 0u), Picture(s565));
}

TEST_F(PolyTest, GradientKernelSkipsEmptyAndInvertedRowsAndStaysInside) {
  uint32_t pixels[4 * 4] = {};
  const int16_t left[4] = {0, 2, 3, -7}, right[4] = {-1, 1, 3, 9};
  // x plane, then red: full on both sides. Row 2 has its sides the wrong
  // way round; row 3 starts left of the buffer and ends right of it.
  const int32_t leftSide[16] = {0, 2048, 5000, -7168, 255 << 10, 255 << 10, 255 << 10, 255 << 10};
  const int32_t rightSide[16] = {4096, 2048, 1000, 9216, 255 << 10, 255 << 10, 255 << 10, 255 << 10};
  YxRsBltGradient(reinterpret_cast<uint8_t*>(pixels), left, right, leftSide, rightSide, 4, 4, -5, 9, 0, 32, 6);
  YxRsBltGradientDith(nullptr, left, right, leftSide, rightSide, 4, 4, 0, 3, 0, 16, 4);
  const uint32_t expected[16] = {0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0xFF0000,  0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(expected[i], pixels[i]) << i;
}

}  // namespace
