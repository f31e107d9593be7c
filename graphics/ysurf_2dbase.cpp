/*
 * The base surface's shared geometry: sizes read through the display's axis swap, palette reads,
 * and the trimming of rectangles and blit requests against the clip rectangle, which is held in
 * physical coordinates. A blit request goes through GetBltFastPositions or GetBltFlipPositions.
 * These default the source rectangle, let the display map the position and rectangle from virtual
 * to physical, and then call PrepareBlitRect or PrepareBlitFlipRect. That call cuts the source
 * rectangle and moves the destination point so that the copy lies inside both the source and the
 * clip. ClipToVirtual and ClipFromVirtual carry the clip between the two coordinate forms.
 */
#include "graphics/ysurf_2dbase.h"

#include "foundation/records/yarvrecords.h"
#include "graphics/ymod_dsp.h"
#include "loaders/yldr_base.h"

// A textureHandle of -1 is also the value a surface is left with when it is taken over and owns no
// texture.
Y2DSurfaceBase::Y2DSurfaceBase()
    : coreData(nullptr),
      clip{0, 0, 0, 0},
      palette(nullptr),
      textureHandle(-1),
      mask(nullptr),
      pitch(0),
      realHeight(0),
      realWidth(0),
      createFlags(0),
      videoType(0),
      bitsPerPixel(0),
      state(0) {}

Y2DSurfaceBase::~Y2DSurfaceBase() = default;

void Y2DSurfaceBase::OnChangeOrientation(int32_t*) {}
void Y2DSurfaceBase::Free() {}
// At this level each loader callback refuses its stream with YLDR_NOTFORMAT.
uint32_t Y2DSurfaceBase::LdrOnCreate(YLDR_2DCALLBACKINFO*) { return YLDR_NOTFORMAT; }
uint32_t Y2DSurfaceBase::LdrOnPaletteStream(YLDR_2DCALLBACKINFO*) { return YLDR_NOTFORMAT; }
uint32_t Y2DSurfaceBase::LdrOnPixelStream(YLDR_2DCALLBACKINFO*) { return YLDR_NOTFORMAT; }

ClassYDisplay* Y2DSurfaceBase::Display() const { return coreData != nullptr ? coreData->display : nullptr; }

bool Y2DSurfaceBase::AxesSwapped() const {
  ClassYDisplay* display = Display();
  return display != nullptr && display->axesSwapped != 0;
}

// A zero low nibble of state reads as no surface, giving size 0; with swapped axes, realWidth 320
// and realHeight 240 give GetWidth 240.
uint32_t Y2DSurfaceBase::GetWidth() const {
  if ((state & 15) == 0) return 0;
  return AxesSwapped() ? realHeight : realWidth;
}

uint32_t Y2DSurfaceBase::GetHeight() const {
  if ((state & 15) == 0) return 0;
  return AxesSwapped() ? realWidth : realHeight;
}

void Y2DSurfaceBase::GetPalette(uint32_t* out, uint8_t start, uint32_t count) const {
  if (out == nullptr || palette == nullptr) return;
  // The end is clamped to the 256 entries: start 250 with count 10 gives end 256, so only
  // out[0..5] are written.
  uint64_t end = static_cast<uint64_t>(start) + count;
  if (end > 256) end = 256;
  for (uint32_t i = start; i < end; ++i) out[i - start] = palette[i];
}

// Returns false for an empty or inverted rectangle, or one wholly outside the clip; otherwise
// trims r in place and reports whether any area is left.
bool Y2DSurfaceBase::ClipRect(tagRECT* r) const {
  if (r == nullptr || r->left >= r->right || r->top >= r->bottom) return false;
  if (r->right <= clip.left || r->bottom <= clip.top || r->left >= clip.right || r->top >= clip.bottom) return false;
  if (r->left < clip.left) r->left = clip.left;
  if (r->top < clip.top) r->top = clip.top;
  if (r->right > clip.right) r->right = clip.right;
  if (r->bottom > clip.bottom) r->bottom = clip.bottom;
  return r->left < r->right && r->top < r->bottom;
}

uint32_t Y2DSurfaceBase::GetBltFastPositions(int32_t& x, int32_t& y, tagRECT* rect, const tagRECT* src,
                                             Y2DSurfaceBase* source) {
  // YDSP_FAILED stands for an uncreated surface or missing arguments, and YDSP_BADARGUMENT for a
  // request that trims to nothing.
  if ((state & 15) == 0 || source == nullptr || (source->state & 15) == 0 || rect == nullptr) return YDSP_FAILED;
  if (src != nullptr)
    *rect = *src;
  else
    SetRect(rect, 0, 0, static_cast<int32_t>(source->GetWidth()), static_cast<int32_t>(source->GetHeight()));
  if (ClassYDisplay* display = Display())
    display->VirtualRectPos(x, y, rect, realWidth, realHeight, source->realWidth, source->realHeight);
  return PrepareBlitRect(x, y, rect, static_cast<int32_t>(source->realWidth),
                         static_cast<int32_t>(source->realHeight), 0, 0)
             ? YDSP_OK
             : YDSP_BADARGUMENT;
}

