// Y2DSurface image loading: the load walk over the display's loader slots and
// the three loader callbacks that turn a loader's palette and rows into the
// surface's pixel format, with the colour key, ordered dithering and mapping
// to the display palette.
#include <cstring>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_memory.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "graphics/ysurf_2d_load_detail.h"
#include "loaders/yldr_base.h"

namespace {

// The colour that opaque black takes in an image with transparency: the
// smallest grey that packs to a nonzero value.
uint32_t BlackSubstitute(uint8_t type) {
  switch (type) {
    case YVT_RGB444: return 0x101010;
    case YVT_RGB555:
    case YVT_RGB565: return 0x080808;
    default: return 0x010101;
  }
}

uint32_t LoadWord(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

}  // namespace

uint32_t YLoad_StorePalette(uint32_t* palette, YLDR_2DCALLBACKINFO* info) {
  if (info == nullptr || palette == nullptr) return YLDR_DAMAGED;
  if (info->paletteIndex > 255) return YLDR_BADPALETTE;
  uint32_t n = info->dataSize / 4;
  if (n > 256 - info->paletteIndex) n = 256 - info->paletteIndex;
  if (n != 0 && info->data == nullptr) return YLDR_DAMAGED;
  if (n != 0) std::memcpy(palette + info->paletteIndex, info->data, n * 4);
  info->paletteIndex += n;
  return YLDR_OK;
}

uint32_t Y2DSurface::LoadImage(void* data, uint32_t size, uint8_t type, uint32_t flags) {
  if ((flags & 15) > 3) return YLDR_BADARGUMENT;
  ClassYDisplay* display = Display();
  const uint32_t result = YLoader_Walk2D(display != nullptr ? display->loaders : nullptr, this, data, size, type, flags);
  // The pixel callback keeps the surface locked from the first row on.
  if (lockCount != 0) {
    lockCount = 0;
    if (native != nullptr && display != nullptr) ycDspUnLockNativeSurface(display->platformDisplay, native);
  }
  return result;
}

uint32_t Y2DSurface::LoadImage(const char16_t* fileName, uint8_t type, uint32_t flags) {
  return YLoad_FromFile(*this, fileName, type, flags);
}

uint32_t Y2DSurface::LdrOnCreate(YLDR_2DCALLBACKINFO* info) {
  if (info == nullptr) return YLDR_BADARGUMENT;
  if (uint32_t result = Create(info->width, info->height, info->colorFormat, info->flags)) return result;
  SetColorKey(0);
  return YLDR_OK;
}

uint32_t Y2DSurface::LdrOnPaletteStream(YLDR_2DCALLBACKINFO* info) {
  const uint32_t result = YLoad_StorePalette(palette, info);
  if (result == YLDR_OK) {
    // The map was made from the palette just changed.
    ClassYMemory::DeAlloc(paletteIndexMap);
    paletteIndexMap = nullptr;
  }
  return result;
}

uint32_t Y2DSurface::LdrOnPixelStream(YLDR_2DCALLBACKINFO* info) {
  if (info == nullptr || info->width == 0) return YLDR_DAMAGED;
  // The lock is held until LoadImage ends.
  uint8_t* base = Lock(nullptr);
  if (base == nullptr) return YLDR_DAMAGED;
  ClassYDisplay* display = Display();

  // Eight bits with the display palette: indices through the image's map,
  // colours through the display's 15-bit table.
  const uint8_t* lookup = nullptr;
  if (videoType == YVT_INDEX8 && (info->flags & LOAD_MAPPALETTE) != 0) {
    if (display == nullptr) {
      Unlock();
      return YLDR_DAMAGED;
    }
    if (info->indexed) {
      if (paletteIndexMap == nullptr) {
        paletteIndexMap = static_cast<uint8_t*>(ClassYMemory::Alloc(256));
        if (paletteIndexMap == nullptr) {
          Unlock();
          return YLDR_NOMEMORY;
        }
        display->BuildPaletteLookupIndex(paletteIndexMap, palette);
      }
      lookup = paletteIndexMap;
    } else {
      if (display->BuildPaletteLookup() == 0) {
        Unlock();
        return YLDR_DAMAGED;
      }
      lookup = display->paletteLookup;
    }
  }

  const uint32_t count = info->indexed ? info->dataSize : info->dataSize / 4;
  if (count == 0) return YLDR_OK;
  const auto* in = static_cast<const uint8_t*>(info->data);
  if (in == nullptr) return YLDR_DAMAGED;
  const bool dither = (info->flags & LOAD_DITHER) != 0;
  uint32_t x = info->pixelIndex % info->width;
  uint32_t y = info->pixelIndex / info->width;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t index = info->indexed ? in[i] : 0;
    const uint32_t w = info->indexed ? palette[index] : LoadWord(in + 4 * i);
    const bool opaque = (w >> 24) == 0xFF;
    uint32_t value;
    if (videoType == YVT_INDEX8) {
      if (!opaque)
        value = 0;
      else if (!info->indexed)
        value = lookup != nullptr ? lookup[YDisplay_ColourKey15(w)] : w & 0xFF;
      else
        value = index;
      if (info->indexed && lookup != nullptr) value = lookup[value];
    } else {
      uint32_t rgb = w & 0xFFFFFF;
      if (dither) rgb = YLoad_Dither(videoType, rgb, x, y);
      if (!opaque)
        value = 0;
      else if (info->hasAlpha && YPix_Pack(videoType, rgb) == 0)
        value = BlackSubstitute(videoType);  // an opaque pixel must not turn into the key
      else
        value = rgb;
    }
    int32_t px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
    if (display != nullptr) display->VirtualPos(px, py, realWidth, realHeight);
    if (px >= clip.left && py >= clip.top && px < clip.right && py < clip.bottom)
      PutPixelRaw(px, py, value, 0, 0, base);
    ++info->pixelIndex;
    if (++x == info->width) {
      x = 0;
      ++y;
    }
  }
  return YLDR_OK;
}
