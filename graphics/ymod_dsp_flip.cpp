// ClassYDisplay: orientation, the flip of every frame and its inverse, and
// the mappings of angles, stylus points, tilt and direction keys.
//
// The display-memory address of logical pixel (x, y) is
//   base + startOffset + x * xStep + y * yStep.
// With rotated surfaces the drawing buffer is stored in the display memory's
// orientation, so both sides of the flip walk alike and it is one block (or
// row) copy; otherwise the flip turns the picture through 32 x 32 tiles.
#include <cstddef>
#include <cstring>

#include "foundation/records/yarvrecords.h"
#include "foundation/records/yinputrecords.h"
#include "graphics/ymod_dsp.h"
#include "platform/cinstance.h"

namespace {

constexpr uint32_t kTile = 32;

template <typename T>
void Swap(T& a, T& b) {
  T t = a;
  a = b;
  b = t;
}

// The turn r (0-3) that the display applies for orientation o.
uint32_t AppliedTurn(uint8_t o, uint8_t system, bool handled) {
  return handled ? (o + 4u - system) % 4 : o;
}

// Logical size, steps and start offset for a turn by r quarter turns of the
// physical display memory.
void ApplyTurn(ClassYDisplay& d, uint32_t r) {
  const int64_t P = d.physicalXStep, Q = d.physicalPitch;
  const int64_t W = d.physicalWidth, H = d.physicalHeight;
  const bool swapped = (r & 1) != 0;
  d.width = swapped ? d.physicalHeight : d.physicalWidth;
  d.height = swapped ? d.physicalWidth : d.physicalHeight;
  int64_t start = 0, xs = P, ys = Q;
  switch (r & 3) {
    case 1: start = (W - 1) * P, xs = Q, ys = -P; break;
    case 2: start = (H - 1) * Q + (W - 1) * P, xs = -P, ys = -Q; break;
    case 3: start = (H - 1) * Q, xs = -Q, ys = P; break;
    default: break;
  }
  d.startOffset = static_cast<uint32_t>(start);
  d.xStep = static_cast<int32_t>(xs);
  d.yStep = static_cast<int32_t>(ys);
}

// The flip rectangle inside the logical screen; false when nothing is left.
bool ClampedFlipRect(const ClassYDisplay& d, tagRECT& r) {
  r = d.flipRect;
  const int64_t w = d.width, h = d.height;
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  if (r.right > w) r.right = static_cast<int32_t>(w);
  if (r.bottom > h) r.bottom = static_cast<int32_t>(h);
  return r.left < r.right && r.top < r.bottom;
}

// Byte offset of logical (x, y) from a picture's origin along its steps.
ptrdiff_t Offset(int32_t x, int32_t y, int32_t xStep, int32_t yStep) {
  return static_cast<ptrdiff_t>(x) * xStep + static_cast<ptrdiff_t>(y) * yStep;
}

// Element-wise copy with independent steps (counted in elements), in tiles
// so that both the reading and the writing side stay in a small region.
template <typename T>
void CopyTiled(T* dst, const T* src, ptrdiff_t dx, ptrdiff_t dy, ptrdiff_t sx, ptrdiff_t sy, uint32_t width,
               uint32_t height) {
  for (uint32_t ty = 0; ty < height; ty += kTile) {
    const uint32_t th = height - ty < kTile ? height - ty : kTile;
    for (uint32_t tx = 0; tx < width; tx += kTile) {
      const uint32_t tw = width - tx < kTile ? width - tx : kTile;
      for (uint32_t j = 0; j < th; ++j) {
        T* d = dst + (ty + j) * dy + tx * dx;
        const T* s = src + (ty + j) * sy + tx * sx;
        for (uint32_t i = 0; i < tw; ++i, d += dx, s += sx) *d = *s;
      }
    }
  }
}

void ZeroFill(uint8_t* d, int32_t xs, int32_t ys, uint32_t width, uint32_t height, int32_t B) {
  if ((xs < 0 ? -int64_t{xs} : xs) > (ys < 0 ? -int64_t{ys} : ys)) {
    Swap(xs, ys);
    Swap(width, height);
  }
  if (xs < 0) {
    d += static_cast<ptrdiff_t>(width - 1) * xs;
    xs = -xs;
  }
  if (xs == B && static_cast<int64_t>(width) * B == ys) {
    std::memset(d, 0, static_cast<size_t>(ys) * height);
    return;
  }
  for (uint32_t j = 0; j < height; ++j) {
    uint8_t* row = d + static_cast<ptrdiff_t>(j) * ys;
    if (xs == B) {
      std::memset(row, 0, static_cast<size_t>(width) * B);
    } else {
      // Each pixel gets its own bytes only: a wider step must not spill
      // zeros over its neighbours.
      for (uint32_t i = 0; i < width; ++i) std::memset(row + static_cast<ptrdiff_t>(i) * xs, 0, B);
    }
  }
}

}  // namespace

