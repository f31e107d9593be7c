// Y3DSurface::PrepareRender: the model's triangles as screen records for
// Y2DSurface::Render, in painter's order. Integer arithmetic throughout:
// products of a matrix element and a coordinate are taken in 64 bits and
// shifted by 12 one by one, then kept as the 32-bit values they stand for.
#include <cstring>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_math.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ysurf_2dbase.h"
#include "loaders/ysurf_3d.h"
#include "loaders/ysurf_3d_detail.h"

using namespace y3d_detail;

namespace {

struct DrawEntry {
  uint16_t record;
  int16_t depth;
};
static_assert(sizeof(DrawEntry) == 4, "a draw-list entry is two half-words");

// d = 0x800000 / (32768 - z) rounded toward zero; z = -32768 divides by
// 65537 (65536 would give 128, one step past the rest of the range).
int64_t PerspectiveDivisor(int32_t z) { return z == -32768 ? 65537 : 32768 - int64_t{z}; }

// One screen coordinate: (d x perspective x c) >> 1. With d = 256 at z 0
// the unit is 12.20 screen pixels per model unit times perspective / 8192;
// Y2DSurface::Render reads the records as 12.20. d x perspective is the
// 32-bit factor; its product with the coordinate is taken in 64 bits, as
// near points pass 2^31 before the halving.
int32_t Project(int64_t d, int32_t perspective, int32_t c) {
  const int32_t f = Wrap32(d * perspective);
  return Wrap32((int64_t{f} * c) >> 1);
}

// The depth key of a triangle, clamped to the i16 of the draw list.
int16_t DepthKey(int32_t za, int32_t zb, int32_t zc) {
  const int64_t ab = int64_t{za} + zb;
  const int64_t key = ab + (ab + zc) / 4;
  return static_cast<int16_t>(key < -32768 ? -32768 : key > 32767 ? 32767 : key);
}

// Ascending by depth key, in place: a max-heap over entries 0..n-1 with the
// children of i at 2i + 1 and 2i + 2.
void SiftDown(DrawEntry* e, uint32_t i, uint32_t n) {
  for (;;) {
    uint32_t child = 2 * i + 1;
    if (child >= n) return;
    if (child + 1 < n && e[child + 1].depth > e[child].depth) ++child;
    if (e[child].depth <= e[i].depth) return;
    const DrawEntry t = e[i];
    e[i] = e[child];
    e[child] = t;
    i = child;
  }
}

void HeapSort(DrawEntry* e, uint32_t n) {
  if (n < 2) return;
  for (uint32_t i = n / 2; i-- > 0;) SiftDown(e, i, n);
  for (uint32_t last = n - 1; last > 0; --last) {
    const DrawEntry t = e[0];
    e[0] = e[last];
    e[last] = t;
    SiftDown(e, 0, last);
  }
}

// 6, 7, 8, 9 or 10 for a side of 64 to 1024 texels that is a power of two, else -1.
int PowerOfTwo(uint32_t side) {
  for (int k = 6; k <= 10; ++k)
    if (side == (1u << k)) return k;
  return -1;
}

}  // namespace

