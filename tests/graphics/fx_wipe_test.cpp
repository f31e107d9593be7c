// Screen wipes: one frame of every kind at its middle step against a
// picture worked out here from the rules of each kind (the block pattern
// walked as a spiral of its own), black in place of a missing new picture,
// the size check of the threshold map, and incremental wipes.
#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "raster_rig.h"

namespace {

class WipeTest : public RasterTest {
 protected:
  std::mt19937 rng{5};
  static constexpr uint32_t kMiddle = 32768;  // level 128

  void Random(Y2DSurface& s, uint32_t w, uint32_t h) {
    Make(s, w, h, YVT_XRGB8888);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) SetStored(s, int32_t(x), int32_t(y), rng() & 0xFFFFFF);
  }
  // The expected picture: pixel (x, y) from a function of the position.
  static std::vector<uint32_t> Expect(uint32_t w, uint32_t h, const std::function<uint32_t(int32_t, int32_t)>& f) {
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) out.push_back(f(int32_t(x), int32_t(y)));
    return out;
  }
  // The clockwise spiral from the top-left cell, walked by turning right
  // whenever the next cell is outside or taken.
  static std::vector<int> Spiral() {
    std::vector<int> cell(256, -1);
    int x = 0, y = 0, dx = 1, dy = 0;
    for (int n = 0; n < 256; ++n) {
      cell[y * 16 + x] = n;
      const int nx = x + dx, ny = y + dy;
      if (nx < 0 || ny < 0 || nx > 15 || ny > 15 || cell[ny * 16 + nx] >= 0) {
        const int t = dx;
        dx = -dy;
        dy = t;
      }
      x += dx, y += dy;
    }
    return cell;
  }
  static uint32_t Blend(uint32_t d, uint32_t v, uint32_t o) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
      out |= ((((d >> shift) & 0xFF) * (256 - o) + ((v >> shift) & 0xFF) * o) >> 8) << shift;
    return out;
  }
  static int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
};

TEST_F(WipeTest, EveryKindAtItsMiddleStep) {
  const uint32_t W = 40, H = 30;
  Y2DSurface from, to;
  Random(from, W, H);
  Random(to, W, H);
  std::vector<uint8_t> map(W * H);
  rig.math.SetRandSeed(99);
  rig.display.MapScreenWipe(map.data(), W, H, 0);
  const std::vector<int> spiral = Spiral();

  for (bool black : {false, true}) {
    // The new picture at (x, y), offset to where `to` lies.
    const auto B = [&](int32_t x, int32_t y) { return black ? 0u : At(to, x, y); };
    const auto A = [&](int32_t x, int32_t y) { return At(from, x, y); };
    Y2DSurface* toArg = black ? nullptr : &to;
    struct Case {
      uint8_t kind;
      std::function<uint32_t(int32_t, int32_t)> pixel;
    } cases[] = {
        {0, [&](int32_t x, int32_t y) { return x >= 20 ? B(x - 20, y) : A(x, y); }},
        {1, [&](int32_t x, int32_t y) { return x < 20 ? B(x + 20, y) : A(x, y); }},
        {2, [&](int32_t x, int32_t y) { return y >= 15 ? B(x, y - 15) : A(x, y); }},
        {3, [&](int32_t x, int32_t y) { return y < 15 ? B(x, y + 15) : A(x, y); }},
        // Blocks of 40 / 15 = 2 pixels, the 32-pixel pattern centred
        // vertically: (30 - 32) / 2 = -1.
        {4, [&](int32_t x, int32_t y) {
           const int cx = FloorDiv(x, 2) % 16, cy = FloorDiv(y + 1, 2) % 16;
           return spiral[cy * 16 + cx] <= 128 ? B(x, y) : A(x, y);
         }},
        // Blocks of 40 x 32768 >> 16 = 20 in the colour at their centre.
        {5, [&](int32_t x, int32_t y) { return A(std::min(x / 20 * 20 + 10, 39), std::min(y / 20 * 20 + 10, 29)); }},
        // Opacity 32768 x 255 >> 16 = 127.
        {6, [&](int32_t x, int32_t y) { return Blend(A(x, y), B(x, y), 127); }},
        {7, [&](int32_t x, int32_t y) { return map[y * W + x] <= 128 ? B(x, y) : A(x, y); }},
    };
    for (const Case& c : cases) {
      Y2DSurface dst;
      Random(dst, W, H);
      rig.display.Wipe(&dst, &from, toArg, kMiddle, c.kind, c.kind == 7 ? map.data() : nullptr,
                       c.kind == 7 ? int32_t(map.size()) : 0);
      EXPECT_EQ(Expect(W, H, c.pixel), Picture(dst)) << "kind " << int(c.kind) << (black ? " to black" : "");
    }
  }
}

