// Y3DSurface: vertex layout, creation and freeing, the model matrix,
// locking and the vertex and polygon accessors.
#include "loaders/ysurf_3d.h"

#include <cstring>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_math.h"
#include "foundation/ymod_memory.h"
#include "graphics/ymod_dsp.h"
#include "loaders/yldr_base.h"
#include "loaders/ysurf_3d_detail.h"

using namespace y3d_detail;

namespace {

// Bytes of each component of one vertex.
constexpr uint32_t kPositionBytes = 12, kNormalBytes = 4, kColorBytes = 4, kTexCoordBytes = 8;
// Per triangle: three u16 vertex indices, a draw-list entry, a screen record
// of at most 12 words.
constexpr uint32_t kPolygonBytes = 6, kDrawEntryBytes = 4, kRecordBytes = 48;

// SetNormal's scale without 3D hardware: an i8 normal of length 127 is kept
// at length 88, leaving headroom for the lighting products.
int8_t SoftwareNormal(int8_t v) { return static_cast<int8_t>(v * 88 / 128); }

// Writes the colour low byte first, so LoadColor's Le32 reads the same value back on any host; for
// 0xAABBGGRR the bytes land as RR, GG, BB, AA.
void StoreColor(uint8_t* p, uint32_t colour) {
  p[0] = static_cast<uint8_t>(colour);
  p[1] = static_cast<uint8_t>(colour >> 8);
  p[2] = static_cast<uint8_t>(colour >> 16);
  p[3] = static_cast<uint8_t>(colour >> 24);
}

uint32_t LoadColor(const uint8_t* p) { return Le32(p); }

}  // namespace

// Offsets of -1 mark every component absent and a polygon capacity of 0 reads as not created; with
// no blockOwner, AllocBlock refuses everything until Create links a memory module.
Y3DSurface::Y3DSurface()
    : coreData(nullptr),
      joints(nullptr),
      viewMatrix(nullptr),
      modelMatrix{},
      exportMatrix{},
      drawList(nullptr),
      polygons(nullptr),
      vertexData(nullptr),
      animatedData(nullptr),
      screenPolygons(nullptr),
      positionOffset(-1),
      texCoordOffset(-1),
      normalOffset(-1),
      colorOffset(-1),
      positionStride(0),
      texCoordStride(0),
      normalStride(0),
      colorStride(0),
      polygonCapacity(0),
      vertexCapacity(0),
      polygonsInUse(0),
      verticesInUse(0),
      jointCount(0),
      vertexDataSize(0),
      lockCount(0),
      dirty(0),
      animated(0),
      normalsPending(0),
      skeletonDirty(0),
      blockOwner(nullptr) {
  // The matrix starts as the identity, so the transforms and Reset work from a known matrix even
  // before Create.
  ClassYMath::MatrixLoadIdentity(modelMatrix);
}

Y3DSurface::~Y3DSurface() { Free(); }

// The size arrives as 64 bits so Create can multiply counts without wrapping; anything over
// YLDR_MAXBLOCK is refused before the narrowing cast. For example, 65535 vertices with all
// components take 65535 x 28 = 1,834,980 bytes.
void* Y3DSurface::AllocBlock(uint64_t size) {
  if (blockOwner == nullptr || size == 0 || size > YLDR_MAXBLOCK) return nullptr;
  return blockOwner->AllocList(static_cast<uint32_t>(size));
}

// Blocks go back to blockOwner, the module that gave them, not to whatever coreData links now.
void Y3DSurface::FreeBlock(void* block) {
  if (block != nullptr && blockOwner != nullptr) blockOwner->DeAllocList(block);
}

bool Y3DSurface::Hardware() const {
  return coreData != nullptr && coreData->display != nullptr && coreData->display->gl != nullptr;
}

// Without a driver the model is always fixed point; with one, only when the display reports
// glFixedPoint as 1.
bool Y3DSurface::FixedPoint() const { return Hardware() ? coreData->display->glFixedPoint == 1 : true; }

