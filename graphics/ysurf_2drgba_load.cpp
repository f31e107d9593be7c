// Y2DSurfaceRGBA image loading: the walk over the display's loader slots and
// the three loader callbacks. Unlike a Y2DSurface nothing is keyed: alpha
// stays as loaded, optionally premultiplied, and the colour is packed for the
// target type (dithered on request, with the plain surface's tables).
#include <cstring>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_memory.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ysurf_2d_load_detail.h"
#include "graphics/ysurf_2drgba.h"
#include "graphics/ysurf_2drgba_detail.h"
#include "loaders/yldr_base.h"

uint32_t Y2DSurfaceRGBA::LoadImage(void* data, uint32_t size, uint8_t type, uint32_t flags) {
  ClassYDisplay* display = Display();
  const uint32_t result = YLoader_Walk2D(display != nullptr ? display->loaders : nullptr, this, data, size, type, flags);
  lockCount = 0;  // the pixel callback keeps the surface locked from the first row on
  return result;
}

uint32_t Y2DSurfaceRGBA::LoadImage(const char16_t* fileName, uint8_t type, uint32_t flags) {
  return YLoad_FromFile(*this, fileName, type, flags);
}

uint32_t Y2DSurfaceRGBA::LdrOnCreate(YLDR_2DCALLBACKINFO* info) {
  if (info == nullptr) return YLDR_BADARGUMENT;
  return Create(info->width, info->height, info->colorFormat, info->flags);
}

uint32_t Y2DSurfaceRGBA::LdrOnPaletteStream(YLDR_2DCALLBACKINFO* info) { return YLoad_StorePalette(palette, info); }

uint32_t Y2DSurfaceRGBA::LdrOnPixelStream(YLDR_2DCALLBACKINFO* info) {
  if (info == nullptr || info->width == 0) return YLDR_DAMAGED;
  // The lock is held until LoadImage ends.
  if (Lock(nullptr) == nullptr) return YLDR_DAMAGED;
  const uint32_t count = info->indexed ? info->dataSize : info->dataSize / 4;
  if (count == 0) return YLDR_OK;
  const auto* in = static_cast<const uint8_t*>(info->data);
  if (in == nullptr) return YLDR_DAMAGED;
  const bool dither = (info->flags & LOAD_DITHER) != 0;
  // The form the surface was created in decides how pixels are stored.
  const bool premultiplied = IsPremultiplied();
  uint32_t x = info->pixelIndex % info->width;
  uint32_t y = info->pixelIndex / info->width;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t w;
    if (info->indexed)
      w = palette[in[i]];
    else
      std::memcpy(&w, in + 4 * i, 4);
    uint32_t colour = w & 0xFFFFFF;
    if (dither) colour = YLoad_Dither(targetType, colour, x, y);
    // Laid out in virtual coordinates: the image stands upright in every
    // orientation.
    const YRgbaStored stored = YRgba_Store(premultiplied, colour, static_cast<uint8_t>(w >> 24));
    PutPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), stored.colour, stored.alpha);
    ++info->pixelIndex;
    if (++x == info->width) {
      x = 0;
      ++y;
    }
  }
  return YLDR_OK;
}
