// Turned, scaled and mirrored blits: Y2DSurface::Blt and BltFx pick the
// cheapest way (BltFast when nothing turns, BltFlip for quarter turns and
// mirrors at scale 1, else the corners of the scaled rectangle turned,
// scanned into the span buffers and filled by the affine span kernels).
//
// The turn is applied to the stored pixels: on a turned display it is not
// adjusted (only BltFlip's mirrors follow swapped axes). Corner products
// are worked in 64 bits; corners that leave the 22.10 range are refused
// rather than wrapped into a different shape.
#include <algorithm>
#include <cstddef>
#include <utility>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_math.h"
#include "graphics/render/yrender.h"
#include "graphics/render/yxspan.h"
#include "graphics/yeffect.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "graphics/ysurf_2d_blt_detail.h"
#include "graphics/ysurf_2d_bltfx.h"
#include "graphics/ysurf_2d_span_detail.h"

using ysurf2d_span::ClipSpans;
using ysurf2d_span::GetSpans;
using ysurf2d_span::ResetSpans;
using ysurf2d_span::SpanBuffers;

using ysurf2d_blt::BlitFlags;
using ysurf2d_blt::FixedOpacityFlags;
using ysurf2d_blt::Normalise;
using ysurf2d_blt::KernelColour;

namespace {

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

using FlipDispatcher = int32_t (*)(int32_t, int32_t, int32_t, int32_t, uint8_t*, const uint8_t*, uint32_t, uint32_t,
                                   uint32_t, uint32_t, uint32_t, const YRdrBltFlipFn*, uint32_t);

// 15- and 24-bit have no dispatcher.
FlipDispatcher FlipDispatcherFor(uint8_t type) {
  switch (type) {
    case YVT_INDEX8: return YRdrBltFlip8;
    case YVT_RGB444: return YRdrBltFlip12;
    case YVT_RGB565: return YRdrBltFlip16;
    case YVT_XRGB8888: return YRdrBltFlip32;
    default: return nullptr;
  }
}

// Half a rectangle's size (signed, toward zero) or half the source's (by a
// shift), the centring of an unturned or quarter-turned blit.
std::pair<int64_t, int64_t> HalfSize(const tagRECT* rect, const Y2DSurface& source, bool exchanged) {
  int64_t w, h;
  if (rect != nullptr) {
    w = (static_cast<int64_t>(rect->right) - rect->left) / 2;
    h = (static_cast<int64_t>(rect->bottom) - rect->top) / 2;
  } else {
    w = source.GetWidth() >> 1;
    h = source.GetHeight() >> 1;
  }
  if (exchanged) std::swap(w, h);
  return {w, h};
}

// Corners of 22.10 positions beyond this are refused: the side walker and
// the span kernels take positions in 32 bits.
constexpr int64_t kMaxFixed = INT32_MAX;
// Corner offsets beyond this (quarter pixels) are far past kMaxFixed; the
// bound keeps their products with the sine and cosine inside 64 bits.
constexpr int64_t kMaxOffset = int64_t{1} << 40;

// The general path between the locks: corners, span buffers, kernel.
// 0 drawn, 4 nothing to draw.
int32_t DrawTurned(Y2DSurface& dst, Y2DSurface& src, uint8_t* dstPixels, const uint8_t* srcPixels, int32_t x,
                   int32_t y, const tagRECT* rect, const Y2DBLTFX& fx, uint32_t e) {
  const ClassYMath* math = dst.coreData != nullptr ? dst.coreData->math : nullptr;
  ClassYDisplay* display = dst.coreData != nullptr ? dst.coreData->display : nullptr;
  if (math == nullptr) return YDSP_BADARGUMENT;

  tagRECT sr;
  if (rect != nullptr)
    sr = *rect;
  else
    SetRect(&sr, 0, 0, static_cast<int32_t>(src.GetWidth()), static_cast<int32_t>(src.GetHeight()));
  // An odd size has no middle pixel boundary: the centre moves half a
  // pixel, rounded to the right and down.
  if ((static_cast<int64_t>(sr.right) - sr.left) % 2 == 1) x = Clamp32(int64_t{x} + 1);
  if ((static_cast<int64_t>(sr.bottom) - sr.top) % 2 == 1) y = Clamp32(int64_t{y} + 1);
  if (display != nullptr) {
    display->VirtualRect(&sr, src.realWidth, src.realHeight);
    display->VirtualPos(x, y, dst.realWidth, dst.realHeight);
  }
  const int64_t w = static_cast<int64_t>(sr.right) - sr.left, h = static_cast<int64_t>(sr.bottom) - sr.top;
  // The drawn size stays w x h; the texture covers what is left of the
  // source rectangle inside the source's clip rectangle.
  tagRECT tex = sr;
  if (!src.ClipRect(&tex)) return YDSP_BADARGUMENT;

  // Half sizes in quarter pixels: sx >> 15 is w x scale / 2 pixels x 4.
  const int64_t sx = w * fx.xScale, sy = h * fx.yScale;
  const int64_t right = sx >> 15, left = right - (sx >> 14);
  const int64_t bottom = sy >> 15, top = bottom - (sy >> 14);
  if (std::max({-left, right, -top, bottom}) > kMaxOffset) return YDSP_BADARGUMENT;
  int64_t ox[4] = {left, right, right, left}, oy[4] = {top, top, bottom, bottom};
  const int64_t c = math->Cos(fx.rotation), s = math->Sin(fx.rotation);
  int32_t X[4], Y[4];
  int64_t minY = int64_t{dst.realHeight} << 10, maxY = -1024;
  for (int i = 0; i < 4; ++i) {
    if (fx.flip & 1) ox[i] = -ox[i];
    if (fx.flip & 2) oy[i] = -oy[i];
    const int64_t cx = int64_t{x} * 1024 + ((c * ox[i]) >> 8) - ((s * oy[i]) >> 8);
    const int64_t cy = int64_t{y} * 1024 + ((s * ox[i]) >> 8) + ((c * oy[i]) >> 8);
    if (cx > kMaxFixed || cx < -kMaxFixed || cy > kMaxFixed || cy < -kMaxFixed) return YDSP_BADARGUMENT;
    X[i] = static_cast<int32_t>(cx);
    Y[i] = static_cast<int32_t>(cy);
    minY = std::min<int64_t>(minY, cy);
    maxY = std::max<int64_t>(maxY, cy);
  }
  const int64_t first = std::max<int64_t>(minY >> 10, dst.clip.top);
  const int64_t last = std::min<int64_t>((maxY >> 10) - 1, int64_t{dst.clip.bottom} - 1);
  SpanBuffers b;
  if (first > last || !GetSpans(dst, &b)) return YDSP_BADARGUMENT;
  const int32_t r0 = static_cast<int32_t>(first), r1 = static_cast<int32_t>(last);

  ResetSpans(b, r0, r1, dst.realWidth, true);
  const int32_t L = tex.left * 1024, T = tex.top * 1024, R = tex.right * 1024, B = tex.bottom * 1024;
  dst.ScanPolyLine(X[0], Y[0], X[1], Y[1], L, T, R, T);
  dst.ScanPolyLine(X[3], Y[3], X[2], Y[2], L, B, R, B);
  dst.ScanPolyLine(X[1], Y[1], X[2], Y[2], R, T, R, B);
  dst.ScanPolyLine(X[0], Y[0], X[3], Y[3], L, T, L, B);
  ClipSpans(b, r0, r1, dst.clip);

  const uint32_t key = src.colorKey;
  if ((e & 0xFE) == 0) {
    if (e & YFX_COLORKEY)
      YxRsBltCk(dstPixels, srcPixels, b.left, b.right, b.leftSide, b.rightSide, dst.pitch, b.plane, src.pitch,
                src.realHeight, r0, r1, dst.clip.left, dst.bitsPerPixel, src.realWidth, dst.videoType, key);
    else
      YxRsBlt(dstPixels, srcPixels, b.left, b.right, b.leftSide, b.rightSide, dst.pitch, b.plane, src.pitch,
              src.realHeight, r0, r1, dst.clip.left, dst.bitsPerPixel, src.realWidth, dst.videoType);
    return YDSP_OK;
  }
  // Without a colour modifier the opacity is the property's low byte as
  // given; with one, the top byte that Normalise quantised.
  int32_t opacity = static_cast<int32_t>(fx.property);
  uint32_t colour = 0;
  if ((e & YFX_COLORIZE) != 0) {
    opacity = static_cast<int32_t>(fx.property >> 24);
    colour = (e & YFX_COLORIZE) == YFX_TINT ? (fx.property >> 1) & 0x7F7F7F : fx.property & 0xFFFFFF;
    if (dst.videoType != YVT_INDEX8) colour = YPix_Pack(dst.videoType, colour);
  }
  YxRsBltGeneric(dstPixels, srcPixels, b.left, b.right, b.leftSide, b.rightSide, dst.pitch, b.plane, src.pitch,
                 src.realHeight, r0, r1, dst.clip.left, dst.bitsPerPixel, src.realWidth, dst.videoType,
                 static_cast<int32_t>(fx.flags), key, opacity, colour);
  return YDSP_OK;
}

}  // namespace