void Y3DSurface::Free() {
  // An outstanding lock is dropped and the model marked changed, so a later Unlock finds lockCount
  // 0 and returns early.
  if (lockCount != 0) {
    dirty = 1;
    lockCount = 0;
  }
  ReleaseJoints();
  FreeBlock(screenPolygons);
  FreeBlock(drawList);
  FreeBlock(polygons);
  FreeBlock(vertexData);
  FreeBlock(animatedData);
  // Pointers are cleared so that a second Free, such as the destructor's after an explicit Free,
  // gives nothing back twice.
  screenPolygons = nullptr;
  drawList = nullptr;
  polygons = nullptr;
  vertexData = nullptr;
  animatedData = nullptr;
  // Nothing is left to describe: a freed model reads as never created.
  positionOffset = texCoordOffset = normalOffset = colorOffset = -1;
  positionStride = texCoordStride = normalStride = colorStride = 0;
  vertexCapacity = polygonCapacity = 0;
  verticesInUse = polygonsInUse = 0;
  vertexDataSize = 0;
  animated = skeletonDirty = 0;
}

uint32_t Y3DSurface::Create(uint32_t vertices, uint32_t polygonCount, uint32_t flags) {
  if (IsCreated()) Free();
  // These checks come after the Free above, so a refused Create still leaves any earlier model
  // freed.
  if (vertices == 0 || polygonCount == 0) return YLDR_BADARGUMENT;
  // Triangles and draw-list entries hold u16 indices.
  if (vertices > Y3DS_MAXVERTICES || polygonCount > Y3DS_MAXPOLYGONS) return YLDR_BADARGUMENT;
  if (coreData == nullptr || coreData->memory == nullptr) return YLDR_BADARGUMENT;
  // The old buffers must go back to the old owner before blockOwner changes, because FreeBlock
  // uses whichever owner is current.
  if (blockOwner != coreData->memory) {
    Free();  // whatever an earlier module gave goes back to it first
    blockOwner = coreData->memory;
  }

  const bool normals = (flags & Y3DS_NONORMALS) == 0;
  const bool colours = (flags & Y3DS_NOCOLORS) == 0;
  const bool texCoords = (flags & Y3DS_NOTEXCOORDS) == 0;
  const uint32_t vertexBytes =
      kPositionBytes + (normals ? kNormalBytes : 0) + (colours ? kColorBytes : 0) + (texCoords ? kTexCoordBytes : 0);
  // Bytes per vertex: 12 for the position alone, 28 with normals, colours and texture coordinates.
  const uint64_t blockSize = uint64_t{vertices} * vertexBytes;
  vertexData = static_cast<uint8_t*>(AllocBlock(blockSize));
  polygons = static_cast<uint16_t*>(AllocBlock(uint64_t{polygonCount} * kPolygonBytes));
  bool missing = vertexData == nullptr || polygons == nullptr;
  // Screen records and the draw list serve only software rendering; with a 3D driver they stay
  // null.
  if (!Hardware()) {
    drawList = AllocBlock(uint64_t{polygonCount} * kDrawEntryBytes);
    screenPolygons = static_cast<int32_t*>(AllocBlock(uint64_t{polygonCount} * kRecordBytes));
    missing = missing || drawList == nullptr || screenPolygons == nullptr;
  }
  // Any failed allocation frees those that succeeded, leaving the capacities at 0 so the model
  // reads as not created.
  if (missing) {
    Free();
    return YLDR_DAMAGED;
  }

  std::memset(vertexData, 0, static_cast<size_t>(blockSize));
  positionOffset = 0;
  // Planar layout for 100 vertices with every component: positions at 0 (stride 12), normals at
  // 1200 (stride 4), colours at 1600 (stride 4), texture coordinates at 2000 (stride 8), 2800
  // bytes in all. Interleaved, every stride is 28 and the offsets are 12, 16 and 20.
  if ((flags & Y3DS_PLANAR) != 0) {
    uint32_t at = vertices * kPositionBytes;
    positionStride = kPositionBytes;
    if (normals) normalOffset = static_cast<int32_t>(at), normalStride = kNormalBytes, at += vertices * kNormalBytes;
    if (colours) colorOffset = static_cast<int32_t>(at), colorStride = kColorBytes, at += vertices * kColorBytes;
    if (texCoords) texCoordOffset = static_cast<int32_t>(at), texCoordStride = kTexCoordBytes;
  } else {
    uint32_t at = kPositionBytes;
    positionStride = vertexBytes;
    if (normals) normalOffset = static_cast<int32_t>(at), normalStride = vertexBytes, at += kNormalBytes;
    if (colours) colorOffset = static_cast<int32_t>(at), colorStride = vertexBytes, at += kColorBytes;
    if (texCoords) texCoordOffset = static_cast<int32_t>(at), texCoordStride = vertexBytes;
  }
  // Colours start as opaque white, the same value GetVertex reports for a model without colours.
  if (colours)
    for (uint32_t i = 0; i < vertices; ++i) StoreColor(At(vertexData, colorOffset, colorStride, i), 0xFFFFFFFFu);

  ClassYMath::MatrixLoadIdentity(modelMatrix);
  std::memset(polygons, 0, size_t{polygonCount} * kPolygonBytes);
  vertexCapacity = vertices;
  polygonCapacity = polygonCount;
  vertexDataSize = static_cast<uint32_t>(blockSize);
  // The display sets the view matrix before drawing; a fresh model holds none, and no vertex or
  // triangle is in use yet.
  viewMatrix = nullptr;
  verticesInUse = polygonsInUse = 0;
  dirty = 0;
  return YLDR_OK;
}

