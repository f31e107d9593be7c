// Loading a model: the reader callbacks on hand-made batches, smooth normals
// against the per-vertex walk over every triangle and against the true
// mean direction in doubles, vector normalisation, loads from files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "tests/loaders/model_rig.h"
#include "tests/loaders/model_writer.h"
#include "tests/support/temp_dir.h"

namespace {

class ModelLoadTest : public ModelTest {
 protected:
  // A callback record over the words given.
  YLDR_3DCALLBACKINFO Batch(std::vector<int32_t>& words) {
    YLDR_3DCALLBACKINFO info{};
    info.data = words.data();
    info.dataSize = uint32_t(words.size() * 4);
    return info;
  }
};

// The normal of vertex v as the rule states it: every triangle that uses v
// (in 32-bit wrapping arithmetic), the mean, scaled to 16384 with the
// pre-shift, stored negated at 88. No value when no triangle uses v.
bool WalkNormal(const std::vector<std::array<int32_t, 3>>& p, const std::vector<std::array<uint16_t, 3>>& tri,
                uint32_t v, int8_t out[3]) {
  uint32_t s[3] = {0, 0, 0};
  int32_t count = 0;
  for (const auto& t : tri) {
    if (t[0] != v && t[1] != v && t[2] != v) continue;
    uint32_t e[3], f[3];
    for (int k = 0; k < 3; ++k) {
      e[k] = uint32_t(p[t[0]][k]) - uint32_t(p[t[2]][k]);
      f[k] = uint32_t(p[t[2]][k]) - uint32_t(p[t[1]][k]);
    }
    s[0] += e[1] * f[2] - e[2] * f[1];
    s[1] += e[2] * f[0] - e[0] * f[2];
    s[2] += e[0] * f[1] - e[1] * f[0];
    ++count;
  }
  if (count == 0) return false;
  int64_t n[3];
  uint64_t magnitude = 0;
  for (int k = 0; k < 3; ++k) {
    n[k] = int32_t(s[k]) / count;
    magnitude |= uint64_t(n[k] < 0 ? -n[k] : n[k]);
  }
  int shift = 0;
  for (int b = 31; b >= 14 && shift == 0; --b)
    if ((magnitude >> b) & 1) shift = b - 13;
  int64_t squares = 0;
  for (int k = 0; k < 3; ++k) squares += (n[k] >> shift) * (n[k] >> shift);
  int64_t length = int64_t(std::sqrt(double(squares)));
  while (length * length > squares) --length;
  while ((length + 1) * (length + 1) <= squares) ++length;
  for (int k = 0; k < 3; ++k) {
    const int64_t scaled = shift <= 14 ? n[k] * (int64_t(1) << (14 - shift)) : n[k] >> (shift - 14);
    const int64_t u = length < 1 ? 0 : scaled / length;
    out[k] = int8_t(int64_t(std::floor(double(u * -11) / 2048)));
  }
  return true;
}

TEST_F(ModelLoadTest, NormalsAreTheMeanOfTheTriangles) {
  // A random mesh (and one of huge coordinates whose products wrap): 40
  // vertices in use of 48, triangles naming unused vertex 45, one
  // triangle using a vertex twice, vertex 39 on no triangle.
  for (int32_t range : {3000, 1 << 29}) {
    SCOPED_TRACE(range);
    ClassYMath dice;
    dice.SetRandSeed(uint32_t(range));
    std::vector<std::array<int32_t, 3>> p(48, {0, 0, 0});
    std::vector<std::array<uint16_t, 3>> tri;
    ASSERT_EQ(0u, model.Create(48, 80, 0));
    for (uint32_t i = 0; i < 40; ++i) {
      for (int k = 0; k < 3; ++k) p[i][k] = dice.Rand(-range, range);
      model.SetVertex(i, p[i][0], p[i][1], p[i][2]);
      model.SetNormal(i, 11, 22, 33);
    }
    for (uint32_t t = 0; t < 70; ++t) {
      const uint16_t a = uint16_t(dice.Rand(0, 38));
      uint16_t b = uint16_t(dice.Rand(0, 38));
      uint16_t c = uint16_t(dice.Rand(0, 38));
      if (b == a) b = uint16_t((a + 1) % 39);
      if (c == a || c == b) c = uint16_t((std::max(a, b) + 1) % 39);
      tri.push_back({a, b, c});
    }
    tri.push_back({3, 3, 7});
    tri.push_back({5, 45, 6});
    for (uint32_t t = 0; t < tri.size(); ++t) model.SetPolygon(t, tri[t][0], tri[t][1], tri[t][2]);
    model.CalculateNormals();
    for (uint32_t v = 0; v < 40; ++v) {
      int8_t expected[3];
      const YVERTEX3D got = Vertex(v);
      if (!WalkNormal(p, tri, v, expected)) {
        EXPECT_EQ(std::vector<int32_t>({7, 15, 22}), std::vector<int32_t>({got.nx, got.ny, got.nz})) << v;
        continue;
      }
      EXPECT_EQ(std::vector<int32_t>({expected[0], expected[1], expected[2]}),
                std::vector<int32_t>({got.nx, got.ny, got.nz}))
          << v;
      if (range > 3000) continue;
      // In doubles: the mean of the true cross products, within 3 degrees,
      // stored at length 88 (one step of rounding per component).
      double mean[3] = {0, 0, 0};
      for (const auto& t : tri) {
        if (t[0] != v && t[1] != v && t[2] != v) continue;
        double e[3], f[3];
        for (int k = 0; k < 3; ++k) {
          e[k] = double(p[t[0]][k]) - p[t[2]][k];
          f[k] = double(p[t[2]][k]) - p[t[1]][k];
        }
        mean[0] -= e[1] * f[2] - e[2] * f[1];
        mean[1] -= e[2] * f[0] - e[0] * f[2];
        mean[2] -= e[0] * f[1] - e[1] * f[0];
      }
      const double lm = std::sqrt(mean[0] * mean[0] + mean[1] * mean[1] + mean[2] * mean[2]);
      const double ln = std::sqrt(double(got.nx * got.nx + got.ny * got.ny + got.nz * got.nz));
      if (lm == 0) continue;
      EXPECT_NEAR(88, ln, 2.5) << v;
      EXPECT_GT((mean[0] * got.nx + mean[1] * got.ny + mean[2] * got.nz) / (lm * ln),
                std::cos(3 * std::acos(-1.0) / 180))
          << v;
    }
  }
}

TEST_F(ModelLoadTest, AFlatSquareFacesAlongZ) {
  for (bool flip : {false, true}) {
    ASSERT_EQ(0u, model.Create(5, 2, 0x800));
    const int32_t corner[4][2] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    for (uint32_t i = 0; i < 4; ++i) model.SetVertex(i, corner[i][0], corner[i][1], 0);
    model.SetNormal(4, 1, 2, 3);  // on no triangle: kept
    model.SetPolygon(0, 0, flip ? 2 : 1, flip ? 1 : 2);
    model.SetPolygon(1, 0, flip ? 3 : 2, flip ? 2 : 3);
    model.CalculateNormals();
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(0, Vertex(i).nx);
      EXPECT_EQ(0, Vertex(i).ny);
      EXPECT_EQ(flip ? -88 : 88, Vertex(i).nz);  // towards the side the corners turn anticlockwise on
    }
    EXPECT_EQ(1, Vertex(4).ny);  // 2 x 88 / 128
  }
  // The same pass over a block of one's own: an interleaved copy.
  std::vector<uint8_t> block(model.vertexData, model.vertexData + model.vertexDataSize);
  for (uint32_t i = 0; i < 4; ++i) block[size_t(model.normalOffset) + 4 * i + 2] = 0;
  Y3DSurface_PolygonNormals(block.data(), model.polygons, 0, uint32_t(model.normalOffset), 4, 2, 12, 4, false);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(-88, int8_t(block[size_t(model.normalOffset) + 4 * i + 2]));
  Y3DSurface_PolygonNormals(block.data(), model.polygons, 0, uint32_t(model.normalOffset), 4, 2, 12, 4, true);
  EXPECT_EQ(-127, int8_t(block[size_t(model.normalOffset) + 2])) << "with 3D hardware: length 127";
  // A model without normals computes none.
  ASSERT_EQ(0u, model.Create(3, 1, 0x100));
  model.CalculateNormals();
}

