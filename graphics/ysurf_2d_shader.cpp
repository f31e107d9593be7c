// Pixel-shader blits: a rectangle of one surface onto another of the same
// format, every destination pixel computed by a caller's function from the
// two pixels in one colour form, 0x00RRGGBB, whatever the stored layout.
#include <cstddef>

#include "graphics/ypixelformat.h"
#include "graphics/ypshader.h"
#include "graphics/ysurf_2d.h"

namespace {

// Stored pixel to the shader's colour and back; the bits a layout drops read
// as zeros. 24- and 32-bit pixels already are 0x00RRGGBB and pass unchanged.
uint32_t ToColour(uint8_t type, uint32_t p) {
  return type == YVT_RGB888 || type == YVT_XRGB8888 ? p : YPix_SwapRB(YPix_Unpack(type, p));
}
uint32_t FromColour(uint8_t type, uint32_t c) {
  return type == YVT_RGB888 || type == YVT_XRGB8888 ? c : YPix_Pack(type, YPix_SwapRB(c));
}

// The walk of MemBlt and MemBltColorkey; skip(s) leaves a source pixel out.
template <class Skip>
void Walk(Y2DSurface::YPixelShader shader, int32_t x, int32_t y, uint8_t* dst, const uint8_t* src,
          const tagRECT* rect, uint32_t dstPitch, uint32_t srcPitch, uint8_t type, uint32_t param, Skip skip) {
  const uint8_t bytes = YPix_BytesPerPixel(type);
  if (rect == nullptr || bytes == 0 || (type != YVT_INDEX8 && shader == nullptr)) return;
  const int64_t w = int64_t{rect->right} - rect->left;
  for (int64_t j = 0; j < int64_t{rect->bottom} - rect->top; ++j) {
    const uint8_t* s = src + ((static_cast<size_t>(rect->top + j)) * srcPitch + static_cast<size_t>(rect->left)) * bytes;
    uint8_t* d = dst + ((static_cast<size_t>(y + j)) * dstPitch + static_cast<size_t>(x)) * bytes;
    for (int64_t i = 0; i < w; ++i, s += bytes, d += bytes) {
      const uint32_t sp = YPix_Load(s, bytes);
      if (skip(sp)) continue;
      if (type == YVT_INDEX8) {  // palette indices: copied, never shaded
        *d = static_cast<uint8_t>(sp);
        continue;
      }
      const uint32_t c = shader(ToColour(type, YPix_Load(d, bytes)), ToColour(type, sp), static_cast<uint32_t>(i),
                                static_cast<uint32_t>(j), static_cast<int32_t>(param));
      YPix_Store(d, bytes, FromColour(type, c));
    }
  }
}

}  // namespace

void Y2DSurface::MemBlt(YPixelShader shader, int32_t x, int32_t y, uint8_t* destinationPixels,
                        const uint8_t* sourcePixels, const tagRECT* sourceRect, uint32_t destinationPitch,
                        uint32_t sourcePitch, uint8_t type, uint32_t param) {
  Walk(shader, x, y, destinationPixels, sourcePixels, sourceRect, destinationPitch, sourcePitch, type, param,
       [](uint32_t) { return false; });
}

void Y2DSurface::MemBltColorkey(YPixelShader shader, int32_t x, int32_t y, uint8_t* destinationPixels,
                                const uint8_t* sourcePixels, const tagRECT* sourceRect, uint32_t destinationPitch,
                                uint32_t sourcePitch, uint8_t type, uint32_t param, uint32_t key) {
  // The key in the stored format: 24-bit pixels compare their three bytes.
  const uint32_t k = type == YVT_RGB888 ? key & 0xFFFFFF : key;
  Walk(shader, x, y, destinationPixels, sourcePixels, sourceRect, destinationPitch, sourcePitch, type, param,
       [k](uint32_t s) { return s == k; });
}

int32_t Y2DSurface::BltPixelShader(int32_t x, int32_t y, Y2DSurface* source, const tagRECT* rect, YPixelShader shader,
                                   int32_t flags, uint32_t param) {
  if (source == nullptr) return YDSP_FAILED;
  if (source->videoType != videoType) return YDSP_TYPESDIFFER;
  tagRECT from;
  if (uint32_t result = GetBltFastPositions(x, y, &from, rect, source); result != 0) return static_cast<int32_t>(result);
  // Only palette surfaces copy without a shader.
  if (shader == nullptr && videoType != YVT_INDEX8) return YDSP_BADARGUMENT;
  uint8_t *dst, *lockedSource;
  if (!LockWith(source, dst, lockedSource)) return YDSP_NOTLOCKED;
  const uint8_t* src = lockedSource;
  if (flags & 1)
    MemBltColorkey(shader, x, y, dst, src, &from, pitch, source->pitch, videoType, param, source->colorKey);
  else
    MemBlt(shader, x, y, dst, src, &from, pitch, source->pitch, videoType, param);
  Unlock();
  source->Unlock();
  return YDSP_OK;
}

uint32_t YPShader_AND(uint32_t destination, uint32_t source, uint32_t, uint32_t, int32_t) {
  return destination & source;
}
uint32_t YPShader_OR(uint32_t destination, uint32_t source, uint32_t, uint32_t, int32_t) {
  return destination | source;
}
uint32_t YPShader_XOR(uint32_t destination, uint32_t source, uint32_t, uint32_t, int32_t) {
  return destination ^ source;
}
uint32_t YPShader_Grayscale(uint32_t, uint32_t source, uint32_t, uint32_t, int32_t) {
  const uint32_t g = ((source >> 16 & 0xFF) + (source >> 8 & 0xFF) + (source & 0xFF)) / 3;
  return g | g << 8 | g << 16;
}