// Marks the model changed so that Reset restores the identity.
void Y3DSurface::MultiplyModel(const int32_t m[16]) {
  ClassYMath::MatrixMultiply(modelMatrix, m);
  dirty = 1;
}

void Y3DSurface::Rotate(int32_t x, int32_t y, int32_t z) {
  if (!IsCreated() || (x == 0 && y == 0 && z == 0)) return;
  if (coreData == nullptr || coreData->math == nullptr) return;
  int32_t m[16];
  ClassYMath::MatrixLoadIdentity(m);
  // Angles are cut to 16 bits before they reach the math module.
  coreData->math->MatrixSetRotate(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z), m);
  MultiplyModel(m);
}

void Y3DSurface::Scale(int32_t x, int32_t y, int32_t z) {
  // 0x10000 is 1.0 in 16.16, so a unit scale changes nothing. Shifting right by 4 turns 2.0
  // (0x20000) into 0x2000, which is 2.0 in 20.12 where 4096 is 1.0.
  if (!IsCreated() || (x == 0x10000 && y == 0x10000 && z == 0x10000)) return;
  int32_t m[16];
  ClassYMath::MatrixLoadIdentity(m);
  m[0] = x >> 4;  // 16.16 factors to 20.12
  m[5] = y >> 4;
  m[10] = z >> 4;
  MultiplyModel(m);
}

void Y3DSurface::Translate(int32_t x, int32_t y, int32_t z) {
  if (!IsCreated() || (x == 0 && y == 0 && z == 0)) return;
  int32_t m[16];
  ClassYMath::MatrixLoadIdentity(m);
  ClassYMath::MatrixSetTranslate(x, y, z, m);
  MultiplyModel(m);
}

void Y3DSurface::Reset() {
  if (!IsCreated() || dirty == 0) return;
  ClassYMath::MatrixLoadIdentity(modelMatrix);
  dirty = 0;
}

// exportMatrix is refreshed only for fixed point; otherwise it keeps what it last held. The lock
// count rises either way, and every BeginWrite needs a matching Unlock or EndWrite.
void Y3DSurface::BeginWrite() {
  if (FixedPoint()) {
    // The 20.12 matrix in 16.16 for a driver; the translation stays in model units.
    for (int i = 0; i < 12; ++i) exportMatrix[i] = static_cast<int32_t>(static_cast<uint32_t>(modelMatrix[i]) << 4);
    for (int i = 12; i < 15; ++i) exportMatrix[i] = modelMatrix[i];
    exportMatrix[15] = 0x10000;
  }
  ++lockCount;
}

// The posed copy is described only when the caller asks, a pose exists and its buffer is
// allocated. Absent components stay null with stride 0 through the memset, and the lock taken here
// is released only by Unlock.
uint32_t Y3DSurface::Lock(Y3DSURFACEINFO* info, bool usePose) {
  if (info == nullptr || !IsCreated()) return 0;
  uint8_t* base = usePose && animated != 0 && animatedData != nullptr ? animatedData : vertexData;
  std::memset(info, 0, sizeof *info);
  info->vertices = base + positionOffset;
  info->vertexStride = positionStride;
  if (normalOffset != -1) info->normals = base + normalOffset, info->normalStride = normalStride;
  if (colorOffset != -1) info->colors = base + colorOffset, info->colorStride = colorStride;
  if (texCoordOffset != -1) info->texCoords = base + texCoordOffset, info->texCoordStride = texCoordStride;
  info->polygons = polygons;
  info->matrix = exportMatrix;
  info->hasPolygons = 1;
  info->fixedPoint = FixedPoint() ? 1 : 0;
  BeginWrite();
  return 1;
}

