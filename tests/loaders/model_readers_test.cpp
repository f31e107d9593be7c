// The 3DS, MS3D and Y3D readers on files of the tests' own generator: read
// back to the vertices, faces, texture coordinates, colours and joints the
// generator wrote, with the fixed-point values worked out here in doubles;
// damaged files answer their codes; assimp counts the same triangles.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/loaders/model_rig.h"
#include "tests/loaders/model_writer.h"

namespace {

using namespace modelfile;

// A file coordinate as the readers store it: 4096ths rounded toward zero,
// lifted onto a whole number of 4096ths from one under it (and lowered
// from one over it), then 6 + shift fraction bits.
int32_t Coordinate(float v, int shift = 0) {
  int64_t t = int64_t(std::trunc(double(v) * 4096));
  if ((t & 0xFFF) == 0xFFF) t += 1;
  if ((t & 0xFFF) == 0x001) t -= 1;
  return int32_t(std::floor(double(t) / std::ldexp(1.0, 6 - shift)));
}
// A texture coordinate: 65536ths from 1.0 on, with the same nudges.
int32_t Texel(double v) {
  int64_t t = int64_t(std::trunc(v * 65536)) + 0x10000;
  if ((t & 0xFFFF) == 0xFFFF)
    t += 1;
  else if ((t & 0xFFFF) == 0x0001)
    t -= 1;
  return int32_t(t);
}

class ModelReaderTest : public ModelTest {
 protected:
  uint32_t Load(const std::string& bytes, int8_t shift = 0, uint32_t flags = 0) {
    return rig.Load(model, bytes, shift, flags);
  }
  std::array<uint16_t, 3> Face(uint32_t i) const {
    return {model.polygons[3 * i], model.polygons[3 * i + 1], model.polygons[3 * i + 2]};
  }
};

// --- 3DS ---

// The colours the groups leave on the vertices: each group's faces in
// turn, a later face overwriting a shared vertex.
std::vector<uint32_t> GroupColours(const std::vector<Object3ds>& objects, const std::vector<Material3ds>& materials) {
  std::vector<uint32_t> colour;
  for (const Object3ds& o : objects) {
    const size_t first = colour.size();
    colour.resize(first + o.vertices.size(), 0xFFFFFFFFu);
    for (const Group3ds& g : o.groups)
      for (const Material3ds& m : materials)
        if (m.name == g.material)
          for (uint16_t f : g.faces)
            for (uint16_t v : o.faces[f]) colour[first + v] = 0xFF000000u | m.r | m.g << 8 | m.b << 16;
  }
  return colour;
}

TEST_F(ModelReaderTest, ThreeDsObjectsReadBackJoinedInOrder) {
  const std::vector<Object3ds> one = {Pyramid("pyramid", 1.5f, 0)};
  const std::vector<Object3ds> three = {Pyramid("left", 1, -3), Pyramid("middle", 1, 0), Pyramid("right", 1, 3)};
  struct Case {
    const std::vector<Object3ds>* objects;
    bool versionFirst;
    int8_t shift;
  } cases[] = {{&one, true, 0}, {&one, false, -3}, {&three, false, 2}, {&three, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.objects->size() << " objects, version first " << c.versionFirst);
    ASSERT_EQ(0u, Load(File3ds(*c.objects, PyramidMaterials(), c.versionFirst), c.shift));
    const std::vector<uint32_t> colours = GroupColours(*c.objects, PyramidMaterials());
    uint32_t vertex = 0, face = 0;
    for (const Object3ds& o : *c.objects) {
      for (size_t i = 0; i < o.vertices.size(); ++i, ++vertex) {
        const YVERTEX3D v = Vertex(vertex);
        EXPECT_EQ(Coordinate(o.vertices[i][0], c.shift), v.x) << vertex;
        EXPECT_EQ(Coordinate(o.vertices[i][1], c.shift), v.y) << vertex;
        EXPECT_EQ(Coordinate(o.vertices[i][2], c.shift), v.z) << vertex;
        EXPECT_EQ(Texel(o.texels[i][0]), v.u) << vertex;
        EXPECT_EQ(-Texel(o.texels[i][1]), v.v) << vertex;  // kept negated for the texture spans
        EXPECT_EQ(colours[vertex], v.color) << vertex;
      }
      const uint16_t first = uint16_t(vertex - o.vertices.size());
      for (const auto& f : o.faces)
        EXPECT_EQ((std::array<uint16_t, 3>{uint16_t(f[0] + first), uint16_t(f[1] + first), uint16_t(f[2] + first)}),
                  Face(face++));
    }
    EXPECT_EQ(vertex, model.VerticesInUse());
    EXPECT_EQ(face, model.PolygonsInUse());
  }
}

TEST_F(ModelReaderTest, ThreeDsConversions) {
  Object3ds o;
  o.name = "edge";
  o.vertices = {{0.9999999f, -0.9999999f, 1.0f}, {2.5f, -0.01f, 100.0f}, {0, 1, 0}};
  o.faces = {{0, 1, 2}};
  o.texels = {{0.5f, 0.25f}};  // fewer than the vertices: only the first gets one
  ASSERT_EQ(0u, Load(File3ds({o}, {}), 0, Y3DS_NONORMALS));
  const YVERTEX3D v = Vertex(0);
  EXPECT_EQ(64, v.x);  // 0.9999999 is 4095 4096ths, lifted to 4096
  EXPECT_EQ(-64, v.y);
  EXPECT_EQ(64, v.z);
  EXPECT_EQ(0x18000, v.u);
  EXPECT_EQ(-0x14000, v.v);
  EXPECT_EQ(0, Vertex(1).u);
  EXPECT_EQ(160, Vertex(1).x);
  EXPECT_EQ(-1, Vertex(1).y);  // -40 4096ths round down to -1 64ths
  EXPECT_EQ(6400, Vertex(1).z);
}

// 3DS damage table: each file and the code it must answer.
TEST_F(ModelReaderTest, ThreeDsDamagedFilesAnswerTheirCodes) {
  const std::string good = File3ds({Pyramid("p", 1, 0)}, PyramidMaterials());
  auto withLength = [](std::string f, size_t at, uint32_t length) { return f.replace(at + 2, 4, U32(length)); };
  const size_t e = 6 + 10;  // the editor chunk follows the version chunk
  ASSERT_EQ(U16(0x3D3D), good.substr(e, 2));
  const size_t vertexList = good.find(U16(0x4110));
  const size_t faceList = good.find(U16(0x4120));
  const size_t texList = good.find(U16(0x4140));
  const size_t group = good.find(U16(0x4130));
  struct Case {
    const char* what;
    std::string file;
    uint32_t code;
  } cases[] = {
      {"not a 3DS file", "NM" + good.substr(2), 3},
      {"the main chunk and nothing more", U16(0x4D4D), 4},
      {"an empty main chunk", Chunk3ds(0x4D4D, ""), 4},
      {"a main chunk longer than the data", withLength(good, 0, 100000), 0},
      {"a child chunk of length 0", withLength(good, e, 0), 1},
      {"a child chunk of length 5", withLength(good, e, 5), 1},
      {"a child chunk past its parent", withLength(good, e, uint32_t(good.size())), 1},
      {"a chunk whose end wraps", withLength(good, vertexList, 0xFFFFFFF0u), 1},
      {"more vertices than the chunk holds", good.substr(0, vertexList + 6) + U16(200) + good.substr(vertexList + 8),
       1},
      {"more faces than the chunk holds", good.substr(0, faceList + 6) + U16(200) + good.substr(faceList + 8), 1},
      {"more texels than the chunk holds", good.substr(0, texList + 6) + U16(6) + good.substr(texList + 8), 1},
      {"a group longer than its chunk", good.substr(0, group + 10) + U16(40) + good.substr(group + 12), 1},
      {"a file cut in the middle", good.substr(0, good.size() / 2), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, Load(c.file)) << c.what;
  // A group longer than its chunk: the group count sits after "red\0".
  ASSERT_EQ(std::string("red") + '\0', good.substr(group + 6, 4));
}

TEST_F(ModelReaderTest, ThreeDsLimitsAndLooseEnds) {
  // Faces naming a vertex outside their object keep their place, unstored.
  Object3ds o = Pyramid("p", 1, 0);
  o.faces.push_back({0, 1, 5});
  o.faces.push_back({0, 2, 1});
  ASSERT_EQ(0u, Load(File3ds({o}, {})));
  EXPECT_EQ(8u, model.PolygonsInUse());
  EXPECT_EQ((std::array<uint16_t, 3>{0, 0, 0}), Face(6));
  EXPECT_EQ((std::array<uint16_t, 3>{0, 2, 1}), Face(7));

  // An object with vertices and no faces adds its vertices; a group naming
  // no material and one listing faces past the object's leave faces white.
  Object3ds bare;
  bare.name = "cloud";
  bare.vertices = {{1, 2, 3}, {4, 5, 6}};
  Object3ds p = Pyramid("p", 1, 0);
  p.groups = {{"nothing", {0, 1}}, {"red", {0, 6, 7}}};
  ASSERT_EQ(0u, Load(File3ds({bare, p}, PyramidMaterials())));
  EXPECT_EQ(7u, model.VerticesInUse());
  EXPECT_EQ(Coordinate(4), Vertex(1).x);
  EXPECT_EQ(
      (std::array<uint16_t, 3>{uint16_t(p.faces[0][0] + 2), uint16_t(p.faces[0][1] + 2), uint16_t(p.faces[0][2] + 2)}),
      Face(0));
  for (uint16_t v : p.faces[0]) EXPECT_EQ(0xFF0A1EC8u, Vertex(v + 2u).color);
  EXPECT_EQ(0xFFFFFFFFu, Vertex(2 + 2).color) << "on no red face";

  // 33 objects: the first 32 are read. Names longer than 30 characters
  // match on their first 30.
  std::vector<Object3ds> many;
  for (int i = 0; i < 33; ++i) many.push_back(Pyramid("object number " + std::to_string(i), 1, float(i)));
  const std::string longName(40, 'm');
  many[0].groups = {{longName.substr(0, 30) + "different tail", {0}}};
  ASSERT_EQ(0u, Load(File3ds(many, {{longName, 1, 2, 3}})));
  EXPECT_EQ(32u * 5, model.VerticesInUse());
  EXPECT_EQ(32u * 6, model.PolygonsInUse());
  EXPECT_EQ(0xFF030201u, Vertex(many[0].faces[0][0]).color);

  // An object name without its NUL has no room left for a mesh.
  const std::string unnamed = Chunk3ds(0x4D4D, Chunk3ds(0x3D3D, Chunk3ds(0x4000, "no end of name")));
  EXPECT_EQ(4u, Load(unnamed));
}

TEST_F(ModelReaderTest, ThreeDsMaterialColours) {
  // The first colour chunk of a material gives its colour, in bytes or in
  // floats; none leaves white.
  auto material = [](const std::string& name, const std::string& colours) {
    return Chunk3ds(0xAFFF, Chunk3ds(0xA000, name + '\0') + colours);
  };
  const std::string floats = Chunk3ds(0x0010, F32(1.0f) + F32(0.5f) + F32(-1.0f));
  const std::string bytes = Chunk3ds(0x0011, std::string{char(9), char(8), char(7)});
  Object3ds p = Pyramid("p", 1, 0);
  p.groups = {{"a", {0}}, {"b", {1}}, {"c", {2}}};
  std::string editor = Editor3ds({p}, {});
  editor = editor.substr(6);
  editor = Chunk3ds(0x3D3D, material("a", Chunk3ds(0xA020, floats) + Chunk3ds(0xA010, bytes)) +
                                material("b", Chunk3ds(0xA030, bytes)) + material("c", "") + editor);
  ASSERT_EQ(0u, Load(Chunk3ds(0x4D4D, editor)));
  // Faces 0, 1, 2 are the sides over base edges 0-1, 1-2, 2-3: vertex 0
  // keeps face 0's colour, vertex 1 takes face 1's, vertex 3 face 2's.
  EXPECT_EQ(0xFF0080FFu, Vertex(0).color);
  EXPECT_EQ(0xFF070809u, Vertex(1).color);
  EXPECT_EQ(0xFFFFFFFFu, Vertex(3).color);
}

// --- MS3D ---

TEST_F(ModelReaderTest, Ms3dReadsBackWithItsSkeleton) {
  const Ms3d bar = JointedBar();
  ASSERT_EQ(0u, Load(FileMs3d(bar), 0, Y3DS_PLANAR));
  ASSERT_EQ(6u, model.VerticesInUse());
  ASSERT_EQ(4u, model.PolygonsInUse());
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(Coordinate(bar.vertices[i].x), Vertex(i).x);
    EXPECT_EQ(Coordinate(bar.vertices[i].y), Vertex(i).y);
    EXPECT_EQ(0, Vertex(i).nx);
    EXPECT_EQ(88, Vertex(i).nz) << "the file's normals, 1.0 kept at 88";
  }
  for (uint32_t t = 0; t < 4; ++t) {
    EXPECT_EQ(bar.triangles[t].v, Face(t));
    // Corners shared by two triangles keep the later triangle's values.
    for (int c = 0; c < 3; ++c) {
      const uint16_t v = bar.triangles[t].v[c];
      bool later = false;
      for (uint32_t u = t + 1; u < 4; ++u)
        for (uint16_t w : bar.triangles[u].v) later |= w == v;
      if (later) continue;
      EXPECT_EQ(Texel(bar.triangles[t].s[c]), Vertex(v).u);
      EXPECT_EQ(-(0x10000 - (Texel(bar.triangles[t].t[c]) - 0x10000)), Vertex(v).v);
    }
  }
  // Ambient colours: (1, 0.5, 0, 1) and (-0.25, 0.25, 2, 1) clamped.
  EXPECT_EQ(0xFF0080FFu, Vertex(0).color);
  EXPECT_EQ(0xFFFF4000u, Vertex(5).color);

  ASSERT_EQ(2u, model.jointCount);
  const Y3DJOINT& root = model.joints[0];
  const Y3DJOINT& tip = model.joints[1];
  EXPECT_EQ(-1, root.parent);
  EXPECT_EQ(0, tip.parent);
  EXPECT_EQ(64, tip.absolute[12]) << "the tip sits 1.0 along x";
  EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3}),
            std::vector<uint16_t>(root.vertices, root.vertices + root.vertexCount));
  EXPECT_EQ((std::vector<uint16_t>{4, 5}), std::vector<uint16_t>(tip.vertices, tip.vertices + tip.vertexCount));
  ASSERT_EQ(2u, root.positionKeys);
  ASSERT_EQ(2u, root.rotationKeys);
  EXPECT_EQ(1000, root.keys[1].time);
  EXPECT_EQ(32, root.keys[1].y);                    // position 0.5 at 6 fraction bits
  EXPECT_EQ(4096 / 2 * 100 / 628, root.keys[3].z);  // 0.5 rad
  ASSERT_EQ(0u, tip.positionKeys);
  ASSERT_EQ(3u, tip.rotationKeys);
  EXPECT_EQ(500, tip.keys[1].time);
  EXPECT_EQ(652, tip.keys[1].z);  // 1.0 rad: 4096 x 100 / 628, truncated
}

