// Lines, rectangle outlines, ovals, gradient rectangles and colour
// replacement. Lines are checked against a plain transcription of the error
// walk; double drawing shows as 2 under the add effect on black.
#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>

#include "raster_rig.h"

namespace {

using Points = std::set<std::pair<int32_t, int32_t>>;

// The line walk as written down, every pixel of it, no clipping.
Points ReferenceLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  Points out;
  if (y1 == y2) {
    for (int64_t x = std::min(x1, x2); x <= std::max(x1, x2); ++x) out.insert({int32_t(x), int32_t(y1)});
    return out;
  }
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int64_t dx = x2 - x1, dy = y2 - y1, adx = std::abs(dx), sx = dx >= 0 ? 1 : -1;
  int64_t x = x1, y = y1, error = 0;
  if (adx <= dy) {
    for (int64_t i = 0; i <= dy; ++i) {
      out.insert({int32_t(x), int32_t(y)});
      error += adx;
      if (error >= dy) {
        error -= dy;
        x += sx;
      }
      ++y;
    }
  } else {
    for (int64_t i = 0; i <= adx; ++i) {
      out.insert({int32_t(x), int32_t(y)});
      error += dy;
      if (error >= adx) {
        error -= adx;
        ++y;
      }
      x += sx;
    }
  }
  return out;
}

class DrawTest : public RasterTest {
 protected:
  // Virtual positions of the pixels that are not 0.
  Points Lit(Y2DSurface& s) const {
    Points out;
    for (int32_t y = 0; y < int32_t(s.GetHeight()); ++y)
      for (int32_t x = 0; x < int32_t(s.GetWidth()); ++x)
        if (At(s, x, y) != 0) out.insert({x, y});
    return out;
  }
  static Points Inside(const Points& p, int32_t w, int32_t h) {
    Points out;
    for (auto q : p)
      if (q.first >= 0 && q.second >= 0 && q.first < w && q.second < h) out.insert(q);
    return out;
  }
  // The largest value on the surface: 1 when add drew every pixel once.
  static uint32_t Most(const std::vector<uint32_t>& picture) {
    return *std::max_element(picture.begin(), picture.end());
  }
};

TEST_F(DrawTest, LinesSetTheWorkedPixelsWhicheverEndComesFirst) {
  struct Case {
    int32_t x1, y1, x2, y2;
    Points expected;
  } cases[] = {{0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
               {0, 0, 1, 3, {{0, 0}, {0, 1}, {0, 2}, {1, 3}}},
               {0, 1, 3, 0, {{3, 0}, {2, 0}, {1, 0}, {0, 1}}}};
  for (const Case& c : cases) {
    for (bool exchanged : {false, true}) {
      Y2DSurface s;
      Make(s, 8, 8, YVT_XRGB8888);
      if (exchanged)
        s.DrawLine(c.x2, c.y2, c.x1, c.y1, 0xFFFFFF, 0, 0);
      else
        s.DrawLine(c.x1, c.y1, c.x2, c.y2, 0xFFFFFF, 0, 0);
      EXPECT_EQ(c.expected, Lit(s)) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " " << exchanged;
    }
  }
}

TEST_F(DrawTest, LinesMatchTheWalkInEveryOrientationAndClip) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> near(-20, 40);
  for (int turn = 0; turn < 4; ++turn) {
    rig.Turn(turn);
    for (int i = 0; i < 60; ++i) {
      Y2DSurface s;
      Make(s, 24, 16, YVT_RGB565);
      const int32_t x1 = near(rng), y1 = near(rng), x2 = near(rng), y2 = near(rng);
      // Add on black: a pixel drawn twice would read 2.
      s.DrawLine(x1, y1, x2, y2, 0x080000, 16, 0);  // stores 1
      const std::vector<uint32_t> picture = Picture(s);
      EXPECT_LE(Most(picture), 1u);
      EXPECT_EQ(Inside(ReferenceLine(x1, y1, x2, y2), 24, 16), Lit(s))
          << "turn " << turn << ": " << x1 << "," << y1 << " " << x2 << "," << y2;
    }
  }
  // A clip rectangle cuts the same walk.
  rig.Turn(0);
  Y2DSurface s;
  Make(s, 24, 16, YVT_RGB565);
  tagRECT clip = {3, 2, 17, 11};
  s.SetClipper(&clip);
  s.DrawLine(-5, -9, 30, 20, 0xFFFFFF, 0, 0);
  Points expected;
  for (auto q : ReferenceLine(-5, -9, 30, 20))
    if (q.first >= 3 && q.first < 17 && q.second >= 2 && q.second < 11) expected.insert(q);
  EXPECT_EQ(expected, Lit(s));
}