int32_t Y2DSurface::Blt(int32_t x, int32_t y, Y2DSurface* source, const tagRECT* rect, uint16_t rotation,
                        uint32_t scale, uint8_t flip, int32_t flags, uint32_t property) {
  Y2DBLTFX fx = {static_cast<uint32_t>(flags), property, scale, scale, rotation, flip};
  return BltFx(x, y, source, rect, &fx);
}

int32_t Y2DSurface::BltFx(int32_t x, int32_t y, Y2DSurface* source, const tagRECT* rect, Y2DBLTFX* fx) {
  Y2DBLTFX plain = {0, 0, 0x10000, 0x10000, 0, 0};
  if (fx == nullptr) fx = &plain;
  if (source == nullptr) return YDSP_FAILED;
  const bool unscaled = fx->xScale == 0x10000 && fx->yScale == 0x10000;
  if (fx->flip == 0 && fx->rotation == 0 && unscaled) {
    const auto [hw, hh] = HalfSize(rect, *source, false);
    return BltFast(Clamp32(x - hw), Clamp32(y - hh), source, rect, static_cast<int32_t>(fx->flags), fx->property);
  }
  const bool quarter = (fx->rotation & 0x3FF) == 0 && unscaled;

  BlitFlags n;
  if (!Normalise(fx->flags, fx->property, videoType, &n)) return YDSP_OPACITYZERO;
  fx->flags = (fx->flags & ~0xFFu) | n.e;
  if (n.opacity && (n.e & YFX_COLORIZE) != 0) fx->property = (fx->property & 0xFFFFFF) | n.o << 24;
  if (videoType != source->videoType) return YDSP_TYPESDIFFER;
  // Native blits: this console has no native surfaces, so the platform's
  // turned blit is never asked.

  if (quarter) {
    const auto [hw, hh] = HalfSize(rect, *source, (fx->rotation & 0x7FF) != 0);
    return BltFlip(Clamp32(x - hw), Clamp32(y - hh), source, rect, static_cast<uint16_t>(fx->rotation), fx->flip,
                   static_cast<int32_t>(fx->flags), fx->property);
  }

  uint8_t *dstPixels, *srcPixels;
  if (!LockWith(source, dstPixels, srcPixels)) return YDSP_NOTLOCKED;
  const int32_t result = DrawTurned(*this, *source, dstPixels, srcPixels, x, y, rect, *fx, n.e);
  Unlock();
  source->Unlock();
  return result;
}