TEST_F(ModelReaderTest, Ms3dSignatureVersionsAndDamage) {
  const std::string good = FileMs3d(JointedBar());
  Ms3d v3 = JointedBar();
  v3.version = 3;
  Ms3d noJoints = JointedBar();
  noJoints.joints.clear();
  const size_t groups = 14 + 2 + 6 * 15 + 2 + 4 * 70;
  const size_t animation = good.size() - (2 + 2 * 93 + 16 * (2 + 2 + 3)) - 12;  // joints and the header before them
  struct Case {
    const char* what;
    std::string file;
    uint32_t code;
  } cases[] = {
      {"version 3", FileMs3d(v3), 0},
      {"version 2", good.substr(0, 10) + U32(2) + good.substr(14), 3},
      {"version 5", good.substr(0, 10) + U32(5) + good.substr(14), 3},
      {"lower case", "ms3d000000" + good.substr(10), 3},
      {"a header cut short", good.substr(0, 12), 3},
      {"no vertex count", good.substr(0, 14), 4},
      {"vertices cut short", good.substr(0, 14 + 2 + 40), 1},
      {"triangles cut short", good.substr(0, groups - 10), 1},
      {"the file ends after the triangles", good.substr(0, groups), 0},
      {"a group count without its groups", good.substr(0, groups) + U16(3), 1},
      {"the file ends before the animation", good.substr(0, animation), 0},
      {"materials cut short", good.substr(0, animation - 100), 1},
      {"joints cut short", good.substr(0, good.size() - 20), 1},
      {"no joints", FileMs3d(noJoints), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, Load(c.file)) << c.what;
  ASSERT_EQ(std::string(U16(2)), good.substr(groups, 2)) << "the group count is where the test looks";
}

TEST_F(ModelReaderTest, Ms3dJointsOutOfOrderAndLongNames) {
  Ms3d m = JointedBar();
  // The child first: its parent comes later, so it stays a root. Names of
  // 32 characters without a terminator still match.
  const std::string name(32, 'j');
  m.joints[0].name = name;
  m.joints[1].parent = name;
  std::swap(m.joints[0], m.joints[1]);
  m.vertices[0].joint = -1;   // no joint
  m.vertices[1].joint = 100;  // past the joints
  ASSERT_EQ(0u, Load(FileMs3d(m)));
  EXPECT_EQ(-1, model.joints[0].parent);
  EXPECT_EQ(-1, model.joints[1].parent);
  std::vector<uint16_t> attached;
  for (uint32_t j = 0; j < 2; ++j)
    attached.insert(attached.end(), model.joints[j].vertices, model.joints[j].vertices + model.joints[j].vertexCount);
  std::sort(attached.begin(), attached.end());
  EXPECT_EQ((std::vector<uint16_t>{2, 3, 4, 5}), attached);

  std::swap(m.joints[0], m.joints[1]);
  ASSERT_EQ(0u, Load(FileMs3d(m)));
  EXPECT_EQ(0, model.joints[1].parent) << "32 characters and no terminator";
}

// --- Y3D ---

TEST_F(ModelReaderTest, Y3dReadsBack) {
  const Object3ds p = Pyramid("pyramid", 1.5f, 0);
  for (int8_t shift : {0, -2, 2}) {
    SCOPED_TRACE(int(shift));
    ASSERT_EQ(0u, Load(PyramidY3d(), shift));
    ASSERT_EQ(5u, model.VerticesInUse());
    ASSERT_EQ(6u, model.PolygonsInUse());
    for (uint32_t i = 0; i < 5; ++i) {
      const YVERTEX3D v = Vertex(i);
      const int32_t x = int32_t(p.vertices[i][0] * 64), y = int32_t(p.vertices[i][1] * 64);
      EXPECT_EQ(shift < 0 ? x >> -shift : x * (1 << shift), v.x);
      EXPECT_EQ(shift < 0 ? y >> -shift : y * (1 << shift), v.y);
      // i8 normals arrive x 256 and are kept x 88 / 65536.
      EXPECT_EQ(int32_t(i) * 20 * 256 * 88 / 65536, v.nx);
      EXPECT_EQ(-100 * 256 * 88 / 65536, v.ny);
      EXPECT_EQ(127 * 256 * 88 / 65536, v.nz);
      EXPECT_EQ(0xFF000000u | i * 0x102030u, v.color);
      EXPECT_EQ(int32_t(i) * 0x4000, v.u);
      EXPECT_EQ(-(0x10000 - int32_t(i) * 0x2000), v.v);
    }
    for (uint32_t t = 0; t < 6; ++t) EXPECT_EQ(p.faces[t], Face(t));
  }
}

TEST_F(ModelReaderTest, Y3dChunks) {
  auto vertices = [](int n) {
    std::string v;
    for (int i = 0; i < n; ++i) v += U32(uint32_t(i * 400)) + U32(1) + U32(uint32_t(-2));
    return v;
  };
  std::string triangles;
  for (int i = 0; i < 65; ++i) triangles += U16(uint32_t(i)) + U16(uint32_t(i + 1)) + U16(uint32_t(i + 2));
  const std::string body =
      ChunkY3d("YVTX", vertices(67)) + ChunkY3d("junk", "0123456789") + ChunkY3d("YTRI", triangles);

  // 390 bytes of triangles: all 65, the last one in a batch of its own.
  ASSERT_EQ(0u, Load(HeaderY3d() + ModelY3d(67, 65) + body));
  EXPECT_EQ(65u, model.PolygonsInUse());
  EXPECT_EQ((std::array<uint16_t, 3>{64, 65, 66}), Face(64));
  EXPECT_EQ(400, Vertex(1).x);
  ASSERT_EQ(0u, Load(HeaderY3d() + ModelY3d(67, 65) + body, -2));
  EXPECT_EQ(100, Vertex(1).x);
  EXPECT_EQ(-1, Vertex(1).z);
  ASSERT_EQ(0u, Load(HeaderY3d() + ModelY3d(67, 65) + body, 2));
  EXPECT_EQ(1600, Vertex(1).x);

  // Data before the model header go nowhere and move nothing.
  ASSERT_EQ(0u, Load(HeaderY3d() + ChunkY3d("YVTX", vertices(3)) + ChunkY3d("YTRI", triangles.substr(0, 6)) +
                     ModelY3d(67, 65) + body));
  EXPECT_EQ(400, Vertex(1).x);
  EXPECT_EQ((std::array<uint16_t, 3>{0, 1, 2}), Face(0));

  // The end: "_END", a second model header, a size of 0, the end of data.
  const std::string more = ChunkY3d("YVTX", U32(7) + U32(7) + U32(7));
  ASSERT_EQ(0u, Load(HeaderY3d() + ModelY3d(67, 65) + body + ChunkY3d("_END", "") + more));
  EXPECT_EQ(67u, model.VerticesInUse());
  ASSERT_EQ(0u, Load(HeaderY3d() + ModelY3d(67, 65) + body + ModelY3d(1, 1) + more));
  EXPECT_EQ(67u, model.VerticesInUse());
  EXPECT_EQ(65u, model.polygonCapacity);

  struct Case {
    const char* what;
    std::string file;
    uint32_t code;
  } cases[] = {
      {"the header alone", HeaderY3d(), 0},
      {"nothing at all", "", 1},
      {"the wrong second word", "Y3D_QXVS" + U32(0) + ModelY3d(1, 1), 3},
      {"the wrong first word", "Y3D QXVR" + U32(0) + ModelY3d(1, 1), 3},
      {"a model header cut short", HeaderY3d() + ChunkY3d("YMDL", std::string(40, '\0')), 1},
      {"a model of no vertices", HeaderY3d() + ModelY3d(0, 1), 4},
      {"a model of 65536 vertices", HeaderY3d() + ModelY3d(65536, 1), 4},
      {"a chunk of size 0 first", HeaderY3d() + ChunkY3d("YVTX", "") + ModelY3d(1, 1), 0},
      {"a size that wraps the offset", HeaderY3d() + ModelY3d(67, 65) + "YVTX" + U32(0xFFFFFFF8u) + vertices(3), 0},
      {"a trailing partial record", HeaderY3d() + ModelY3d(2, 1) + ChunkY3d("YVTX", vertices(1) + "12345"), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, Load(c.file)) << c.what;
  EXPECT_EQ(1u, model.VerticesInUse()) << "the whole record of the last case";
}

// --- registration and assimp ---

TEST_F(ModelReaderTest, ReadersRegisterInTheLoaderOrderAndAnswerOnlyTheirFormat) {
  // The rig registered 3DS, MS3D and Y3D in that order.
  EXPECT_NE(nullptr, dynamic_cast<YLoader_3DS*>(rig.display.loaders[0]));
  EXPECT_NE(nullptr, dynamic_cast<YLoader_MS3D*>(rig.display.loaders[1]));
  EXPECT_NE(nullptr, dynamic_cast<YLoader_Y3D*>(rig.display.loaders[2]));
  for (int i = 3; i < 16; ++i) EXPECT_EQ(1u, YLoader_RegisterY3D(&rig.display));
  EXPECT_EQ(0u, YLoader_Register3DS(&rig.display)) << "all 16 slots taken: the reader is deleted again";
  EXPECT_EQ(0u, YLoader_RegisterMS3D(nullptr));

  // Model readers take no images, and image data are no model.
  YLoader_3DS reader;
  std::string bytes = File3ds({Pyramid("p", 1, 0)}, {});
  EXPECT_EQ(3u, reader.Start(static_cast<Y2DSurfaceBase*>(nullptr), &bytes[0], uint32_t(bytes.size()), 0, 0));
  EXPECT_EQ(3u, Load("BM" + std::string(60, '\0')));
  EXPECT_EQ(4u, reader.Start(static_cast<Y3DSurface*>(nullptr), &bytes[0], uint32_t(bytes.size()), 0, 0));
}

// The triangles assimp read in the same files (data/models/make_fixtures.py).
TEST_F(ModelReaderTest, AssimpReadsAsManyTriangles) {
  std::ifstream in(std::string(VOSTREL_SOURCE_DIR) + "/tests/loaders/data/models/assimp_triangles.txt");
  ASSERT_TRUE(in.good());
  std::map<std::string, std::string> files;
  for (const auto& [name, bytes] : Fixtures()) files[name] = bytes;
  int counted = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, crc;
    uint32_t triangles = 0;
    fields >> name >> crc >> triangles;
    SCOPED_TRACE(name);
    ASSERT_EQ(1u, files.count(name));
    const std::string& bytes = files[name];
    const uint32_t ours = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
    ASSERT_EQ(std::stoul(crc, nullptr, 16), ours) << "the generator changed: run make_fixtures.py again";
    ASSERT_EQ(0u, Load(bytes));
    EXPECT_EQ(triangles, model.PolygonsInUse());
    ++counted;
  }
  EXPECT_EQ(4, counted);
}

}  // namespace
