/*
 * Reads an MS3D block in two passes. Index walks every section once through a bounds-checked
 * Cursor and records in a zeroed, heap-allocated Layout where vertices, triangles, groups,
 * materials and joints lie. Start then checks the header, calls LdrOnCreate, and streams each
 * section to the surface in fixed-size batches: vertices, triangles, group indices coloured by
 * their material, then joints with their key frames. The call helper stores each batch in the
 * shared info and skips the callback once result is nonzero, so the first failure silences every
 * later batch.
 */
#include "loaders/yldr_ms3d.h"

#include <cstring>
#include <new>

#include "loaders/yldr_register.h"
#include "loaders/ysurf_3d.h"
#include "loaders/ysurf_3d_detail.h"

using namespace y3d_detail;

namespace {

// Record sizes in bytes: the header is the 10-byte signature plus a u32 version; a vertex keeps
// its coordinates at offset 1 and its joint byte at 13; a material's ambient colour follows its
// 32-byte name.
constexpr uint32_t kHeader = 14, kVertexBytes = 15, kTriangleBytes = 70, kMaterialBytes = 361;
constexpr uint32_t kJointHeader = 93, kKeyBytes = 16, kNameBytes = 32;
// Groups past 32 are still walked, so the material section can be found, but are not kept; joints
// past 128 are not walked.
constexpr uint32_t kMaxGroups = 32, kMaxMaterials = 64, kMaxJoints = 128;

struct Group {
  uint32_t triangles;  // offset of the u16 triangle indices
  uint32_t count;
  // Signed, so a negative material matches none and the group keeps the colour 0xFFFFFFFF.
  int8_t material;
  uint32_t colour;
};

struct Joint {
  uint32_t at;  // offset of the joint record
  // Read from offsets 89 and 91 of the joint's 93-byte header.
  uint32_t rotationKeys, positionKeys;
};

// Where every section of the file lies: the index pass. Offsets in 64 bits
// until they are known to lie within the data.
struct Layout {
  uint32_t vertexCount, vertices;
  uint32_t triangleCount, triangles;
  uint32_t groupCount;
  Group groups[kMaxGroups];
  uint32_t materialCount, materials;
  uint32_t jointCount;
  Joint joints[kMaxJoints];
};

// A reader of sections: take(n) moves past n bytes, false when they are
// not all there.
struct Cursor {
  const uint8_t* data;
  uint32_t size;
  uint64_t at;
  // Testing at <= size first keeps size - at from wrapping.
  bool Has(uint64_t n) const { return at <= size && size - at >= n; }
  bool Take(uint64_t n) {
    if (!Has(n)) return false;
    at += n;
    return true;
  }
  uint16_t U16() const { return Le16(data + at); }
};

// 0 read; 1 a section runs past the data. A section whose count is not
// there at all (the file ends before it) is empty.
uint32_t Index(const uint8_t* data, uint32_t size, Layout& l) {
  Cursor c{data, size, kHeader};
  // Reads a u16 count, then takes count x recordBytes: 3 vertices take 45 bytes. With no count
  // left, the section is empty and records points at the cursor.
  auto list = [&](uint32_t recordBytes, uint32_t& count, uint32_t& records) {
    count = 0;
    records = static_cast<uint32_t>(c.at);
    if (!c.Has(2)) return true;
    const uint32_t n = c.U16();
    // Cannot fail after Has(2).
    c.Take(2);
    records = static_cast<uint32_t>(c.at);
    if (!c.Take(uint64_t{n} * recordBytes)) return false;
    count = n;
    return true;
  };
  if (!list(kVertexBytes, l.vertexCount, l.vertices)) return YLDR_DAMAGED;
  if (!list(kTriangleBytes, l.triangleCount, l.triangles)) return YLDR_DAMAGED;
  uint32_t groups = 0;
  if (c.Has(2)) {
    groups = c.U16();
    c.Take(2);
  }
  for (uint32_t g = 0; g < groups; ++g) {
    // A group is a flags byte and a name, a u16 count, that many u16 triangle indices, then a
    // material byte.
    if (!c.Take(1 + kNameBytes) || !c.Has(2)) return YLDR_DAMAGED;
    const uint32_t count = c.U16();
    c.Take(2);
    const uint32_t indices = static_cast<uint32_t>(c.at);
    if (!c.Take(uint64_t{count} * 2) || !c.Has(1)) return YLDR_DAMAGED;
    if (g < kMaxGroups) l.groups[g] = Group{indices, count, static_cast<int8_t>(data[c.at]), 0xFFFFFFFFu};
    c.Take(1);
  }
  l.groupCount = groups < kMaxGroups ? groups : kMaxGroups;
  if (!list(kMaterialBytes, l.materialCount, l.materials)) return YLDR_DAMAGED;
  // Frames per second, current time, total frames, then the joint count.
  if (!c.Take(12) || !c.Has(2)) return YLDR_OK;
  const uint32_t joints = c.U16();
  c.Take(2);
  l.jointCount = joints < kMaxJoints ? joints : kMaxJoints;
  for (uint32_t j = 0; j < l.jointCount; ++j) {
    Joint& joint = l.joints[j];
    joint.at = static_cast<uint32_t>(c.at);
    if (!c.Take(kJointHeader)) return YLDR_DAMAGED;
    joint.rotationKeys = Le16(data + joint.at + 89);
    joint.positionKeys = Le16(data + joint.at + 91);
    // Each count is at most 65535, so the sum cannot overflow before the 64-bit multiply.
    if (!c.Take(uint64_t{joint.rotationKeys + joint.positionKeys} * kKeyBytes)) return YLDR_DAMAGED;
  }
  return YLDR_OK;
}

// Converts the little-endian float at p to fixed point with fractionBits fraction bits.
int32_t Float(const uint8_t* p, int32_t fractionBits) { return ClassYMath::FloatToFixed(Le32(p), fractionBits); }

// Radians to 4096ths of a turn: x 4096 / 6.28, rounded toward zero.
int32_t Angle(const uint8_t* p) { return Wrap32(int64_t{Float(p, 12)} * 100 / 628); }
// Seconds to milliseconds through 10 fraction bits.
int32_t Milliseconds(const uint8_t* p) { return Wrap32(int64_t{Float(p, 10)} * 1000 / 1024); }

// An ambient colour channel of 0 to 1 as a byte.
uint32_t Channel(const uint8_t* p) {
  // With 8 fraction bits, an ambient value of 0.5 becomes 128; values outside 0 to 1 clamp to 0 or
  // 255.
  const int32_t v = Float(p, 8);
  return v < 0 ? 0 : v > 255 ? 255 : static_cast<uint32_t>(v);
}

}  // namespace

