#include "loaders/ysurf_3d.h"

#include <cmath>
#include <cstddef>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_memory.h"
#include "graphics/ymod_dsp.h"
#include "loaders/yldr_base.h"

namespace {

// Screen records of the widest layout (textured: 12 words) and the draw list
// (a u16 index and an i16 depth per entry).
constexpr uint32_t kRecordWords = 12;
constexpr uint32_t kMaxPolygons = 65536;  // draw-list indices are 16 bits

}  // namespace

Y3DSurface::Y3DSurface()
    : coreData(nullptr),
      viewMatrix(nullptr),
      drawList(nullptr),
      screenPolygons(nullptr),
      texCoordOffset(-1),
      normalOffset(-1),
      polygonCapacity(0),
      vertexCapacity(0),
      polygonsInUse(0) {}

Y3DSurface::~Y3DSurface() { Free(); }

void Y3DSurface::Free() {
  ClassYMemory::DeAlloc(screenPolygons);
  ClassYMemory::DeAlloc(drawList);
  screenPolygons = nullptr;
  drawList = nullptr;
  polygonCapacity = vertexCapacity = polygonsInUse = 0;
  texCoordOffset = normalOffset = -1;
}

uint32_t Y3DSurface::Create(uint32_t vertexCount, uint32_t polygonCount, uint32_t) {
  if (vertexCount == 0 || polygonCount == 0 || polygonCount > kMaxPolygons) return 4;
  Free();
  screenPolygons = static_cast<int32_t*>(
      ClassYMemory::Alloc(static_cast<uint32_t>(static_cast<size_t>(polygonCount) * kRecordWords * 4)));
  drawList = ClassYMemory::Alloc(polygonCount * 4);
  if (screenPolygons == nullptr || drawList == nullptr) {
    Free();
    return 1;
  }
  polygonCapacity = polygonCount;
  vertexCapacity = vertexCount;
  return 0;
}

uint32_t Y3DSurface::LoadModel(void* data, uint32_t size, uint8_t, int8_t scaleShift, uint32_t flags) {
  if (coreData == nullptr || coreData->display == nullptr) return YLDR_BADARGUMENT;
  return YLoader_Walk3D(coreData->display->loaders, this, data, size, scaleShift, flags);
}

uint32_t Y3DSurface::LoadModel(const char16_t* name, uint8_t videoType, int8_t scaleShift, uint32_t flags) {
  if (coreData == nullptr || coreData->memory == nullptr) return YLDR_BADARGUMENT;
  uint8_t* block = nullptr;
  uint32_t size = 0;
  const uint32_t read = YLoader_ReadFile(coreData->memory, name, block, size);
  if (read != YLDR_OK) return read;
  const uint32_t result = LoadModel(block, size, videoType, scaleShift, flags);
  coreData->memory->DeAllocList(block);
  return result;
}

void Y3DSurface_Normalize_exp(int32_t& x, int32_t& y, int32_t& z, int32_t shift) {
  int64_t vx = x, vy = y, vz = z;
  if (shift > 0 && shift < 32) {
    vx >>= shift;
    vy >>= shift;
    vz >>= shift;
  }
  const double length = std::sqrt(double(vx * vx + vy * vy + vz * vz));
  if (length == 0) {
    x = y = z = 0;
    return;
  }
  x = static_cast<int32_t>(std::lround(vx * 16384.0 / length));
  y = static_cast<int32_t>(std::lround(vy * 16384.0 / length));
  z = static_cast<int32_t>(std::lround(vz * 16384.0 / length));
}

int32_t Y3DSurface_Perspective_exp(int32_t& outX, int32_t& outY, int32_t x, int32_t y, int32_t z, int32_t scale) {
  const int64_t divisor = z == -32768 ? 65537 : 32768 - static_cast<int64_t>(z);
  if (divisor <= 0) {
    outX = outY = 0;
    return 0;
  }
  const int64_t d = 0x800000 / divisor;
  // The products overflow 32 bits for near points: take them in 64.
  outX = static_cast<int32_t>((d * scale * x) >> 1);
  outY = static_cast<int32_t>((d * scale * y) >> 1);
  return static_cast<int32_t>(d);
}
