// Resizing of both surface classes: the aspect rule and the calls that do
// nothing, nearest-pixel scaling, the box filter on blocks with known
// averages and against an exact area average, premultiplied surfaces, and
// every orientation.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "rgba_rig.h"

namespace {

class Resize : public ::testing::Test {
 protected:
  RgbaRig rig;

  static std::vector<uint32_t> Colours(Y2DSurface& s) {
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < s.GetHeight(); ++y)
      for (uint32_t x = 0; x < s.GetWidth(); ++x) out.push_back(s.GetPixel(x, y));
    return out;
  }
  // Straight colour with alpha in the top byte.
  static std::vector<uint32_t> Colours(Y2DSurfaceRGBA& s) {
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < s.GetHeight(); ++y)
      for (uint32_t x = 0; x < s.GetWidth(); ++x) {
        uint32_t c;
        uint8_t a;
        s.GetPixel(x, y, c, a);
        out.push_back(c | uint32_t(a) << 24);
      }
    return out;
  }
};

TEST_F(Resize, AspectAndTheCallsThatDoNothing) {
  Y2DSurface s;
  rig.Make(s, 100, 50, YVT_RGB565);
  s.Resize(40, 0, false);
  EXPECT_EQ(40u, s.GetWidth());
  EXPECT_EQ(20u, s.GetHeight());
  rig.Make(s, 100, 50, YVT_RGB565);
  s.Resize(0, 10, true);
  EXPECT_EQ(20u, s.GetWidth());
  EXPECT_EQ(10u, s.GetHeight());

  // The current size, a zero size, and an aspect that leaves a zero side
  // change nothing at all: the mask stays.
  FillRandom(s, 1);
  s.BuildTableMask(0);
  const uint8_t* pixels = s.pixels;
  const std::vector<uint32_t> before = Colours(s);
  s.Resize(20, 10, true);
  s.Resize(0, 10, false);
  s.Resize(0, 0, false);
  s.Resize(1, 0, false);  // 10 x 1 / 20 = 0
  EXPECT_EQ(pixels, s.pixels);
  EXPECT_NE(nullptr, s.mask);
  EXPECT_EQ(before, Colours(s));

  Y2DSurfaceRGBA a;
  rig.Make(a, 100, 50, YVT_RGB565);
  a.Resize(0, 10, false);
  EXPECT_EQ(20u, a.GetWidth());
  const uint32_t* words = a.pixels;
  a.Resize(0, 0, true);
  a.Resize(20, 10, true);
  EXPECT_EQ(words, a.pixels);

  // A surface that was never created has no size to scale from.
  Y2DSurface never;
  never.LinkYCD(&rig.ycd);
  never.Resize(0, 10, true);
  never.Resize(10, 10, false);
  EXPECT_FALSE(never.IsCreated());
  Y2DSurfaceRGBA neverAlpha;
  neverAlpha.Resize(5, 0, false);
  neverAlpha.LinkYCD(&rig.ycd);
  neverAlpha.Resize(0, 5, true);
  EXPECT_FALSE(neverAlpha.IsCreated());
}

// Doubling repeats each pixel in a 2 x 2 block; halving takes the pixels at
// even positions. A premultiplied surface's words move unchanged.
TEST_F(Resize, NearestPixel) {
  Y2DSurface s;
  rig.Make(s, 3, 2, YVT_XRGB8888);
  FillRandom(s, 2);
  const std::vector<uint32_t> small = Colours(s);
  s.Resize(6, 4, false);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 6; ++x) ASSERT_EQ(small[(y / 2) * 3 + x / 2], s.GetPixel(x, y)) << x << "," << y;
  FillRandom(s, 3);
  const std::vector<uint32_t> large = Colours(s);
  s.Resize(3, 2, false);
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 3; ++x) ASSERT_EQ(large[(2 * y) * 6 + 2 * x], s.GetPixel(x, y));

  Y2DSurfaceRGBA a;
  rig.Make(a, 4, 4, YVT_RGB565, 1 | Y2DSurfaceRGBA::PREMULTIPLIED);
  FillRandom(a, 4);
  std::vector<uint32_t> words;
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) words.push_back(WordAt(rig, a, x, y));
  a.Resize(2, 2, false);
  EXPECT_TRUE(a.IsPremultiplied());
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) EXPECT_EQ(words[(2 * y) * 4 + 2 * x], WordAt(rig, a, x, y));
}

