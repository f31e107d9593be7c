// The perspective ground plane: Y2DSurface::Landscape works out a walk
// across the texture for every row of the view (every physical column when
// the display's axes are swapped), from the near edge towards the horizon,
// and the YxLnd kernels (graphics/render/yxland.h) sample the texture
// along them. Y2DSurface::GetLandscapePoint answers the inverse: where on
// the screen a point of the texture lies under the same camera.
//
// Steps, centre and depth are worked in 64 bits: with a small zoom the
// products of the direction with the perspective value pass 32 bits at
// ordinary perspective values. Products that would pass even 64 bits (a
// perspective value in the tens of thousands right at the horizon) stop at
// its ends instead of wrapping. The walks keep only the low 32 bits of the
// texture positions, which is all that tiling needs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_math.h"
#include "foundation/ymod_memory.h"
#include "graphics/render/yxland.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ysurf_2d.h"
#include "graphics/ysurf_2d_span_detail.h"
#include "graphics/yvector3d.h"

namespace {

// Saturating 64-bit arithmetic.
int64_t Mul(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
  return r;
}
int64_t Add(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return a < 0 ? INT64_MIN : INT64_MAX;
  return r;
}
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// (a x b x 256) / d with d > 0: the per-row quantities of the walk.
int64_t Scaled(int64_t a, int64_t b, int64_t d) { return Mul(Mul(a, b), 256) / d; }

// The centre's move per row, (|slope| + 256) x g / 256 rounded down.
int64_t Advance(int64_t weight, int64_t g) { return Mul(weight, g) >> 8; }

// A texture side whose 28.4 positions (and the kernels' texel indices) stay
// inside 32 bits.
constexpr uint32_t kMaxTexture = 1u << 21;

// The view in physical coordinates: rect (or the whole surface) mapped and
// clipped; false when nothing is left.
bool ViewRect(const Y2DSurface& s, const ClassYDisplay& display, const tagRECT* rect, tagRECT* out) {
  if (rect != nullptr)
    *out = *rect;
  else
    SetRect(out, 0, 0, static_cast<int32_t>(s.GetWidth()), static_cast<int32_t>(s.GetHeight()));
  display.VirtualRect(out, s.realWidth, s.realHeight);
  return s.ClipRect(out);
}

// One walk: where it starts on the texture and its step per pixel (20.12
// texels), as the kernels read them.
void PutRecord(int32_t* record, int64_t centreX, int64_t centreY, int64_t half, int64_t dx, int64_t dy) {
  const auto low = [](uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
  record[0] = low(uint64_t(centreX) - uint64_t(half) * uint64_t(dx));
  record[1] = low(uint64_t(centreY) - uint64_t(half) * uint64_t(dy));
  record[2] = low(uint64_t(dx));
  record[3] = low(uint64_t(dy));
}

// The same walk from its other end.
void Reverse(int32_t* record, int64_t length) {
  uint32_t v[4];
  for (int i = 0; i < 4; ++i) v[i] = static_cast<uint32_t>(record[i]);
  v[0] += uint32_t(length - 1) * v[2];
  v[1] += uint32_t(length - 1) * v[3];
  v[2] = 0u - v[2];
  v[3] = 0u - v[3];
  for (int i = 0; i < 4; ++i) record[i] = static_cast<int32_t>(v[i]);
}

}  // namespace

void Y2DSurface::Landscape(tagRECT* rect, int32_t height, int32_t x, int32_t y, uint16_t angle, int16_t slope,
                           uint16_t zoom, Y2DSurface* texture) {
  if (texture == nullptr || texture->videoType != videoType || texture->bitsPerPixel != bitsPerPixel) return;
  const ClassYMath* math = coreData != nullptr ? coreData->math : nullptr;
  ClassYDisplay* display = Display();
  // Zoom divides the direction: 0 has no walk to draw.
  if (zoom == 0 || math == nullptr || display == nullptr) return;
  if (texture->realWidth > kMaxTexture || texture->realHeight > kMaxTexture) return;
  uint8_t *base, *lockedTexels;
  if (!LockWith(texture, base, lockedTexels)) return;
  const uint8_t* texels = lockedTexels;

  tagRECT view;
  if (ViewRect(*this, *display, rect, &view)) {
    uint16_t a = angle;
    display->VirtualRotation(a);
    int32_t cx = x, cy = y;
    display->VirtualPos(cx, cy, texture->realWidth * 16, texture->realHeight * 16);

    // With swapped axes the walk runs over physical columns and each walk
    // down one; the mirror signs exchange their roles with the axes.
    const bool side = display->axesSwapped != 0;
    const int32_t nearSign = side ? display->xSign : display->ySign;
    const int32_t acrossSign = side ? display->ySign : display->xSign;
    int32_t& lo = side ? view.left : view.top;
    int32_t& hi = side ? view.right : view.bottom;
    const int64_t length = side ? int64_t{view.bottom} - view.top : int64_t{view.right} - view.left;
    // The near edge is at lo when exactly one of the slope and the mirror
    // is negative; the walks are then stored from there on. (A slope of 0
    // counts as positive: as a product with the sign it would turn a flat
    // view upside down on a mirrored display.)
    const bool fromLo = (nearSign < 0) != (slope < 0);

    // One record per walk, indexed by its row (column); the surface's side
    // records hold at least one per physical row.
    ysurf2d_span::SpanBuffers b;
    int32_t* records = nullptr;
    void* own = nullptr;
    if (ysurf2d_span::GetSpans(*this, &b) && static_cast<uint32_t>(hi) <= b.plane)
      records = b.leftSide;
    else
      records = static_cast<int32_t*>(own = ClassYMemory::Alloc(static_cast<uint32_t>(hi) * 16u));

    if (records != nullptr) {
      const int64_t P = display->perspective;
      const int64_t D0 = P * 1024;
      const int64_t weight = std::abs(int64_t{slope}) + 256;
      const int64_t cu = (int64_t{math->Cos(a)} * 16) / zoom, su = (int64_t{math->Sin(a)} * 16) / zoom;
      int64_t dx, dy, ex, ey;
      if (D0 < 1) {
        dx = cu, dy = su, ex = su, ey = -cu;
      } else {
        dx = Scaled(cu, P, D0), dy = Scaled(su, P, D0);
        ex = Scaled(dy, P, D0), ey = Scaled(dx, -P, D0);
      }
      int64_t X = Add(Mul(ex, height), int64_t{cx} * 256), Y = Add(Mul(ey, height), int64_t{cy} * 256);
      const int64_t Kx = Mul(Mul(cu, P), 256), Ky = Mul(Mul(su, P), 256);
      const int64_t first = lo, last = hi;
      for (int64_t r = last - 1; r >= first; --r) {
        const int64_t index = fromLo ? first + (last - 1 - r) : r;
        PutRecord(records + 4 * index, X, Y, length >> 1, dx, dy);
        const int64_t D = D0 - std::abs(int64_t{slope}) * (last - r);
        if (D < 1) {  // the horizon: the view ends with this walk
          if (fromLo)
            hi = static_cast<int32_t>(first + (last - r));
          else
            lo = static_cast<int32_t>(r);
          break;
        }
        dx = Kx / D, dy = Ky / D;
        X = Add(X, Advance(weight, Scaled(dy, P, D)));
        Y = Add(Y, Advance(weight, Scaled(dx, -P, D)));
      }
      // A mirrored row (column) direction walks each record from its end.
      if (acrossSign < 0)
        for (int64_t i = lo; i < hi; ++i) Reverse(records + 4 * i, length);
      if (rect != nullptr) {
        *rect = view;
        display->ReVirtualRect(rect, realWidth, realHeight);
      }
      (side ? YxLndSide : YxLndNormal)(&view, base, texels, pitch, realHeight, texture->pitch, texture->realHeight,
                                       records, bitsPerPixel, texture->realWidth);
    }
    ClassYMemory::DeAlloc(own);
  }
  Unlock();
  texture->Unlock();
}

uint32_t Y2DSurface::GetLandscapePoint(const tagRECT* rect, int32_t height, int32_t x, int32_t y, uint16_t angle,
                                       int16_t slope, uint16_t zoom, int32_t mapX, int32_t mapY, Y2DSurface* texture,
                                       YVECTOR3D* point) {
  (void)texture;  // the answer does not depend on the texture
  if (point == nullptr) return 0;
  const ClassYMath* math = coreData != nullptr ? coreData->math : nullptr;
  const ClassYDisplay* display = Display();
  // Depth ahead of the camera and offset to its right, 20.12, in the
  // application's terms (the angle unturned).
  const int64_t c = math != nullptr ? math->Cos(angle) >> 6 : 0, s = math != nullptr ? math->Sin(angle) >> 6 : 0;
  const int64_t ahead = int64_t{y} - mapY, across = int64_t{mapX} - x;
  const int64_t z = (c * ahead + s * across) >> 2;
  const int64_t lateral = (c * across - s * ahead) >> 2;
  point->x = point->y = 0;
  point->z = Clamp32(z);
  if (zoom == 0 || math == nullptr || display == nullptr) return 0;
  tagRECT view;
  if (!ViewRect(*this, *display, rect, &view)) return 0;
  display->ReVirtualRect(&view, realWidth, realHeight);

  // The same walk as Landscape's, followed by its centre's depth: q the
  // length of the first row's move towards the horizon, N the numerator of
  // the step across a row.
  const int64_t P = display->perspective;
  const int64_t D0 = P * 1024;
  const int64_t weight = std::abs(int64_t{slope}) + 256;
  int64_t q = 0x100000 / zoom, K;
  if (D0 > 0) {
    K = P * q;
    q = Scaled(P, K * 256 / D0, D0);
  } else {
    K = q * P;
  }
  const int64_t N = Mul(K, 256);
  int64_t Z = Mul(q, height);
  // Row r covers the depths from its centre to the next row's towards the
  // horizon. Below the view the walk runs on from row `bottom` (the row
  // after the view's last one), so that no row is skipped.
  const bool down = z < Z;
  const int64_t top = view.top, bottom = view.bottom;
  for (int64_t row = down ? bottom - 1 : bottom;;) {
    row += down ? 1 : -1;
    if (down ? row >= 2 * bottom - top : row < top) return 0;
    const int64_t D = D0 - std::abs(int64_t{slope}) * (bottom - row);
    if (D < 1) return 0;
    const int64_t step = N / D;
    const int64_t inc = Advance(weight, Scaled(P, step, D));
    Z = down ? Add(Z, -inc) : Add(Z, inc);
    const bool found = down ? Z <= z && z <= Add(Z, inc) : Add(Z, -inc) <= z && z <= Z;
    if (!found) continue;
    if (step < 1) return 0;
    point->y = Clamp32(slope < 0 ? top + bottom - row - 1 : row);
    point->x = Clamp32(int64_t{view.right} - (int64_t{view.right} - view.left) / 2 + lateral / step);
    return 1;
  }
}