TEST_F(DrawTest, LinesWithFarEndsDrawOnlyTheirVisiblePart) {
  // Ends 2^31 apart: the differences overflow 32 bits and a pixel-by-pixel
  // walk would take billions of steps.
  Y2DSurface s;
  Make(s, 32, 32, YVT_XRGB8888);
  s.DrawLine(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0x010000, 16, 0);
  s.DrawLine(INT32_MAX - 40, 5, INT32_MIN + 3, 6, 0x010000, 16, 0);
  Points expected;
  for (int32_t i = 0; i < 32; ++i) expected.insert({i, i});
  // The second line is almost level: y moves to 6 half way, far off to the left.
  for (int32_t x = 0; x < 32; ++x) expected.insert({x, 5});
  EXPECT_EQ(expected, Lit(s));
  EXPECT_EQ(2u, Most(Picture(s)));  // only where the two lines cross
}

TEST_F(DrawTest, HorizontalLinesAreFillsFromColumnZero) {
  Y2DSurface s;
  Make(s, 16, 4, YVT_XRGB8888);
  s.DrawLine(3, 1, -5, 1, 0x0000FF, 0, 0);
  Points expected;
  for (int32_t x = 0; x <= 3; ++x) expected.insert({x, 1});
  EXPECT_EQ(expected, Lit(s));
  // Opacity in a fill blends with the unquantised value, as FillRect does.
  Y2DSurface f;
  Make(f, 16, 4, YVT_XRGB8888);
  s.DrawLine(0, 2, 15, 2, 0x0000FF, 8, 100);
  tagRECT row = {0, 2, 16, 3};
  f.FillRect(&row, 0x0000FF, 8, 100);
  for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(At(f, x, 2), At(s, x, 2));
}

TEST_F(DrawTest, RectangleOutlinesDrawEveryPixelOnceAndEmptyOnesNothing) {
  struct Case {
    tagRECT r;
    int pixels;  // outline pixels
  } cases[] = {{{2, 2, 9, 7}, 2 * 7 + 2 * 3},
               {{2, 2, 9, 3}, 7},          // one high: the top row only
               {{2, 2, 9, 4}, 14},         // two high: top and bottom rows, no columns
               {{4, 1, 5, 8}, 7},          // one wide: one column
               {{4, 1, 6, 8}, 14},         // two wide
               {{4, 4, 5, 5}, 1},
               {{4, 4, 4, 8}, 0},          // empty
               {{4, 4, 8, 4}, 0},
               {{6, 6, 2, 2}, 0},          // inverted
               {{-3, -3, 20, 20}, 0}};     // the outline lies outside a 12 x 10 surface
  for (const Case& c : cases) {
    Y2DSurface s;
    Make(s, 12, 10, YVT_XRGB8888);
    s.DrawRect(&c.r, 0x010000, 16, 0);
    const std::vector<uint32_t> picture = Picture(s);
    EXPECT_LE(Most(picture), 1u) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
    EXPECT_EQ(c.pixels, std::count(picture.begin(), picture.end(), 1u))
        << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
    EXPECT_EQ(0u, s.lockCount);
  }
  Y2DSurface s;
  Make(s, 12, 10, YVT_XRGB8888);
  s.DrawRect(nullptr, 0xFFFFFF, 0, 0);
  EXPECT_TRUE(Lit(s).empty());
}

