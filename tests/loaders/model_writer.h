// The tests' own writers of 3DS, MS3D and Y3D files, built from the
// formats' layouts alone (no engine code), and the small models the tests
// load. Every multi-byte value is written little-endian.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace modelfile {

// Bytes of one little-endian value.
std::string U16(uint32_t v);
std::string U32(uint32_t v);
std::string F32(float v);
// A NUL-padded field of n bytes (no terminator when the text fills it).
std::string Field(const std::string& text, size_t n);

// --- 3DS ---
std::string Chunk3ds(uint16_t id, const std::string& content);

struct Group3ds {
  std::string material;
  std::vector<uint16_t> faces;
};
struct Object3ds {
  std::string name;
  std::vector<std::array<float, 3>> vertices;
  std::vector<std::array<uint16_t, 3>> faces;
  std::vector<std::array<float, 2>> texels;
  std::vector<Group3ds> groups;
};
struct Material3ds {
  std::string name;
  uint8_t r, g, b;
};

// The editor chunk (0x3D3D) with the materials first, then the objects.
std::string Editor3ds(const std::vector<Object3ds>& objects, const std::vector<Material3ds>& materials);
// A whole file: the main chunk holding the version chunk and the editor
// chunk in either order, and a key-frame chunk the reader skips.
std::string File3ds(const std::vector<Object3ds>& objects, const std::vector<Material3ds>& materials,
                    bool versionFirst = true);

// --- MS3D ---
struct Vertex3d {
  float x, y, z;
  int8_t joint;
};
struct Triangle3d {
  std::array<uint16_t, 3> v;
  std::array<std::array<float, 3>, 3> normals;
  std::array<float, 3> s, t;
  uint8_t group;
};
struct GroupMs3d {
  std::string name;
  std::vector<uint16_t> triangles;
  int8_t material;
};
struct MaterialMs3d {
  std::string name;
  std::array<float, 4> ambient;
};
struct KeyMs3d {
  float time;  // seconds
  std::array<float, 3> value;
};
struct JointMs3d {
  std::string name, parent;
  std::array<float, 3> rotation, position;
  std::vector<KeyMs3d> rotationKeys, positionKeys;
};
struct Ms3d {
  uint32_t version = 4;
  std::vector<Vertex3d> vertices;
  std::vector<Triangle3d> triangles;
  std::vector<GroupMs3d> groups;
  std::vector<MaterialMs3d> materials;
  std::vector<JointMs3d> joints;
};
std::string FileMs3d(const Ms3d& model);

// --- Y3D ---
std::string ChunkY3d(const char* tag, const std::string& content);
std::string HeaderY3d();
// A model header chunk ("YMDL") for the counts.
std::string ModelY3d(uint32_t vertices, uint32_t triangles);

// --- the test models ---
// A square pyramid of 5 vertices and 6 triangles (two for the base), with
// texture coordinates and two material groups.
Object3ds Pyramid(const std::string& name, float size, float dx);
std::vector<Material3ds> PyramidMaterials();
// The logo of the loading-screen test: a letter V of two boxes, 16
// vertices and 24 triangles, coordinates of a few hundred units (one
// material group over every face).
Object3ds Logo();
// Two joints (a root and its child) moving four vertices of a bar of two
// segments, with rotation and position keys.
Ms3d JointedBar();
// The same pyramid as a Y3D file, with normals, colours and texture
// coordinates of its own.
std::string PyramidY3d();

// The model files the tests, the assimp counts and the fuzz seeds share,
// by file name.
std::vector<std::pair<std::string, std::string>> Fixtures();

}  // namespace modelfile
