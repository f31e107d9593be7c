// Y3DSurface: loading through the display's loader slots, the reader
// callbacks that store the streamed batches, and smooth normals computed
// from the triangles when a file brings none.
#include <cstring>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_memory.h"
#include "graphics/ymod_dsp.h"
#include "loaders/yldr_base.h"
#include "loaders/ysurf_3d.h"
#include "loaders/ysurf_3d_detail.h"

using namespace y3d_detail;

namespace {

// Records of a batch: dataSize / size, none without data.
uint32_t Records(const YLDR_3DCALLBACKINFO* info, uint32_t size) {
  return info->data != nullptr ? info->dataSize / size : 0;
}
const uint8_t* Record(const YLDR_3DCALLBACKINFO* info, uint32_t size, uint32_t k) {
  return static_cast<const uint8_t*>(info->data) + size_t{k} * size;
}
bool Below(uint32_t first, uint32_t k, uint32_t capacity) { return uint64_t{first} + k < capacity; }

// The walk the texel, colour and normal streams share: per vertex each
// record goes to vertex index + k; per triangle the record's three corner
// parts (cornerBytes apart) go to the triangle's three vertices. Records
// past the capacities are skipped; the index advances by all of them.
template <class Store>
void StoreCorners(YLDR_3DCALLBACKINFO* info, bool perVertex, uint32_t& index, uint32_t vertexRecord,
                  uint32_t triangleRecord, uint32_t cornerBytes, const Y3DSurface& model, Store store) {
  const uint32_t size = perVertex ? vertexRecord : triangleRecord;
  const uint32_t n = Records(info, size);
  for (uint32_t k = 0; k < n; ++k) {
    const uint8_t* r = Record(info, size, k);
    if (perVertex) {
      if (Below(index, k, model.vertexCapacity)) store(index + k, r);
    } else if (Below(index, k, model.polygonCapacity)) {
      const uint16_t* p = model.polygons + size_t{index + k} * 3;
      for (int c = 0; c < 3; ++c) store(p[c], r + cornerBytes * c);
    }
  }
  index += n;
}

// A 16.16 normal component as the stored i8: n x scale / 65536, rounded
// toward zero, its low byte kept.
uint8_t NormalByte(int32_t n, int32_t scale) { return static_cast<uint8_t>((int64_t{n} * scale) / 65536); }

// The largest r with r x r <= n.
uint64_t SquareRoot(uint64_t n) {
  uint64_t root = 0;
  for (uint64_t bit = uint64_t{1} << 31; bit != 0; bit >>= 1) {
    const uint64_t trial = root | bit;
    if (trial * trial <= n) root = trial;
  }
  return root;
}

// (x, y, z) scaled to length 16384; the length is taken of the components
// shifted right by preShift, and each component is multiplied by
// 2^(14 - preShift) before the division, which rounds toward zero.
void Normalize(int64_t& x, int64_t& y, int64_t& z, int preShift) {
  // Components of 32 bits: each square fits 62 bits, their sum 64 unsigned.
  auto square = [&](int64_t c) {
    const uint64_t m = static_cast<uint64_t>(c < 0 ? -Asr(c, preShift) : Asr(c, preShift));
    return m * m;
  };
  const int64_t length = static_cast<int64_t>(SquareRoot(square(x) + square(y) + square(z)));
  if (length < 1) {
    x = y = z = 0;
    return;
  }
  auto scale = [&](int64_t c) { return preShift <= 14 ? c * (int64_t{1} << (14 - preShift)) : Asr(c, preShift - 14); };
  x = scale(x) / length;
  y = scale(y) / length;
  z = scale(z) / length;
}

// The shift that brings the largest magnitude of the three under 2^14:
// p - 13 for the highest set bit p from 31 down to 14, else 0.
int PreShift(int32_t x, int32_t y, int32_t z) {
  const uint32_t m = static_cast<uint32_t>(ClassYMath::Abs(x)) | static_cast<uint32_t>(ClassYMath::Abs(y)) |
                     static_cast<uint32_t>(ClassYMath::Abs(z));
  for (int p = 31; p >= 14; --p)
    if ((m >> p) & 1) return p - 13;
  return 0;
}

// The normal pass over a block: triangles whose corners all lie below
// readable count; normals are written for vertices below vertices. One
// pass sums each triangle's cross product into its corners.
void PolygonNormals(uint8_t* block, const uint16_t* polygons, uint32_t positionOffset, uint32_t normalOffset,
                    uint32_t vertices, uint32_t readable, uint32_t polygonCount, uint32_t positionStride,
                    uint32_t normalStride, bool hardware) {
  if (block == nullptr || polygons == nullptr || vertices == 0) return;
  // Per vertex: the three sums (32-bit, wrapping) and the triangle count.
  auto* sums = static_cast<uint32_t*>(ClassYMemory::Alloc(static_cast<uint32_t>(uint64_t{vertices} * 16)));
  if (sums == nullptr) return;
  std::memset(sums, 0, size_t{vertices} * 16);
  auto position = [&](uint32_t v, int k) {
    return static_cast<uint32_t>(LoadI32(block + positionOffset + uint64_t{positionStride} * v + 4 * k));
  };
  for (uint32_t t = 0; t < polygonCount; ++t) {
    const uint16_t* p = polygons + size_t{t} * 3;
    const uint32_t a = p[0], b = p[1], c = p[2];
    if (a >= readable || b >= readable || c >= readable) continue;
    uint32_t e[3], f[3];  // A - C and C - B
    for (int k = 0; k < 3; ++k) {
      e[k] = position(a, k) - position(c, k);
      f[k] = position(c, k) - position(b, k);
    }
    const uint32_t cross[3] = {e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2], e[0] * f[1] - e[1] * f[0]};
    const uint32_t corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
      const uint32_t v = corners[k];
      if (v >= vertices || (k > 0 && v == corners[0]) || (k == 2 && v == corners[1])) continue;
      uint32_t* s = sums + size_t{v} * 4;
      s[0] += cross[0];
      s[1] += cross[1];
      s[2] += cross[2];
      s[3] += 1;
    }
  }
  for (uint32_t v = 0; v < vertices; ++v) {
    const uint32_t* s = sums + size_t{v} * 4;
    if (s[3] == 0) continue;  // on no triangle: the normal stays
    const int32_t count = static_cast<int32_t>(s[3]);
    const int32_t nx = static_cast<int32_t>(s[0]) / count, ny = static_cast<int32_t>(s[1]) / count,
                  nz = static_cast<int32_t>(s[2]) / count;
    int64_t u[3] = {nx, ny, nz};
    Normalize(u[0], u[1], u[2], PreShift(nx, ny, nz));
    uint8_t* n = block + normalOffset + uint64_t{normalStride} * v;
    for (int k = 0; k < 3; ++k) n[k] = static_cast<uint8_t>(hardware ? Asr(u[k] * -127, 14) : Asr(u[k] * -11, 11));
  }
  ClassYMemory::DeAlloc(sums);
}

}  // namespace

