// Y2DSurface::BltFast: the unrotated blit with effects that every sprite,
// tile, glyph and the flip's format conversion go through. It normalises the
// flags, takes the fill shortcut, and then moves pixels one of four ways: a
// same-format kernel through the depth's dispatcher, a plain row copy, a
// format conversion, or the per-pixel path through GetPixelRaw/PutPixelRaw.
#include <cstddef>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_memory.h"
#include "graphics/render/yrender.h"
#include "graphics/yeffect.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "graphics/ysurf_2d_blt_detail.h"

using ysurf2d_blt::BlitFlags;
using ysurf2d_blt::FixedOpacityFlags;
using ysurf2d_blt::KernelColour;
using ysurf2d_blt::Normalise;

namespace {

using Dispatcher = int32_t (*)(int32_t, int32_t, uint8_t*, const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                               uint32_t, const YRdrBltFastFn*, uint32_t);

// The unrotated dispatcher of each video type; 15- and 24-bit have none.
Dispatcher DispatcherFor(uint8_t type) {
  switch (type) {
    case YVT_INDEX8: return YRdrBltFast8;
    case YVT_RGB444: return YRdrBltFast12;
    case YVT_RGB565: return YRdrBltFast16;
    case YVT_XRGB8888: return YRdrBltFast32;
    default: return nullptr;
  }
}

bool NativeBlitAllowed(const YCD* ycd, uint32_t flags) {
  if (flags & YFX_NATIVE) return true;
  const bool configured = ycd != nullptr && ycd->displayConfig != nullptr && ycd->displayConfig->nativeBlit != 0;
  return configured && (flags & YFX_NONATIVE) == 0;
}

}  // namespace