int32_t Y2DSurface::BltFlip(int32_t x, int32_t y, Y2DSurface* source, const tagRECT* rect, uint16_t rotation,
                            uint8_t flip, int32_t flags, uint32_t property) {
  if ((rotation & 0x3FF) != 0) return YDSP_BADARGUMENT;
  BlitFlags n;
  if (!Normalise(static_cast<uint32_t>(flags), property, videoType, &n)) return YDSP_OPACITYZERO;
  const uint32_t colour = (n.e & YFX_COLORIZE) != 0 ? property & 0xFFFFFF : 0;
  const uint32_t F = (static_cast<uint32_t>(flags) & ~0xFFu) | n.e;
  if (source == nullptr) return YDSP_FAILED;
  const bool odd = (rotation & 0x7FF) != 0;  // an odd number of quarter turns exchanges the sides

  // Fill without key or tint never reads the source.
  if ((n.e & 7) == YFX_FILL) {
    int64_t w, h;
    if (rect != nullptr) {
      w = static_cast<int64_t>(rect->right) - rect->left;
      h = static_cast<int64_t>(rect->bottom) - rect->top;
    } else {
      w = source->GetWidth();
      h = source->GetHeight();
    }
    if (odd) std::swap(w, h);
    const tagRECT fill = {x, y, Clamp32(x + w), Clamp32(y + h)};
    FillRectV(&fill, colour, static_cast<int32_t>(F - YFX_FILL), n.o, true);
    return YDSP_OK;
  }

  tagRECT r;
  uint8_t mirror = flip;
  const uint32_t position = GetBltFlipPositions(x, y, &r, rect, source, rotation & 0xFFF, mirror);
  if (position != 0) return static_cast<int32_t>(position);

  uint8_t *dstPixels, *srcPixels;
  if (!LockWith(source, dstPixels, srcPixels)) return YDSP_NOTLOCKED;
  if (videoType != source->videoType || bitsPerPixel != source->bitsPerPixel) {
    Unlock();
    source->Unlock();
    return YDSP_UNSUPPORTED;
  }

  // Byte steps through the source and the byte offset of the source pixel
  // that lands on the first destination pixel, from the rectangle's
  // top-left corner.
  const int64_t B = bitsPerPixel / 8;
  const int64_t P = static_cast<int64_t>(source->pitch) * B;
  int64_t W = r.right - r.left, H = r.bottom - r.top;
  if (odd) std::swap(W, H);
  int64_t pixelStep, rowStep, start;
  switch (rotation & 0xFFF) {
    case 0: pixelStep = B, rowStep = P, start = 0; break;
    case 1024: pixelStep = -P, rowStep = B, start = P * (W - 1); break;
    case 2048: pixelStep = -B, rowStep = -P, start = B * (W - 1) + P * (H - 1); break;
    default: pixelStep = P, rowStep = -B, start = B * (H - 1); break;
  }
  // The mirrors act on the source before the turn: across a quarter turn
  // a mirror in x walks the rows backwards, one in y the pixels.
  const auto negatePixels = [&] {
    pixelStep = -pixelStep;
    start -= (W - 1) * pixelStep;
  };
  const auto negateRows = [&] {
    rowStep = -rowStep;
    start -= (H - 1) * rowStep;
  };
  if (mirror & 1) odd ? negateRows() : negatePixels();
  if (mirror & 2) odd ? negatePixels() : negateRows();

  uint8_t* D = dstPixels + (static_cast<ptrdiff_t>(y) * pitch + x) * B;
  const uint8_t* S = srcPixels + (static_cast<ptrdiff_t>(r.top) * source->pitch + r.left) * B + start;
  const int32_t w = static_cast<int32_t>(W), h = static_cast<int32_t>(H);
  if (FlipDispatcher dispatch = FlipDispatcherFor(videoType)) {
    // The display's table holds kernels of the drawing buffer's depth only.
    const ClassYDisplay* display = Display();
    const YRdrBltFlipFn* table = display != nullptr && display->blitTable != nullptr &&
                                         display->bufferType == videoType
                                     ? display->blitTable->flip
                                     : nullptr;
    dispatch(static_cast<int32_t>(pixelStep / B), static_cast<int32_t>(rowStep / B), w, h, D, S,
             static_cast<uint32_t>(pitch * B), static_cast<uint32_t>(P), source->colorKey,
             KernelColour(videoType, colour, F), n.o, table, FixedOpacityFlags(n.e, n.o));
  } else {
    // 15 and 24 bits: a pixel at a time through PutPixelRaw, as BltFast
    // draws their effects, with the caller's property.
    const uint8_t bytes = static_cast<uint8_t>(B);
    const bool keyed = (n.e & YFX_COLORKEY) != 0;
    for (int32_t j = 0; j < h; ++j) {
      const uint8_t* s = S + j * rowStep;
      for (int32_t i = 0; i < w; ++i, s += pixelStep) {
        const uint32_t v = YPix_Load(s, bytes);
        if (keyed && v == source->colorKey) continue;
        PutPixelRaw(x + i, y + j, YPix_Unpack(source->videoType, v), static_cast<int32_t>(F), property, dstPixels);
      }
    }
  }
  Unlock();
  source->Unlock();
  return YDSP_OK;
}