uint32_t Y3DSurface::LoadModel(void* data, uint32_t size, uint8_t, int8_t scaleShift, uint32_t flags) {
  if (coreData == nullptr || coreData->display == nullptr) return YLDR_BADARGUMENT;
  normalsPending = 1;
  const uint32_t result = YLoader_Walk3D(coreData->display->loaders, this, data, size, scaleShift, flags);
  bool computed = false;
  if (result == YLDR_OK && normalsPending != 0 && IsCreated() && normalOffset != -1) {
    CalculateNormals();
    computed = true;
  }
  if (!computed && lockCount != 0) {
    lockCount = 0;
    dirty = 1;
  }
  return result;
}

uint32_t Y3DSurface::LoadModel(const char16_t* fileName, uint8_t colorFormat, int8_t scaleShift, uint32_t flags) {
  if (coreData == nullptr || coreData->memory == nullptr) return YLDR_BADARGUMENT;
  uint8_t* block = nullptr;
  uint32_t size = 0;
  const uint32_t read = YLoader_ReadFile(coreData->memory, fileName, block, size);
  if (read != YLDR_OK) return read;
  const uint32_t result = LoadModel(block, size, colorFormat, scaleShift, flags);
  coreData->memory->DeAllocList(block);
  return result;
}

void Y3DSurface::CalculateNormals() {
  if (!IsCreated() || normalOffset == -1) return;
  BeginWrite();
  PolygonNormals(vertexData, polygons, static_cast<uint32_t>(positionOffset), static_cast<uint32_t>(normalOffset),
                 verticesInUse, vertexCapacity, polygonsInUse, positionStride, normalStride, Hardware());
  EndWrite();
}

void Y3DSurface_PolygonNormals(uint8_t* block, const uint16_t* polygons, uint32_t positionOffset, uint32_t normalOffset,
                               uint32_t vertices, uint32_t polygonCount, uint32_t positionStride, uint32_t normalStride,
                               bool hardware) {
  PolygonNormals(block, polygons, positionOffset, normalOffset, vertices, vertices, polygonCount, positionStride,
                 normalStride, hardware);
}