int32_t Y2DSurface::BltFast(int32_t x, int32_t y, Y2DSurface* source, const tagRECT* rect, int32_t flags,
                            uint32_t property) {
  const uint32_t flagWord = static_cast<uint32_t>(flags);
  BlitFlags settled;
  if (!Normalise(flagWord, property, videoType, &settled)) return YDSP_OPACITYZERO;
  const uint32_t e = settled.e, o = settled.o;
  const uint32_t colour = (e & YFX_COLORIZE) != 0 ? property & 0xFFFFFF : 0;
  const uint32_t F = (flagWord & ~0xFFu) | e;
  if (source == nullptr) return YDSP_FAILED;

  // Fill without key or tint never reads the source.
  if ((e & 7) == YFX_FILL) {
    tagRECT fill;
    if (rect != nullptr)
      SetRect(&fill, x, y, x + (rect->right - rect->left), y + (rect->bottom - rect->top));
    else
      SetRect(&fill, x, y, x + static_cast<int32_t>(source->GetWidth()), y + static_cast<int32_t>(source->GetHeight()));
    FillRectV(&fill, colour, static_cast<int32_t>(F - YFX_FILL), o, true);
    return YDSP_OK;
  }

  // The common case, both surfaces in system memory on an unturned display,
  // goes the short way with the same result: virtual coordinates are
  // physical, there is no native object to offer the blit to, and a lock
  // would only count up and down again.
  ClassYDisplay* display = Display();
  const bool direct = (state & 15) == 1 && (source->state & 15) == 1 && native == nullptr &&
                      source->native == nullptr &&
                      (display == nullptr ||
                       (display->axesSwapped == 0 && display->xSign == 1 && display->ySign == 1));
  tagRECT r;
  if (direct) {
    if (rect != nullptr)
      r = *rect;
    else
      SetRect(&r, 0, 0, static_cast<int32_t>(source->realWidth), static_cast<int32_t>(source->realHeight));
    if (!PrepareBlitRect(x, y, &r, static_cast<int32_t>(source->realWidth), static_cast<int32_t>(source->realHeight),
                         0, 0))
      return YDSP_BADARGUMENT;
  } else {
    const uint32_t position = GetBltFastPositions(x, y, &r, rect, source);
    if (position != 0) return static_cast<int32_t>(position);
  }
  const int32_t w = r.right - r.left, h = r.bottom - r.top;

  if (native != nullptr && source->native != nullptr && lockCount == 0 && source->lockCount == 0 &&
      NativeBlitAllowed(coreData, F) && (e & 0xFE) == 0 && display != nullptr &&
      ycDspNativeBltFast(display->platformDisplay, native, x, y, source->native, &r, e & 1, 0) != 0)
    return YDSP_OK;

  uint8_t *dstPixels, *srcPixels;
  if (direct) {
    dstPixels = pixels;
    srcPixels = source->pixels;
    if (dstPixels == nullptr || srcPixels == nullptr) return YDSP_NOTLOCKED;
  } else if (!LockWith(source, dstPixels, srcPixels)) {
    return YDSP_NOTLOCKED;
  }

  const uint32_t dstBytes = bitsPerPixel / 8, srcBytes = source->bitsPerPixel / 8;
  uint8_t* D = dstPixels + (static_cast<size_t>(y) * pitch + static_cast<size_t>(x)) * dstBytes;
  const uint8_t* S =
      srcPixels + (static_cast<size_t>(r.top) * source->pitch + static_cast<size_t>(r.left)) * srcBytes;
  const bool sameType = videoType == source->videoType;
  Dispatcher dispatch = sameType ? DispatcherFor(videoType) : nullptr;

  if (sameType && e == 0) {
    const size_t rowBytes = static_cast<size_t>(w) * dstBytes;
    if (static_cast<uint32_t>(w) == pitch && static_cast<uint32_t>(w) == source->pitch) {
      ClassYMemory::Copy(D, S, static_cast<int32_t>(rowBytes * h), true);
    } else {
      for (int32_t j = 0; j < h; ++j)
        ClassYMemory::Copy(D + j * static_cast<size_t>(pitch) * dstBytes,
                           S + j * static_cast<size_t>(source->pitch) * srcBytes, static_cast<int32_t>(rowBytes),
                           true);
    }
  } else if (dispatch != nullptr) {
    // The display's table holds kernels of the drawing buffer's depth only:
    // any other depth runs the dispatcher's own loop.
    const YRdrBltFastFn* table = nullptr;
    if (display != nullptr && display->blitTable != nullptr && display->bufferType == videoType)
      table = display->blitTable->fast;
    // No colour (the sprite's case) packs to 0 in every layout.
    const uint32_t kernelColour = colour != 0 ? KernelColour(videoType, colour, F) : 0;
    const uint32_t slot = FixedOpacityFlags(e, o);
    const uint32_t dstPitch = pitch * dstBytes, srcPitch = source->pitch * srcBytes;
    // The table's kernel for the flags straight away, as the dispatcher
    // would call it first; the dispatcher when there is none or it declines.
    const YRdrBltFastFn kernel = table != nullptr ? table[slot & 255] : nullptr;
    if (kernel == nullptr || kernel(w, h, D, S, dstPitch, srcPitch, source->colorKey, kernelColour, o) == 0)
      dispatch(w, h, D, S, dstPitch, srcPitch, source->colorKey, kernelColour, o, table, slot);
  } else if (e == 0) {
    const uint8_t* lookup = nullptr;
    if (videoType == YVT_INDEX8 && display != nullptr && display->BuildPaletteLookup() != 0)
      lookup = display->paletteLookup;
    YxBltColorConvert(D, S, static_cast<int32_t>(pitch), static_cast<int32_t>(source->pitch), videoType,
                      source->videoType, w, h, display != nullptr ? display->palette : nullptr,
                      display != nullptr ? display->convertedPalette : nullptr, lookup);
  } else {
    // Per pixel: different formats with effects, and the 15- and 24-bit
    // formats, which have no dispatcher, with effects between themselves.
    const uint32_t key = YPix_Unpack(source->videoType, source->colorKey);
    const bool keyed = (e & YFX_COLORKEY) != 0;
    const bool indexed = source->videoType == YVT_INDEX8 && display != nullptr;
    for (int32_t j = 0; j < h; ++j)
      for (int32_t i = 0; i < w; ++i) {
        uint32_t c = source->GetPixelRaw(r.left + i, r.top + j, srcPixels);
        if (keyed && c == key) continue;
        if (indexed) c = display->palette[c & 0xFF];
        PutPixelRaw(x + i, y + j, c, static_cast<int32_t>(F), property, dstPixels);
      }
  }
  if (!direct) {
    Unlock();
    source->Unlock();
  }
  return YDSP_OK;
}