void ClassYDisplay_PixelCopy(void* dstV, const void* srcV, int32_t dxs, int32_t dys, int32_t sxs, int32_t sys,
                             uint32_t width, uint32_t height, uint32_t, uint32_t, uint32_t, uint32_t,
                             uint8_t bitsPerPixel) {
  const int32_t B = bitsPerPixel / 8;
  auto* d = static_cast<uint8_t*>(dstV);
  auto* s = static_cast<const uint8_t*>(srcV);
  if (d == nullptr || width == 0 || height == 0 || B == 0) return;
  if (s == nullptr) {
    ZeroFill(d, dxs, dys, width, height, B);
    return;
  }
  // Make the destination's x step its pixel step.
  if (dxs != B && dxs != -B) {
    Swap(dxs, dys);
    Swap(sxs, sys);
    Swap(width, height);
  }
  if (dxs < 0) {
    d += static_cast<ptrdiff_t>(width - 1) * dxs;
    s += static_cast<ptrdiff_t>(width - 1) * sxs;
    dxs = -dxs;
    sxs = -sxs;
  }
  if (dxs == sxs && dxs == B) {
    if (dys == sys && static_cast<int64_t>(width) * B == dys) {
      std::memcpy(d, s, static_cast<size_t>(dys) * height);
    } else {
      for (uint32_t j = 0; j < height; ++j)
        std::memcpy(d + static_cast<ptrdiff_t>(j) * dys, s + static_cast<ptrdiff_t>(j) * sys,
                    static_cast<size_t>(width) * B);
    }
    return;
  }
  if (dys < 0) {
    d += static_cast<ptrdiff_t>(height - 1) * dys;
    s += static_cast<ptrdiff_t>(height - 1) * sys;
    dys = -dys;
    sys = -sys;
  }
  switch (bitsPerPixel) {
    case 8: CopyTiled(d, s, dxs, dys, sxs, sys, width, height); break;
    case 16:
      CopyTiled(reinterpret_cast<uint16_t*>(d), reinterpret_cast<const uint16_t*>(s), dxs / 2, dys / 2, sxs / 2,
                sys / 2, width, height);
      break;
    case 32:
      CopyTiled(reinterpret_cast<uint32_t*>(d), reinterpret_cast<const uint32_t*>(s), dxs / 4, dys / 4, sxs / 4,
                sys / 4, width, height);
      break;
    case 24:
      for (uint32_t j = 0; j < height; ++j) {
        uint8_t* dr = d + static_cast<ptrdiff_t>(j) * dys;
        const uint8_t* sr = s + static_cast<ptrdiff_t>(j) * sys;
        for (uint32_t i = 0; i < width; ++i, dr += dxs, sr += sxs) std::memcpy(dr, sr, 3);
      }
      break;
    default: break;
  }
}