// 0, 1, 2, 3 average to 1.5, kept as 1; a side that grows switches the
// filter off.
TEST_F(Resize, BoxFilterTruncatesAndOnlyShrinks) {
  Y2DSurface s;
  rig.Make(s, 2, 2, YVT_XRGB8888);
  for (uint32_t i = 0; i < 4; ++i) s.PutPixel(i % 2, i / 2, i, 0, 0);
  s.Resize(1, 1, true);
  EXPECT_EQ(1u, s.GetPixel(0, 0));

  Y2DSurface a, b;
  rig.Make(a, 10, 10, YVT_RGB565);
  FillRandom(a, 5);
  rig.Make(b, 10, 10, YVT_RGB565);
  FillRandom(b, 5);
  a.Resize(20, 5, true);
  b.Resize(20, 5, false);
  EXPECT_EQ(Colours(b), Colours(a));
}

// 9 x 6 into 3 x 2: every destination pixel averages one 3 x 3 block whose
// rows spread evenly around the block's value, in every channel and alpha.
TEST_F(Resize, BoxFilterOnBlocksOfKnownAverage) {
  auto value = [](uint32_t x, uint32_t y, int channel) {
    const uint32_t base = 40 + 30 * (x / 3) + 50 * (y / 3) + 7 * channel;
    const int spread[3] = {-9, 0, 9};
    return uint32_t(int(base) + spread[x % 3] * (channel + 1) + spread[y % 3]);
  };
  auto known = [](uint32_t bx, uint32_t by, int channel) { return 40 + 30 * bx + 50 * by + 7 * uint32_t(channel); };
  Y2DSurface s;
  rig.Make(s, 9, 6, YVT_XRGB8888);
  Y2DSurfaceRGBA a;
  rig.Make(a, 9, 6, YVT_XRGB8888);
  for (uint32_t y = 0; y < 6; ++y)
    for (uint32_t x = 0; x < 9; ++x) {
      const uint32_t c = value(x, y, 0) | value(x, y, 1) << 8 | value(x, y, 2) << 16;
      s.PutPixel(x, y, c, 0, 0);
      a.PutPixel(x, y, c, uint8_t(value(x, y, 3)));
    }
  s.Resize(3, 2, true);
  a.Resize(0, 2, true);
  ASSERT_EQ(3u, a.GetWidth());
  for (uint32_t by = 0; by < 2; ++by)
    for (uint32_t bx = 0; bx < 3; ++bx) {
      const uint32_t c = known(bx, by, 0) | known(bx, by, 1) << 8 | known(bx, by, 2) << 16;
      EXPECT_EQ(c, s.GetPixel(bx, by));
      uint32_t colour;
      uint8_t alpha;
      a.GetPixel(bx, by, colour, alpha);
      EXPECT_EQ(c, colour);
      EXPECT_EQ(known(bx, by, 3), alpha);
    }
}

