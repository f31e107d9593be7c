// The ground plane: a flat view against the closed form of its walk (also
// where 32-bit products would overflow), the horizon, the screen-to-plane
// mapping inverting the drawing on sample points in every display
// orientation, masked and modulo tiling alike, and what draws nothing.
#include <cstdlib>
#include <vector>

#include "graphics/render/yxland.h"
#include "graphics/yvector3d.h"
#include "raster_rig.h"

namespace {

class GroundTest : public RasterTest {
 protected:
  static constexpr uint32_t kBackground = 0xFFFFFF;

  // A 32-bit texture whose texel at virtual (x, y) holds value(x, y).
  template <class F>
  void Texture(Y2DSurface& t, uint32_t w, uint32_t h, F value) {
    Make(t, w, h, YVT_XRGB8888);
    uint8_t* p = t.Lock(nullptr);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        int32_t px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
        rig.ToPhysical(px, py, static_cast<int32_t>(t.realWidth), static_cast<int32_t>(t.realHeight));
        YPix_Store(p + (static_cast<size_t>(py) * t.pitch + px) * 4, 4, value(x, y));
      }
    t.Unlock();
  }
  static uint32_t Coordinates(uint32_t x, uint32_t y) { return y << 10 | x; }
  void Target(Y2DSurface& s, uint32_t w, uint32_t h) {
    Make(s, w, h, YVT_XRGB8888);
    Fill(s, kBackground);
  }
  static int64_t FloorMod(int64_t v, int64_t m) { return ((v % m) + m) % m; }
};

// Slope 0: every row steps alike, cu / 4 across and a quarter of that
// forward per row, from the camera lifted by height; zoom 1 and 3 at
// perspective 320 overflow 32-bit products.
TEST_F(GroundTest, AFlatViewFollowsTheClosedFormOfItsWalk) {
  rig.display.perspective = 320;
  const int32_t W = 40, H = 24, cx = 3 * 16 + 5, cy = 2 * 16, height = 5;
  for (uint16_t zoom : {1, 3, 40})
    for (auto size : {std::pair<uint32_t, uint32_t>{64, 64}, {48, 40}}) {
      Y2DSurface tex, dst;
      Texture(tex, size.first, size.second, Coordinates);
      Target(dst, W, H);
      tagRECT rect = {0, 0, W, H};
      dst.Landscape(&rect, height, cx, cy, 0, 0, zoom, &tex);
      EXPECT_EQ(0, rect.top);
      EXPECT_EQ(H, rect.bottom);
      const int64_t cu = int64_t{rig.math.Cos(0)} * 16 / zoom;
      const int64_t dx = cu / 4, forward = dx / 4;
      for (int32_t r = 0; r < H; ++r)
        for (int32_t c = 0; c < W; ++c) {
          const int64_t u = int64_t{cx} * 256 + (c - W / 2) * dx;
          const int64_t v = int64_t{cy} * 256 - forward * height - forward * (H - 1 - r);
          const uint32_t expected = Coordinates(static_cast<uint32_t>(FloorMod(u >> 12, size.first)),
                                                static_cast<uint32_t>(FloorMod(v >> 12, size.second)));
          ASSERT_EQ(expected, At(dst, c, r)) << "zoom " << zoom << " texture " << size.first << " at " << c << ","
                                             << r;
        }
    }
}

TEST_F(GroundTest, PerspectiveZeroReachesTheHorizonAtOnce) {
  rig.display.perspective = 0;
  Y2DSurface tex;
  Texture(tex, 64, 64, Coordinates);
  for (int16_t slope : {5, -5}) {
    Y2DSurface dst;
    Target(dst, 40, 24);
    tagRECT rect = {4, 3, 36, 20};
    dst.Landscape(&rect, 10, 100, 100, 0, slope, 8, &tex);
    const int32_t row = slope > 0 ? 19 : 3;  // the near edge
    EXPECT_EQ(row, rect.top);
    EXPECT_EQ(row + 1, rect.bottom);
    EXPECT_EQ(4, rect.left);
    EXPECT_EQ(36, rect.right);
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 40; ++x)
        ASSERT_EQ(y == row && x >= 4 && x < 36, At(dst, x, y) != kBackground) << slope << " at " << x << "," << y;
  }
}

