/*
 * Builds the byte images of the tests' 3DS, MS3D and Y3D model files in memory, as std::string,
 * and supplies the small models they hold. Every value goes out through U16, U32 and F32, so each
 * multi-byte number is little-endian, and Field gives the fixed-width names. 3DS files are nested
 * Chunk3ds calls: Mesh3ds builds an object's mesh chunk and Editor3ds and File3ds wrap it.
 * FileMs3d writes one flat record stream in a fixed section order. Fixtures pairs each file name
 * with its bytes.
 */
#include "tests/loaders/model_writer.h"

#include <cstring>

namespace modelfile {

// Low byte first; bits above 16 are dropped, so U16(0x12345) gives the bytes 0x45, 0x23.
std::string U16(uint32_t v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; }
// Two U16 halves, low half first, which makes the four bytes little-endian.
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
// Copies the float's bit pattern unchanged, so the file holds the host's 32-bit float encoding.
std::string F32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return U32(bits);
}
// Cuts the text to n bytes or pads it with NULs up to n: Field("model", 36) is the five letters
// and 31 NULs.
std::string Field(const std::string& text, size_t n) {
  std::string f = text.substr(0, n);
  f.resize(n, '\0');
  return f;
}

// --- 3DS ---

std::string Chunk3ds(uint16_t id, const std::string& content) {
  // The 3DS length counts the 2-byte id and 4-byte length as well, so 10 bytes of content give a
  // length of 16.
  return U16(id) + U32(uint32_t(content.size() + 6)) + content;
}

namespace {

// The mesh chunk holds, in order, the vertex list, the texels if there are any, the 4x3 matrix and
// the face list if there are any faces.
std::string Mesh3ds(const Object3ds& o) {
  std::string vertices = U16(uint32_t(o.vertices.size()));
  for (const auto& v : o.vertices) vertices += F32(v[0]) + F32(v[1]) + F32(v[2]);
  std::string faces = U16(uint32_t(o.faces.size()));
  for (const auto& f : o.faces) faces += U16(f[0]) + U16(f[1]) + U16(f[2]) + U16(7);
  // Material groups and the smoothing chunk are nested inside the face chunk, after every face
  // record, and each group names its material by a NUL-terminated string.
  for (const Group3ds& g : o.groups) {
    std::string group = g.material + '\0' + U16(uint32_t(g.faces.size()));
    for (uint16_t face : g.faces) group += U16(face);
    faces += Chunk3ds(0x4130, group);
  }
  faces += Chunk3ds(0x4150, U32(1));  // smoothing groups, skipped
  std::string mesh = Chunk3ds(0x4110, vertices);
  // An object without texture coordinates gets no texel chunk at all, not an empty one.
  if (!o.texels.empty()) {
    std::string texels = U16(uint32_t(o.texels.size()));
    for (const auto& t : o.texels) texels += F32(t[0]) + F32(t[1]);
    mesh += Chunk3ds(0x4140, texels);
  }
  std::string matrix;
  // With i % 4 == 0 the ones land at 0, 4 and 8, the diagonal of the three rows; the last three
  // floats, the origin, stay zero.
  for (int i = 0; i < 12; ++i) matrix += F32(i % 4 == 0 ? 1.0f : 0.0f);  // 4x3: identity rows, origin
  mesh += Chunk3ds(0x4160, matrix);
  if (!o.faces.empty()) mesh += Chunk3ds(0x4120, faces);
  return Chunk3ds(0x4100, mesh);
}

}  // namespace

std::string Editor3ds(const std::vector<Object3ds>& objects, const std::vector<Material3ds>& materials) {
  std::string editor = Chunk3ds(0x3D3E, U32(3));  // mesh version
  for (const Material3ds& m : materials) {
    const std::string rgb = Chunk3ds(0x0011, std::string{char(m.r), char(m.g), char(m.b)});
    // Each material is a name chunk and two colour chunks that carry the same three-byte RGB
    // subchunk.
    editor += Chunk3ds(0xAFFF, Chunk3ds(0xA000, m.name + '\0') + Chunk3ds(0xA010, rgb) + Chunk3ds(0xA020, rgb));
  }
  // Each object chunk is its NUL-terminated name followed directly by its mesh chunk.
  for (const Object3ds& o : objects) editor += Chunk3ds(0x4000, o.name + '\0' + Mesh3ds(o));
  return Chunk3ds(0x3D3D, editor);
}