// Boxes that cut pixels: each channel lies within two steps below the exact
// area-weighted average (the row averages and the total are truncated) and
// never above it.
TEST_F(Resize, BoxFilterFollowsTheExactAreaAverage) {
  struct Size {
    uint32_t w, h, nw, nh;
  } sizes[] = {{7, 5, 3, 2}, {10, 7, 4, 3}, {13, 13, 5, 6}};
  for (const Size& z : sizes)
    for (int turn = 0; turn < 4; turn += 3) {
      SCOPED_TRACE(testing::Message() << z.w << "x" << z.h << " turn " << turn);
      rig.Turn(turn);
      Y2DSurfaceRGBA a;
      rig.Make(a, z.w, z.h, YVT_XRGB8888);
      FillRandom(a, z.w * 31 + z.h);
      const std::vector<uint32_t> source = Colours(a);
      a.Resize(z.nw, z.nh, true);
      ASSERT_EQ(z.nw, a.GetWidth());
      const std::vector<uint32_t> result = Colours(a);
      const double sx = double(z.w) / z.nw, sy = double(z.h) / z.nh;
      for (uint32_t y = 0; y < z.nh; ++y)
        for (uint32_t x = 0; x < z.nw; ++x)
          for (int k = 0; k < 4; ++k) {
            double sum = 0;
            for (uint32_t j = 0; j < z.h; ++j)
              for (uint32_t i = 0; i < z.w; ++i) {
                const double cover = std::max(0.0, std::min(i + 1.0, (x + 1) * sx) - std::max(double(i), x * sx)) *
                                     std::max(0.0, std::min(j + 1.0, (y + 1) * sy) - std::max(double(j), y * sy));
                sum += cover * ((source[j * z.w + i] >> (8 * k)) & 0xFF);
              }
            const double exact = sum / (sx * sy);
            const double got = (result[y * z.nw + x] >> (8 * k)) & 0xFF;
            ASSERT_LE(got, exact + 0.02) << x << "," << y << " channel " << k;
            ASSERT_GT(got, exact - 2.02) << x << "," << y << " channel " << k;
          }
    }
}

// A premultiplied surface stays premultiplied, averages in straight form
// and draws what its straight twin draws, scaled, within the three steps
// that reading a premultiplied pixel back costs (255 at alpha 128 reads
// 252). Alphas are kept at 128 and above: below, the premultiplied word
// holds too few steps of colour to give the straight colour back, and a
// transparent pixel none at all.
TEST_F(Resize, PremultipliedSurfacesDrawTheSameScaled) {
  Y2DSurfaceRGBA straight, premultiplied;
  rig.Make(straight, 12, 8, YVT_XRGB8888);
  rig.Make(premultiplied, 12, 8, YVT_XRGB8888, 1 | Y2DSurfaceRGBA::PREMULTIPLIED);
  std::mt19937 random(9);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      const uint32_t colour = random() & 0xFFFFFF;
      const uint8_t alpha = uint8_t(128 + random() % 128);
      straight.PutPixel(x, y, colour, alpha);
      premultiplied.PutPixel(x, y, Premultiply(colour, alpha), uint8_t(255 - alpha));
    }
  straight.Resize(5, 3, true);
  premultiplied.Resize(5, 3, true);
  EXPECT_TRUE(premultiplied.IsPremultiplied());
  Y2DSurface a, b;
  rig.Make(a, 5, 3, YVT_XRGB8888);
  rig.Make(b, 5, 3, YVT_XRGB8888);
  FillRandom(a, 10);
  FillRandom(b, 10);
  ASSERT_EQ(0, a.BltFast(0, 0, &straight, nullptr, 0, 0));
  ASSERT_EQ(0, b.BltFast(0, 0, &premultiplied, nullptr, 0, 0));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x)
      EXPECT_LE(FieldDistance(YVT_XRGB8888, StoredAt(rig, a, x, y), StoredAt(rig, b, x, y)), 3u) << x << "," << y;
}

// A drawing surface is created anew: the key stays, font and mask go; and in
// every orientation the result is the same picture.
TEST_F(Resize, EveryOrientationScalesTheSamePicture) {
  std::vector<uint32_t> upright[2];
  for (int turn = 0; turn < 4; ++turn) {
    rig.Turn(turn);
    for (bool filter : {false, true}) {
      Y2DSurface s;
      rig.Make(s, 11, 7, YVT_RGB565);
      FillRandom(s, 12);
      s.BuildFont(false, 0);
      s.SetColorKey(0x00FF00);
      s.BuildTableMask(0);
      s.Resize(5, 4, filter);
      EXPECT_EQ(0x00FC00u, s.GetColorKey());
      EXPECT_EQ(nullptr, s.glyphs);
      EXPECT_EQ(nullptr, s.mask);
      if (turn == 0)
        upright[filter] = Colours(s);
      else
        EXPECT_EQ(upright[filter], Colours(s)) << turn << " " << filter;
    }
  }
}

}  // namespace
