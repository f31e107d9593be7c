// Triangles: the side walker ScanPolyLine and the flat, Gouraud and textured
// fills over the span buffers (graphics/ysurf_2d_span_detail.h). The 3D model
// renderer draws every polygon through these, and the gradient rectangles
// are two Gouraud triangles.
//
// Positions are 22.10 fixed point. Side steps, start values and differences
// are worked in 64 bits: the 32-bit products overflow for sides longer than
// 4096 pixels and for vertices far outside the surface.
#include <algorithm>
#include <cstddef>

#include "foundation/records/yarvrecords.h"
#include "graphics/render/yxgradient.h"
#include "graphics/render/yxspan.h"
#include "graphics/yeffect.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "graphics/ysurf_2d_span_detail.h"

using ysurf2d_span::ClipSpans;
using ysurf2d_span::GetSpans;
using ysurf2d_span::ResetSpans;
using ysurf2d_span::SpanBuffers;

namespace {

int16_t Saturate16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }
int32_t Saturate32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Whole pixels to 22.10; positions beyond the 22-bit range stop at its ends.
int32_t Fixed(int32_t v) { return Saturate32(static_cast<int64_t>(v) * 1024); }

// One side of a shape into the span buffers of s: on every row it crosses at
// the row's lower boundary, inside the clip rectangle, the crossing x (22.10)
// widens the row's columns; with N interpolants the side records also take
// the crossing and its values.
template <int N>
void ScanSide(Y2DSurface& s, int64_t x1, int64_t y1, int64_t x2, int64_t y2, const int32_t* a1, const int32_t* a2) {
  SpanBuffers b;
  if (y1 == y2 || !GetSpans(s, &b)) return;
  int64_t q1[N + 1] = {x1}, q2[N + 1] = {x2};
  for (int k = 0; k < N; ++k) {
    q1[k + 1] = a1[k];
    q2[k + 1] = a2[k];
  }
  if (y1 > y2) {  // walk downwards
    std::swap(y1, y2);
    for (int k = 0; k <= N; ++k) std::swap(q1[k], q2[k]);
  }
  const int64_t n = ((y2 - y1) >> 1) + 1;
  const int64_t top = y1 >> 10;
  const int64_t first = std::max<int64_t>({top, s.clip.top, 0});
  const int64_t last = std::min<int64_t>({(y2 >> 10) - 1, int64_t(s.clip.bottom) - 1, int64_t(b.plane) - 1});
  if (first > last) return;
  // Each value at the first row walked: the side's value at the boundary
  // just below the upper end, then one step a row.
  const int64_t below = 1024 - (y1 & 1023);
  int64_t value[N + 1], step[N + 1];
  for (int k = 0; k <= N; ++k) {
    step[k] = (q2[k] - q1[k]) * 512 / n;
    value[k] = q1[k] + ((below * step[k]) >> 10) + (first - top) * step[k];
  }
  for (int64_t row = first; row <= last; ++row) {
    const size_t r = static_cast<size_t>(row);
    const int64_t x = value[0];
    if (N == 0) {
      const int64_t column = x >> 10;
      if (column < b.left[r]) b.left[r] = Saturate16(column);
      if (column - 1 > b.right[r]) b.right[r] = Saturate16(column - 1);
    } else {
      if (x < b.leftSide[r]) {
        for (int k = 0; k <= N; ++k) b.leftSide[r + k * size_t(b.plane)] = Saturate32(value[k]);
        b.left[r] = Saturate16(x >> 10);
      }
      if (x > b.rightSide[r]) {
        for (int k = 0; k <= N; ++k) b.rightSide[r + k * size_t(b.plane)] = Saturate32(value[k]);
        b.right[r] = Saturate16((x >> 10) - 1);
      }
    }
    for (int k = 0; k <= N; ++k) value[k] += step[k];
  }
}

// The three vertices of a triangle mapped to physical 22.10 positions, and
// the rows it covers inside the clip rectangle.
struct Triangle {
  int32_t x[3], y[3];
  int32_t first, last;
};

// A 22.10 position is a point, not a pixel: mirrored, it lands at size - x,
// where a pixel index lands at size - 1 - x. Mapping it as a pixel would
// move every mirrored shape one pixel over (a full-width gradient would
// leave a column undrawn), so the display's pixel mapping gets one more.
void MapPoint(const Y2DSurface& s, int32_t& x, int32_t& y, uint32_t width, uint32_t height) {
  if (const YCD* ycd = s.coreData; ycd != nullptr && ycd->display != nullptr)
    ycd->display->VirtualPos(x, y, (width << 10) + 1, (height << 10) + 1);
}

