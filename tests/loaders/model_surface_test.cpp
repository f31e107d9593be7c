// The 3D model itself: construction, vertex layouts, creation limits, the
// model matrix against double-precision matrices, locking and the
// accessors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/loaders/model_rig.h"

namespace {

using ModelSurfaceTest = ModelTest;

bool IsIdentity(const int32_t* m) {
  for (int i = 0; i < 16; ++i)
    if (m[i] != (i % 5 == 0 ? 4096 : 0)) return false;
  return true;
}

TEST(ModelConstruction, EveryFieldStartsEmpty) {
  Y3DSurface m;
  EXPECT_EQ(nullptr, m.coreData);
  EXPECT_EQ(nullptr, m.joints);
  EXPECT_EQ(nullptr, m.viewMatrix);
  EXPECT_TRUE(IsIdentity(m.modelMatrix));
  EXPECT_EQ(nullptr, m.drawList);
  EXPECT_EQ(nullptr, m.polygons);
  EXPECT_EQ(nullptr, m.vertexData);
  EXPECT_EQ(nullptr, m.animatedData);
  EXPECT_EQ(nullptr, m.screenPolygons);
  for (int32_t offset : {m.positionOffset, m.texCoordOffset, m.normalOffset, m.colorOffset}) EXPECT_EQ(-1, offset);
  for (uint32_t n : {m.positionStride, m.texCoordStride, m.normalStride, m.colorStride, m.polygonCapacity,
                     m.vertexCapacity, m.polygonsInUse, m.verticesInUse, m.jointCount, m.vertexDataSize, m.lockCount})
    EXPECT_EQ(0u, n);
  for (uint8_t flag : {m.dirty, m.animated, m.normalsPending, m.skeletonDirty}) EXPECT_EQ(0, flag);
  // Nothing to describe, draw or move yet.
  Y3DSURFACEINFO info;
  EXPECT_EQ(0u, m.Lock(&info, false));
  EXPECT_EQ(0u, m.PrepareRender(true, true, true, false, true));
  m.Rotate(1, 2, 3);
  m.Animate(100);
  EXPECT_TRUE(IsIdentity(m.modelMatrix));
  // Without a memory module the model cannot be made.
  EXPECT_EQ(4u, m.Create(3, 1, 0));
}

TEST_F(ModelSurfaceTest, LayoutsOfEveryFlagCombination) {
  struct Case {
    uint32_t flags;
    int32_t normal, colour, texCoord;
    uint32_t positionStride, normalStride, colourStride, texStride, blockSize;
  } cases[] = {
      {0, 12, 16, 20, 28, 28, 28, 28, 280},
      {0x800 | 0x400, 120, 160, -1, 12, 4, 4, 0, 200},
      {0x800, 120, 160, 200, 12, 4, 4, 8, 280},
      {0x100 | 0x200 | 0x400, -1, -1, -1, 12, 0, 0, 0, 120},
      {0x200, 12, -1, 16, 24, 24, 0, 24, 240},
      {0x800 | 0x100, -1, 120, 160, 12, 0, 4, 8, 240},
      {0x100 | 0x400 | 0x800, -1, 120, -1, 12, 0, 4, 0, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags);
    ASSERT_EQ(0u, model.Create(10, 4, c.flags | 0x5A));  // the low byte is the caller's
    EXPECT_EQ(0, model.positionOffset);
    EXPECT_EQ(c.normal, model.normalOffset);
    EXPECT_EQ(c.colour, model.colorOffset);
    EXPECT_EQ(c.texCoord, model.texCoordOffset);
    EXPECT_EQ(c.positionStride, model.positionStride);
    EXPECT_EQ(c.normalStride, model.normalStride);
    EXPECT_EQ(c.colourStride, model.colorStride);
    EXPECT_EQ(c.texStride, model.texCoordStride);
    EXPECT_EQ(c.blockSize, model.vertexDataSize);
    Y3DSURFACEINFO info;
    ASSERT_EQ(1u, model.Lock(&info, false));
    EXPECT_EQ(model.vertexData, info.vertices);
    EXPECT_EQ(c.positionStride, info.vertexStride);
    EXPECT_EQ(c.texCoord < 0 ? nullptr : model.vertexData + c.texCoord, info.texCoords);
    EXPECT_EQ(c.texStride, info.texCoordStride);
    EXPECT_EQ(c.normal < 0 ? nullptr : model.vertexData + c.normal, info.normals);
    EXPECT_EQ(c.colour < 0 ? nullptr : model.vertexData + c.colour, info.colors);
    EXPECT_EQ(model.polygons, info.polygons);
    EXPECT_EQ(1, info.fixedPoint);
    EXPECT_EQ(1, info.hasPolygons);
    model.Unlock();
    // A fresh model: zero positions, white where there are colours.
    for (uint32_t i = 0; i < 10; ++i) {
      EXPECT_EQ(0, model.vertexData[model.positionStride * i + 4]);
      if (c.colour >= 0) {
        uint32_t colour;
        std::memcpy(&colour, model.vertexData + c.colour + c.colourStride * i, 4);
        EXPECT_EQ(0xFFFFFFFFu, colour);
      }
    }
    EXPECT_EQ(0u, model.VerticesInUse());
    EXPECT_EQ(0u, model.PolygonsInUse());
  }
}

TEST_F(ModelSurfaceTest, CreateRefusesCountsItCannotIndex) {
  struct Case {
    uint32_t vertices, polygons, code;
  } cases[] = {{0, 5, 4}, {5, 0, 4}, {65536, 1, 4}, {1, 65536, 4}, {0xFFFFFFFFu, 0xFFFFFFFFu, 4}, {3, 1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.code, model.Create(c.vertices, c.polygons, 0)) << c.vertices << " " << c.polygons;
    EXPECT_EQ(c.code == 0, model.IsCreated());
  }
  model.Free();
  const uint32_t base = rig.memory.InUse();  // the tracked-block table stays
  // The largest model the u16 indices can name.
  ASSERT_EQ(0u, model.Create(65535, 65535, 0x100 | 0x200 | 0x400));
  model.SetVertex(65534, 1, 2, 3);
  model.SetPolygon(65534, 65534, 0, 1);
  EXPECT_EQ(65535u, model.VerticesInUse());
  EXPECT_EQ(65535u, model.PolygonsInUse());
  // A second Create and Free give everything back.
  ASSERT_EQ(0u, model.Create(7, 2, 0));
  model.CreateJoints(3);
  model.Free();
  EXPECT_EQ(base, rig.memory.InUse());
  EXPECT_FALSE(model.IsCreated());
  EXPECT_EQ(0u, model.jointCount);
  EXPECT_EQ(0u, model.PolygonsInUse());
  EXPECT_EQ(-1, model.normalOffset);
}

// The 20.12 model matrix against the same transforms in doubles: a point
// through the model matrix lands where the transforms, applied in the
// reverse order of the calls, put it. Tolerance: the 20.12 rounding and
// the sine table (its quarter turn is 3.14 / 2, not pi / 2): 0.2 % of how
// far the point (up to three times scaled) and the translations reach,
// plus 2 units.
TEST_F(ModelSurfaceTest, TransformsActFirstInTheModelsOwnSpace) {
  ASSERT_EQ(0u, model.Create(1, 1, 0));
  const double pi = std::acos(-1.0);
  struct Step {
    char kind;  // r(otate), s(cale), t(ranslate)
    int32_t x, y, z;
  };
  const std::vector<std::vector<Step>> programs = {
      {{'t', 100, 0, 0}, {'r', 0, 0, 1024}, {'s', 0x20000, 0x10000, 0x10000}},
      {{'r', 300, 700, 1500}, {'t', -5000, 2500, 800}},
      {{'s', 0x8000, 0x30000, 0x10000}, {'r', 2048, 100, 3000}, {'t', 7, -9, 11}, {'r', 4000, 0, 0}},
  };
  for (const auto& program : programs) {
    double moved = 0;  // how far the translations reach
    for (const Step& s : program)
      if (s.kind == 't') moved += std::fabs(double(s.x)) + std::fabs(double(s.y)) + std::fabs(double(s.z));
    model.Reset();
    for (const Step& s : program) {
      if (s.kind == 'r') model.Rotate(s.x, s.y, s.z);
      if (s.kind == 's') model.Scale(s.x, s.y, s.z);
      if (s.kind == 't') model.Translate(s.x, s.y, s.z);
    }
    for (const std::array<double, 3>& p : {std::array<double, 3>{4000, -3000, 1234}, {0, 0, 0}, {-20000, 500, 9000}}) {
      std::array<double, 3> q = p;
      for (auto it = program.rbegin(); it != program.rend(); ++it) {
        if (it->kind == 's') {
          q = {q[0] * it->x / 65536.0, q[1] * it->y / 65536.0, q[2] * it->z / 65536.0};
        } else if (it->kind == 't') {
          q = {q[0] + it->x, q[1] + it->y, q[2] + it->z};
        } else {
          // Row vectors: about x first, then y, then z.
          const double ax = it->x * 2 * pi / 4096, ay = it->y * 2 * pi / 4096, az = it->z * 2 * pi / 4096;
          q = {q[0], q[1] * std::cos(ax) - q[2] * std::sin(ax), q[1] * std::sin(ax) + q[2] * std::cos(ax)};
          q = {q[0] * std::cos(ay) + q[2] * std::sin(ay), q[1], -q[0] * std::sin(ay) + q[2] * std::cos(ay)};
          q = {q[0] * std::cos(az) - q[1] * std::sin(az), q[0] * std::sin(az) + q[1] * std::cos(az), q[2]};
        }
      }
      const int32_t* m = model.modelMatrix;
      for (int c = 0; c < 3; ++c) {
        const double got = (p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c]) / 4096 + m[12 + c];
        const double reach = std::fabs(p[0]) * 3 + std::fabs(p[1]) * 3 + std::fabs(p[2]) * 3 + moved;
        EXPECT_NEAR(q[c], got, 0.002 * reach + 2) << c;
      }
    }
  }
  // The worked case: (10, 0, 0) doubled, a quarter turn, moved by 100.
  model.Reset();
  model.Translate(100, 0, 0);
  model.Rotate(0, 0, 1024);
  model.Scale(0x20000, 0x10000, 0x10000);
  EXPECT_EQ(0, model.modelMatrix[0]);
  EXPECT_EQ(8192, model.modelMatrix[1]);
  EXPECT_EQ(100, model.modelMatrix[12]);
}

