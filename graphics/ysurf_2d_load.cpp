// Y2DSurface image loading: the load walk over the display's loader slots and
// the three loader callbacks that turn a loader's palette and rows into the
// surface's pixel format, with the colour key, ordered dithering and mapping
// to the display palette.
#include <cstdint>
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

// Loader colours (0xAABBGGRR, fetched from the row or through the palette)
// as 0x00RRGGBB words with the key's rules of the pixel callback: not opaque
// is the key, opaque black (or any colour the format keeps nothing of) in a
// picture with transparency the black substitute. The format conversion
// then packs them as PutPixelRaw would.
template <class Fetch>
void KeyedRowOf(uint32_t* out, uint32_t n, bool hasAlpha, uint8_t type, Fetch fetch) {
  if (!hasAlpha) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t w = fetch(i);
      out[i] = w < 0xFF000000u ? 0 : YPix_SwapRB(w);
    }
    return;
  }
  const uint32_t substitute = YPix_SwapRB(BlackSubstitute(type));
  // The channel bits that survive packing, in the word's order.
  const uint32_t kept = YPix_SwapRB(YPix_Unpack(type, YPix_Pack(type, 0xFFFFFF)));
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t w = fetch(i);
    const uint32_t v = w < 0xFF000000u ? 0 : YPix_SwapRB(w);
    out[i] = w >= 0xFF000000u && (v & kept) == 0 ? substitute : v;
  }
}

void KeyedRow(uint32_t* out, const uint8_t* in, uint32_t n, const uint32_t* palette, bool hasAlpha, uint8_t type) {
  if (palette != nullptr) {
    KeyedRowOf(out, n, hasAlpha, type, [=](uint32_t i) { return palette[in[i]]; });
  } else if ((reinterpret_cast<uintptr_t>(in) & 3) == 0) {
    // The readers' rows are words: one load each where the processor has no
    // unaligned word access.
    KeyedRowOf(out, n, hasAlpha, type, [=](uint32_t i) {
      uint32_t w;
      std::memcpy(&w, __builtin_assume_aligned(in + 4 * i, 4), 4);
      return w;
    });
  } else {
    KeyedRowOf(out, n, hasAlpha, type, [=](uint32_t i) { return LoadWord(in + 4 * i); });
  }
}

}  // namespace

bool Y2DSurface::LoadRows(YLDR_2DCALLBACKINFO* info, uint8_t* base) {
  if (videoType < YVT_RGB444 || videoType > YVT_XRGB8888 || bitsPerPixel != YPix_BitsPerPixel(videoType) ||
      (info->flags & LOAD_DITHER) != 0)
    return false;
  if (ClassYDisplay* display = Display())
    if (display->axesSwapped != 0 || display->xSign == -1 || display->ySign == -1) return false;
  const uint32_t count = info->indexed ? info->dataSize : info->dataSize / 4;
  const auto* in = static_cast<const uint8_t*>(info->data);
  const uint32_t step = info->indexed ? 1 : 4;
  const uint8_t bytes = YPix_BytesPerPixel(videoType);
  uint32_t x = info->pixelIndex % info->width, y = info->pixelIndex / info->width;
  uint32_t words[128];
  for (uint32_t done = 0; done < count;) {
    // The part of the data on row y, and of that the part inside the clip.
    const uint32_t n = count - done < info->width - x ? count - done : info->width - x;
    const int64_t left = clip.left > static_cast<int64_t>(x) ? clip.left : static_cast<int64_t>(x);
    const int64_t right = clip.right < static_cast<int64_t>(x) + n ? clip.right : static_cast<int64_t>(x) + n;
    if (static_cast<int64_t>(y) >= clip.top && static_cast<int64_t>(y) < clip.bottom) {
      for (int64_t from = left; from < right;) {
        const uint32_t m = right - from < 128 ? static_cast<uint32_t>(right - from) : 128;
        KeyedRow(words, in + static_cast<size_t>(done + (from - x)) * step, m, info->indexed ? palette : nullptr,
                 info->hasAlpha != 0, videoType);
        YxBltColorConvert(base + (static_cast<size_t>(y) * pitch + static_cast<size_t>(from)) * bytes,
                          reinterpret_cast<const uint8_t*>(words), 0, 0, videoType, YVT_XRGB8888,
                          static_cast<int32_t>(m), 1, nullptr, nullptr);
        from += m;
      }
    }
    done += n;
    info->pixelIndex += n;
    x = 0;
    ++y;
  }
  return true;
}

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
  // Rows that land as they come, undithered, are converted a run at a time.
  if (LoadRows(info, base)) return YLDR_OK;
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