bool Y2DSurfaceBase::PrepareBlitRect(int32_t& x, int32_t& y, tagRECT* rect, int32_t sourceWidth,
                                     int32_t sourceHeight, int32_t, int32_t) {
  // A destination point at or past the clip's right or bottom edge can draw nothing, whatever the
  // rectangle.
  if (rect == nullptr || x >= clip.right || y >= clip.bottom) return false;
  tagRECT& r = *rect;
  // Wholly inside the source and the clip, as a sprite on screen mostly is:
  // nothing to trim (the sizes below cannot overflow, every side being
  // within its surface).
  if (r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= sourceWidth &&
      r.bottom <= sourceHeight && x >= clip.left && y >= clip.top && x <= clip.right - (r.right - r.left) &&
      y <= clip.bottom - (r.bottom - r.top))
    return true;
  // The slow path first rejects empty rectangles and those wholly outside the source.
  if (r.left >= r.right || r.top >= r.bottom || r.right < 0 || r.bottom < 0 || r.left >= sourceWidth ||
      r.top >= sourceHeight)
    return false;
  // Trims are made in 64 bits: positions far outside the surface must not
  // wrap into it.
  int64_t px = x, py = y;
  int64_t L = r.left, T = r.top, R = r.right, B = r.bottom;
  // A source edge before 0 shifts the destination by the same amount: left -5 at x 10 gives L 0
  // and px 15. A clip.left of 20 then cuts five more columns, giving L 5 and px 20.
  if (L < 0) px -= L, L = 0;
  if (T < 0) py -= T, T = 0;
  if (px < clip.left) L += clip.left - px, px = clip.left;
  if (py < clip.top) T += clip.top - py, py = clip.top;
  if (R > sourceWidth) R = sourceWidth;
  if (B > sourceHeight) B = sourceHeight;
  // With clip.right 100, px 90 and a width of 30, R becomes L + 10.
  if (px + (R - L) > clip.right) R = L + clip.right - px;
  if (py + (B - T) > clip.bottom) B = T + clip.bottom - py;
  if (L >= R || T >= B) return false;
  x = static_cast<int32_t>(px);
  y = static_cast<int32_t>(py);
  SetRect(rect, static_cast<int32_t>(L), static_cast<int32_t>(T), static_cast<int32_t>(R), static_cast<int32_t>(B));
  return true;
}

uint32_t Y2DSurfaceBase::GetBltFlipPositions(int32_t& x, int32_t& y, tagRECT* rect, const tagRECT* src,
                                             Y2DSurfaceBase* source, uint16_t rotation, uint8_t& flip) {
  if ((state & 15) == 0 || source == nullptr || (source->state & 15) == 0 || rect == nullptr) return YDSP_FAILED;
  if (src != nullptr)
    *rect = *src;
  else
    SetRect(rect, 0, 0, static_cast<int32_t>(source->GetWidth()), static_cast<int32_t>(source->GetHeight()));
  if (ClassYDisplay* display = Display()) {
    display->VirtualRectPos(x, y, rect, realWidth, realHeight, source->realWidth, source->realHeight, rotation);
    // With swapped axes a mirror in virtual x is one in physical y.
    if (display->axesSwapped) flip = static_cast<uint8_t>((flip & ~3) | ((flip & 1) << 1) | ((flip & 2) >> 1));
  }
  return PrepareBlitFlipRect(x, y, rect, static_cast<int32_t>(source->realWidth),
                             static_cast<int32_t>(source->realHeight), static_cast<int32_t>(realWidth),
                             static_cast<int32_t>(realHeight), rotation, flip)
             ? YDSP_OK
             : YDSP_BADARGUMENT;
}