TEST_F(ModelSurfaceTest, MatrixEdges) {
  ASSERT_EQ(0u, model.Create(4, 2, 0));
  EXPECT_EQ(0, model.dirty);
  model.Reset();  // nothing changed: nothing to do
  EXPECT_TRUE(IsIdentity(model.modelMatrix));
  model.Scale(0x10000, 0x10000, 0x10000);
  model.Rotate(0, 0, 0);
  model.Translate(0, 0, 0);
  EXPECT_EQ(0, model.dirty) << "identity transforms are skipped";
  model.Scale(0x20000, 0x10000, 0x10000);
  EXPECT_EQ(8192, model.modelMatrix[0]);
  EXPECT_EQ(4096, model.modelMatrix[5]);
  EXPECT_EQ(1, model.dirty);
  model.Reset();
  model.Translate(1, 0, 0);
  EXPECT_EQ(1, model.modelMatrix[12]);
  model.Reset();
  EXPECT_TRUE(IsIdentity(model.modelMatrix));
  EXPECT_EQ(0, model.dirty);
  model.Scale(-0x10000, 0x10, 0x10000);  // a mirror and a tiny factor: arithmetic shifts
  EXPECT_EQ(-4096, model.modelMatrix[0]);
  EXPECT_EQ(1, model.modelMatrix[5]);
  // Translations at the end of the range wrap as 32-bit values do.
  model.Reset();
  model.Translate(INT32_MAX, INT32_MIN, 1);
  model.Translate(INT32_MAX, INT32_MIN, 1);
  EXPECT_EQ(-2, model.modelMatrix[12]);
  EXPECT_EQ(0, model.modelMatrix[13]);

  int32_t m[16];
  ClassYMath::MatrixLoadIdentity(m);
  m[0] = 8192;
  Y3DSurface_UpdateMatrixTranslate(3, 4, 5, m);
  EXPECT_EQ(6, m[12]);  // the translation acts first, then the doubling
  EXPECT_EQ(4, m[13]);
  EXPECT_EQ(5, m[14]);
}