TEST(ModelNormalize, ScalesToLength16384) {
  struct Case {
    int32_t x, y, z, shift;
    int32_t ex, ey, ez;
  } cases[] = {
      {300, 400, 0, 0, 9830, 13107, 0},
      {0, 0, -1, 0, 0, 0, -16384},
      {0, 0, 0, 0, 0, 0, 0},
      {1000, 0, 0, 4, 1000 * 1024 / 62, 0, 0},  // the length of the shifted vector: 62
      {3, 0, 0, 4, 0, 0, 0},                    // shifted to nothing
      {INT32_MIN, INT32_MIN, INT32_MIN, 0, -9459, -9459, -9459},
      {INT32_MAX, 0, INT32_MAX, 0, 11585, 0, 11585},
  };
  for (const Case& c : cases) {
    int32_t x = c.x, y = c.y, z = c.z;
    Y3DSurface_Normalize_exp(x, y, z, c.shift);
    EXPECT_EQ(c.ex, x) << c.x << " " << c.shift;
    EXPECT_EQ(c.ey, y);
    EXPECT_EQ(c.ez, z);
  }
  // Against doubles: within one step of the true unit vector.
  ClassYMath dice;
  dice.SetRandSeed(99);
  for (int i = 0; i < 200; ++i) {
    const int32_t v[3] = {dice.Rand(-46000, 46000), dice.Rand(-46000, 46000), dice.Rand(-46000, 46000)};
    int32_t x = v[0], y = v[1], z = v[2];
    Y3DSurface_Normalize_exp(x, y, z, 0);
    const double l = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    EXPECT_NEAR(v[0] * 16384 / l, x, 1.5);
    EXPECT_NEAR(v[2] * 16384 / l, z, 1.5);
  }
}

