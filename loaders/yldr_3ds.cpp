#include "loaders/yldr_3ds.h"

#include <cstring>
#include <new>

#include "loaders/yldr_register.h"
#include "loaders/ysurf_3d.h"
#include "loaders/ysurf_3d_detail.h"

using namespace y3d_detail;

namespace {

enum : uint16_t {
  kMain = 0x4D4D,
  kEditor = 0x3D3D,
  kObject = 0x4000,
  kMesh = 0x4100,
  kVertexList = 0x4110,
  kFaceList = 0x4120,
  kFaceMaterial = 0x4130,
  kTexCoords = 0x4140,
  kMaterial = 0xAFFF,
  kMaterialName = 0xA000,
  kAmbient = 0xA010,
  kDiffuse = 0xA020,
  kSpecular = 0xA030,
  kColourFloat = 0x0010,
  kColour24 = 0x0011,
  kColour24Gamma = 0x0012,
  kColourFloatGamma = 0x0013,
};

constexpr uint32_t kMaxObjects = 32, kMaxMaterials = 16, kMaxGroups = 16, kNameLength = 30;

struct Group {
  uint32_t material;  // slot
  uint32_t faces;     // offset of the u16 face indices
  uint32_t count;
};

struct Object {
  uint32_t vertexCount, vertices;  // count and offset of the x, y, z floats
  uint32_t faceCount, faces;       // of the a, b, c, flags words
  uint32_t texelCount, texels;     // of the u, v floats
  uint32_t groupCount;
  Group groups[kMaxGroups];
  char name[kNameLength + 1];
};

struct Material {
  char name[kNameLength + 1];
  uint32_t colour;  // 0xFF000000 | R | G << 8 | B << 16
};

// One pass over a file: the tables of the objects and materials found.
struct Scan {
  const uint8_t* data;
  uint32_t size;
  Object objects[kMaxObjects];
  uint32_t objectCount;  // every object seen; the first 32 are kept
  Material materials[kMaxMaterials];
  uint32_t materialCount;
  bool damaged;
};

// The chunks of [begin, end) in turn: each call gives the next chunk's
// identifier and its content [content, chunkEnd). false at the end, or when
// a chunk is shorter than its header or passes its parent (damaged).
// Fewer than 6 bytes left close the list.
class Chunks {
 public:
  Chunks(Scan& scan, uint32_t begin, uint32_t end) : scan_(scan), at_(begin), end_(end) {}
  bool Next(uint16_t& id, uint32_t& content, uint32_t& chunkEnd) {
    if (scan_.damaged || end_ < at_ || end_ - at_ < 6) return false;
    const uint8_t* p = scan_.data + at_;
    const uint32_t length = Le32(p + 2);
    if (length < 6 || length > end_ - at_) {
      scan_.damaged = true;
      return false;
    }
    id = Le16(p);
    content = at_ + 6;
    chunkEnd = at_ + length;
    at_ = chunkEnd;
    return true;
  }