void Y3DSurface::Unlock() {
  if (lockCount == 0) return;
  // Only the outermost release marks the model changed: a setter run inside a held Lock leaves
  // dirty to that Lock's own Unlock.
  if (--lockCount == 0) dirty = 1;
}

// A vertex past those in use reads as zeros with white colour; texture coordinates are read only
// in fixed point, so with a float driver u and v stay 0.
void Y3DSurface::GetVertex(uint32_t index, YVERTEX3D* out) {
  if (out == nullptr) return;
  std::memset(out, 0, sizeof *out);
  out->color = 0xFFFFFFFFu;
  if (!IsCreated() || index >= verticesInUse) return;
  const uint8_t* p = At(vertexData, positionOffset, positionStride, index);
  out->x = LoadI32(p);
  out->y = LoadI32(p + 4);
  out->z = LoadI32(p + 8);
  if (normalOffset != -1) {
    const uint8_t* n = At(vertexData, normalOffset, normalStride, index);
    out->nx = static_cast<int8_t>(n[0]);
    out->ny = static_cast<int8_t>(n[1]);
    out->nz = static_cast<int8_t>(n[2]);
  }
  if (colorOffset != -1) out->color = LoadColor(At(vertexData, colorOffset, colorStride, index));
  if (texCoordOffset != -1 && FixedPoint()) {
    const uint8_t* t = At(vertexData, texCoordOffset, texCoordStride, index);
    out->u = LoadI32(t);
    out->v = LoadI32(t + 4);
  }
}

// Writing past the vertices in use raises the count to index + 1, so any skipped vertices become
// in use with their zero positions and white colour.
void Y3DSurface::SetVertex(uint32_t index, int32_t x, int32_t y, int32_t z) {
  if (!IsCreated() || index >= vertexCapacity) return;
  BeginWrite();
  uint8_t* p = At(vertexData, positionOffset, positionStride, index);
  StoreI32(p, x);
  StoreI32(p + 4, y);
  StoreI32(p + 8, z);
  if (index >= verticesInUse) verticesInUse = index + 1;
  EndWrite();
}

// Without hardware, 127 is stored as 127 x 88 / 128 = 87 and -128 as -88. The vertex counts as in
// use even when the model stores no normals.
void Y3DSurface::SetNormal(uint32_t index, int8_t x, int8_t y, int8_t z) {
  if (!IsCreated() || index >= vertexCapacity) return;
  BeginWrite();
  if (normalOffset != -1) {
    uint8_t* n = At(vertexData, normalOffset, normalStride, index);
    const bool hardware = Hardware();
    n[0] = static_cast<uint8_t>(hardware ? x : SoftwareNormal(x));
    n[1] = static_cast<uint8_t>(hardware ? y : SoftwareNormal(y));
    n[2] = static_cast<uint8_t>(hardware ? z : SoftwareNormal(z));
  }
  if (index >= verticesInUse) verticesInUse = index + 1;
  EndWrite();
}

void Y3DSurface::SetColor(uint32_t index, uint32_t colour) {
  if (!IsCreated() || index >= vertexCapacity) return;
  BeginWrite();
  if (colorOffset != -1) StoreColor(At(vertexData, colorOffset, colorStride, index), colour);
  if (index >= verticesInUse) verticesInUse = index + 1;
  EndWrite();
}

void Y3DSurface::SetTexCoord(uint32_t index, int32_t u, int32_t v) {
  if (!IsCreated() || index >= vertexCapacity) return;
  BeginWrite();
  if (texCoordOffset != -1) {
    uint8_t* t = At(vertexData, texCoordOffset, texCoordStride, index);
    StoreI32(t, u);
    StoreI32(t + 4, v);
  }
  if (index >= verticesInUse) verticesInUse = index + 1;
  EndWrite();
}

void Y3DSurface::SetVertex(uint32_t index, const YVERTEX3D* vertex) {
  if (vertex == nullptr || !IsCreated() || index >= vertexCapacity) return;
  SetVertex(index, vertex->x, vertex->y, vertex->z);
  if (normalOffset != -1)
    SetNormal(index, static_cast<int8_t>(vertex->nx & 0xFF), static_cast<int8_t>(vertex->ny & 0xFF),
              static_cast<int8_t>(vertex->nz & 0xFF));
  if (colorOffset != -1) SetColor(index, vertex->color);
  if (texCoordOffset != -1) SetTexCoord(index, vertex->u, vertex->v);
}