TEST_F(WipeTest, BlocksOfTheirOwnSizeAndPattern) {
  // 320 x 240 with the block size left to the wipe: 21, the pattern 336
  // pixels wide centred at -8 and -48.
  Y2DSurface from, to;
  Random(from, 320, 240);
  Random(to, 320, 240);
  const std::vector<int> spiral = Spiral();
  Y2DSurface dst;
  Make(dst, 320, 240, YVT_XRGB8888);
  rig.display.Wipe(&dst, &from, &to, kMiddle, 4, nullptr, 0);
  EXPECT_EQ(Expect(320, 240,
                   [&](int32_t x, int32_t y) {
                     const int cx = (x + 8) / 21, cy = (y + 48) / 21;
                     return spiral[cy * 16 + cx] <= 128 ? At(to, x, y) : At(from, x, y);
                   }),
            Picture(dst));

  // Single pixels in a pattern of the caller's: every cell repeats every 16.
  Y2DSurface small, a, b;
  Random(a, 40, 30);
  Random(b, 40, 30);
  Make(small, 40, 30, YVT_XRGB8888);
  std::vector<uint8_t> pattern(256);
  for (int i = 0; i < 256; ++i) pattern[i] = static_cast<uint8_t>(i * 37 + 11);
  rig.display.Wipe(&small, &a, &b, 100 << 8, 4, pattern.data(), 1);
  EXPECT_EQ(Expect(40, 30,
                   [&](int32_t x, int32_t y) {
                     return pattern[(y % 16) * 16 + x % 16] <= 100 ? At(b, x, y) : At(a, x, y);
                   }),
            Picture(small));
}

TEST_F(WipeTest, EndsAndIncrementalSteps) {
  const uint32_t W = 24, H = 16;
  Y2DSurface from, to;
  Random(from, W, H);
  Random(to, W, H);
  // Slides at 0 and past the end.
  for (uint8_t kind = 0; kind < 4; ++kind) {
    Y2DSurface dst;
    Random(dst, W, H);
    rig.display.Wipe(&dst, &from, &to, 0, kind, nullptr, 0);
    EXPECT_EQ(Picture(from), Picture(dst)) << int(kind);
    rig.display.Wipe(&dst, &from, &to, 70000, kind, nullptr, 0);
    EXPECT_EQ(Picture(to), Picture(dst)) << int(kind);
  }
  // Pixelation draws nothing while the blocks are a pixel or less.
  Y2DSurface dst;
  Random(dst, W, H);
  const std::vector<uint32_t> before = Picture(dst);
  rig.display.Wipe(&dst, &from, &to, 65536 / W, 5, nullptr, 0);
  EXPECT_EQ(before, Picture(dst));

  // The threshold map, step by step on the old picture itself: each call
  // adds the pixels up to its level; the end is the new picture.
  std::vector<uint8_t> map(W * H);
  rig.display.MapScreenWipe(map.data(), W, H, 0);
  Y2DSurface inc;
  Random(inc, W, H);
  const std::vector<uint32_t> old = Picture(inc);
  rig.display.StartWipe(7, &inc);
  for (uint32_t p = 0; p <= 65536; p += 65536 / 7) {
    rig.display.Wipe(&inc, &inc, &to, p, 7, map.data(), int32_t(map.size()));
    EXPECT_EQ(Expect(W, H, [&](int32_t x, int32_t y) { return map[y * W + x] <= (p >> 8) ? At(to, x, y) : old[y * W + x]; }),
              Picture(inc))
        << p;
  }
  rig.display.Wipe(&inc, &inc, &to, 65536, 7, map.data(), int32_t(map.size()));
  EXPECT_EQ(Picture(to), Picture(inc));
  EXPECT_EQ(257u, rig.display.wipeLevel);
}

TEST_F(WipeTest, MapsThatDoNotCoverTheSurfaceAndOtherRefusals) {
  const uint32_t W = 24, H = 16;
  Y2DSurface from, to, dst;
  Random(from, W, H);
  Random(to, W, H);
  Random(dst, W, H);
  const std::vector<uint32_t> before = Picture(dst);
  std::vector<uint8_t> map(W * H, 0);
  // A map one byte short of width x height would be read past its end.
  rig.display.Wipe(&dst, &from, &to, 65536, 7, map.data(), int32_t(map.size()) - 1);
  rig.display.Wipe(&dst, &from, &to, 65536, 7, nullptr, int32_t(map.size()));
  rig.display.Wipe(&dst, &from, &to, 65536, 8, nullptr, 0);
  rig.display.Wipe(nullptr, &from, &to, 65536, 0, nullptr, 0);
  // Block size 0x10000 keeps 0 in its low 16 bits: no blocks.
  rig.display.Wipe(&dst, &dst, &to, 65536, 4, nullptr, 0x10000);
  EXPECT_EQ(before, Picture(dst));

  // A null old picture is what the surface shows: pixelation of dst itself.
  rig.display.Wipe(&dst, nullptr, &to, 65536, 5, nullptr, 0);
  EXPECT_EQ(std::vector<uint32_t>(W * H, before[12 * W + 12]), Picture(dst));

  // Only kind 0 makes a map.
  std::vector<uint8_t> untouched(W * H, 7);
  rig.display.MapScreenWipe(untouched.data(), W, H, 1);
  rig.display.MapScreenWipe(untouched.data(), W, 0, 0);
  EXPECT_EQ(std::vector<uint8_t>(W * H, 7), untouched);
}

}  // namespace