uint32_t YLoader_MS3D::Start(Y3DSurface* surface, void* block, uint32_t blockSize, int8_t scaleShift, uint32_t flags) {
  LinkData(block, blockSize);
  SetByteOrder(false);
  uint8_t header[kHeader] = {};
  // A block shorter than the 14-byte header is not this format.
  if (ReadStream(header, kHeader) == 0 || Tell() != kHeader) return YLDR_NOTFORMAT;
  const uint32_t version = Le32(header + 10);
  if (std::memcmp(header, "MS3D000000", 10) != 0 || version < 3 || version > 4) return YLDR_NOTFORMAT;
  // The format is checked first, so a block of another format reports not-format even with no
  // surface.
  if (surface == nullptr) return YLDR_BADARGUMENT;

  // Layout holds fixed arrays for 32 groups and 128 joints; it is deleted on every later return.
  auto* layout = new (std::nothrow) Layout{};
  if (layout == nullptr) return YLDR_NOMEMORY;
  const Layout& l = *layout;
  // A damaged index skips LdrOnCreate and returns its own code.
  uint32_t result = Index(data, size, *layout);
  YLDR_3DCALLBACKINFO info{};
  info.flags = flags;
  info.vertexCount = l.vertexCount;
  info.polygonCount = l.triangleCount;
  // Nothing past here reads a section the index did not find whole.
  if (result == YLDR_OK) result = surface->LdrOnCreate(&info);
  if (result != YLDR_OK) {
    delete layout;
    return result;
  }
  surface->CreateJoints(l.jointCount);

  const int32_t jointBits = 6 + scaleShift;
  // The batch sizes below keep every stream within 2048 bytes: 136 vertices x 12, 29 triangles x
  // 36 normal bytes, 128 keys x 16.
  uint8_t batch[2048];
  uint8_t more[2048];
  auto call = [&](uint32_t (Y3DSurface::*callback)(YLDR_3DCALLBACKINFO*), void* bytes, uint32_t n) {
    info.data = bytes;
    info.dataSize = n;
    if (result == YLDR_OK) result = (surface->*callback)(&info);
  };

  for (uint32_t k = 0; k < l.vertexCount && result == YLDR_OK;) {
    const uint32_t n = l.vertexCount - k < 136 ? l.vertexCount - k : 136;
    const uint8_t* v = data + l.vertices + k * kVertexBytes;
    // Joint pairs are sent only when the surface holds joints after CreateJoints.
    if (surface->jointCount > 0) {
      for (uint32_t j = 0; j < n; ++j) {
        // Each pair holds a vertex index and that vertex's joint byte; memcpy stores them in host
        // order.
        const uint16_t pair[2] = {static_cast<uint16_t>(info.vertexIndex + j), v[j * kVertexBytes + 13]};
        std::memcpy(batch + 4 * j, pair, 4);
      }
      call(&Y3DSurface::LdrOnJointStream, batch, n * 4);
    }
    for (uint32_t j = 0; j < n; ++j)
      for (int c = 0; c < 3; ++c)
        StoreI32(batch + 12 * j + 4 * c, ModelCoordinate(Le32(v + j * kVertexBytes + 1 + 4 * c), scaleShift));
    call(&Y3DSurface::LdrOnVertexStream, batch, n * 12);
    k += n;
  }

  for (uint32_t k = 0; k < l.triangleCount && result == YLDR_OK;) {
    const uint32_t n = l.triangleCount - k < 29 ? l.triangleCount - k : 29;
    const uint8_t* t = data + l.triangles + k * kTriangleBytes;
    for (uint32_t j = 0; j < n; ++j) {
      const uint8_t* r = t + j * kTriangleBytes;
      // The three corner indices lie at offset 2 of the triangle record.
      for (int c = 0; c < 3; ++c) StoreU32(batch + 16 * j + 4 * c, Le16(r + 2 + 2 * c));
      StoreU32(batch + 16 * j + 12, 0xFFFFFF);
    }
    call(&Y3DSurface::LdrOnPolygonStream, batch, n * 16);
    for (uint32_t j = 0; j < n; ++j)
      for (int c = 0; c < 9; ++c) StoreI32(more + 36 * j + 4 * c, Float(t + j * kTriangleBytes + 8 + 4 * c, 16));
    // Nine normal components, three per corner, from offset 8 in 16.16 fixed point.
    call(&Y3DSurface::LdrOnNormalStream, more, n * 36);
    for (uint32_t j = 0; j < n; ++j) {
      const uint8_t* r = t + j * kTriangleBytes;
      for (int c = 0; c < 3; ++c) {
        // Both texture coordinates become 16.16 values: s gains 1.0, so 0.25 gives 0x14000; t is
        // flipped, so 0.25 gives 0xC000.
        const uint32_t s = static_cast<uint32_t>(Float(r + 44 + 4 * c, 16)) + 0x10000u;
        const uint32_t v = 0x10000u - static_cast<uint32_t>(Float(r + 56 + 4 * c, 16));
        StoreI32(batch + 24 * j + 8 * c, NudgeTexel(s));
        StoreI32(batch + 24 * j + 8 * c + 4, NudgeTexel(v));
      }
    }
    call(&Y3DSurface::LdrOnTexelStream, batch, n * 24);
    k += n;
  }

  // Each group takes the ambient colour of its material.
  Group groups[kMaxGroups];
  // A copy, because Layout is reached through a const reference and the colours are filled in
  // here.
  std::memcpy(groups, l.groups, sizeof groups);
  // Materials past the 64th colour no group.
  const uint32_t materials = l.materialCount < kMaxMaterials ? l.materialCount : kMaxMaterials;
  for (uint32_t m = 0; m < materials; ++m) {
    const uint8_t* a = data + l.materials + m * kMaterialBytes + kNameBytes;
    // Red, green, blue and alpha fill the bytes from low to high.
    const uint32_t colour = Channel(a) | Channel(a + 4) << 8 | Channel(a + 8) << 16 | Channel(a + 12) << 24;
    for (uint32_t g = 0; g < l.groupCount; ++g)
      if (groups[g].material >= 0 && static_cast<uint32_t>(groups[g].material) == m) groups[g].colour = colour;
  }
  uint16_t indices[512];
  for (uint32_t g = 0; g < l.groupCount && result == YLDR_OK; ++g)
    for (uint32_t k = 0; k < groups[g].count && result == YLDR_OK;) {
      const uint32_t n = groups[g].count - k < 512 ? groups[g].count - k : 512;
      for (uint32_t j = 0; j < n; ++j) indices[j] = Le16(data + groups[g].triangles + 2 * (k + j));
      // Each chunk of at most 512 indices is sent with the group's colour; a nonzero result stops
      // every group.
      result = StreamColourRuns(surface, &info, indices, n, 0, groups[g].colour);
      k += n;
    }

  for (uint32_t i = 0; i < l.jointCount && result == YLDR_OK; ++i) {
    const Joint& joint = l.joints[i];
    const uint8_t* r = data + joint.at;
    int32_t parent = -1;
    // The parent name, at offset 33, is compared over 32 bytes with the names of earlier joints
    // only, so a parent listed after its child leaves the child a root.
    for (uint32_t j = 0; j < i && parent < 0; ++j)
      if (std::strncmp(reinterpret_cast<const char*>(data + l.joints[j].at + 1),
                       reinterpret_cast<const char*>(r + 1 + kNameBytes), kNameBytes) == 0)
        parent = static_cast<int32_t>(j);
    // Rotation angles lie at offset 65 and the position at 77, before the two key counts.
    const YVECTOR3D rotation{Angle(r + 65), Angle(r + 69), Angle(r + 73)};
    const YVECTOR3D position{Float(r + 77, jointBits), Float(r + 81, jointBits), Float(r + 85, jointBits)};
    surface->SetJointProperties(i, &position, &rotation, parent);
    surface->CreateJointKeyFrames(i, joint.positionKeys, joint.rotationKeys);
    info.jointIndex = i;
    const uint8_t* keys = r + kJointHeader;
    // The rotation keys come first in the record, so they are streamed first; keyKind 1 marks
    // rotation.
    for (int pass = 0; pass < 2 && result == YLDR_OK; ++pass) {
      const uint8_t kind = pass == 0 ? 1 : 0;  // rotation keys, then position keys
      const uint32_t count = kind == 1 ? joint.rotationKeys : joint.positionKeys;
      info.keyKind = kind;
      info.keyIndex = 0;
      for (uint32_t k = 0; k < count && result == YLDR_OK;) {
        const uint32_t n = count - k < 128 ? count - k : 128;
        for (uint32_t j = 0; j < n; ++j) {
          const uint8_t* key = keys + (k + j) * kKeyBytes;
          StoreI32(batch + 16 * j, Milliseconds(key));
          for (int c = 0; c < 3; ++c)
            StoreI32(batch + 16 * j + 4 + 4 * c,
                     kind == 1 ? Angle(key + 4 + 4 * c) : Float(key + 4 + 4 * c, jointBits));
        }
        call(&Y3DSurface::LdrOnKeyFrameStream, batch, n * kKeyBytes);
        k += n;
      }
      // Moves past the rotation keys to the position keys that follow them.
      keys += uint64_t{count} * kKeyBytes;
    }
  }
  delete layout;
  return result;
}

// A null from the nothrow new is handed to YLoader_Register as it is.
uint32_t YLoader_RegisterMS3D(ClassYDisplay* display) { return YLoader_Register(display, new (std::nothrow) YLoader_MS3D); }