// No IsCreated test is needed: before Create both capacities are 0 and every index is refused.
// Indices below the capacity, at most 65535, fit the u16 slots.
void Y3DSurface::SetPolygon(uint32_t index, uint32_t a, uint32_t b, uint32_t c) {
  if (index >= polygonCapacity || a >= vertexCapacity || b >= vertexCapacity || c >= vertexCapacity) return;
  BeginWrite();
  uint16_t* p = polygons + size_t{index} * 3;
  p[0] = static_cast<uint16_t>(a);
  p[1] = static_cast<uint16_t>(b);
  p[2] = static_cast<uint16_t>(c);
  if (index >= polygonsInUse) polygonsInUse = index + 1;
  EndWrite();
}

// A stored vertex equals the given one when every present component holds
// what SetVertex would store for it: so a found vertex, stored again,
// stays as it was.
bool Y3DSurface::Matches(uint32_t index, const YVERTEX3D* v) const {
  // Normals are compared after the same hardware-dependent scaling SetNormal applies, so a given
  // normal of 127 matches a stored 87 in software.
  const uint8_t* p = At(vertexData, positionOffset, positionStride, index);
  if (LoadI32(p) != v->x || LoadI32(p + 4) != v->y || LoadI32(p + 8) != v->z) return false;
  if (normalOffset != -1) {
    const uint8_t* n = At(vertexData, normalOffset, normalStride, index);
    const int32_t given[3] = {v->nx, v->ny, v->nz};
    for (int k = 0; k < 3; ++k) {
      const int8_t raw = static_cast<int8_t>(given[k] & 0xFF);
      if (static_cast<int8_t>(n[k]) != (Hardware() ? raw : SoftwareNormal(raw))) return false;
    }
  }
  if (colorOffset != -1 && LoadColor(At(vertexData, colorOffset, colorStride, index)) != v->color) return false;
  if (texCoordOffset != -1) {
    const uint8_t* t = At(vertexData, texCoordOffset, texCoordStride, index);
    if (LoadI32(t) != v->u || LoadI32(t + 4) != v->v) return false;
  }
  return true;
}

// Sharing searches only the vertices already in use, so two equal corners that are both new still
// get separate vertices.
void Y3DSurface::SetPolygon(uint32_t index, const YVERTEX3D* a, const YVERTEX3D* b, const YVERTEX3D* c, bool share) {
  if (!IsCreated() || index >= polygonCapacity || a == nullptr || b == nullptr || c == nullptr) return;
  const uint32_t n = verticesInUse;
  const YVERTEX3D* given[3] = {a, b, c};
  uint32_t at[3] = {n, n, n};
  if (share)
    for (int k = 0; k < 3; ++k)
      for (uint32_t i = 0; i < n; ++i)
        if (Matches(i, given[k])) {
          at[k] = i;
          break;
        }
  // New corners are numbered consecutively from n in corner order. With n = 10, a new, b matching
  // vertex 3 and c new, at becomes {10, 3, 11}; with only c new it becomes {x, y, 10}.
  const bool newA = at[0] == n, newB = at[1] == n, newC = at[2] == n;
  if (newA && newB) at[1] = at[0] + 1;
  if (newC) at[2] = newB ? at[1] + 1 : newA ? at[0] + 1 : n;
  // If any corner would fall past the capacity, the whole triangle is refused before any vertex is
  // written.
  if (at[0] >= vertexCapacity || at[1] >= vertexCapacity || at[2] >= vertexCapacity) return;
  for (int k = 0; k < 3; ++k) SetVertex(at[k], given[k]);
  SetPolygon(index, at[0], at[1], at[2]);
}

// This covers only the vertices in use; on a model without colours each SetColor stores nothing.
void Y3DSurface::SetModelColor(uint32_t colour) {
  for (uint32_t i = 0; i < verticesInUse; ++i) SetColor(i, colour);
}

// This changes the given matrix only; no model's dirty flag is touched. A null matrix is ignored.
void Y3DSurface_UpdateMatrixTranslate(int32_t x, int32_t y, int32_t z, int32_t* matrix) {
  if (matrix == nullptr) return;
  int32_t m[16];
  ClassYMath::MatrixLoadIdentity(m);
  ClassYMath::MatrixSetTranslate(x, y, z, m);
  ClassYMath::MatrixMultiply(matrix, m);
}