 private:
  Scan& scan_;
  uint32_t at_, end_;
};

// A NUL-terminated name within [at, end): up to 30 characters kept; the
// offset after the NUL, or end when there is none.
uint32_t ReadName(const Scan& s, uint32_t at, uint32_t end, char* name) {
  uint32_t n = 0;
  while (at < end && s.data[at] != 0) {
    if (n < kNameLength) name[n++] = static_cast<char>(s.data[at]);
    ++at;
  }
  name[n] = 0;
  return at < end ? at + 1 : end;
}

// A u16 count at content followed by count records of size bytes, all in
// the chunk; false (damaged) when they are not.
bool ReadList(Scan& s, uint32_t content, uint32_t chunkEnd, uint32_t size, uint32_t& count, uint32_t& records) {
  if (chunkEnd - content < 2) return s.damaged = true, false;
  count = Le16(s.data + content);
  records = content + 2;
  if (uint64_t{count} * size > chunkEnd - records) return s.damaged = true, false;
  return true;
}

void ReadGroup(Scan& s, Object& o, uint32_t content, uint32_t chunkEnd) {
  char name[kNameLength + 1];
  const uint32_t at = ReadName(s, content, chunkEnd, name);
  uint32_t count, faces;
  if (!ReadList(s, at, chunkEnd, 2, count, faces) || o.groupCount >= kMaxGroups) return;
  const uint32_t known = s.materialCount < kMaxMaterials ? s.materialCount : kMaxMaterials;
  for (uint32_t m = 0; m < known; ++m)
    if (std::strcmp(s.materials[m].name, name) == 0) {
      o.groups[o.groupCount++] = Group{m, faces, count};
      return;
    }
  // A group naming no known material is ignored: its faces stay white.
}

void ReadMesh(Scan& s, Object& o, uint32_t begin, uint32_t end) {
  Chunks list(s, begin, end);
  uint16_t id;
  uint32_t content, chunkEnd;
  while (list.Next(id, content, chunkEnd)) {
    if (id == kVertexList) {
      ReadList(s, content, chunkEnd, 12, o.vertexCount, o.vertices);
    } else if (id == kFaceList) {
      if (!ReadList(s, content, chunkEnd, 8, o.faceCount, o.faces)) return;
      // The face list's own chunks follow its faces.
      Chunks groups(s, o.faces + o.faceCount * 8, chunkEnd);
      uint16_t gid;
      uint32_t gcontent, gend;
      while (groups.Next(gid, gcontent, gend))
        if (gid == kFaceMaterial) ReadGroup(s, o, gcontent, gend);
    } else if (id == kFaceMaterial) {
      ReadGroup(s, o, content, chunkEnd);
    } else if (id == kTexCoords) {
      ReadList(s, content, chunkEnd, 8, o.texelCount, o.texels);
    }
  }
}

// A colour chunk's first colour: 24-bit bytes, or floats from 0 to 1.
bool ReadColour(Scan& s, uint32_t begin, uint32_t end, uint32_t& colour) {
  Chunks list(s, begin, end);
  uint16_t id;
  uint32_t content, chunkEnd;
  if (!list.Next(id, content, chunkEnd)) return false;
  uint32_t rgb[3];
  if ((id == kColour24 || id == kColour24Gamma) && chunkEnd - content >= 3) {
    for (int c = 0; c < 3; ++c) rgb[c] = s.data[content + c];
  } else if ((id == kColourFloat || id == kColourFloatGamma) && chunkEnd - content >= 12) {
    for (int c = 0; c < 3; ++c) {
      const int32_t v = ClassYMath::FloatToFixed(Le32(s.data + content + 4 * c), 8);
      rgb[c] = v < 0 ? 0 : v > 255 ? 255 : static_cast<uint32_t>(v);
    }
  } else {
    return false;
  }
  colour = 0xFF000000u | rgb[0] | rgb[1] << 8 | rgb[2] << 16;
  return true;
}

void ReadMaterial(Scan& s, Material& m, uint32_t begin, uint32_t end) {
  Chunks list(s, begin, end);
  uint16_t id;
  uint32_t content, chunkEnd;
  bool coloured = false;
  while (list.Next(id, content, chunkEnd)) {
    if (id == kMaterialName) {
      ReadName(s, content, chunkEnd, m.name);
    } else if ((id == kAmbient || id == kDiffuse || id == kSpecular) && !coloured) {
      coloured = ReadColour(s, content, chunkEnd, m.colour);  // the first colour given
    }
  }
}

void ReadEditor(Scan& s, uint32_t begin, uint32_t end) {
  Chunks list(s, begin, end);
  uint16_t id;
  uint32_t content, chunkEnd;
  while (list.Next(id, content, chunkEnd)) {
    if (id == kObject) {
      if (s.objectCount < kMaxObjects) {
        Object& o = s.objects[s.objectCount];
        Chunks meshes(s, ReadName(s, content, chunkEnd, o.name), chunkEnd);
        uint16_t mid;
        uint32_t mcontent, mend;
        while (meshes.Next(mid, mcontent, mend))
          if (mid == kMesh) ReadMesh(s, o, mcontent, mend);
      }
      ++s.objectCount;
    } else if (id == kMaterial) {
      if (s.materialCount < kMaxMaterials) {
        Material& m = s.materials[s.materialCount];
        m.colour = 0xFFFFFFFFu;
        ReadMaterial(s, m, content, chunkEnd);
      }
      ++s.materialCount;
    }
  }
}

}  // namespace