void Y3DSurface_Normalize_exp(int32_t& x, int32_t& y, int32_t& z, int32_t preShift) {
  int64_t v[3] = {x, y, z};
  Normalize(v[0], v[1], v[2], preShift > 0 && preShift < 32 ? preShift : 0);
  x = static_cast<int32_t>(v[0]);
  y = static_cast<int32_t>(v[1]);
  z = static_cast<int32_t>(v[2]);
}

uint32_t Y3DSurface::LdrOnCreate(YLDR_3DCALLBACKINFO* info) {
  if (info == nullptr) return YLDR_BADARGUMENT;
  return Create(info->vertexCount, info->polygonCount, info->flags);
}

uint32_t Y3DSurface::LdrOnVertexStream(YLDR_3DCALLBACKINFO* info) {
  if (info == nullptr) return YLDR_BADARGUMENT;
  const uint32_t n = Records(info, 12);
  for (uint32_t k = 0; k < n; ++k) {
    if (!IsCreated() || !Below(info->vertexIndex, k, vertexCapacity)) continue;
    const uint8_t* r = Record(info, 12, k);
    SetVertex(info->vertexIndex + k, LoadI32(r), LoadI32(r + 4), LoadI32(r + 8));
  }
  info->vertexIndex += n;
  return YLDR_OK;
}

uint32_t Y3DSurface::LdrOnPolygonStream(YLDR_3DCALLBACKINFO* info) {
  if (info == nullptr) return YLDR_BADARGUMENT;
  const uint32_t n = Records(info, 16);
  for (uint32_t k = 0; k < n; ++k) {
    if (!Below(info->polygonIndex, k, polygonCapacity)) continue;
    const uint8_t* r = Record(info, 16, k);
    SetPolygon(info->polygonIndex + k, LoadU32(r), LoadU32(r + 4), LoadU32(r + 8));  // checks the corners
  }
  info->polygonIndex += n;
  return YLDR_OK;
}

uint32_t Y3DSurface::LdrOnTexelStream(YLDR_3DCALLBACKINFO* info) {
  if (info == nullptr) return YLDR_BADARGUMENT;
  if (texCoordOffset == -1) return YLDR_OK;
  // Without 3D hardware v is kept negated: the texture spans run downwards.
  const bool hardware = Hardware();
  auto store = [&](uint32_t vertex, const uint8_t* uv) {
    uint8_t* t = At(vertexData, texCoordOffset, texCoordStride, vertex);
    StoreI32(t, LoadI32(uv));
    StoreI32(t + 4, hardware ? LoadI32(uv + 4) : WrapNeg(LoadI32(uv + 4)));
  };
  StoreCorners(info, info->vertexTexels != 0, info->texelIndex, 12, 24, 8, *this, store);
  return YLDR_OK;
}

uint32_t Y3DSurface::LdrOnColorStream(YLDR_3DCALLBACKINFO* info) {
  if (info == nullptr) return YLDR_BADARGUMENT;
  if (colorOffset == -1) return YLDR_OK;
  auto store = [&](uint32_t vertex, const uint8_t* colour) {
    const uint32_t c = LoadU32(colour);  // 0xAABBGGRR, kept as bytes R, G, B, A
    uint8_t* to = At(vertexData, colorOffset, colorStride, vertex);
    for (int k = 0; k < 4; ++k) to[k] = static_cast<uint8_t>(c >> (8 * k));
  };
  StoreCorners(info, info->vertexColors != 0, info->colorIndex, 4, 4, 0, *this, store);
  return YLDR_OK;
}

uint32_t Y3DSurface::LdrOnNormalStream(YLDR_3DCALLBACKINFO* info) {
  if (info == nullptr) return YLDR_BADARGUMENT;
  if (normalOffset == -1) return YLDR_OK;
  normalsPending = 0;  // the file brings normals: keep them
  const int32_t scale = Hardware() ? 127 : 88;
  auto store = [&](uint32_t vertex, const uint8_t* xyz) {
    uint8_t* n = At(vertexData, normalOffset, normalStride, vertex);
    for (int c = 0; c < 3; ++c) n[c] = NormalByte(LoadI32(xyz + 4 * c), scale);
  };
  StoreCorners(info, info->vertexNormals != 0, info->normalIndex, 12, 36, 12, *this, store);
  return YLDR_OK;
}