bool Map(const Y2DSurface& s, Triangle& t) {
  for (int i = 0; i < 3; ++i) MapPoint(s, t.x[i], t.y[i], s.realWidth, s.realHeight);
  const int64_t minX = std::min({t.x[0], t.x[1], t.x[2]}), maxX = std::max({t.x[0], t.x[1], t.x[2]});
  const int64_t minY = std::min({t.y[0], t.y[1], t.y[2]}), maxY = std::max({t.y[0], t.y[1], t.y[2]});
  if (maxX < 1024 || maxY < 1024 || (minY >> 10) >= s.realHeight || (minX >> 10) >= s.realWidth) return false;
  const int64_t first = std::max<int64_t>({minY >> 10, s.clip.top, 0});
  const int64_t last = std::min<int64_t>({(maxY >> 10) - 1, int64_t(s.clip.bottom) - 1, int64_t(s.realHeight) - 1});
  if (first > last) return false;
  t.first = static_cast<int32_t>(first);
  t.last = static_cast<int32_t>(last);
  return true;
}


// The effect flags and property of a textured triangle, settled before
// anything is locked.
struct TextureEffect {
  uint32_t e;         // effect bits left
  uint32_t property;  // with the quantised opacity in its top byte for the colour modifiers
};

bool ResolveTextureEffect(uint8_t videoType, int32_t flags, uint32_t property, TextureEffect* out) {
  uint32_t e = static_cast<uint32_t>(flags) & 0xFF;
  const uint32_t o = (e & YFX_COLORIZE) != 0 ? property >> 24 : property;
  if ((e & (YFX_ADD | YFX_SUBTRACT)) == (YFX_ADD | YFX_SUBTRACT)) e &= ~(YFX_ADD | YFX_SUBTRACT);
  if (e & YFX_OPACITY) {
    if (o >= 255) {
      e &= ~YFX_OPACITY;
    } else {
      const uint32_t quantised = YPix_QuantiseOpacity(videoType, o);
      if (quantised == 0) return false;
      if (e & YFX_COLORIZE) property = (property & 0xFFFFFF) | quantised << 24;
    }
  }
  out->e = e;
  out->property = property;
  return true;
}

}  // namespace

void Y2DSurface::ScanPolyLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  ScanSide<0>(*this, x1, y1, x2, y2, nullptr, nullptr);
}

void Y2DSurface::ScanPolyLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t a1, int32_t b1, int32_t a2,
                              int32_t b2) {
  const int32_t from[2] = {a1, b1}, to[2] = {a2, b2};
  ScanSide<2>(*this, x1, y1, x2, y2, from, to);
}

void Y2DSurface::ScanPolyLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t a1, int32_t b1, int32_t c1,
                              int32_t a2, int32_t b2, int32_t c2) {
  const int32_t from[3] = {a1, b1, c1}, to[3] = {a2, b2, c2};
  ScanSide<3>(*this, x1, y1, x2, y2, from, to);
}

void Y2DSurface::FillPolyV(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, uint32_t colour,
                           int32_t flags, uint32_t property) {
  if (LockPixels() == nullptr) return;
  SpanBuffers b;
  Triangle t{{x1, x2, x3}, {y1, y2, y3}, 0, 0};
  if (GetSpans(*this, &b) && Map(*this, t)) {
    ResetSpans(b, t.first, t.last, realWidth, false);
    ScanPolyLine(t.x[0], t.y[0], t.x[1], t.y[1]);
    ScanPolyLine(t.x[1], t.y[1], t.x[2], t.y[2]);
    ScanPolyLine(t.x[2], t.y[2], t.x[0], t.y[0]);
    ClipSpans(b, t.first, t.last, clip);
    // One fill per row: every effect of the fills applies.
    for (int32_t r = t.first; r <= t.last; ++r) {
      if (b.right[r] < 0) continue;
      const tagRECT row = {std::max<int32_t>(b.left[r], 0), r, b.right[r] + 1, r + 1};
      FillRectV(&row, colour, flags, property, false);
    }
  }
  Unlock();
}

void Y2DSurface::FillPoly(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, uint32_t colour,
                          int32_t flags, uint32_t property) {
  FillPolyV(Fixed(x1), Fixed(y1), Fixed(x2), Fixed(y2), Fixed(x3), Fixed(y3), colour, flags, property);
}

void Y2DSurface::GradientPolyV(int32_t x1, int32_t y1, uint32_t c1, int32_t x2, int32_t y2, uint32_t c2, int32_t x3,
                               int32_t y3, uint32_t c3, int32_t flags) {
  uint8_t* base = LockPixels();
  if (base == nullptr) return;
  SpanBuffers b;
  Triangle t{{x1, x2, x3}, {y1, y2, y3}, 0, 0};
  if (GetSpans(*this, &b) && Map(*this, t)) {
    ResetSpans(b, t.first, t.last, realWidth, true);
    // Channels as 22.10 interpolants.
    int32_t rgb[3][3];
    const uint32_t colours[3] = {c1, c2, c3};
    for (int i = 0; i < 3; ++i) {
      rgb[i][0] = static_cast<int32_t>((colours[i] & 0xFF) << 10);
      rgb[i][1] = static_cast<int32_t>((colours[i] & 0xFF00) << 2);
      rgb[i][2] = static_cast<int32_t>((colours[i] & 0xFF0000) >> 6);
    }
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3;
      ScanPolyLine(t.x[i], t.y[i], t.x[j], t.y[j], rgb[i][0], rgb[i][1], rgb[i][2], rgb[j][0], rgb[j][1], rgb[j][2]);
    }
    ClipSpans(b, t.first, t.last, clip);
    auto* kernel = (flags & 0x100) != 0 ? YxRsBltGradientDith : YxRsBltGradient;
    kernel(base, b.left, b.right, b.leftSide, b.rightSide, pitch, b.plane, t.first, t.last, clip.left, bitsPerPixel,
           videoType);
  }
  Unlock();
}