TEST_F(ModelSurfaceTest, LockCountsAndExportsTheMatrix) {
  ASSERT_EQ(0u, model.Create(4, 2, 0));
  model.Translate(-7, 8, 9);
  model.Scale(0x18000, -0x10000, 0x10000);
  model.Reset();
  model.Translate(-7, 8, 9);
  model.Scale(0x18000, -0x10000, 0x10000);
  model.dirty = 0;
  Y3DSURFACEINFO info;
  EXPECT_EQ(0u, model.Lock(nullptr, false));
  ASSERT_EQ(1u, model.Lock(&info, false));
  ASSERT_EQ(1u, model.Lock(&info, true));
  EXPECT_EQ(model.exportMatrix, info.matrix);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(model.modelMatrix[i] * 16, model.exportMatrix[i]) << i;
  EXPECT_EQ(-7, model.exportMatrix[12]);
  EXPECT_EQ(8, model.exportMatrix[13]);
  EXPECT_EQ(0x10000, model.exportMatrix[15]);
  EXPECT_EQ(model.vertexData, info.vertices) << "no pose yet";
  model.Unlock();
  EXPECT_EQ(0, model.dirty);
  model.Unlock();
  EXPECT_EQ(1, model.dirty);
  model.Unlock();  // none open: nothing
  EXPECT_EQ(0u, model.lockCount);

  // Free while locked ends the locks.
  model.Lock(&info, false);
  model.dirty = 0;
  model.Free();
  EXPECT_EQ(0u, model.lockCount);
  EXPECT_EQ(1, model.dirty);
}