TEST_F(ModelLoadTest, StreamsStoreWhatFitsAndCountEveryRecord) {
  ASSERT_EQ(0u, model.Create(4, 2, 0));
  std::vector<int32_t> vertices = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  YLDR_3DCALLBACKINFO info = Batch(vertices);
  info.vertexIndex = 2;
  EXPECT_EQ(0u, model.LdrOnVertexStream(&info));
  EXPECT_EQ(5u, info.vertexIndex);
  EXPECT_EQ(4u, model.VerticesInUse()) << "the third record, vertex 4, is past the capacity";
  EXPECT_EQ(4, Vertex(3).x);
  info.vertexIndex = 0xFFFFFFFFu;  // an index at the top: nothing wraps into the model
  model.LdrOnVertexStream(&info);
  EXPECT_EQ(1, Vertex(2).x);

  std::vector<int32_t> triangles = {0, 1, 2, -1, 3, 2, 4, -1, 1, 2, 3, 0};
  info = Batch(triangles);
  EXPECT_EQ(0u, model.LdrOnPolygonStream(&info));
  EXPECT_EQ(3u, info.polygonIndex);
  EXPECT_EQ(1u, model.PolygonsInUse()) << "the second names vertex 4, the third is past the capacity";

  // Per triangle corner: texture coordinates (v kept negated), colours and
  // normals go into the corners' vertices, the later triangle's last.
  model.SetPolygon(1, 1, 2, 3);
  std::vector<int32_t> texels = {10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25};
  info = Batch(texels);
  model.LdrOnTexelStream(&info);
  EXPECT_EQ(2u, info.texelIndex);
  EXPECT_EQ(10, Vertex(0).u);
  EXPECT_EQ(-11, Vertex(0).v);
  EXPECT_EQ(20, Vertex(1).u);
  EXPECT_EQ(-25, Vertex(3).v);
  std::vector<int32_t> colours = {0x112233, 0x445566};
  info = Batch(colours);
  model.LdrOnColorStream(&info);
  EXPECT_EQ(0x112233u, Vertex(0).color);
  EXPECT_EQ(0x445566u, Vertex(2).color);
  std::vector<int32_t> normals(18, 0);
  normals[2] = 65536, normals[5] = -65536, normals[8] = 32768, normals[9 + 6] = 100;
  info = Batch(normals);
  model.normalsPending = 1;
  model.LdrOnNormalStream(&info);
  EXPECT_EQ(0, model.normalsPending);
  EXPECT_EQ(88, Vertex(0).nz);
  EXPECT_EQ(0, Vertex(1).nz) << "the second triangle's corner a";
  EXPECT_EQ(0, Vertex(2).nz);
  EXPECT_EQ(0, Vertex(3).nx) << "100 x 88 / 65536 rounds toward zero";

  // Per vertex.
  info = Batch(colours);
  info.vertexColors = 1;
  info.colorIndex = 3;
  model.LdrOnColorStream(&info);
  EXPECT_EQ(0x112233u, Vertex(3).color);
  EXPECT_EQ(5u, info.colorIndex);
  std::vector<int32_t> vn = {-65536, 0, 65536};
  info = Batch(vn);
  info.vertexNormals = 1;
  info.normalIndex = 1;
  model.LdrOnNormalStream(&info);
  EXPECT_EQ(-88, Vertex(1).nx);

  // A model without the component leaves its index alone.
  ASSERT_EQ(0u, model.Create(4, 2, 0x100 | 0x200 | 0x400));
  for (auto stream : {&Y3DSurface::LdrOnTexelStream, &Y3DSurface::LdrOnColorStream, &Y3DSurface::LdrOnNormalStream}) {
    info = Batch(normals);
    info.texelIndex = info.colorIndex = info.normalIndex = 1;
    EXPECT_EQ(0u, (model.*stream)(&info));
    EXPECT_EQ(1u, info.texelIndex + info.colorIndex + info.normalIndex - 2);
  }
  // Batches without data carry no records.
  info = YLDR_3DCALLBACKINFO{};
  info.dataSize = 48;
  model.LdrOnVertexStream(&info);
  EXPECT_EQ(0u, info.vertexIndex);
  EXPECT_EQ(4u, model.LdrOnVertexStream(nullptr));
}

