// Collision masks and Intersect against a brute-force per-pixel AND over
// random sprites of widths around the 32-bit word, placed at offsets across
// word boundaries, with sub-rectangles and on turned displays.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "display_rig.h"
#include "graphics/ypixelformat.h"
#include "surface_rig.h"

namespace {

constexpr uint32_t kKey = 0xFF00FF;

class MaskTest : public ::testing::Test {
 protected:
  SurfaceRig rig;
  std::mt19937 rng{99};

  void Make(Y2DSurface& s, uint32_t w, uint32_t h) {
    s.LinkYCD(&rig.ycd);
    ASSERT_EQ(0u, s.Create(w, h, YVT_RGB565, 1));
    s.SetColorKey(kKey);
  }
  // Solid pixels at about the given density, the rest the key.
  void Scatter(Y2DSurface& s, uint32_t percent) {
    s.FillRect(nullptr, kKey, 0, 0);
    for (int32_t y = 0; y < static_cast<int32_t>(s.GetHeight()); ++y)
      for (int32_t x = 0; x < static_cast<int32_t>(s.GetWidth()); ++x)
        if (rng() % 100 < percent) s.PutPixel(x, y, 0x10101 * (8 + rng() % 240), 0, 0);
  }
  static bool Solid(Y2DSurface& s, int32_t x, int32_t y) {
    const bool inside = x >= 0 && y >= 0 && x < static_cast<int32_t>(s.GetWidth()) && y < static_cast<int32_t>(s.GetHeight());
    return inside && s.GetPixel(x, y) != s.GetColorKey();
  }
  tagRECT SubRect(uint32_t w, uint32_t h) {
    const int32_t l = static_cast<int32_t>(rng() % w), t = static_cast<int32_t>(rng() % h);
    return tagRECT{l, t, l + 1 + static_cast<int32_t>(rng() % (w - l)), t + 1 + static_cast<int32_t>(rng() % (h - t))};
  }
  // The first buffer pixel, row by row, where both placed rectangles have a
  // solid pixel; (-1, -1) when none.
  static tagPOINT BruteForce(Y2DSurface& a, int32_t x1, int32_t y1, const tagRECT& r1, Y2DSurface& b, int32_t x2,
                             int32_t y2, const tagRECT& r2) {
    const int32_t top = std::max(y1, y2), bottom = std::min(y1 + r1.bottom - r1.top, y2 + r2.bottom - r2.top);
    const int32_t left = std::max(x1, x2), right = std::min(x1 + r1.right - r1.left, x2 + r2.right - r2.left);
    for (int32_t Y = top; Y < bottom; ++Y)
      for (int32_t X = left; X < right; ++X)
        if (Solid(a, X - x1 + r1.left, Y - y1 + r1.top) && Solid(b, X - x2 + r2.left, Y - y2 + r2.top))
          return tagPOINT{X, Y};
    return tagPOINT{-1, -1};
  }
};

TEST_F(MaskTest, MaskHoldsOneBitPerSolidPixelMostSignificantFirst) {
  for (uint32_t w : {31u, 32u, 33u, 64u, 65u}) {
    SCOPED_TRACE(w);
    Y2DSurface s;
    Make(s, w, 5);
    Scatter(s, 40);
    s.BuildTableMask(1);  // padding (colour 0) stays clear
    ASSERT_NE(s.mask, nullptr);
    const auto* mask = reinterpret_cast<const uint32_t*>(s.mask);
    const uint32_t words = (w + 31) / 32;
    for (uint32_t y = 0; y < 5; ++y)
      for (uint32_t x = 0; x < words * 32; ++x) {
        const bool bit = (mask[y * words + x / 32] >> (31 - x % 32)) & 1;
        const bool solid = x < w && Solid(s, static_cast<int32_t>(x), static_cast<int32_t>(y));
        ASSERT_EQ(bit, solid) << x << "," << y;
      }
  }
}

TEST_F(MaskTest, ThresholdsAndPadding) {
  Y2DSurface s;
  Make(s, 33, 1);
  s.FillRect(nullptr, kKey, 0, 0);
  s.PutPixel(0, 0, 0x404040, 0, 0);  // dark
  s.PutPixel(1, 0, 0xC0C0C0, 0, 0);  // bright
  s.PutPixel(32, 0, 0xC0C0C0, 0, 0);
  s.BuildTableMask(128);
  const auto* mask = reinterpret_cast<const uint32_t*>(s.mask);
  EXPECT_EQ(mask[0], 0x40000000u);
  EXPECT_EQ(mask[1], 0x80000000u);
  s.BuildTableMask(0);  // every pixel but the key, the padding counting as colour 0
  mask = reinterpret_cast<const uint32_t*>(s.mask);
  EXPECT_EQ(mask[0], 0xC0000000u);
  EXPECT_EQ(mask[1], 0xFFFFFFFFu);
}

TEST_F(MaskTest, IntersectMatchesBruteForceOverRandomMasksAndPlacements) {
  const uint32_t widths[] = {31, 32, 33, 64, 65};
  int hits = 0, misses = 0;
  for (uint32_t wa : widths)
    for (uint32_t wb : widths) {
      Y2DSurface a, b;
      const uint32_t ha = 3 + rng() % 6, hb = 3 + rng() % 6;
      Make(a, wa, ha);
      Make(b, wb, hb);
      Scatter(a, 12);
      Scatter(b, 12);
      a.BuildTableMask(0);
      b.BuildTableMask(0);
      for (int n = 0; n < 60; ++n) {
        const tagRECT r1 = n % 2 ? SubRect(wa, ha) : tagRECT{0, 0, static_cast<int32_t>(wa), static_cast<int32_t>(ha)};
        const tagRECT r2 = n % 3 ? SubRect(wb, hb) : tagRECT{0, 0, static_cast<int32_t>(wb), static_cast<int32_t>(hb)};
        const int32_t x1 = 100 + static_cast<int32_t>(rng() % 70) - 35, y1 = 50 + static_cast<int32_t>(rng() % 9) - 4;
        const int32_t x2 = 100 + static_cast<int32_t>(rng() % 70) - 35, y2 = 50 + static_cast<int32_t>(rng() % 9) - 4;
        tagPOINT contact{0, 0};
        const bool hit = a.Intersect(x1, y1, &r1, x2, y2, &r2, &b, &contact);
        const tagPOINT want = BruteForce(a, x1, y1, r1, b, x2, y2, r2);
        ASSERT_EQ(hit, want.x >= 0) << wa << " " << wb << " at " << x1 << "," << y1 << " and " << x2 << "," << y2
                                    << " rects " << r1 << " " << r2;
        ASSERT_EQ(contact, want) << wa << " " << wb << " rects " << r1 << " " << r2;
        (hit ? hits : misses)++;
      }
    }
  EXPECT_GT(hits, 100);
  EXPECT_GT(misses, 100);
}

// The kernel alone, on masks whose neighbouring rows and words are full:
// any read past a row's end would find a collision that is not there.
TEST_F(MaskTest, KernelReadsStayInsideEachRow) {
  for (uint32_t w : {31u, 32u, 33u, 64u, 65u}) {
    const uint32_t words = (w + 31) / 32;
    std::vector<uint32_t> a(words * 3, 0xFFFFFFFFu), b(words * 3, 0xFFFFFFFFu);
    for (uint32_t i = 0; i < words; ++i) a[words + i] = 0;  // row 1 of a is empty
    const tagRECT rects[2] = {{0, 1, static_cast<int32_t>(w), 2}, {0, 0, static_cast<int32_t>(w), 3}};
    for (int32_t dx = -static_cast<int32_t>(w) + 1; dx < static_cast<int32_t>(w); ++dx) {
      tagPOINT contact{0, 0};
      EXPECT_FALSE(YxMiscIntersect(0, 0, dx, 0, rects, a.data(), b.data(), w, w, &contact)) << w << " " << dx;
      EXPECT_EQ(contact, (tagPOINT{-1, -1}));
    }
    // The last real column of a row meets the first of the other.
    a[words + (w - 1) / 32] = 0x80000000u >> ((w - 1) % 32);
    tagPOINT contact{0, 0};
    EXPECT_TRUE(YxMiscIntersect(5, 7, 5 + static_cast<int32_t>(w) - 1, 7, rects, a.data(), b.data(), w, w, &contact));
    EXPECT_EQ(contact, (tagPOINT{5 + static_cast<int32_t>(w) - 1, 7}));
  }
}

TEST_F(MaskTest, RectanglesDecideWithoutMasks) {
  Y2DSurface a, b;
  Make(a, 16, 16);
  Make(b, 16, 16);
  tagPOINT contact{0, 0};
  EXPECT_TRUE(a.Intersect(0, 0, nullptr, 15, 15, nullptr, &b, &contact));
  EXPECT_EQ(contact, (tagPOINT{15, 15}));
  EXPECT_FALSE(a.Intersect(0, 0, nullptr, 16, 0, nullptr, &b, &contact));
  EXPECT_EQ(contact, (tagPOINT{-1, -1}));
  // The contact is where the overlap starts on the buffer, also for a
  // rectangle that does not start at the surface's corner.
  const tagRECT part{4, 4, 12, 12};
  EXPECT_TRUE(a.Intersect(10, 10, &part, 0, 0, nullptr, &b, &contact));
  EXPECT_EQ(contact, (tagPOINT{10, 10}));
  EXPECT_TRUE(a.Intersect(3, 2, &part, 6, 5, nullptr, &b, &contact));
  EXPECT_EQ(contact, (tagPOINT{6, 5}));
  EXPECT_TRUE(a.Intersect(3, 2, &part, 0, 0, nullptr, &b, nullptr));
  Y2DSurface none;
  EXPECT_FALSE(a.Intersect(0, 0, nullptr, 0, 0, nullptr, &none, &contact));
  EXPECT_FALSE(none.Intersect(0, 0, nullptr, 0, 0, nullptr, &a, nullptr));
}

TEST_F(MaskTest, ASinglePixelFortyColumnsInIsFound) {
  Y2DSurface a, b;
  Make(a, 64, 4);
  Make(b, 64, 4);
  a.FillRect(nullptr, kKey, 0, 0);
  b.FillRect(nullptr, kKey, 0, 0);
  a.PutPixel(40, 2, 0xFFFFFF, 0, 0);
  b.PutPixel(40, 2, 0xFFFFFF, 0, 0);
  a.BuildTableMask(0);
  b.BuildTableMask(0);
  tagPOINT contact{0, 0};
  EXPECT_TRUE(a.Intersect(7, 9, nullptr, 7, 9, nullptr, &b, &contact));
  EXPECT_EQ(contact, (tagPOINT{47, 11}));
  EXPECT_FALSE(a.Intersect(7, 9, nullptr, 8, 9, nullptr, &b, &contact));
  EXPECT_EQ(contact, (tagPOINT{-1, -1}));
}

// On a turned display the same virtual scene collides the same way, and
// the contact (physical on the drawing buffer) is a pixel where both touch.
TEST_F(MaskTest, TurnedDisplaysCollideAlike) {
  std::vector<bool> first;
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    rig.Turn(r);
    Y2DSurface& buffer = rig.display.buffer;
    buffer.LinkYCD(&rig.ycd);
    ASSERT_EQ(buffer.Create(320, 240, YVT_RGB565, 1), 0u);
    rng.seed(5);
    Y2DSurface a, b;
    Make(a, 33, 20);
    Make(b, 65, 9);
    Scatter(a, 8);
    Scatter(b, 8);
    a.BuildTableMask(0);
    b.BuildTableMask(0);
    std::vector<bool> results;
    for (int n = 0; n < 80; ++n) {
      const int32_t x1 = 100 + static_cast<int32_t>(rng() % 80) - 40, y1 = 60 + static_cast<int32_t>(rng() % 30) - 15;
      tagPOINT contact{0, 0};
      const bool hit = a.Intersect(x1, y1, nullptr, 100, 60, nullptr, &b, &contact);
      results.push_back(hit);
      if (!hit) continue;
      tagRECT at{contact.x, contact.y, contact.x + 1, contact.y + 1};
      rig.display.ReVirtualRect(&at, buffer.realWidth, buffer.realHeight);  // back to virtual
      ASSERT_TRUE(Solid(a, at.left - x1, at.top - y1)) << contact;
      ASSERT_TRUE(Solid(b, at.left - 100, at.top - 60)) << contact;
    }
    if (r == 0)
      first = results;
    else
      EXPECT_EQ(results, first);
    buffer.Free();
  }
}

}  // namespace