TEST_F(ModelSurfaceTest, Accessors) {
  ASSERT_EQ(0u, model.Create(4, 2, 0));
  const YVERTEX3D none = Vertex(0);
  EXPECT_EQ(0, none.x);
  EXPECT_EQ(0xFFFFFFFFu, none.color) << "not in use yet: cleared, white";
  model.SetVertex(1, -5, 6, 70000);
  model.SetNormal(1, 127, -128, 0);
  model.SetColor(1, 0x80402010);
  model.SetTexCoord(1, 0x18000, -0x4000);
  model.SetVertex(4, 1, 1, 1);  // past the capacity
  model.SetColor(9, 0);
  EXPECT_EQ(2u, model.VerticesInUse());
  YVERTEX3D v = Vertex(1);
  EXPECT_EQ(-5, v.x);
  EXPECT_EQ(6, v.y);
  EXPECT_EQ(70000, v.z);
  EXPECT_EQ(87, v.nx) << "127 x 88 / 128";
  EXPECT_EQ(-88, v.ny);
  EXPECT_EQ(0, v.nz);
  EXPECT_EQ(0x80402010u, v.color);
  EXPECT_EQ(0x10, model.vertexData[16 + 28]) << "colours are stored R, G, B, A";
  EXPECT_EQ(0x18000, v.u);
  EXPECT_EQ(-0x4000, v.v);
  EXPECT_EQ(0, Vertex(0).x);
  EXPECT_EQ(0xFFFFFFFFu, Vertex(0).color) << "in use now: its stored white";
  EXPECT_EQ(0, Vertex(2).x);

  YVERTEX3D w{7, 8, 9, 0x17F, 0x80, -1, 0x11223344, 5, 6};  // normals by their low bytes
  model.SetVertex(3, &w);
  v = Vertex(3);
  EXPECT_EQ(9, v.z);
  EXPECT_EQ(87, v.nx);
  EXPECT_EQ(-88, v.ny);
  EXPECT_EQ(0, v.nz) << "-1 x 88 / 128 rounds toward zero";
  EXPECT_EQ(0x11223344u, v.color);
  EXPECT_EQ(6, v.v);
  model.SetModelColor(0x00ABCDEF);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(0x00ABCDEFu, Vertex(i).color);

  model.SetPolygon(0, 3, 1, 0);
  model.SetPolygon(1, 0, 1, 4);  // a corner past the capacity
  model.SetPolygon(2, 0, 1, 2);  // past the triangle capacity
  EXPECT_EQ(1u, model.PolygonsInUse());
  EXPECT_EQ(3, model.polygons[0]);
  EXPECT_EQ(0, model.polygons[4]);

  // Components the model lacks are not stored, and reads give defaults.
  ASSERT_EQ(0u, model.Create(2, 1, 0x100 | 0x200 | 0x400));
  model.SetNormal(0, 100, 100, 100);
  model.SetColor(0, 0x123);
  model.SetTexCoord(0, 1, 2);
  v = Vertex(0);
  EXPECT_EQ(0, v.nx);
  EXPECT_EQ(0xFFFFFFFFu, v.color);
  EXPECT_EQ(0, v.u);
  EXPECT_EQ(1u, model.VerticesInUse());
}

