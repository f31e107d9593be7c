// Drawing primitives above the rectangle fill: lines, rectangle outlines,
// ovals, gradient rectangles and colour replacement. Positions are virtual;
// straight runs go through FillRectV, single pixels through PutPixelRaw,
// gradients through GradientPolyV. Composite primitives hold one lock of
// the surface around their parts.
#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_math.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"

namespace {

int32_t Saturate32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The oval walks, under one lock of s: over a quarter turn of angles, each
// row offset below the previous one, with its horizontal offset, handed to
// row(centre x, centre y, yo, xo); the first (the vertical radius itself) is
// only recorded, so the outermost rows are never drawn.
template <class Row>
void WalkOval(Y2DSurface& s, int32_t x, int32_t y, int32_t rx, int32_t ry, Row row) {
  const ClassYMath* math = s.coreData != nullptr ? s.coreData->math : nullptr;
  if (math == nullptr || s.Lock(nullptr) == nullptr) return;
  const int64_t cx = int64_t{x} + rx, cy = int64_t{y} + ry;
  const int64_t a = std::abs(int64_t{rx}), b = std::abs(int64_t{ry});
  constexpr int64_t kMarker = 999999;
  int64_t previous = kMarker;
  for (uint32_t i = 0; i < 1024; ++i) {
    const int64_t yo = (static_cast<int64_t>(math->Cos(i)) * b) >> 16;
    if (yo >= previous) continue;
    if (previous != kMarker) row(cx, cy, yo, (static_cast<int64_t>(math->Sin(i)) * a) >> 16);
    previous = yo;
  }
  s.Unlock();
}

// A horizontal run between two columns; positions beyond 32 bits lie off
// every surface and stop at its ends.
void Run(Y2DSurface& s, int64_t from, int64_t to, int64_t row, uint32_t colour, int32_t flags, uint32_t property) {
  s.DrawLine(Saturate32(from), Saturate32(row), Saturate32(to), Saturate32(row), colour, flags, property);
}


}  // namespace

void Y2DSurface::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t flags,
                          uint32_t property) {
  if (y1 == y2) {
    const tagRECT run = {std::max(std::min(x1, x2), 0), y1, Saturate32(int64_t{std::max(x1, x2)} + 1),
                         Saturate32(int64_t{y1} + 1)};
    FillRectV(&run, colour, flags, property, true);
    return;
  }
  uint8_t* base = LockPixels();
  if (base == nullptr) return;
  ClassYDisplay* display = coreData != nullptr ? coreData->display : nullptr;
  if (y1 > y2) {  // always downwards
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
  const int64_t adx = std::abs(dx), sx = dx >= 0 ? 1 : -1;
  // Only the steps whose major coordinate lies inside the clip rectangle can
  // draw; the error term of any step is known in closed form, so a line
  // with far-away ends costs what its visible part costs.
  tagRECT v = clip;
  if (display != nullptr) display->ReVirtualRect(&v, realWidth, realHeight);
  const bool steep = adx <= dy;
  const int64_t length = steep ? dy : adx;
  int64_t from, to;
  if (steep) {
    from = int64_t{v.top} - y1;
    to = int64_t{v.bottom} - 1 - y1;
  } else if (sx > 0) {
    from = int64_t{v.left} - x1;
    to = int64_t{v.right} - 1 - x1;
  } else {
    from = x1 - (int64_t{v.right} - 1);
    to = x1 - int64_t{v.left};
  }
  from = std::max<int64_t>(from, 0);
  to = std::min(to, length);
  for (int64_t k = from; k <= to; ++k) {
    // Step k of the walk: the major axis moved k times, the minor axis once
    // each time the error reached the major length.
    // Both factors are below 2^32, so the product fits 64 unsigned bits.
    int64_t px, py;
    if (steep) {
      px = x1 + sx * static_cast<int64_t>(uint64_t(k) * uint64_t(adx) / uint64_t(dy));
      py = y1 + k;
    } else {
      px = x1 + sx * k;
      py = y1 + static_cast<int64_t>(uint64_t(k) * uint64_t(dy) / uint64_t(adx));
    }
    int32_t x = static_cast<int32_t>(px), y = static_cast<int32_t>(py);
    if (display != nullptr) display->VirtualPos(x, y, realWidth, realHeight);
    if (x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom) continue;
    PutPixelRaw(x, y, colour, flags, property, base);
  }
  Unlock();
}

void Y2DSurface::DrawRect(const tagRECT* rect, uint32_t colour, int32_t flags, uint32_t property) {
  // An empty rectangle has no outline.
  if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top) return;
  if (LockPixels() == nullptr) return;
  const int32_t left = rect->left, top = rect->top, right = rect->right - 1, bottom = rect->bottom - 1;
  DrawLine(left, top, right, top, colour, flags, property);
  if (bottom != top) DrawLine(left, bottom, right, bottom, colour, flags, property);
  if (int64_t{bottom} - top > 1) {
    DrawLine(left, top + 1, left, bottom - 1, colour, flags, property);
    // A rectangle one pixel wide has one column.
    if (right != left) DrawLine(right, top + 1, right, bottom - 1, colour, flags, property);
  }
  Unlock();
}