void Y2DSurface::GradientPoly(int32_t x1, int32_t y1, uint32_t c1, int32_t x2, int32_t y2, uint32_t c2, int32_t x3,
                              int32_t y3, uint32_t c3, int32_t flags) {
  GradientPolyV(Fixed(x1), Fixed(y1), c1, Fixed(x2), Fixed(y2), c2, Fixed(x3), Fixed(y3), c3, flags);
}

void Y2DSurface::TexturePolyV(int32_t x1, int32_t y1, int32_t s1, int32_t t1, int32_t x2, int32_t y2, int32_t s2,
                              int32_t t2, int32_t x3, int32_t y3, int32_t s3, int32_t t3, Y2DSurface* texture,
                              int32_t flags, uint32_t property) {
  // The spans read the texture in this surface's layout: another format
  // would be read with the wrong pixel size, past the texture's end.
  if (texture == nullptr || texture->videoType != videoType || texture->bitsPerPixel != bitsPerPixel) return;
  if (texture->realWidth > (1u << 21) || texture->realHeight > (1u << 21)) return;
  TextureEffect fx;
  if (!ResolveTextureEffect(videoType, flags, property, &fx)) return;
  uint8_t *base, *lockedTexels;
  if (!LockWith(texture, base, lockedTexels)) return;
  const uint8_t* texels = lockedTexels;
  SpanBuffers b;
  Triangle t{{x1, x2, x3}, {y1, y2, y3}, 0, 0};
  if (GetSpans(*this, &b) && Map(*this, t)) {
    int32_t s[3] = {s1, s2, s3}, v[3] = {t1, t2, t3};
    for (int i = 0; i < 3; ++i) MapPoint(*texture, s[i], v[i], texture->realWidth, texture->realHeight);
    ResetSpans(b, t.first, t.last, realWidth, true);
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3;
      ScanPolyLine(t.x[i], t.y[i], t.x[j], t.y[j], s[i], v[i], s[j], v[j]);
    }
    ClipSpans(b, t.first, t.last, clip);
    const uint32_t e = fx.e;
    const uint32_t key = texture->colorKey;
    if ((e & ~YFX_COLORKEY) == 0) {
      if (e & YFX_COLORKEY)
        YxRsBltCk(base, texels, b.left, b.right, b.leftSide, b.rightSide, pitch, b.plane, texture->pitch,
                  texture->realHeight, t.first, t.last, clip.left, bitsPerPixel, texture->realWidth, videoType, key);
      else
        YxRsBlt(base, texels, b.left, b.right, b.leftSide, b.rightSide, pitch, b.plane, texture->pitch,
                texture->realHeight, t.first, t.last, clip.left, bitsPerPixel, texture->realWidth, videoType);
    } else {
      // The colour modifiers take their colour from the property, packed
      // into this surface's layout (a tint colour halved); the opacity is
      // then the property's top byte.
      const bool modifier = (e & YFX_COLORIZE) != 0;
      const uint32_t tint = (fx.property >> 1) & 0x7F7F7F;
      const uint32_t colour = !modifier                         ? 0
                              : (e & YFX_COLORIZE) == YFX_TINT ? YPix_Pack(videoType, tint)
                                                                : YPix_Pack(videoType, fx.property & 0xFFFFFF);
      const uint32_t opacity = modifier ? fx.property >> 24 : fx.property;
      YxRsBltGeneric(base, texels, b.left, b.right, b.leftSide, b.rightSide, pitch, b.plane, texture->pitch,
                     texture->realHeight, t.first, t.last, clip.left, bitsPerPixel, texture->realWidth, videoType,
                     static_cast<int32_t>(e), key, static_cast<int32_t>(opacity), colour);
    }
  }
  Unlock();
  texture->Unlock();
}

void Y2DSurface::TexturePoly(int32_t x1, int32_t y1, int32_t s1, int32_t t1, int32_t x2, int32_t y2, int32_t s2,
                             int32_t t2, int32_t x3, int32_t y3, int32_t s3, int32_t t3, Y2DSurface* texture,
                             int32_t flags, uint32_t property) {
  TexturePolyV(Fixed(x1), Fixed(y1), Fixed(s1), Fixed(t1), Fixed(x2), Fixed(y2), Fixed(s2), Fixed(t2), Fixed(x3),
               Fixed(y3), Fixed(s3), Fixed(t3), texture, flags, property);
}