TEST_F(ModelSurfaceTest, PolygonsByValueShareVertices) {
  YVERTEX3D a{0, 0, 0, 0, 0, 127, 0xFF0000FF, 0, 0}, b{100, 0, 0, 0, 0, 127, 0xFF0000FF, 0x10000, 0},
      c{0, 100, 0, 0, 0, 127, 0xFF0000FF, 0, 0x10000}, d{100, 100, 0, 0, 0, 127, 0xFF0000FF, 0x10000, 0x10000};
  // An empty model of three vertices: 0, 1, 2.
  ASSERT_EQ(0u, model.Create(3, 2, 0));
  model.SetPolygon(0, &a, &b, &c, false);
  EXPECT_EQ(3u, model.VerticesInUse());
  EXPECT_EQ(0, model.polygons[0]);
  EXPECT_EQ(2, model.polygons[2]);
  EXPECT_EQ(100, Vertex(1).x);
  // Two in use and room for four: the third new vertex would be 4.
  ASSERT_EQ(0u, model.Create(4, 2, 0));
  model.SetVertex(1, 9, 9, 9);
  model.SetPolygon(0, &a, &b, &c, false);
  EXPECT_EQ(0u, model.PolygonsInUse());
  EXPECT_EQ(2u, model.VerticesInUse());
  // Sharing: the second triangle reuses b and c (whose normals were stored
  // scaled) and adds d, and storing them again leaves them as they were.
  ASSERT_EQ(0u, model.Create(4, 2, 0));
  model.SetPolygon(0, &a, &b, &c, true);
  model.SetPolygon(1, &b, &d, &c, true);
  EXPECT_EQ(4u, model.VerticesInUse());
  EXPECT_EQ(2u, model.PolygonsInUse());
  EXPECT_EQ(1, model.polygons[3]);
  EXPECT_EQ(3, model.polygons[4]);
  EXPECT_EQ(2, model.polygons[5]);
  EXPECT_EQ(87, Vertex(1).nz);
  // Without sharing the same values make new vertices.
  ASSERT_EQ(0u, model.Create(6, 2, 0));
  model.SetPolygon(0, &a, &b, &c, true);
  model.SetPolygon(1, &b, &d, &c, false);
  EXPECT_EQ(6u, model.VerticesInUse());
  EXPECT_EQ(5, model.polygons[5]);
  // Two corners found, one new: the new one is the next free vertex.
  ASSERT_EQ(0u, model.Create(6, 2, 0));
  model.SetPolygon(0, &a, &b, &c, true);
  model.SetPolygon(1, &d, &b, &c, true);
  EXPECT_EQ(3, model.polygons[3]);
  EXPECT_EQ(1, model.polygons[4]);
}

// With a 3D driver attached, normals and texture coordinates are kept as
// given and no screen buffers are made.
TEST_F(ModelSurfaceTest, WithThreeDHardware) {
  int driver = 0;
  rig.display.gl = &driver;
  rig.display.glFixedPoint = 1;
  ASSERT_EQ(0u, model.Create(3, 1, 0));
  EXPECT_EQ(nullptr, model.drawList);
  EXPECT_EQ(nullptr, model.screenPolygons);
  model.SetNormal(0, 127, -128, 5);
  EXPECT_EQ(127, Vertex(0).nx);
  EXPECT_EQ(-128, Vertex(0).ny);
  const int32_t texel[3] = {0x8000, 0x4000, 0};
  YLDR_3DCALLBACKINFO info{};
  info.vertexTexels = 1;
  info.data = const_cast<int32_t*>(texel);
  info.dataSize = 12;
  model.LdrOnTexelStream(&info);
  EXPECT_EQ(0x4000, Vertex(0).v);
  EXPECT_EQ(0u, model.PrepareRender(false, true, false, false, false));
  rig.display.gl = nullptr;
}

}  // namespace