void Y2DSurface::FillOval(int32_t x, int32_t y, int32_t rx, int32_t ry, uint32_t colour, int32_t flags,
                          uint32_t property) {
  WalkOval(*this, x, y, rx, ry, [&](int64_t cx, int64_t cy, int64_t yo, int64_t xo) {
    Run(*this, cx - xo, cx + xo, cy - yo, colour, flags, property);
    if (yo != 0) Run(*this, cx - xo, cx + xo, cy + yo, colour, flags, property);
  });
}

void Y2DSurface::DrawOval(int32_t x, int32_t y, int32_t rx, int32_t ry, uint32_t colour, int32_t flags,
                          uint32_t property) {
  int64_t previous = -1;
  WalkOval(*this, x, y, rx, ry, [&](int64_t cx, int64_t cy, int64_t yo, int64_t xo) {
    // Only the stretch of the row not covered by the previous one: the
    // outline stays connected where it runs flat.
    const int64_t inner = xo == previous ? xo : xo > previous ? previous + 1 : previous - 1;
    auto runs = [&](int64_t row) {
      if (inner <= 0) {
        // The two runs meet at the centre column: one run, so that no
        // pixel is drawn twice.
        Run(*this, cx - xo, cx + xo, row, colour, flags, property);
        return;
      }
      Run(*this, cx - xo, cx - inner, row, colour, flags, property);
      Run(*this, cx + xo, cx + inner, row, colour, flags, property);
    };
    runs(cy - yo);
    if (yo != 0) runs(cy + yo);
    previous = xo;
  });
}

void Y2DSurface::GradientRect(const tagRECT* rect, uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft,
                              uint32_t bottomRight, int32_t flags) {
  if (LockPixels() == nullptr) return;
  ClassYDisplay* display = coreData != nullptr ? coreData->display : nullptr;
  tagRECT r = {0, 0, static_cast<int32_t>(realWidth), static_cast<int32_t>(realHeight)};
  bool visible = true;
  if (rect != nullptr) {
    r = *rect;
    if (display != nullptr) display->VirtualRect(&r, realWidth, realHeight);
    visible = ClipRect(&r);
  }
  // Corners in 22.10 need sides below 2^21; the polygon spans take 32767.
  if (visible && realWidth <= 32767 && realHeight <= 32767) {
    if (display != nullptr) display->ReVirtualRect(&r, realWidth, realHeight);
    // Inside the surface, so every corner fits 22.10.
    const int32_t left = r.left << 10, top = r.top << 10, right = r.right << 10, bottom = r.bottom << 10;
    GradientPolyV(left, top, topLeft, right, top, topRight, left, bottom, bottomLeft, flags);
    GradientPolyV(right, top, topRight, right, bottom, bottomRight, left, bottom, bottomLeft, flags);
  }
  Unlock();
}

void Y2DSurface::GradientRectV(const tagRECT* rect, uint32_t top, uint32_t bottom, int32_t flags) {
  GradientRect(rect, top, top, bottom, bottom, flags);
}

void Y2DSurface::GradientRectH(const tagRECT* rect, uint32_t left, uint32_t right, int32_t flags) {
  GradientRect(rect, left, right, left, right, flags);
}

uint32_t Y2DSurface::ReplaceColor(uint32_t newColour, uint32_t oldColour, bool invert) {
  uint8_t* base = LockPixels();
  if (base == nullptr) return 0;
  const uint32_t to = YPix_Pack(videoType, newColour), from = YPix_Pack(videoType, oldColour);
  const uint8_t bytes = bitsPerPixel / 8;
  const int64_t left = std::max(clip.left, 0), right = std::min<int64_t>(clip.right, realWidth);
  const int64_t top = std::max(clip.top, 0), bottom = std::min<int64_t>(clip.bottom, realHeight);
  for (int64_t y = top; y < bottom; ++y) {
    uint8_t* p = base + (static_cast<size_t>(y) * pitch + static_cast<size_t>(left)) * bytes;
    for (int64_t x = left; x < right; ++x, p += bytes) {
      // Whole stored values: a 32-bit pixel with its top byte set differs.
      if ((YPix_Load(p, bytes) == from) != invert) YPix_Store(p, bytes, to);
    }
  }
  Unlock();
  return 1;
}
