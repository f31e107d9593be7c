// Blit preparation against references that map every source pixel on its
// own and keep those that land inside the destination's clip rectangle.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>

#include "graphics/ysurf_2d.h"
#include "surface_rig.h"

namespace {

// (destination x, destination y, source x, source y), all physical.
using Pair = std::tuple<int, int, int, int>;

// SetUp links both surfaces to the rig. Each trial then creates them again at new sizes with type
// 4.
class ClipTest : public ::testing::Test {
 protected:
  SurfaceRig rig;
  Y2DSurface dst, src;
  std::mt19937 rng{2024};
  void SetUp() override {
    dst.LinkYCD(&rig.ycd);
    src.LinkYCD(&rig.ycd);
  }
  // Both bounds are inclusive.
  int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
};

// Random clips and source rectangles may stick out, be empty or be reversed (width -1). The
// reference keeps each source pixel that lands inside the clip and compares physical pairs.
TEST_F(ClipTest, UnrotatedBlitMatchesPerPixelMappingInEveryOrientation) {
  for (int turn = 0; turn < 4; ++turn) {
    rig.Turn(turn);
    for (int trial = 0; trial < 600; ++trial) {
      const int dw = Rand(1, 12), dh = Rand(1, 12), sw = Rand(1, 9), sh = Rand(1, 9);
      ASSERT_EQ(dst.Create(dw, dh, 4, 1), 0u);
      ASSERT_EQ(src.Create(sw, sh, 4, 1), 0u);
      tagRECT clip = {Rand(-2, dw), Rand(-2, dh), 0, 0};
      clip.right = clip.left + Rand(0, dw + 2);
      clip.bottom = clip.top + Rand(0, dh + 2);
      dst.SetClipper(&clip);
      // SetClipper may trim the rectangle, so the reference uses the clip that GetClipper reports
      // back.
      tagRECT vclip;  // the clip rectangle as the application sees it
      dst.GetClipper(&vclip);
      tagRECT rect = {Rand(-4, sw), Rand(-4, sh), 0, 0};
      rect.right = rect.left + Rand(-1, sw + 4);
      rect.bottom = rect.top + Rand(-1, sh + 4);
      const bool whole = Rand(0, 5) == 0;
      const int x0 = Rand(-12, dw + 2), y0 = Rand(-12, dh + 2);

      std::set<Pair> expected;
      const tagRECT vr = whole ? tagRECT{0, 0, sw, sh} : rect;
      for (int sy = vr.top; sy < vr.bottom; ++sy)
        for (int sx = vr.left; sx < vr.right; ++sx) {
          // Source pixels outside the surface are dropped before they are mapped.
          if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) continue;
          int dx = x0 + sx - vr.left, dy = y0 + sy - vr.top;
          if (dx < vclip.left || dy < vclip.top || dx >= vclip.right || dy >= vclip.bottom) continue;
          int px = sx, py = sy;
          // Each point is converted with its own surface's realWidth and realHeight, since the two
          // sizes differ.
          rig.ToPhysical(dx, dy, static_cast<int>(dst.realWidth), static_cast<int>(dst.realHeight));
          rig.ToPhysical(px, py, static_cast<int>(src.realWidth), static_cast<int>(src.realHeight));
          expected.emplace(dx, dy, px, py);
        }

      int32_t x = x0, y = y0;
      tagRECT out{};
      // On success x and y hold the physical destination start and out holds the physical source
      // rectangle. Pairing x + i with out.left + i requires a plain translation in physical space.
      const uint32_t result = dst.GetBltFastPositions(x, y, &out, whole ? nullptr : &rect, &src);
      std::set<Pair> got;
      if (result == 0) {
        ASSERT_LT(out.left, out.right);
        ASSERT_LT(out.top, out.bottom);
        for (int j = 0; j < out.bottom - out.top; ++j)
          for (int i = 0; i < out.right - out.left; ++i) got.emplace(x + i, y + j, out.left + i, out.top + j);
      } else {
        // Any nonzero result must be 4, and the reference set must then be empty.
        ASSERT_EQ(result, 4u);
      }
      ASSERT_EQ(got, expected) << "turn " << turn << " trial " << trial;
    }
  }
}