TEST_F(DrawTest, OvalsDrawEachPixelOnceSymmetricAndWithoutTheirOuterRows) {
  for (int turn : {0, 1}) {
    rig.Turn(turn);
    for (auto [rx, ry] : {std::pair<int32_t, int32_t>{10, 7}, {-6, 9}, {1, 1}, {0, 5}, {12, 1}}) {
      for (bool filled : {false, true}) {
        Y2DSurface s;
        Make(s, 40, 30, YVT_RGB565);
        // Box from (14, 6): centre (14 + rx, 6 + ry).
        const int32_t cx = 14 + rx, cy = 6 + ry, b = std::abs(ry);
        if (filled)
          s.FillOval(14, 6, rx, ry, 0x080000, 16, 0);
        else
          s.DrawOval(14, 6, rx, ry, 0x080000, 16, 0);
        const std::vector<uint32_t> picture = Picture(s);
        EXPECT_LE(Most(picture), 1u) << rx << " " << ry << " " << filled;
        const Points lit = Lit(s);
        EXPECT_FALSE(lit.empty());
        for (auto [x, y] : lit) {
          EXPECT_TRUE(lit.count({2 * cx - x, y}) && lit.count({x, 2 * cy - y})) << x << "," << y;
          EXPECT_LT(std::abs(y - cy), b) << "the rows at the vertical radius stay empty";
        }
        // Every row between has its pixels.
        for (int32_t y = cy - b + 1; y < cy + b; ++y) {
          bool row = false;
          for (auto q : lit) row = row || q.second == y;
          EXPECT_TRUE(row) << rx << " " << ry << " " << filled << ": row " << y;
          if (filled) {
            EXPECT_TRUE(lit.count({cx, y})) << y;
          }
        }
      }
    }
  }
  Y2DSurface s;
  Make(s, 20, 20, YVT_RGB565);
  s.FillOval(5, 5, 4, 0, 0xFFFFFF, 0, 0);
  s.DrawOval(5, 5, 4, 0, 0xFFFFFF, 0, 0);
  EXPECT_TRUE(Lit(s).empty()) << "a vertical radius of 0 draws nothing";
}

TEST_F(DrawTest, OvalsOfHugeRadiiStayBounded) {
  Y2DSurface s;
  Make(s, 16, 16, YVT_XRGB8888);
  s.FillOval(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 0x010000, 16, 0);
  s.DrawOval(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 0x010000, 16, 0);
  s.DrawOval(-1000000, -6, 1000008, 3, 0x010000, 16, 0);  // centred on (8, -3): rows -5 to -1
  EXPECT_EQ(std::vector<uint32_t>(256, 0u), Picture(s));
  s.FillOval(-1000000, -5, 1000008, 10, 0x010000, 16, 0);  // centred on (8, 5): rows 0 to 14, all across
  const std::vector<uint32_t> picture = Picture(s);
  EXPECT_EQ(std::vector<uint32_t>(picture.begin(), picture.begin() + 15 * 16), std::vector<uint32_t>(15 * 16, 1u));
  EXPECT_EQ(std::vector<uint32_t>(picture.begin() + 15 * 16, picture.end()), std::vector<uint32_t>(16, 0u));
}

TEST_F(DrawTest, GradientRectanglesCoverTheirPixelsAndShadeLinearly) {
  for (int turn = 0; turn < 4; ++turn) {
    rig.Turn(turn);
    Y2DSurface s;
    Make(s, 40, 24, YVT_XRGB8888);
    tagRECT r = {3, 2, 35, 20};
    // Red from 0 on the left to 248 on the right, green down the rows.
    s.GradientRect(&r, 0x000000, 0x0000F8, 0x00F800, 0x00F8F8, 0);
    // Each pixel takes the colour at its lower right corner in the stored
    // orientation: on the right or below in virtual terms unless mirrored.
    const bool swapped = rig.display.axesSwapped != 0;
    const int32_t alongX = (swapped ? rig.display.ySign : rig.display.xSign) > 0 ? 1 : 0;
    const int32_t alongY = (swapped ? rig.display.xSign : rig.display.ySign) > 0 ? 1 : 0;
    for (int32_t y = 0; y < 24; ++y) {
      for (int32_t x = 0; x < 40; ++x) {
        const uint32_t p = At(s, x, y);
        const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        if (!inside) {
          EXPECT_EQ(0u, At(s, x, y)) << turn << ": " << x << "," << y;
          continue;
        }
        const double red = 248.0 * (x + alongX - r.left) / (r.right - r.left);
        const double green = 248.0 * (y + alongY - r.top) / (r.bottom - r.top);
        EXPECT_NEAR(red, (p >> 16) & 0xFF, 2.5) << turn << ": " << x << "," << y;
        EXPECT_NEAR(green, (p >> 8) & 0xFF, 2.5) << turn << ": " << x << "," << y;
      }
    }
  }
}