// Draw, read the texel at sample pixels, ask where that texel lies: the
// answer is the pixel, to within the rounding of a texel smaller than a
// pixel.
TEST_F(GroundTest, TheScreenPositionOfADrawnTexelIsWhereItWasDrawn) {
  rig.display.perspective = 64;
  struct View {
    uint16_t angle;
    int16_t slope;
    uint16_t zoom;
  } views[] = {{0, 0, 16}, {0, 800, 16}, {700, 300, 12}, {2348, -500, 16}, {3500, 0, 10}};
  for (int orientation = 0; orientation < 4; ++orientation) {
    rig.Turn(orientation);
    Y2DSurface tex;
    Texture(tex, 1024, 1024, Coordinates);
    for (const View& v : views) {
      Y2DSurface dst;
      Target(dst, 48, 40);
      const tagRECT asked = {2, 1, 46, 37};
      tagRECT rect = asked;
      const int32_t camX = 512 * 16 + 3, camY = 512 * 16 + 9, height = 8;
      dst.Landscape(&rect, height, camX, camY, v.angle, v.slope, v.zoom, &tex);
      int checked = 0;
      for (int32_t r = rect.top; r < rect.bottom; r += 3)
        for (int32_t c = rect.left; c < rect.right; c += 3) {
          const uint32_t texel = At(dst, c, r);
          ASSERT_NE(kBackground, texel);
          const int32_t mapX = static_cast<int32_t>(texel & 1023) * 16 + 8, mapY = static_cast<int32_t>(texel >> 10) * 16 + 8;
          YVECTOR3D point{-1, -1, -1};
          ASSERT_EQ(1u, dst.GetLandscapePoint(&asked, height, camX, camY, v.angle, v.slope, v.zoom, mapX, mapY, &tex,
                                              &point))
              << "orientation " << orientation << " angle " << v.angle << " at " << c << "," << r;
          EXPECT_LE(std::abs(point.x - c), 1) << "orientation " << orientation << " angle " << v.angle << " at " << c
                                              << "," << r;
          EXPECT_LE(std::abs(point.y - r), 1) << "orientation " << orientation << " angle " << v.angle << " at " << c
                                              << "," << r;
          EXPECT_GT(point.z, 0);
          ++checked;
        }
      EXPECT_GT(checked, 100);
    }
  }
}

TEST_F(GroundTest, PointsBehindTheCameraOrBeyondTheViewAreNotPlaced) {
  rig.display.perspective = 64;
  Y2DSurface dst;
  Target(dst, 48, 40);
  YVECTOR3D point{7, 7, 7};
  const int32_t camX = 512 * 16, camY = 512 * 16;
  // Behind the camera (angle 0 looks towards smaller y).
  EXPECT_EQ(0u, dst.GetLandscapePoint(nullptr, 8, camX, camY, 0, 300, 16, camX, camY + 400 * 16, nullptr, &point));
  EXPECT_LT(point.z, 0);
  EXPECT_EQ(0, point.x);
  // Far past the horizon of a steep slope.
  EXPECT_EQ(0u, dst.GetLandscapePoint(nullptr, 8, camX, camY, 0, 3000, 16, camX, camY - 100000 * 16, nullptr, &point));
  // Zoom 0 places nothing but still tells the depth.
  EXPECT_EQ(0u, dst.GetLandscapePoint(nullptr, 8, camX, camY, 0, 300, 0, camX, camY - 16 * 16, nullptr, &point));
  EXPECT_EQ(16 * 4096, point.z);
  EXPECT_EQ(0u, dst.GetLandscapePoint(nullptr, 8, camX, camY, 0, 300, 16, camX, camY, nullptr, nullptr));
}

// Masks on a square power-of-two texture and the floor modulo on any other
// tile the plane alike, also at negative positions.
TEST_F(GroundTest, SquareAndOtherTexturesTileAlike) {
  rig.display.perspective = 40;
  Y2DSurface square, flat;
  Texture(square, 256, 256, [](uint32_t x, uint32_t y) { return Coordinates(x, y & 127); });
  Texture(flat, 256, 128, Coordinates);
  for (uint16_t angle : {0, 900, 2500}) {
    Y2DSurface a, b;
    Target(a, 40, 30);
    Target(b, 40, 30);
    a.Landscape(nullptr, 6, 5 * 16, 3 * 16, angle, 200, 6, &square);
    b.Landscape(nullptr, 6, 5 * 16, 3 * 16, angle, 200, 6, &flat);
    EXPECT_EQ(Picture(b), Picture(a)) << angle;
    EXPECT_NE(kBackground, At(a, 20, 29));
  }
}

TEST_F(GroundTest, WhatDrawsNothing) {
  rig.display.perspective = 64;
  Y2DSurface dst, tex16, tex;
  Target(dst, 32, 24);
  Make(tex16, 64, 64, YVT_RGB565);
  Texture(tex, 64, 64, Coordinates);
  const std::vector<uint32_t> blank = Picture(dst);
  tagRECT rect = {0, 0, 32, 24};
  dst.Landscape(&rect, 8, 0, 0, 0, 100, 16, &tex16);  // another format
  dst.Landscape(&rect, 8, 0, 0, 0, 100, 0, &tex);     // zoom 0
  dst.Landscape(&rect, 8, 0, 0, 0, 100, 16, nullptr);
  tagRECT outside = {40, 0, 60, 24};
  dst.Landscape(&outside, 8, 0, 0, 0, 100, 16, &tex);
  EXPECT_EQ(blank, Picture(dst));
  EXPECT_TRUE(rect.left == 0 && rect.top == 0 && rect.right == 32 && rect.bottom == 24);
  EXPECT_EQ(0u, dst.lockCount);
  EXPECT_EQ(0u, tex16.lockCount);
  EXPECT_EQ(0u, tex.lockCount);
}

