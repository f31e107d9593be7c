// Render preparation: projection on the exact values, the eye plane,
// culling, the depth sort against std::sort, lighting against doubles, the
// colour rules, texture scaling; and golden frames of a generated model
// drawn into a 320 x 240 surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "tests/loaders/golden.h"
#include "tests/loaders/model_rig.h"
#include "tests/loaders/model_writer.h"

namespace {

struct Entry {
  uint16_t record;
  int16_t depth;
};

class ModelRenderTest : public ModelTest {
 protected:
  const Entry* List() const { return static_cast<const Entry*>(model.drawList); }
  const int32_t* Record(uint32_t index, uint32_t words) const { return model.screenPolygons + index * words; }
  // One triangle of the three given corners.
  void Triangle(const std::array<std::array<int32_t, 3>, 3>& corners, uint32_t flags = 0) {
    ASSERT_EQ(0u, model.Create(3, 1, flags));
    for (uint32_t i = 0; i < 3; ++i) model.SetVertex(i, corners[i][0], corners[i][1], corners[i][2]);
    model.SetPolygon(0, 0, 1, 2);
  }
  void Light(int i, int32_t x, int32_t y, int32_t z, uint32_t ambient, uint32_t diffuse) {
    rig.display.SetLightSource(uint8_t(i), x, y, z, diffuse, ambient, 0);
    rig.display.UseLight(uint8_t(i), true);
  }
};

TEST_F(ModelRenderTest, ProjectionOfTheWorkedValues) {
  rig.display.perspective = 1;
  Triangle({{{4096, 0, 0}, {0, 4096, -32768}, {-8192, 0, 0}}});
  ASSERT_EQ(1u, model.PrepareRender(false, false, false, false, false));
  const int32_t* r = Record(0, 6);
  EXPECT_EQ(524288, r[0]);  // d = 256: (256 x 4096) >> 1, 8.0 pixels in 12.20... of perspective 1
  EXPECT_EQ(0, r[1]);
  EXPECT_EQ(0, r[2]);
  EXPECT_EQ(4096 * (0x800000 / 65537) / 2, r[3]) << "z = -32768 divides by 65537: d = 127";
  EXPECT_EQ(-1048576, r[4]);
  // Near points: d x perspective x coordinate passes 2^31 before the halving.
  rig.display.perspective = 240;
  Triangle({{{4096, 0, 30720}, {0, 0, 0}, {0, 1, 0}}});
  ASSERT_EQ(1u, model.PrepareRender(false, false, false, false, false));
  EXPECT_EQ(1920 << 20, Record(0, 6)[0]);
  // The same arithmetic as the display's projection of one point.
  int32_t x, y;
  EXPECT_EQ(4096, Y3DSurface_Perspective_exp(x, y, 4096, -4096, 30720, 240));
  EXPECT_EQ(1920 << 20, x);
  EXPECT_EQ(-(1920 << 20), y);
  EXPECT_EQ(0, Y3DSurface_Perspective_exp(x, y, 1, 1, 32768, 240));
}

// The one-point projection is the projection of every corner: the same d
// and screen position for depths before the eye plane, far behind it and
// beyond it (mirrored: d below 0), against the formula worked in 64 bits.
// Only the eye plane itself is left out, where the triangle is dropped.
TEST_F(ModelRenderTest, TheOnePointProjectionAgreesWithPrepareRenderAtEveryDepth) {
  rig.display.perspective = 3;
  const int32_t x = 1000, y = -2000;
  for (int32_t z : {INT32_MIN, -1000000, -32769, -32768, 0, 30720, 32767, 32769, 40000, 65536, 65537, 1 << 30,
                    INT32_MAX}) {
    SCOPED_TRACE(z);
    const int64_t divisor = z == -32768 ? 65537 : 32768 - int64_t{z};
    const int64_t d = 0x800000 / divisor;  // C++ division truncates toward zero
    int32_t px = 7, py = 7;
    EXPECT_EQ(d, Y3DSurface_Perspective_exp(px, py, x, y, z, 3));
    // d x 3 x 2000 stays far inside 31 bits: no wrap to mind.
    EXPECT_EQ(int32_t((d * 3 * x) >> 1), px);
    EXPECT_EQ(int32_t((d * 3 * y) >> 1), py);
    if (z > 32768) {
      EXPECT_LE(d, 0) << "beyond the eye plane the picture mirrors";
    }
    Triangle({{{x, y, z}, {0, 0, 0}, {4096, 0, 0}}});
    ASSERT_EQ(1u, model.PrepareRender(false, false, false, false, false));
    EXPECT_EQ(px, Record(0, 6)[0]);
    EXPECT_EQ(py, Record(0, 6)[1]);
  }
  int32_t px = 7, py = 7;
  EXPECT_EQ(0, Y3DSurface_Perspective_exp(px, py, x, y, 32768, 3));
  EXPECT_EQ(0, px);
  EXPECT_EQ(0, py);
  Triangle({{{x, y, 32768}, {0, 0, 0}, {4096, 0, 0}}});
  EXPECT_EQ(0u, model.PrepareRender(false, false, false, false, false));
}

TEST_F(ModelRenderTest, ACornerOnTheEyePlaneDropsItsTriangle) {
  ASSERT_EQ(0u, model.Create(6, 2, 0));
  const int32_t corners[6][3] = {{0, 0, 32768}, {100, 0, 0}, {0, 100, 0}, {0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
  for (uint32_t i = 0; i < 6; ++i) model.SetVertex(i, corners[i][0], corners[i][1], corners[i][2]);
  model.SetPolygon(0, 0, 1, 2);
  model.SetPolygon(1, 3, 4, 5);
  EXPECT_EQ(1u, model.PrepareRender(false, true, false, false, false));
  EXPECT_EQ(0, Record(0, 7)[0]) << "the second triangle is the one kept";
  // The translation can bring it there too; beyond it the picture mirrors.
  model.Translate(0, 0, 32768);
  EXPECT_EQ(0u, model.PrepareRender(false, true, false, false, false));
  model.Reset();
  model.Translate(0, 0, 40000);
  EXPECT_EQ(2u, model.PrepareRender(false, true, false, false, false));
  EXPECT_LT(Record(0, 7)[2], 0);
}

TEST_F(ModelRenderTest, CullingKeepsTrianglesTurningAnticlockwise) {
  struct Case {
    std::array<std::array<int32_t, 3>, 3> corners;
    uint32_t culled, kept;
  } cases[] = {
      {{{{0, 0, 0}, {4096, 0, 0}, {0, 4096, 0}}}, 1, 1},  // anticlockwise with y up
      {{{{0, 0, 0}, {0, 4096, 0}, {4096, 0, 0}}}, 0, 1},  // clockwise: a back face
      {{{{0, 0, 0}, {4096, 0, 0}, {8192, 0, 0}}}, 0, 1},  // no area
  };
  for (const Case& c : cases) {
    Triangle(c.corners);
    EXPECT_EQ(c.culled, model.PrepareRender(false, true, false, false, true));
    EXPECT_EQ(c.kept, model.PrepareRender(false, true, false, false, false));
  }
  // Seen from behind (a half turn about y), the front face is the back.
  Triangle(cases[0].corners);
  model.Rotate(0, 2048, 0);
  EXPECT_EQ(0u, model.PrepareRender(false, true, false, false, true));
}

// Many flat triangles at random depths: the draw list holds the depth keys
// std::sort gives, each with the record of its own triangle. Deliberate on
// two counts: the heap's children of entry i are 2i + 1 and 2i + 2, where
// children at 2i and 2i + 1 would build the heap from entry n/2 - 1 down and
// so never sift entries whose children lie beyond 2(n/2 - 1) + 1 (for five
// keys 0, 0, 0, 0, 9 it leaves 0, 0, 0, 9, 0: a far triangle drawn over a
// near one); and keys past the i16 range saturate instead of wrapping to
// the other end of the order.
TEST_F(ModelRenderTest, DeliberateTheDepthSortAgreesWithStdSort) {
  for (uint32_t n : {1u, 2u, 3u, 7u, 200u, 1000u}) {
    SCOPED_TRACE(n);
    ClassYMath dice;
    dice.SetRandSeed(n);
    ASSERT_EQ(0u, model.Create(3 * n, n, 0));
    std::vector<int16_t> keys;
    std::vector<int32_t> depthOf(n);
    for (uint32_t t = 0; t < n; ++t) {
      const int32_t z = n == 3 ? int32_t(t % 2 == 0 ? 5 : -3) : dice.Rand(-20000, 20000);
      // Each triangle its own width, to find it again in the records.
      model.SetVertex(3 * t, 0, 0, z);
      model.SetVertex(3 * t + 1, 4096 + int32_t(t), 0, z);
      model.SetVertex(3 * t + 2, 0, 4096, z);
      model.SetPolygon(t, 3 * t, 3 * t + 1, 3 * t + 2);
      const int64_t key = int64_t(2) * z + int64_t(3) * z / 4;
      keys.push_back(int16_t(std::clamp<int64_t>(key, -32768, 32767)));
      depthOf[t] = keys.back();
    }
    rig.display.perspective = 1;
    ASSERT_EQ(n, model.PrepareRender(false, true, false, false, false));
    std::sort(keys.begin(), keys.end());
    std::vector<int16_t> got;
    for (uint32_t i = 0; i < n; ++i) {
      got.push_back(List()[i].depth);
      // The record's corners b and c, projected again, name its triangle.
      const int32_t* r = Record(List()[i].record, 7);
      bool found = false;
      for (uint32_t t = 0; t < n && !found; ++t) {
        YVERTEX3D b, c;
        model.GetVertex(3 * t + 1, &b);
        model.GetVertex(3 * t + 2, &c);
        int32_t bx, by, cx, cy;
        Y3DSurface_Perspective_exp(bx, by, b.x, b.y, b.z, 1);
        Y3DSurface_Perspective_exp(cx, cy, c.x, c.y, c.z, 1);
        if (bx == r[2] && cy == r[5]) {
          found = true;
          EXPECT_EQ(depthOf[t], List()[i].depth);
        }
      }
      EXPECT_TRUE(found) << i;
    }
    EXPECT_EQ(keys, got);
  }
}

TEST_F(ModelRenderTest, ColoursFollowTheirRules) {
  ASSERT_EQ(0u, model.Create(3, 1, 0));
  const int32_t corners[3][3] = {{0, 0, 0}, {4096, 0, 0}, {0, 4096, 0}};
  const int8_t normals[3][3] = {{0, 0, 127}, {0, 0, -128}, {127, 0, 0}};
  const uint32_t colours[3] = {0xFF0000FF, 0xFF00FF00, 0x80FF8040};
  for (uint32_t i = 0; i < 3; ++i) {
    model.SetVertex(i, corners[i][0], corners[i][1], corners[i][2]);
    model.SetNormal(i, normals[i][0], normals[i][1], normals[i][2]);
    model.SetColor(i, colours[i]);
  }
  model.SetPolygon(0, 0, 1, 2);
  // No light switched on: the model's colours, alpha dropped; flat takes
  // corner c's.
  ASSERT_EQ(1u, model.PrepareRender(true, true, false, false, true));
  EXPECT_EQ(0xFF8040, Record(0, 7)[6]);
  ASSERT_EQ(1u, model.PrepareRender(true, true, true, false, true));
  EXPECT_EQ(0x0000FF, Record(0, 9)[6]);
  EXPECT_EQ(0x00FF00, Record(0, 9)[7]);
  // One light along +z (the viewer's side: z is negated), white diffuse,
  // no ambient: corner a faces it, b faces away, c is edge-on.
  Light(0, 0, 0, -1, 0x000000, 0xFFFFFF);
  ASSERT_EQ(1u, model.PrepareRender(true, true, true, false, true));
  EXPECT_EQ(0x0000FF, Record(0, 9)[6]) << "saturated: each channel 255 x its own colour";
  EXPECT_EQ(0x003200, Record(0, 9)[7]) << "facing away: a fifth of the colour only";
  EXPECT_EQ(0x32190C, Record(0, 9)[8]) << "edge-on: the same";
  ASSERT_EQ(1u, model.PrepareRender(true, true, false, false, true));
  EXPECT_EQ(0x32190C, Record(0, 7)[6]) << "flat: corner c's normal and colour";
  // Without model colours the flat colour is lit white from corner a.
  model.colorOffset = -1;
  ASSERT_EQ(1u, model.PrepareRender(true, true, false, false, true));
  EXPECT_EQ(0xFFFFFF, Record(0, 7)[6]);
  ASSERT_EQ(1u, model.PrepareRender(false, true, true, false, true));
  EXPECT_EQ(0xFFFFFF, Record(0, 9)[8]) << "unlit white";
  model.colorOffset = 16;
  // Lighting asked of a model without normals is no lighting.
  model.normalOffset = -1;
  ASSERT_EQ(1u, model.PrepareRender(true, true, false, false, true));
  EXPECT_EQ(0xFF8040, Record(0, 7)[6]);
  model.normalOffset = 12;
}

// A lit colour against doubles: each channel is the vertex colour times
// 0.2 + ambient / 256 + diffuse / 256 x the intensity, the intensity the
// cosine to the light scaled so that 0.727 and more saturate
// (light 2.14 x 8, normal 88: 131072 x 88 / 128 = 90112 at cosine 1, cut
// at 65535). Within 2 steps.
TEST_F(ModelRenderTest, LightingAgainstDoubles) {
  const double pi = std::acos(-1.0);
  ASSERT_EQ(0u, model.Create(3, 1, 0));
  const int32_t corners[3][3] = {{0, 0, 0}, {4096, 0, 0}, {0, 4096, 0}};
  for (uint32_t i = 0; i < 3; ++i) model.SetVertex(i, corners[i][0], corners[i][1], corners[i][2]);
  model.SetPolygon(0, 0, 1, 2);
  struct LightCase {
    double angle;  // between the light and the normal, about the y axis
    uint32_t ambient, diffuse, colour;
  } cases[] = {{0, 0x000000, 0xFFFFFF, 0xFFFFFF},
               {60, 0x202020, 0xFFFFFF, 0xFFFFFF},
               {80, 0x102030, 0x8040C0, 0x40FFA0},
               {100, 0x404040, 0xFFFFFF, 0xFFFFFF},
               {45, 0x000000, 0x808080, 0x7F7F7F}};
  for (const LightCase& c : cases) {
    SCOPED_TRACE(c.angle);
    for (uint32_t i = 0; i < 3; ++i) {
      model.SetNormal(i, 0, 0, 127);  // stored 87
      model.SetColor(i, c.colour);
    }
    const double a = c.angle * pi / 180;
    Light(0, int32_t(std::lround(std::sin(a) * 10000)), 0, int32_t(std::lround(-std::cos(a) * 10000)), c.ambient,
          c.diffuse);
    ASSERT_EQ(1u, model.PrepareRender(true, true, false, false, true));
    const uint32_t got = uint32_t(Record(0, 7)[6]);
    const double intensity = std::min(65535.0, std::max(0.0, 131072.0 * 87 / 128 * std::cos(a)));
    for (int ch = 0; ch < 3; ++ch) {
      const double own = (c.colour >> (8 * ch)) & 0xFF, amb = (c.ambient >> (8 * ch)) & 0xFF,
                   dif = (c.diffuse >> (8 * ch)) & 0xFF;
      const double value = own * (13107 + amb * 256 + dif * intensity / 256) / 65536;
      EXPECT_NEAR(std::min(255.0, value), (got >> (8 * ch)) & 0xFF, 2) << ch;
    }
  }
  rig.display.UseLight(0, false);
  // Several lights add up, and saturate.
  Light(3, 0, 0, -1, 0x080808, 0x303030);
  Light(5, 0, 0, -1, 0x080808, 0x303030);
  model.colorOffset = -1;
  ASSERT_EQ(1u, model.PrepareRender(true, true, false, false, true));
  EXPECT_EQ(0xA2A2A2, Record(0, 7)[6]) << "255 x (13107 + 2 x (2048 + 48 x 65535 / 256)) / 65536";
  Light(6, 0, 0, -1, 0x202020, 0xFFFFFF);
  ASSERT_EQ(1u, model.PrepareRender(true, true, false, false, true));
  EXPECT_EQ(0xFFFFFF, Record(0, 7)[6]);
}

TEST_F(ModelRenderTest, TextureCoordinatesInTexels) {
  ASSERT_EQ(0u, model.Create(3, 1, 0));
  const int32_t corners[3][3] = {{0, 0, 0}, {4096, 0, 0}, {0, 4096, 0}};
  for (uint32_t i = 0; i < 3; ++i) model.SetVertex(i, corners[i][0], corners[i][1], corners[i][2]);
  model.SetTexCoord(0, 0x8000, -0x4000);
  model.SetTexCoord(1, 0x10000, -0x10000);
  model.SetTexCoord(2, 0x3000, 0);
  model.SetPolygon(0, 0, 1, 2);
  EXPECT_EQ(0u, model.PrepareRender(false, false, false, true, true)) << "no texture";
  Y2DSurface texture;
  texture.LinkYCD(&rig.ycd);
  rig.display.texture = &texture;
  EXPECT_EQ(0u, model.PrepareRender(false, false, false, true, true)) << "a texture of no size";
  struct Case {
    uint32_t w, h;
    int32_t u0, v0, u1, v1;
  } cases[] = {
      // 128 x 64: shifts of 7 and 6 (arithmetic), in 22.10 texels.
      {128, 64, (0x8000 << 7) >> 6, -(0x4000 << 6) >> 6, 128 << 10, -(64 << 10)},
      // 100 x 64: the plain products, taken unsigned.
      {100, 64, int32_t((0x8000u * 100) >> 6), int32_t((uint32_t(-0x4000) * 64) >> 6), int32_t((0x10000u * 100) >> 6),
       int32_t((uint32_t(-0x10000) * 64) >> 6)},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(0u, texture.Create(c.w, c.h, YVT_RGB565, 1));
    // Colour is not wanted with texture coordinates: the record is 12 words.
    ASSERT_EQ(1u, model.PrepareRender(false, true, false, true, true)) << c.w;
    const int32_t* r = Record(0, 12);
    EXPECT_EQ(c.u0, r[6]) << c.w;
    EXPECT_EQ(c.v0, r[7]) << c.w;
    EXPECT_EQ(c.u1, r[8]) << c.w;
    EXPECT_EQ(c.v1, r[9]) << c.w;
  }
  rig.display.texture = nullptr;
  // A model without texture coordinates prepares nothing textured.
  Triangle({{{0, 0, 0}, {4096, 0, 0}, {0, 4096, 0}}}, 0x400);
  rig.display.texture = &texture;
  EXPECT_EQ(0u, model.PrepareRender(false, false, false, true, true));
  rig.display.texture = nullptr;
}

TEST_F(ModelRenderTest, TheViewMatrixActsAfterTheModel) {
  rig.display.perspective = 1;
  Triangle({{{0, 0, 0}, {4096, 0, 0}, {0, 4096, 0}}});
  int32_t view[16];
  ClassYMath::MatrixLoadIdentity(view);
  view[0] = 8192;  // doubles x, after the model's move
  model.viewMatrix = view;
  model.Translate(4096, 0, 0);
  ASSERT_EQ(1u, model.PrepareRender(false, false, false, false, false));
  EXPECT_EQ(2 * 524288, Record(0, 6)[0]) << "(0 + 4096) x 2";
  EXPECT_EQ(4 * 524288, Record(0, 6)[2]);
  model.viewMatrix = nullptr;
  EXPECT_EQ(0u, [] {
    Y3DSurface none;
    return none.PrepareRender(false, true, false, false, true);
  }());
  ASSERT_EQ(0u, model.Create(3, 2, 0));
  EXPECT_EQ(0u, model.PrepareRender(false, true, false, false, true)) << "no triangles in use";
}

// The pyramid and the logo, turned and lit, in each drawing mode, into a
// 320 x 240 surface of 16 bits: their checksums must not change unless the
// drawing is meant to.
TEST_F(ModelRenderTest, GoldenFrames) {
  Y2DSurface target, texture;
  target.LinkYCD(&rig.ycd);
  texture.LinkYCD(&rig.ycd);
  ASSERT_EQ(0u, target.Create(320, 240, YVT_RGB565, 1));
  ASSERT_EQ(0u, texture.Create(64, 64, YVT_RGB565, 1));
  for (int32_t y = 0; y < 64; y += 8)
    for (int32_t x = 0; x < 64; x += 8) {
      const tagRECT square{x, y, x + 8, y + 8};
      texture.FillRect(&square, ((x + y) / 8 & 1) ? 0x20A0E0 : 0xE0E020, 0, 0);
    }
  rig.display.perspective = 240;
  Light(0, -2048, -4096, -4096, 0x202020, 0xFFFFFF);
  std::vector<uint32_t> frames;
  for (const std::string& file : {std::string("pyramid.3ds"), std::string("logo.3ds")}) {
    std::string bytes;
    for (const auto& [name, data] : modelfile::Fixtures())
      if (name == file) bytes = data;
    ASSERT_EQ(0u, rig.Load(model, bytes, file == "logo.3ds" ? -1 : 5));
    for (uint32_t flags : {0x200u, 0x400u, 0x500u, 0x100u, 0x800u, 0x808u}) {
      rig.display.texture = (flags & 0x800) ? &texture : nullptr;
      target.Clear(0x102030);
      model.Reset();
      model.Translate(0, 0, -2000);
      model.Rotate(300, 700, 100);
      target.Render(0, 0, &model, flags, 160);
      frames.push_back(golden::FrameChecksum(target));
      EXPECT_NE(frames.back(),
                [&] {
                  target.Clear(0x102030);
                  return golden::FrameChecksum(target);
                }())
          << std::hex << flags << ": something is drawn";
    }
  }
  rig.display.texture = nullptr;
  golden::Expect("render_modes", frames);
}

}  // namespace