std::string File3ds(const std::vector<Object3ds>& objects, const std::vector<Material3ds>& materials,
                    bool versionFirst) {
  const std::string version = Chunk3ds(0x0002, U32(3));
  const std::string editor = Editor3ds(objects, materials);
  const std::string keys = Chunk3ds(0xB000, Chunk3ds(0xB00A, U16(5) + std::string("MAXSCENE") + '\0' + U16(100)));
  // The version chunk comes before or after the editor chunk as versionFirst says; the key-frame
  // chunk is always last.
  return Chunk3ds(0x4D4D, versionFirst ? version + editor + keys : editor + version + keys);
}

// --- MS3D ---

std::string FileMs3d(const Ms3d& m) {
  // A ten-character tag, then the version as a U32 (4 unless the model says otherwise).
  std::string f = "MS3D000000" + U32(m.version);
  f += U16(uint32_t(m.vertices.size()));
  // Each vertex record is a zero byte, three floats, the joint index as one byte and a byte of 1.
  for (const Vertex3d& v : m.vertices)
    f += std::string(1, '\0') + F32(v.x) + F32(v.y) + F32(v.z) + char(v.joint) + char(1);
  f += U16(uint32_t(m.triangles.size()));
  for (const Triangle3d& t : m.triangles) {
    // Each triangle record: a zero U16, three vertex indices, a normal per corner, the three s and
    // three t values, a byte of 1 and the group index.
    f += U16(0) + U16(t.v[0]) + U16(t.v[1]) + U16(t.v[2]);
    for (const auto& n : t.normals) f += F32(n[0]) + F32(n[1]) + F32(n[2]);
    for (float s : t.s) f += F32(s);
    for (float tt : t.t) f += F32(tt);
    f += std::string{char(1), char(t.group)};
  }
  f += U16(uint32_t(m.groups.size()));
  for (const GroupMs3d& g : m.groups) {
    // A group names its triangles by index and ends with its material index as a single byte.
    f += std::string(1, '\0') + Field(g.name, 32) + U16(uint32_t(g.triangles.size()));
    for (uint16_t t : g.triangles) f += U16(t);
    f += char(g.material);
  }
  f += U16(uint32_t(m.materials.size()));
  // Only the name and ambient colour come from the model; diffuse, specular, emissive, the two
  // floats after them, the byte and the two 128-byte fields are fixed.
  for (const MaterialMs3d& mat : m.materials) {
    f += Field(mat.name, 32);
    for (float c : mat.ambient) f += F32(c);
    for (int i = 0; i < 4; ++i) f += F32(0.8f);  // diffuse
    for (int i = 0; i < 8; ++i) f += F32(0.0f);  // specular, emissive
    f += F32(0.0f) + F32(1.0f) + char(0) + Field("", 128) + Field("", 128);
  }
  // Three fixed values sit between the materials and the joint count.
  f += F32(24.0f) + F32(0.0f) + U32(30);
  f += U16(uint32_t(m.joints.size()));
  // Each joint: 32-byte name and parent fields, its rest rotation and position, both key counts,
  // then every rotation key before any position key, each as a time and three floats.
  for (const JointMs3d& j : m.joints) {
    f += std::string(1, '\0') + Field(j.name, 32) + Field(j.parent, 32);
    for (float r : j.rotation) f += F32(r);
    for (float p : j.position) f += F32(p);
    f += U16(uint32_t(j.rotationKeys.size())) + U16(uint32_t(j.positionKeys.size()));
    for (const KeyMs3d& k : j.rotationKeys) f += F32(k.time) + F32(k.value[0]) + F32(k.value[1]) + F32(k.value[2]);
    for (const KeyMs3d& k : j.positionKeys) f += F32(k.time) + F32(k.value[0]) + F32(k.value[1]) + F32(k.value[2]);
  }
  return f;
}

// --- Y3D ---

std::string ChunkY3d(const char* tag, const std::string& content) {
  // Unlike Chunk3ds, the size excludes the 8-byte tag-and-size header: 10 bytes of content give a
  // size of 10.
  return std::string(tag, 4) + U32(uint32_t(content.size())) + content;
}
std::string HeaderY3d() { return "Y3D_QXVR" + U32(1); }
std::string ModelY3d(uint32_t vertices, uint32_t triangles) {
  // A 36-byte name field followed by the vertex and triangle counts the later chunks must match.
  return ChunkY3d("YMDL", Field("model", 36) + U32(vertices) + U32(triangles));
}