uint32_t YLoader_3DS::Start(Y3DSurface* surface, void* block, uint32_t blockSize, int8_t scaleShift, uint32_t flags) {
  LinkData(block, blockSize);
  SetByteOrder(false);
  uint16_t magic = 0;
  if (Read16(&magic) == 0 || magic != kMain) return YLDR_NOTFORMAT;
  if (surface == nullptr) return YLDR_BADARGUMENT;

  auto* scan = new (std::nothrow) Scan{};
  if (scan == nullptr) return YLDR_NOMEMORY;
  Scan& s = *scan;
  s.data = data;
  s.size = size;
  // The main chunk's length is not trusted further than the data.
  uint32_t mainEnd = size;
  if (size >= 6) {
    const uint32_t length = Le32(data + 2);
    if (length >= 6 && length <= size) mainEnd = length;
  }
  Chunks top(s, 6, mainEnd);  // the editor chunk, wherever it lies among the version and key-frame chunks
  uint16_t id;
  uint32_t content, chunkEnd;
  while (top.Next(id, content, chunkEnd))
    if (id == kEditor) ReadEditor(s, content, chunkEnd);
  if (s.damaged) {
    delete scan;
    return YLDR_DAMAGED;
  }

  const uint32_t objects = s.objectCount < kMaxObjects ? s.objectCount : kMaxObjects;
  YLDR_3DCALLBACKINFO info{};
  info.flags = flags;
  info.vertexTexels = 1;
  for (uint32_t i = 0; i < objects; ++i) {
    info.vertexCount += s.objects[i].vertexCount;
    info.polygonCount += s.objects[i].faceCount;
  }
  uint32_t result = surface->LdrOnCreate(&info);

  uint8_t batch[1024];
  uint16_t faces[256];
  uint32_t firstVertex = 0, firstFace = 0;
  for (uint32_t i = 0; i < objects && result == YLDR_OK; ++i) {
    const Object& o = s.objects[i];
    info.vertexIndex = firstVertex;
    for (uint32_t k = 0; k < o.vertexCount && result == YLDR_OK;) {
      const uint32_t n = o.vertexCount - k < 85 ? o.vertexCount - k : 85;
      for (uint32_t j = 0; j < n * 3; ++j)
        StoreI32(batch + 4 * j, ModelCoordinate(Le32(data + o.vertices + k * 12 + 4 * j), scaleShift));
      info.data = batch;
      info.dataSize = n * 12;
      result = surface->LdrOnVertexStream(&info);
      k += n;
    }
    info.polygonIndex = firstFace;
    for (uint32_t k = 0; k < o.faceCount && result == YLDR_OK;) {
      const uint32_t n = o.faceCount - k < 64 ? o.faceCount - k : 64;
      for (uint32_t j = 0; j < n; ++j) {
        const uint8_t* f = data + o.faces + (k + j) * 8;
        uint32_t corner[3];
        bool inside = true;
        for (int c = 0; c < 3; ++c) {
          corner[c] = Le16(f + 2 * c);
          inside = inside && corner[c] < o.vertexCount;
        }
        // A face naming a vertex of no vertex of its object keeps its
        // place but is not stored (the surface skips such indices).
        for (int c = 0; c < 3; ++c) StoreU32(batch + 16 * j + 4 * c, inside ? firstVertex + corner[c] : 0xFFFFFFFFu);
        StoreU32(batch + 16 * j + 12, 0xFFFFFF);
      }
      info.data = batch;
      info.dataSize = n * 16;
      result = surface->LdrOnPolygonStream(&info);
      k += n;
    }
    // Texture coordinates for the vertices the list covers.
    const uint32_t texels = o.texelCount < o.vertexCount ? o.texelCount : o.vertexCount;
    info.texelIndex = firstVertex;
    for (uint32_t k = 0; k < texels && result == YLDR_OK;) {
      const uint32_t n = texels - k < 85 ? texels - k : 85;
      for (uint32_t j = 0; j < n; ++j) {
        const uint8_t* t = data + o.texels + (k + j) * 8;
        for (int c = 0; c < 2; ++c)
          StoreI32(batch + 12 * j + 4 * c,
                   NudgeTexel(static_cast<uint32_t>(ClassYMath::FloatToFixed(Le32(t + 4 * c), 16)) + 0x10000u));
        StoreI32(batch + 12 * j + 8, 1);
      }
      info.data = batch;
      info.dataSize = n * 12;
      result = surface->LdrOnTexelStream(&info);
      k += n;
    }
    for (uint32_t g = 0; g < o.groupCount && result == YLDR_OK; ++g) {
      const Group& group = o.groups[g];
      for (uint32_t k = 0; k < group.count && result == YLDR_OK;) {
        const uint32_t n = group.count - k < 256 ? group.count - k : 256;
        // Indices past the object's faces would colour another object's:
        // each ends a run and is left out.
        uint32_t at = 0;
        for (uint32_t j = 0; j <= n && result == YLDR_OK; ++j) {
          const uint16_t face = j < n ? Le16(data + group.faces + (k + j) * 2) : 0xFFFF;
          if (j < n && face < o.faceCount) {
            faces[at++] = face;
            continue;
          }
          result = StreamColourRuns(surface, &info, faces, at, firstFace, s.materials[group.material].colour);
          at = 0;
        }
        k += n;
      }
    }
    firstVertex += o.vertexCount;
    firstFace += o.faceCount;
  }
  delete scan;
  return result;
}

uint32_t YLoader_Register3DS(ClassYDisplay* display) { return YLoader_Register(display, new (std::nothrow) YLoader_3DS); }