// Result 1 comes first from an uncreated destination, then from an uncreated source. x and y must
// stay unchanged.
TEST_F(ClipTest, UncreatedSurfacesAnswerOneBeforeAnyMapping) {
  int32_t x = 3, y = 4;
  tagRECT out{};
  EXPECT_EQ(dst.GetBltFastPositions(x, y, &out, nullptr, &src), 1u);
  ASSERT_EQ(dst.Create(8, 8, 4, 1), 0u);
  EXPECT_EQ(dst.GetBltFastPositions(x, y, &out, nullptr, &src), 1u);
  uint8_t flip = 1;
  EXPECT_EQ(dst.GetBltFlipPositions(x, y, &out, nullptr, &src, 0, flip), 1u);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
}

// A 4 by 4 source at (6, 6) exactly fills the 10 by 10 destination's last columns. At x 7 its
// fourth column would be at 10, so out.right drops to 3.
TEST_F(ClipTest, ExactFitPassesAndOneMoreColumnIsTrimmed) {
  ASSERT_EQ(dst.Create(10, 10, 4, 1), 0u);
  ASSERT_EQ(src.Create(4, 4, 4, 1), 0u);
  int32_t x = 6, y = 6;
  tagRECT out{};
  ASSERT_EQ(dst.GetBltFastPositions(x, y, &out, nullptr, &src), 0u);
  EXPECT_EQ(out.right, 4);
  x = 7;
  y = 6;
  ASSERT_EQ(dst.GetBltFastPositions(x, y, &out, nullptr, &src), 0u);
  EXPECT_EQ(out.right, 3);
}

// Where source pixel (sx, sy) of rectangle r lands for a turned and mirrored
// blit at (x, y): flip value 1 mirrors x, 2 mirrors y; turns are clockwise.
void FlipTarget(int rotation, int flip, const tagRECT& r, int x, int y, int sx, int sy, int& dx, int& dy) {
  // fromL, fromR, fromT and fromB are the pixel's distances from each edge. For example, rectangle
  // {0, 0, 3, 2} with sx 2 and flip 1 gives fromR 0, so dx is x.
  const bool mx = flip & 1, my = flip & 2;
  const int fromL = sx - r.left, fromR = r.right - 1 - sx, fromT = sy - r.top, fromB = r.bottom - 1 - sy;
  switch (rotation) {
    case 0: dx = x + (mx ? fromR : fromL); dy = y + (my ? fromB : fromT); break;
    // 2048 is a half turn. 1024 and every other value swap axes, so a mirror bit then acts on the
    // other axis.
    case 2048: dx = x + (mx ? fromL : fromR); dy = y + (my ? fromT : fromB); break;
    case 1024: dx = x + (my ? fromT : fromB); dy = y + (mx ? fromR : fromL); break;
    default: dx = x + (my ? fromB : fromT); dy = y + (mx ? fromL : fromR); break;
  }
}

TEST_F(ClipTest, TurnedAndMirroredBlitMatchesPerPixelMapping) {
  for (int trial = 0; trial < 3000; ++trial) {
    const int dw = Rand(1, 12), dh = Rand(1, 12), sw = Rand(1, 9), sh = Rand(1, 9);
    const int rotation = Rand(0, 3) * 1024, flip = Rand(0, 3);
    ASSERT_EQ(dst.Create(dw, dh, 4, 1), 0u);
    tagRECT clip = {Rand(0, dw), Rand(0, dh), 0, 0};
    clip.right = clip.left + Rand(0, dw);
    clip.bottom = clip.top + Rand(0, dh);
    dst.SetClipper(&clip);
    // The reference uses the clip the surface kept, which may be trimmed.
    clip = dst.clip;
    tagRECT rect = {Rand(-4, sw), Rand(-4, sh), 0, 0};
    rect.right = rect.left + Rand(-1, sw + 4);
    rect.bottom = rect.top + Rand(-1, sh + 4);
    const int x0 = Rand(-12, dw + 2), y0 = Rand(-12, dh + 2);

    std::set<Pair> expected;
    // The reference is empty unless the rectangle is non-empty, overlaps the source, and starts
    // before the clip's right and bottom edges.
    if (rect.left < rect.right && rect.top < rect.bottom && rect.right >= 0 && rect.bottom >= 0 &&
        rect.left < sw && rect.top < sh && x0 < clip.right && y0 < clip.bottom) {
      for (int sy = rect.top; sy < rect.bottom; ++sy)
        for (int sx = rect.left; sx < rect.right; ++sx) {
          if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) continue;
          int dx, dy;
          FlipTarget(rotation, flip, rect, x0, y0, sx, sy, dx, dy);
          if (dx < clip.left || dy < clip.top || dx >= clip.right || dy >= clip.bottom) continue;
          expected.emplace(dx, dy, sx, sy);
        }
    }
    int32_t x = x0, y = y0;
    // PrepareBlitFlipRect trims out in place and moves x and y. The trimmed rectangle is then
    // mapped with the same FlipTarget as the reference.
    tagRECT out = rect;
    std::set<Pair> got;
    if (dst.PrepareBlitFlipRect(x, y, &out, sw, sh, dw, dh, static_cast<uint16_t>(rotation),
                                static_cast<uint8_t>(flip))) {
      for (int sy = out.top; sy < out.bottom; ++sy)
        for (int sx = out.left; sx < out.right; ++sx) {
          int dx, dy;
          FlipTarget(rotation, flip, out, x, y, sx, sy, dx, dy);
          got.emplace(dx, dy, sx, sy);
        }
    }
    ASSERT_EQ(got, expected) << "trial " << trial << " rotation " << rotation << " flip " << flip;
  }
}