// --- the test models ---

namespace {

using V3 = std::array<float, 3>;

V3 Sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 Cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Turns each triangle so that (b - a) x (c - a) points away from the centre:
// the side the model shows.
void FaceOutwards(const std::vector<V3>& v, std::vector<std::array<uint16_t, 3>>& faces, const V3& centre) {
  // Works per face and uses only its own corners and the given centre, so the centre has to lie
  // inside the shape for every face to come out facing away from it.
  for (auto& f : faces) {
    const V3 n = Cross(Sub(v[f[1]], v[f[0]]), Sub(v[f[2]], v[f[0]]));
    const V3 mid = {(v[f[0]][0] + v[f[1]][0] + v[f[2]][0]) / 3, (v[f[0]][1] + v[f[1]][1] + v[f[2]][1]) / 3,
                    (v[f[0]][2] + v[f[1]][2] + v[f[2]][2]) / 3};
    // Swapping corners 1 and 2 reverses the winding, which flips the sign of the cross product.
    if (Dot(n, Sub(mid, centre)) < 0) std::swap(f[1], f[2]);
  }
}

// A box over a quadrilateral outline (front at z0, back at z1): 8 vertices
// and 12 triangles from first on.
void Prism(const std::array<std::array<float, 2>, 4>& outline, float z0, float z1, Object3ds& o) {
  // The prism's vertices are appended after any already in o, so first is the offset its local
  // indices need.
  const uint16_t first = uint16_t(o.vertices.size());
  V3 centre{0, 0, (z0 + z1) / 2};
  for (float z : {z0, z1})
    for (const auto& p : outline) {
      o.vertices.push_back({p[0], p[1], z});
      // Each outline point is visited twice, once per z, so adding p / 8 eight times gives the
      // mean of the four outline points.
      centre[0] += p[0] / 8;
      centre[1] += p[1] / 8;
    }
  // Two triangles for each cap, then two per side below; the caps start wound opposite ways and
  // FaceOutwards settles them all.
  std::vector<std::array<uint16_t, 3>> faces = {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}};
  for (uint16_t k = 0; k < 4; ++k) {
    const uint16_t n = (k + 1) % 4;
    faces.push_back({k, n, uint16_t(n + 4)});
    faces.push_back({k, uint16_t(n + 4), uint16_t(k + 4)});
  }
  // FaceOutwards indexes from zero, so it gets only this prism's 8 vertices.
  std::vector<V3> local(o.vertices.begin() + first, o.vertices.end());
  FaceOutwards(local, faces, centre);
  // The second prism of Logo starts at 8, so its local face {0, 1, 2} is stored as {8, 9, 10}.
  for (auto& f : faces) o.faces.push_back({uint16_t(f[0] + first), uint16_t(f[1] + first), uint16_t(f[2] + first)});
}

}  // namespace

Object3ds Pyramid(const std::string& name, float s, float dx) {
  Object3ds o;
  o.name = name;
  // A square base of side 2s at y = 0 centred on x = dx, and the apex at height s above its
  // middle.
  o.vertices = {{dx - s, 0, -s}, {dx + s, 0, -s}, {dx + s, 0, s}, {dx - s, 0, s}, {dx, s, 0}};
  o.faces = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}, {0, 2, 1}, {0, 3, 2}};
  // The point a third of the way up the axis lies inside the pyramid, as FaceOutwards needs.
  FaceOutwards(o.vertices, o.faces, {dx, s / 3, 0});
  o.texels = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.25f}};
  // Faces 0, 1 and 3 (three sides) are red; face 2 and the two base faces 4 and 5 are blue.
  o.groups = {{"red", {0, 1, 3}}, {"blue", {2, 4, 5}}};
  return o;
}

std::vector<Material3ds> PyramidMaterials() { return {{"red", 200, 30, 10}, {"blue", 20, 40, 220}}; }