TEST_F(DrawTest, GradientRectangleHalvesAddedOnBlackCoverEachPixelOnce) {
  // The two triangles GradientRect draws, flat and additive.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int32_t> pos(-6, 30);
  for (int i = 0; i < 40; ++i) {
    Y2DSurface s;
    Make(s, 24, 24, YVT_XRGB8888);
    int32_t l = pos(rng), r = pos(rng), t = pos(rng), b = pos(rng);
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    s.FillPoly(l, t, r, t, l, b, 0x010000, 16, 0);
    s.FillPoly(r, t, r, b, l, b, 0x010000, 16, 0);
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 24; ++x)
        EXPECT_EQ(x >= l && x < r && y >= t && y < b ? 1u : 0u, At(s, x, y)) << l << "," << t << "," << r << "," << b;
  }
}

TEST_F(DrawTest, GradientRectangleOfEqualColoursIsAPlainFill) {
  for (uint8_t type : {YVT_RGB565, YVT_XRGB8888}) {
    Y2DSurface g, f;
    Make(g, 30, 20, type);
    Make(f, 30, 20, type);
    tagRECT r = {-4, 3, 26, 30};
    g.GradientRectV(&r, 0x3366CC, 0x3366CC, 0);
    f.FillRect(&r, 0x3366CC, 0, 0);
    EXPECT_EQ(Picture(f), Picture(g)) << int(type);
    g.GradientRectH(nullptr, 0x102030, 0x102030, 0);
    f.FillRect(nullptr, 0x102030, 0, 0);
    EXPECT_EQ(Picture(f), Picture(g)) << int(type);
  }
}

TEST_F(DrawTest, ReplaceColorRecoloursTheClipRectangleOnly) {
  Y2DSurface s;
  Make(s, 10, 6, YVT_XRGB8888);
  s.FillRect(nullptr, 0x0000FF, 0, 0);  // red: stored 0xFF0000
  SetStored(s, 4, 2, 0x00FF00);
  SetStored(s, 5, 2, 0x01FF0000);  // red with its top byte set is another value
  tagRECT clip = {1, 1, 8, 5};
  s.SetClipper(&clip);
  EXPECT_EQ(1u, s.ReplaceColor(0xFF0000, 0x0000FF, false));  // red to blue
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      const bool in = x >= 1 && x < 8 && y >= 1 && y < 5;
      const uint32_t expected = x == 4 && y == 2 ? 0x00FF00 : x == 5 && y == 2 ? 0x01FF0000 : in ? 0x0000FF : 0xFF0000;
      EXPECT_EQ(expected, Stored(s, x, y)) << x << "," << y;
    }
  // With invert and an old colour no pixel has, the whole clip rectangle.
  EXPECT_EQ(1u, s.ReplaceColor(0xFFFFFF, 0x123456, true));
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 10; ++x)
      if (x >= 1 && x < 8 && y >= 1 && y < 5) {
        EXPECT_EQ(0xFFFFFFu, Stored(s, x, y));
      }
  // 16 bits compare the packed colour.
  Y2DSurface h;
  Make(h, 4, 4, YVT_RGB565);
  h.FillRect(nullptr, 0x0000FF, 0, 0);
  EXPECT_EQ(1u, h.ReplaceColor(0x00FF00, 0x0000FF, false));
  EXPECT_EQ(0x07E0u, Stored(h, 3, 3));
  Y2DSurface none;
  none.LinkYCD(&rig.ycd);
  EXPECT_EQ(0u, none.ReplaceColor(1, 2, false));
}

}  // namespace