bool Y2DSurfaceBase::PrepareBlitFlipRect(int32_t& x, int32_t& y, tagRECT* rect, int32_t sourceWidth,
                                         int32_t sourceHeight, int32_t, int32_t, uint16_t rotation, uint8_t flip) {
  if (rect == nullptr || x >= clip.right || y >= clip.bottom) return false;
  tagRECT& r = *rect;
  if (r.left >= r.right || r.top >= r.bottom || r.right < 0 || r.bottom < 0 || r.left >= sourceWidth ||
      r.top >= sourceHeight)
    return false;
  const bool mx = (flip & 1) != 0, my = (flip & 2) != 0;
  // Only these four rotations move or cut anything below. Under 1024 and 3072 the source's height
  // spans destination x, as the room checks show.
  const bool r0 = rotation == 0, r1 = rotation == 1024, r2 = rotation == 2048, r3 = rotation == 3072;
  int64_t px = x, py = y;
  int64_t L = r.left, T = r.top, R = r.right, B = r.bottom;
  // A trim on the side that lands at the destination's left or top moves the
  // destination by the amount trimmed; trims elsewhere only shorten.
  if (L < 0) {
    int64_t d = -L;
    L = 0;
    // The source's left column lands at the destination's left when unrotated and unmirrored, or
    // when half-turned and mirrored in x.
    if ((r0 && !mx) || (r2 && mx)) px += d;
    if ((r1 && !mx) || (r3 && mx)) py += d;
  }
  if (T < 0) {
    int64_t d = -T;
    T = 0;
    if ((r0 && !my) || (r2 && my)) py += d;
    if ((r1 && my) || (r3 && !my)) px += d;
  }
  if (px < clip.left) {
    int64_t d = clip.left - px;
    px = clip.left;
    // The clip's cut falls on whichever source edge lands at the destination's left. Unrotated and
    // unmirrored that is L. Mirrored in x it is R, since the source's right column is drawn
    // leftmost.
    if (r0) (mx ? R -= d : L += d);
    if (r2) (!mx ? R -= d : L += d);
    if (r1) (!my ? B -= d : T += d);
    if (r3) (my ? B -= d : T += d);
  }
  if (py < clip.top) {
    int64_t d = clip.top - py;
    py = clip.top;
    if (r0) (my ? B -= d : T += d);
    if (r2) (!my ? B -= d : T += d);
    if (r1) (mx ? R -= d : L += d);
    if (r3) (!mx ? R -= d : L += d);
  }
  if (R > sourceWidth) {
    int64_t e = R - sourceWidth;
    R = sourceWidth;
    // Excess past the source's right edge moves the destination only when that edge is the one
    // drawn first, as when unrotated and mirrored.
    if ((r0 && mx) || (r2 && !mx)) px += e;
    if ((r1 && mx) || (r3 && !mx)) py += e;
  }
  if (B > sourceHeight) {
    int64_t e = B - sourceHeight;
    B = sourceHeight;
    if ((r0 && my) || (r2 && !my)) py += e;
    if ((r1 && !my) || (r3 && my)) px += e;
  }
  // The room left before the clip's right and bottom edges bounds the span. With room 10 and width
  // 30, an unmirrored unrotated copy keeps L and sets R = L + 10. A mirrored one keeps R and sets
  // L = R - 10.
  const int64_t roomX = clip.right - px, roomY = clip.bottom - py;
  if ((rotation & 0x7FF) == 0) {
    if (R - L > roomX) ((r0 && mx) || (r2 && !mx)) ? L = R - roomX : R = L + roomX;
    if (B - T > roomY) ((r0 && my) || (r2 && !my)) ? T = B - roomY : B = T + roomY;
  } else {
    if (B - T > roomX) ((r1 && !my) || (r3 && my)) ? T = B - roomX : B = T + roomX;
    if (R - L > roomY) ((r1 && mx) || (r3 && !mx)) ? L = R - roomY : R = L + roomY;
  }
  if (L >= R || T >= B) return false;
  x = static_cast<int32_t>(px);
  y = static_cast<int32_t>(py);
  SetRect(rect, static_cast<int32_t>(L), static_cast<int32_t>(T), static_cast<int32_t>(R), static_cast<int32_t>(B));
  return true;
}

void Y2DSurfaceBase::ClipToVirtual(tagRECT* out) const {
  *out = clip;
  // The stored clip stays physical; without a display it is handed out unchanged.
  if (ClassYDisplay* display = Display()) display->ReVirtualRect(out, realWidth, realHeight);
}

void Y2DSurfaceBase::ClipFromVirtual(const tagRECT* rect) {
  const int32_t w = static_cast<int32_t>(realWidth), h = static_cast<int32_t>(realHeight);
  // A null rectangle resets the clip to the whole physical surface.
  if (rect == nullptr) {
    SetRect(&clip, 0, 0, w, h);
    return;
  }
  clip = *rect;
  if (ClassYDisplay* display = Display()) display->VirtualRect(&clip, realWidth, realHeight);
  // After conversion the clip is clamped to 0..realWidth and 0..realHeight.
  if (clip.left < 0) clip.left = 0;
  if (clip.top < 0) clip.top = 0;
  if (clip.right > w) clip.right = w;
  if (clip.bottom > h) clip.bottom = h;
}