// Far cameras, steep slopes at big perspective values and tiny zooms push
// the walk's products far past 32 bits: the drawing stays inside the
// rectangle and the kernels inside the surfaces.
TEST_F(GroundTest, ExtremeCamerasStayInsideTheirRectangle) {
  Y2DSurface tex;
  Texture(tex, 48, 40, Coordinates);
  for (uint32_t perspective : {1u, 1000u, 100000u, 0xFFFFFFFFu})
    for (int16_t slope : {int16_t{1}, int16_t{32767}, int16_t{-32768}}) {
      rig.display.perspective = perspective;
      Y2DSurface dst;
      Target(dst, 24, 20);
      tagRECT rect = {2, 2, 22, 18};
      dst.Landscape(&rect, INT32_MAX, INT32_MIN, INT32_MAX, 1234, slope, 1, &tex);
      for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 24; ++x)
          if (x < 2 || x >= 22 || y < 2 || y >= 18) {
            ASSERT_EQ(kBackground, At(dst, x, y));
          }
      YVECTOR3D point;
      dst.GetLandscapePoint(nullptr, INT32_MAX, INT32_MIN, INT32_MAX, 1234, slope, 1, INT32_MAX, INT32_MIN, &tex,
                            &point);
    }
}

// The kernels alone: only the rectangle's part inside the destination is
// written, and the walks skip what was cut off on the left (top).
TEST_F(GroundTest, KernelsDrawTheirRectangleInsideTheDestination) {
  std::vector<uint8_t> texture(8 * 8);
  for (size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<uint8_t>(i);
  std::vector<int32_t> records(4 * 10);
  for (int i = 0; i < 10; ++i) {
    records[4 * i + 0] = -3 * 4096 + i;  // column -3 + k at pixel k of the walk
    records[4 * i + 1] = i * 4096;
    records[4 * i + 2] = 4096;
    records[4 * i + 3] = 0;
  }
  std::vector<uint8_t> dst(10 * 6, 0xEE);
  const tagRECT rect = {-2, 1, 12, 4};
  YxLndNormal(&rect, dst.data(), texture.data(), 10, 6, 8, 8, records.data(), 8, 8);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      const uint8_t expected = y >= 1 && y < 4 ? static_cast<uint8_t>(y * 8 + ((x + 2 - 3) % 8 + 8) % 8) : 0xEE;
      ASSERT_EQ(expected, dst[y * 10 + x]) << x << "," << y;
    }
  std::vector<uint8_t> side(6 * 10, 0xEE);
  const tagRECT columns = {1, -1, 4, 20};
  YxLndSide(&columns, side.data(), texture.data(), 6, 10, 8, 8, records.data(), 8, 8);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 6; ++x) {
      const uint8_t expected = x >= 1 && x < 4 ? static_cast<uint8_t>(x * 8 + ((y + 1 - 3) % 8 + 8) % 8) : 0xEE;
      ASSERT_EQ(expected, side[y * 6 + x]) << x << "," << y;
    }
}

// The stored pixels follow the display; the view in application terms
// does not (also flat views, slope 0, on mirrored displays).
TEST_F(GroundTest, TheViewIsTheSameInEveryDisplayOrientation) {
  rig.display.perspective = 64;
  struct View {
    uint16_t angle;
    int16_t slope;
  } views[] = {{0, 0}, {300, 500}, {2900, -400}};
  for (const View& v : views) {
    std::vector<uint32_t> pictures[4];
    tagRECT rects[4];
    for (int orientation = 0; orientation < 4; ++orientation) {
      rig.Turn(orientation);
      Y2DSurface tex, dst;
      Texture(tex, 256, 256, Coordinates);
      Target(dst, 36, 28);
      rects[orientation] = {3, 2, 33, 27};
      dst.Landscape(&rects[orientation], 6, 100 * 16, 200 * 16, v.angle, v.slope, 14, &tex);
      pictures[orientation] = Picture(dst);
    }
    for (int orientation = 1; orientation < 4; ++orientation) {
      int mx = 0, my = 0, n = 0;
      for (size_t i = 0; i < pictures[0].size(); ++i) {
        int dx = std::abs(int(pictures[0][i] & 1023) - int(pictures[orientation][i] & 1023));
        int dy = std::abs(int(pictures[0][i] >> 10) - int(pictures[orientation][i] >> 10));
        mx = std::max(mx, dx); my = std::max(my, dy); n += (dx || dy);
      }
      // The camera mirrored in 28.4 moves by 1/16 texel and the turned
      // angle reads other table entries: texels on a boundary may round
      // the other way.
      EXPECT_LE(mx, 1) << "angle " << v.angle << " orientation " << orientation;
      EXPECT_LE(my, 1) << "angle " << v.angle << " orientation " << orientation;
      EXPECT_LT(n, int(pictures[0].size() / 5)) << "angle " << v.angle << " orientation " << orientation;
      EXPECT_TRUE(rects[0].left == rects[orientation].left && rects[0].top == rects[orientation].top &&
                  rects[0].right == rects[orientation].right && rects[0].bottom == rects[orientation].bottom);
    }
  }
}

}  // namespace