uint32_t Y3DSurface::PrepareRender(bool light, bool colour, bool gouraud, bool texture, bool cull) {
  if (!IsCreated() || polygonsInUse == 0 || drawList == nullptr || screenPolygons == nullptr) return 0;
  ClassYDisplay* display = coreData != nullptr ? coreData->display : nullptr;
  const uint8_t* base = animatedData != nullptr && animated != 0 ? animatedData : vertexData;

  // Model first, then the view.
  int32_t m[16];
  if (viewMatrix != nullptr) {
    std::memcpy(m, viewMatrix, sizeof m);
    ClassYMath::MatrixMultiply(m, modelMatrix);
  } else {
    std::memcpy(m, modelMatrix, sizeof m);
  }

  // Lights shine only on a model with normals.
  const YLIGHTSOURCE* lights[8];
  uint32_t lightCount = 0;
  if (light && normalOffset != -1 && display != nullptr && display->lights != nullptr)
    for (int i = 0; i < 8; ++i)
      if ((display->lights[i].enabled & 0xFF) != 0) lights[lightCount++] = &display->lights[i];

  // Texture coordinates take the record's six colour words: texturing
  // outranks colour.
  int logW = -1, logH = -1;
  uint32_t texW = 0, texH = 0;
  if (texture) {
    colour = false;
    if (texCoordOffset == -1 || display == nullptr || display->texture == nullptr) return 0;
    texW = display->texture->GetWidth();
    texH = display->texture->GetHeight();
    if (texW == 0 || texH == 0) return 0;
    logW = PowerOfTwo(texW);
    logH = PowerOfTwo(texH);
    if (logW < 0 || logH < 0) logW = logH = -1;
  }
  const uint32_t words = 6 + (texture ? 6 : colour ? (gouraud ? 3 : 1) : 0);
  const bool modelColours = colorOffset != -1;
  const int32_t perspective = display != nullptr ? static_cast<int32_t>(display->perspective) : 0;

  auto normalOf = [&](uint32_t v, int32_t out[3]) {
    const uint8_t* n = At(const_cast<uint8_t*>(base), normalOffset, normalStride, v);
    const int32_t nx = static_cast<int8_t>(n[0]), ny = static_cast<int8_t>(n[1]), nz = static_cast<int8_t>(n[2]);
    for (int c = 0; c < 3; ++c)
      out[c] = Wrap32(MulShift12(m[c], nx) + MulShift12(m[4 + c], ny) + MulShift12(m[8 + c], nz));
  };
  auto colourOf = [&](uint32_t v) {
    return Le32(At(const_cast<uint8_t*>(base), colorOffset, colorStride, v)) & 0xFFFFFF;
  };
  // A vertex's normal lit by the gathered lights, on its colour or on white.
  auto lit = [&](uint32_t v, bool ownColour) {
    const uint32_t c = ownColour ? colourOf(v) : 0xFFFFFF;
    int32_t n[3];
    normalOf(v, n);
    uint32_t result = 0;
    for (int ch = 0; ch < 3; ++ch) {
      const int64_t own = (c >> (8 * ch)) & 0xFF;
      int64_t sum = own * 0x3333;
      for (uint32_t i = 0; i < lightCount; ++i) {
        const YLIGHTSOURCE& l = *lights[i];
        int64_t intensity = (int64_t{l.x} * n[0] + int64_t{l.y} * n[1] - int64_t{l.z} * n[2]) >> 7;
        sum += int64_t((l.colour1 >> (8 * ch)) & 0xFF) * own * 256;  // ambient, whatever the direction
        if (intensity >= 0) {
          if (intensity > 0xFFFF) intensity = 0xFFFF;
          sum += ((int64_t((l.colour2 >> (8 * ch)) & 0xFF) * intensity) >> 8) * own;  // diffuse
        }
      }
      result |= static_cast<uint32_t>(sum < 0x1000000 ? sum >> 16 : 0xFF) << (8 * ch);
    }
    return result;
  };
  auto flatColour = [&](uint32_t a, uint32_t c) -> uint32_t {
    if (lightCount == 0) return modelColours ? colourOf(c) : 0xFFFFFF;
    return modelColours ? lit(c, true) : lit(a, false);
  };
  auto cornerColour = [&](uint32_t v) -> uint32_t {
    if (lightCount == 0) return modelColours ? colourOf(v) : 0xFFFFFF;
    return lit(v, modelColours);
  };
  auto texel = [&](int32_t t, uint32_t side, int log) {
    if (log >= 0) return static_cast<int32_t>(static_cast<uint32_t>(t) << log) >> 6;
    return static_cast<int32_t>((static_cast<uint32_t>(t) * side) >> 6);
  };

  auto* list = static_cast<DrawEntry*>(drawList);
  uint32_t kept = 0;
  for (uint32_t t = 0; t < polygonsInUse; ++t) {
    const uint16_t* p = polygons + size_t{t} * 3;
    const uint32_t v[3] = {p[0], p[1], p[2]};
    if (v[0] >= vertexCapacity || v[1] >= vertexCapacity || v[2] >= vertexCapacity) continue;
    int32_t sx[3], sy[3], sz[3];
    bool visible = true;
    for (int k = 0; k < 3; ++k) {
      const uint8_t* pos = At(const_cast<uint8_t*>(base), positionOffset, positionStride, v[k]);
      const int32_t x = LoadI32(pos), y = LoadI32(pos + 4), z = LoadI32(pos + 8);
      int32_t r[3];
      for (int c = 0; c < 3; ++c)
        r[c] = Wrap32(MulShift12(m[c], x) + MulShift12(m[4 + c], y) + MulShift12(m[8 + c], z) + m[12 + c]);
      // A corner on the eye plane would divide by zero: the triangle is dropped.
      if (r[2] == 32768) {
        visible = false;
        break;
      }
      const int64_t d = 0x800000 / PerspectiveDivisor(r[2]);
      sx[k] = Project(d, perspective, r[0]);
      sy[k] = Project(d, perspective, r[1]);
      sz[k] = r[2];
    }
    if (!visible) continue;
    if (cull) {
      const int64_t area = (Asr(int64_t{sy[2]} - sy[1], 16)) * (Asr(int64_t{sx[0]} - sx[1], 16)) -
                           (Asr(int64_t{sx[2]} - sx[1], 16)) * (Asr(int64_t{sy[0]} - sy[1], 16));
      if (area >= 0) continue;  // facing away, or no area
    }
    int32_t* rec = screenPolygons + size_t{kept} * words;
    for (int k = 0; k < 3; ++k) {
      rec[2 * k] = sx[k];
      rec[2 * k + 1] = sy[k];
    }
    if (texture) {
      for (int k = 0; k < 3; ++k) {
        const uint8_t* uv = At(const_cast<uint8_t*>(base), texCoordOffset, texCoordStride, v[k]);
        rec[6 + 2 * k] = texel(LoadI32(uv), texW, logW);
        rec[7 + 2 * k] = texel(LoadI32(uv + 4), texH, logH);
      }
    } else if (colour && gouraud) {
      for (int k = 0; k < 3; ++k) rec[6 + k] = static_cast<int32_t>(cornerColour(v[k]));
    } else if (colour) {
      rec[6] = static_cast<int32_t>(flatColour(v[0], v[2]));
    }
    list[kept].record = static_cast<uint16_t>(kept);
    list[kept].depth = DepthKey(sz[0], sz[1], sz[2]);
    ++kept;
  }
  HeapSort(list, kept);
  return kept;
}

// The projection PrepareRender makes of each corner. Only the eye plane
// (z = 32768, a zero divisor) is left out; beyond it the point mirrors.
int32_t Y3DSurface_Perspective_exp(int32_t& outX, int32_t& outY, int32_t x, int32_t y, int32_t z, int32_t scale) {
  if (z == 32768) {
    outX = outY = 0;
    return 0;
  }
  const int64_t d = 0x800000 / PerspectiveDivisor(z);
  outX = Project(d, scale, x);
  outY = Project(d, scale, y);
  return static_cast<int32_t>(d);
}