// Rotation 100 is no quarter turn: x is clamped from -3 to 0 without shifting the rectangle, and
// its sides are only shortened.
TEST_F(ClipTest, OtherRotationsOnlyClampAndShorten) {
  ASSERT_EQ(dst.Create(10, 10, 4, 1), 0u);
  int32_t x = -3, y = 8;
  tagRECT r = {-2, 0, 6, 5};
  ASSERT_TRUE(dst.PrepareBlitFlipRect(x, y, &r, 4, 4, 10, 10, 100, 0));
  EXPECT_EQ(x, 0);   // clamped, not moved by the trims
  EXPECT_EQ(y, 8);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 2);   // 4 - 0 left, then 2 rows of room below: R = L + 2
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, 4);  // the exchanged group shortens the height along x
}

// After one turn the axes are exchanged, so a mirror in x (1) becomes a mirror in y (2), while
// both mirrors (3) stay 3.
TEST_F(ClipTest, SwappedAxesExchangeTheMirrorBits) {
  rig.Turn(1);
  ASSERT_EQ(dst.Create(10, 10, 4, 1), 0u);
  ASSERT_EQ(src.Create(4, 4, 4, 1), 0u);
  int32_t x = 2, y = 2;
  tagRECT out{};
  uint8_t flip = 1;
  ASSERT_EQ(dst.GetBltFlipPositions(x, y, &out, nullptr, &src, 0, flip), 0u);
  EXPECT_EQ(flip, 2);
  flip = 3;
  ASSERT_EQ(dst.GetBltFlipPositions(x, y, &out, nullptr, &src, 0, flip), 0u);
  EXPECT_EQ(flip, 3);
}

// Empty rectangles, and those that only touch the clip at an edge, give false and stay as given. A
// null rectangle gives false. {7, 7, 20, 20} is cut to {7, 7, 8, 8}.
TEST_F(ClipTest, ClipRectRefusesEmptyAndOutsideRectangles) {
  ASSERT_EQ(dst.Create(10, 10, 4, 1), 0u);
  tagRECT inner = {2, 2, 8, 8};
  dst.SetClipper(&inner);
  struct Case {
    tagRECT in;
    bool ok;
    tagRECT out;
  };
  const Case cases[] = {{{0, 0, 10, 10}, true, {2, 2, 8, 8}},  {{3, 3, 3, 5}, false, {3, 3, 3, 5}},
                        {{8, 2, 9, 5}, false, {8, 2, 9, 5}},   {{-5, -5, 2, 9}, false, {-5, -5, 2, 9}},
                        {{7, 7, 20, 20}, true, {7, 7, 8, 8}}};
  for (const Case& c : cases) {
    tagRECT r = c.in;
    EXPECT_EQ(dst.ClipRect(&r), c.ok);
    EXPECT_EQ(r.left, c.out.left);
    EXPECT_EQ(r.top, c.out.top);
    EXPECT_EQ(r.right, c.out.right);
    EXPECT_EQ(r.bottom, c.out.bottom);
  }
  EXPECT_FALSE(dst.ClipRect(nullptr));
}

}  // namespace