uint32_t ClassYDisplay::ChangeOrientation(uint8_t code) {
  if (bufferType == 0) return 0;
  const bool handled = ycDspInfHandleOrientation(platformDisplay) != 0;
  int32_t window[4] = {};
  if (ycInstGetWindowRect(instance, window, !handled) != 0) {
    if (handled) ycInstGetWindowRect(instance, window, true);
    physicalWidth = static_cast<uint32_t>(window[2] - window[0]);
    physicalHeight = static_cast<uint32_t>(window[3] - window[1]);
  }
  int32_t native[2] = {};
  ycDspInfNativeResolution(platformDisplay, native);
  const int32_t w = native[0], h = native[1];
  const bool systemUpright = systemOrientation != 1 && systemOrientation != 3;
  uint8_t o;
  switch (code) {
    case 4: o = (w > h && systemUpright) ? 3 : w < h ? 0 : systemOrientation; break;
    case 5: o = (w < h && systemUpright) ? 1 : w > h ? 0 : systemOrientation; break;
    case 6:
    case 7: o = systemOrientation; break;
    default:
      if (code > 3) return 0;
      o = code;
  }
  const uint32_t r = AppliedTurn(o, systemOrientation, handled);

  int32_t previous[3] = {xSign, ySign, axesSwapped ? 1 : 0};
  xSign = 1;
  ySign = 1;
  axesSwapped = 0;
  ApplyTurn(*this, r);
  const YDISPLAYCONFIG* config = coreData != nullptr ? coreData->displayConfig : nullptr;
  const bool rotate = config != nullptr && config->rotateSurfaces != 0;
  if (!rotate) {
    surfacesRotated = 0;
  } else {
    const int64_t ax = xStep < 0 ? -int64_t{xStep} : xStep, ay = yStep < 0 ? -int64_t{yStep} : yStep;
    axesSwapped = ax > ay ? 1 : 0;
    if (xStep < 0) (axesSwapped ? ySign : xSign) = -1;
    if (yStep < 0) (axesSwapped ? xSign : ySign) = -1;
    surfacesRotated = 1;
  }
  orientation = o;

  bool changed = false;
  if (buffer.IsCreated()) {
    nativeSurface.Free();
    buffer.Free();
    CreateBuffer();  // a failure leaves the buffer missing: Flip then skips frames
    if (rotate) {
      for (uint32_t i = 0; i < surfaceCapacity; ++i) {
        Y2DSurfaceBase* s = surfaces[i];
        if (s != nullptr && s != &buffer && s != &nativeSurface) s->OnChangeOrientation(previous);
      }
    }
    changed = true;
  }
  SetRect(&flipRect, 0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (changed && application != nullptr) application->OnDisplayChange(this);
  return 1;
}

void ClassYDisplay::OnChangeSize(tagRECT*) {
  if (gl != nullptr || bufferType == 0) return;
  const bool handled = ycDspInfHandleOrientation(platformDisplay) != 0;
  const uint32_t r = AppliedTurn(orientation, systemOrientation, handled);
  int32_t window[4] = {};
  if (ycInstGetWindowRect(instance, window, !handled) != 0) {
    if (handled) ycInstGetWindowRect(instance, window, true);
    physicalWidth = static_cast<uint32_t>(window[2] - window[0]);
    physicalHeight = static_cast<uint32_t>(window[3] - window[1]);
  }
  ApplyTurn(*this, r);
  bool recreated = false;
  if (buffer.IsCreated()) {
    nativeSurface.Free();
    buffer.Free();
    CreateBuffer();
    recreated = true;
  }
  SetRect(&flipRect, 0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (recreated && application != nullptr) application->OnDisplayChange(this);
}

void ClassYDisplay::SetFlipRect(const tagRECT* rect) {
  if (rect == nullptr) {
    SetRect(&flipRect, 0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
    return;
  }
  // All four sides are clamped: an edge beyond the screen on either side
  // would otherwise give a copy wider than the framebuffer.
  flipRect = *rect;
  const int64_t w = width, h = height;
  auto clamp = [](int32_t v, int64_t hi) { return static_cast<int32_t>(v < 0 ? 0 : v > hi ? hi : v); };
  flipRect.left = clamp(flipRect.left, w);
  flipRect.right = clamp(flipRect.right, w);
  flipRect.top = clamp(flipRect.top, h);
  flipRect.bottom = clamp(flipRect.bottom, h);
  // An inverted rectangle presents nothing.
  if (flipRect.right < flipRect.left) flipRect.right = flipRect.left;
  if (flipRect.bottom < flipRect.top) flipRect.bottom = flipRect.top;
}

void ClassYDisplay::Flip(bool clear) {
  if (gl != nullptr || suspended || bufferType == 0) return;
  const bool sameType = bufferType == nativeType;
  Y2DSurface* source = sameType ? &buffer : &nativeSurface;
  if (!source->IsCreated() || source->videoType != (sameType ? bufferType : nativeType)) return;
  if (!sameType) {
    if (!buffer.IsCreated()) return;
    nativeSurface.BltFast(0, 0, &buffer, nullptr, 0, 0);
  }
  if (platformDisplay == nullptr) return;
  tagRECT r;
  if (!ClampedFlipRect(*this, r)) return;
  const YFRAMEWORKCONFIG* framework = coreData != nullptr ? coreData->frameworkConfig : nullptr;
  if (framework != nullptr && (framework->flags & 0x04)) ycDspWaitSync(platformDisplay);

  if (buffer.native != nullptr && !clear && (systemOrientation == orientation || surfacesRotated)) {
    // A platform surface is presented by the platform, in stored coordinates.
    if (systemOrientation != orientation) {
      const int32_t W = static_cast<int32_t>(width), H = static_cast<int32_t>(height);
      if (ySign == -1) r = {r.left, H - r.bottom, r.right, H - r.top};
      if (xSign == -1) r = {W - r.right, r.top, W - r.left, r.bottom};
      if (axesSwapped) r = {r.top, r.left, r.bottom, r.right};
    }
    ycDspFlipNativeSurface(platformDisplay, source->native, r.left, r.top, &r);
    return;
  }

  auto* base = static_cast<uint8_t*>(ycDspLock(platformDisplay, nullptr));
  if (base == nullptr) return;
  Y2DSURFACEINFO info;
  uint8_t* pixels = source->Lock(&info);
  if (pixels == nullptr) {
    ycDspUnlock(platformDisplay);
    return;
  }
  uint8_t* dst = base + startOffset + Offset(r.left, r.top, xStep, yStep);
  const uint32_t w = static_cast<uint32_t>(r.right - r.left), h = static_cast<uint32_t>(r.bottom - r.top);
  if (clear) {
    ClassYDisplay_PixelCopy(dst, nullptr, xStep, yStep, 0, 0, w, h, physicalWidth, physicalHeight, 0, 0,
                            bitsPerPixel);
  } else {
    // The source walks by the steps the surface reports for logical x and
    // y from its logical origin, as BackFlip does: a turned buffer is not
    // laid out row by row in logical order.
    const uint8_t* src = pixels + info.origin + Offset(r.left, r.top, info.xStep, info.yStep);
    ClassYDisplay_PixelCopy(dst, src, xStep, yStep, info.xStep, info.yStep, w, h, physicalWidth, physicalHeight,
                            info.realWidth, info.realHeight, bitsPerPixel);
  }
  source->Unlock();
  ycDspUnlock(platformDisplay);
}

void ClassYDisplay::BackFlip() {
  if (gl != nullptr || suspended || bufferType == 0 || !buffer.IsCreated() || buffer.videoType != bufferType)
    return;
  const bool sameType = bufferType == nativeType;
  Y2DSurface* mirror = sameType ? &buffer : &nativeSurface;
  tagRECT r;
  auto* base = platformDisplay != nullptr ? static_cast<uint8_t*>(ycDspLock(platformDisplay, nullptr)) : nullptr;
  if (base != nullptr) {
    Y2DSURFACEINFO info;
    uint8_t* pixels = mirror->Lock(&info);
    if (pixels != nullptr && ClampedFlipRect(*this, r)) {
      ClassYDisplay_PixelCopy(pixels + info.origin + Offset(r.left, r.top, info.xStep, info.yStep),
                              base + startOffset + Offset(r.left, r.top, xStep, yStep), info.xStep, info.yStep,
                              xStep, yStep, static_cast<uint32_t>(r.right - r.left),
                              static_cast<uint32_t>(r.bottom - r.top), info.realWidth, info.realHeight,
                              physicalWidth, physicalHeight, bitsPerPixel);
    }
    if (pixels != nullptr) mirror->Unlock();
    ycDspUnlock(platformDisplay);
  }
  if (!sameType && nativeSurface.IsCreated()) buffer.BltFast(0, 0, &nativeSurface, nullptr, 0, 0);
}

void ClassYDisplay::Suspend() {
  if (bufferType == 0 || suspended) return;
  ycDspSuspend(platformDisplay);
  suspended = 1;
}

void ClassYDisplay::Resume() {
  if (bufferType == 0 || !suspended) return;
  ycDspResume(platformDisplay);
  suspended = 0;
}

void ClassYDisplay::VirtualRotation(uint16_t& angle) const {
  uint32_t a = angle;
  if (xSign == -1) a = 4096 - (a & 0xFFF);
  if (ySign == -1) a = 2048 - (a & 0xFFF);
  if (axesSwapped) a = 1024 - (a & 0xFFF);
  angle = static_cast<uint16_t>(a & 0xFFF);  // unsigned wrap-around keeps a mod 4096
}

void ClassYDisplay::VirtualMouse(int32_t& x, int32_t& y) const {
  int32_t window[4] = {};
  if (ycInstGetWindowRect(instance, window, false) == 0) return;
  const int32_t W = window[2] - window[0], H = window[3] - window[1];
  const int32_t ox = x, oy = y;
  switch (AppliedTurn(orientation, systemOrientation, true)) {
    case 1: x = oy, y = W - ox - 1; break;
    case 2: x = W - ox - 1, y = H - oy - 1; break;
    case 3: x = H - oy - 1, y = ox; break;
    default: break;
  }
}

void ClassYDisplay::VirtualTilt(int32_t& x, int32_t& y) const {
  const int32_t ox = x, oy = y;
  // Negated in unsigned arithmetic: the reading is the device's.
  auto neg = [](int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); };
  switch (orientation) {
    case 1: x = oy, y = neg(ox); break;
    case 2: x = neg(ox), y = neg(oy); break;
    case 3: x = neg(oy), y = ox; break;
    default: break;
  }
}

void ClassYDisplay::VirtualDPad(uint32_t& key, const YBUTTONLIST* buttons) const {
  if (buttons == nullptr) return;
  // Directions in turning order: up, right, down, left. A turn by r moves
  // each r places back (r 1: up becomes left).
  const uint32_t ring[4] = {buttons->keyUp, buttons->keyRight, buttons->keyDown, buttons->keyLeft};
  int at = -1;
  for (int i = 0; i < 4 && at < 0; ++i)
    if (key == ring[i]) at = i;
  if (at < 0) return;
  const uint32_t r = AppliedTurn(orientation, systemOrientation, true);
  key = ring[(at + 4 - static_cast<int>(r)) % 4];
}
