#include "loaders/yldr_y3d.h"

#include <cstring>
#include <new>

#include "loaders/yldr_register.h"
#include "loaders/ysurf_3d.h"
#include "loaders/ysurf_3d_detail.h"

using namespace y3d_detail;

namespace {

constexpr uint32_t Tag(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
         uint32_t(uint8_t(t[3])) << 24;
}

constexpr uint32_t kModel = Tag("YMDL"), kVertices = Tag("YVTX"), kTriangles = Tag("YTRI"), kTexCoords = Tag("yTXC"),
                   kNormals = Tag("yNRM"), kColours = Tag("yCOL"), kEnd = Tag("_END");
constexpr uint32_t kModelHeader = 44;

}  // namespace

uint32_t YLoader_Y3D::Start(Y3DSurface* surface, void* block, uint32_t blockSize, int8_t scaleShift, uint32_t flags) {
  LinkData(block, blockSize);
  SetByteOrder(false);
  uint8_t header[12] = {};
  if (ReadStream(header, sizeof header) == 0) return YLDR_DAMAGED;
  if (std::memcmp(header, "Y3D_", 4) != 0 || std::memcmp(header + 4, "QXVR", 4) != 0) return YLDR_NOTFORMAT;
  if (surface == nullptr) return YLDR_BADARGUMENT;

  YLDR_3DCALLBACKINFO info{};
  info.flags = flags;
  info.vertexTexels = info.vertexColors = info.vertexNormals = 1;
  bool created = false;
  uint8_t raw[1024];
  uint8_t batch[1024];

  // Hands the chunk's whole records over in batches: per batch at most
  // perBatch records of inSize file bytes, widened by widen into outSize
  // bytes each, then the callback.
  auto stream = [&](uint32_t avail, uint32_t inSize, uint32_t outSize, uint32_t perBatch, auto widen,
                    uint32_t (Y3DSurface::*callback)(YLDR_3DCALLBACKINFO*)) -> uint32_t {
    for (uint32_t records = avail / inSize; records > 0;) {
      const uint32_t n = records < perBatch ? records : perBatch;
      ReadStream(raw, n * inSize);  // whole records: the chunk was bounded by the data
      for (uint32_t k = 0; k < n; ++k) widen(raw + k * inSize, batch + k * outSize);
      info.data = batch;
      info.dataSize = n * outSize;
      if (uint32_t result = (surface->*callback)(&info)) return result;
      records -= n;
    }
    return YLDR_OK;
  };

  for (bool end = false; !end;) {
    uint32_t tag = 0, chunkSize = 0;
    if (Read32(&tag) == 0 || Read32(&chunkSize) == 0 || chunkSize == 0) break;
    const uint64_t chunkEnd = uint64_t{Tell()} + chunkSize;  // 64 bits: a size near 2^32 must not wrap back
    const uint32_t avail = static_cast<uint32_t>((chunkEnd < size ? chunkEnd : size) - Tell());
    uint32_t result = YLDR_OK;
    if (tag == kModel) {
      if (created) break;  // one file holds one model
      uint8_t m[kModelHeader];
      if (avail < kModelHeader) return YLDR_DAMAGED;
      ReadStream(m, kModelHeader);
      info.vertexCount = Le32(m + 36);
      info.polygonCount = Le32(m + 40);
      if ((result = surface->LdrOnCreate(&info)) != YLDR_OK) return result;
      created = true;
    } else if (tag == kEnd) {
      end = true;
    } else if (!created) {
      // Data before the model header have no model to go to, and must not
      // move the running indices of the model that follows.
    } else if (tag == kVertices) {
      result = stream(
          avail, 12, 12, 85,
          [&](const uint8_t* in, uint8_t* out) {
            for (int c = 0; c < 3; ++c)
              StoreI32(out + 4 * c, ShiftScale(static_cast<int32_t>(Le32(in + 4 * c)), -scaleShift));
          },
          &Y3DSurface::LdrOnVertexStream);
    } else if (tag == kTriangles) {
      result = stream(
          avail, 6, 16, 64,
          [](const uint8_t* in, uint8_t* out) {
            for (int c = 0; c < 3; ++c) StoreU32(out + 4 * c, Le16(in + 2 * c));
            StoreU32(out + 12, 0xFFFFFFFFu);
          },
          &Y3DSurface::LdrOnPolygonStream);
    } else if (tag == kTexCoords) {
      result = stream(
          avail, 8, 12, 85,
          [](const uint8_t* in, uint8_t* out) {
            StoreU32(out, Le32(in));
            StoreU32(out + 4, Le32(in + 4));
            StoreU32(out + 8, 0);
          },
          &Y3DSurface::LdrOnTexelStream);
    } else if (tag == kNormals) {
      // i8 x 256: 127 becomes 32512, about half the 16.16 unit, as the
      // format's files were made for.
      result = stream(
          avail, 3, 12, 85,
          [](const uint8_t* in, uint8_t* out) {
            for (int c = 0; c < 3; ++c) StoreI32(out + 4 * c, static_cast<int8_t>(in[c]) * 256);
          },
          &Y3DSurface::LdrOnNormalStream);
    } else if (tag == kColours) {
      result = stream(
          avail, 4, 4, 256, [](const uint8_t* in, uint8_t* out) { StoreU32(out, Le32(in)); },
          &Y3DSurface::LdrOnColorStream);
    }
    if (result != YLDR_OK) return result;
    if (chunkEnd >= size) break;  // no data remain
    SeekSet(static_cast<uint32_t>(chunkEnd));
  }
  return YLDR_OK;
}

uint32_t YLoader_RegisterY3D(ClassYDisplay* display) { return YLoader_Register(display, new (std::nothrow) YLoader_Y3D); }