Object3ds Logo() {
  Object3ds o;
  o.name = "logo";
  // Two outlines that meet at the bottom, the first 60 units deep and the second 40.
  Prism({{{-150, 100}, {-90, 100}, {30, -100}, {-30, -100}}}, -30, 30, o);
  Prism({{{90, 100}, {150, 100}, {30, -100}, {-30, -100}}}, -20, 20, o);
  std::vector<uint16_t> all;
  for (uint16_t f = 0; f < o.faces.size(); ++f) all.push_back(f);
  o.groups = {{"gold", all}};
  return o;
}

Ms3d JointedBar() {
  Ms3d m;
  // The first four vertices follow joint 0 and the last two joint 1.
  m.vertices = {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 1}, {2, 1, 0, 1}};
  const std::array<std::array<float, 3>, 3> up = {{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};
  m.triangles = {{{0, 2, 1}, up, {0, 0.5f, 0}, {0, 0, 1}, 0},
                 {{1, 2, 3}, up, {0, 0.5f, 0.5f}, {1, 0, 1}, 0},
                 {{2, 4, 3}, up, {0.5f, 1, 0.5f}, {0, 0, 1}, 1},
                 {{3, 4, 5}, up, {0.5f, 1, 1}, {1, 0, 1}, 1}};
  m.groups = {{"near", {0, 1}, 0}, {"far", {2, 3}, 1}};
  // The second ambient colour has components below 0 and above 1.
  m.materials = {{"steel", {1.0f, 0.5f, 0.0f, 1.0f}}, {"rust", {-0.25f, 0.25f, 2.0f, 1.0f}}};
  // The root has no parent and keys at times 0 and 1; the tip hangs from it one unit along x, with
  // three rotation keys and no position keys.
  m.joints = {
      {"root", "", {0, 0, 0}, {0, 0, 0}, {{0, {0, 0, 0}}, {1, {0, 0, 0.5f}}}, {{0, {0, 0, 0}}, {1, {0, 0.5f, 0}}}},
      {"tip", "root", {0, 0, 0}, {1, 0, 0}, {{0, {0, 0, 0}}, {0.5f, {0, 0, 1}}, {1, {0, 0, 0}}}, {}}};
  return m;
}

std::string PyramidY3d() {
  const Object3ds p = Pyramid("pyramid", 1.5f, 0);
  std::string vertices, triangles, normals, colours, texels;
  for (const auto& v : p.vertices)
    for (float c : v) vertices += U32(uint32_t(int32_t(c * 64)));
  for (const auto& f : p.faces) triangles += U16(f[0]) + U16(f[1]) + U16(f[2]);
  for (size_t i = 0; i < p.vertices.size(); ++i) {
    // Three signed bytes per vertex: x steps by 20 with the vertex index, y is -100 and z is 127.
    normals += std::string{char(i * 20), char(-100), char(127)};
    // Opaque colours stepping by 0x102030: vertex 2 gets 0xFF204060.
    colours += U32(0xFF000000u | uint32_t(i) * 0x102030u);
    // u rises by 0x4000 and v falls by 0x2000 per vertex: vertex 4 gets u = 0x10000 and v =
    // 0x8000.
    texels += U32(uint32_t(i) * 0x4000) + U32(0x10000 - uint32_t(i) * 0x2000);
  }
  // The counts 5 and 6 match the pyramid's vertices and faces, and an empty _END chunk closes the
  // file.
  return HeaderY3d() + ModelY3d(5, 6) + ChunkY3d("YVTX", vertices) + ChunkY3d("YTRI", triangles) +
         ChunkY3d("yNRM", normals) + ChunkY3d("yCOL", colours) + ChunkY3d("yTXC", texels) + ChunkY3d("_END", "");
}

std::vector<std::pair<std::string, std::string>> Fixtures() {
  const std::vector<Object3ds> three = {Pyramid("left", 1, -3), Pyramid("middle", 1, 0), Pyramid("right", 1, 3)};
  // The three-pyramid file puts its pyramids at x = -3, 0 and 3 and writes the editor chunk before
  // the version chunk.
  return {
      {"pyramid.3ds", File3ds({Pyramid("pyramid", 1.5f, 0)}, PyramidMaterials(), true)},
      {"pyramids_editor_first.3ds", File3ds(three, PyramidMaterials(), false)},
      {"logo.3ds", File3ds({Logo()}, {{"gold", 230, 180, 40}})},
      {"jointed_bar.ms3d", FileMs3d(JointedBar())},
      {"pyramid.y3d", PyramidY3d()},
  };
}

}  // namespace modelfile