TEST_F(ModelLoadTest, LoadsComputeNormalsUnlessTheFileBringsThem) {
  // The pyramid from a 3DS file: computed normals, the apex's upwards.
  ASSERT_EQ(0u, rig.Load(model, modelfile::File3ds({modelfile::Pyramid("p", 1, 0)}, {})));
  EXPECT_EQ(0, Vertex(4).nx);
  EXPECT_EQ(88, Vertex(4).ny);
  // A base corner: two sides and both base triangles, mostly downwards.
  EXPECT_LT(Vertex(0).nx, 0);
  EXPECT_LT(Vertex(0).ny, Vertex(0).nx);
  EXPECT_LT(Vertex(0).nz, 0);
  EXPECT_EQ(0u, model.lockCount);
  EXPECT_EQ(1, model.dirty);
  // From a file, and the file errors.
  TempDir dir;
  const std::string path = dir.file("pyramid.y3d");
  std::ofstream(path, std::ios::binary) << modelfile::PyramidY3d();
  std::ofstream(dir.file("empty.3ds"), std::ios::binary).flush();
  std::u16string wide(path.begin(), path.end());
  EXPECT_EQ(0u, model.LoadModel(wide.c_str(), 0, 0, 0));
  EXPECT_EQ(5u, model.VerticesInUse());
  EXPECT_EQ(127 * 256 * 88 / 65536, Vertex(0).nz) << "the file's normals";
  const std::string empty = dir.file("empty.3ds");
  EXPECT_EQ(8u, model.LoadModel(std::u16string(empty.begin(), empty.end()).c_str(), 0, 0, 0));
  EXPECT_EQ(7u, model.LoadModel(u"/nonexistent/model.3ds", 0, 0, 0));
  // Without a display there are no readers.
  Y3DSurface unlinked;
  std::string bytes = modelfile::PyramidY3d();
  EXPECT_EQ(4u, unlinked.LoadModel(&bytes[0], uint32_t(bytes.size()), 0, 0, 0));
  // A file that ends early keeps what it stored.
  std::string cut =
      modelfile::HeaderY3d() + modelfile::ModelY3d(5, 6) + modelfile::ChunkY3d("YVTX", std::string(24, '\1'));
  ASSERT_EQ(0u, rig.Load(model, cut));
  EXPECT_EQ(2u, model.VerticesInUse());
  EXPECT_EQ(0u, model.lockCount);
}

}  // namespace
