// Surface orientation change: when the display turns, every listed surface
// re-lays its pixels for the new mirror state so that its content stays the
// same in virtual coordinates. A second surface of the same class is made
// under the new orientation, filled by virtual position, given what belongs
// to the surface, and then taken over by the first object, so that every
// pointer the application holds stays valid and the display's list keeps the
// surface at its index.
#include <cstddef>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_memory.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ysurf_2d.h"
#include "graphics/ysurf_2drgba.h"

namespace {

// Where virtual pixels lie in a locked surface, in pixels.
struct Placement {
  int64_t origin, xStep, yStep;
  uint32_t pitch, width, height, realWidth;

  explicit Placement(const Y2DSURFACEINFO& info) {
    const int32_t bytes = info.bitsPerPixel / 8;
    origin = info.origin / bytes;
    xStep = info.xStep / bytes;
    yStep = info.yStep / bytes;
    pitch = info.pitch / bytes;
    width = info.width;
    height = info.height;
    realWidth = info.realWidth;
  }
  // Element index of virtual (x, y): row * pitch + column.
  int64_t At(uint32_t x, uint32_t y) const { return origin + x * xStep + y * yStep; }
};

bool MaskBit(const uint32_t* mask, uint32_t words, uint64_t row, uint64_t column) {
  return (mask[row * words + column / 32] >> (31 - column % 32)) & 1;
}

// The collision mask re-laid bit by bit from the old placement to the new,
// or null when no block can be had. The padding bits past a row's last pixel
// take the value the old rows' padding had (they follow the rule of a pixel
// of value 0, which the old mask shows only when it has padding itself).
uint8_t* RelayMask(ClassYMemory* memory, const uint8_t* oldMask, const Placement& before, const Placement& after,
                   uint32_t newRealHeight) {
  const auto* from = reinterpret_cast<const uint32_t*>(oldMask);
  const uint32_t oldWords = (before.realWidth + 31) / 32, newWords = (after.realWidth + 31) / 32;
  const uint64_t bytes = uint64_t{newWords} * newRealHeight * 4;
  auto* to = bytes != 0 && bytes <= 0x7FFFFF00u ? static_cast<uint32_t*>(memory->AllocList(static_cast<uint32_t>(bytes)))
                                                : nullptr;
  if (to == nullptr) return nullptr;
  ClassYMemory::Set(to, 0, static_cast<int32_t>(bytes));
  for (uint32_t y = 0; y < before.height; ++y)
    for (uint32_t x = 0; x < before.width; ++x) {
      const uint64_t was = static_cast<uint64_t>(before.At(x, y));
      if (MaskBit(from, oldWords, was / before.pitch, was % before.pitch)) {
        const uint64_t element = static_cast<uint64_t>(after.At(x, y));
        const uint64_t row = element / after.pitch, column = element % after.pitch;
        to[row * newWords + column / 32] |= 0x80000000u >> (column % 32);
      }
    }
  const bool padded = before.realWidth % 32 != 0 && MaskBit(from, oldWords, 0, before.realWidth);
  if (padded)
    for (uint32_t row = 0; row < newRealHeight; ++row)
      for (uint32_t column = after.realWidth; column < newWords * 32; ++column)
        to[uint64_t{row} * newWords + column / 32] |= 0x80000000u >> (column % 32);
  return reinterpret_cast<uint8_t*>(to);
}

// The base's share of a surface from `from`, which is left owning nothing.
void TakeBase(Y2DSurfaceBase& to, Y2DSurfaceBase& from) {
  to.clip = from.clip;
  to.palette = from.palette;
  to.textureHandle = from.textureHandle;
  to.mask = from.mask;
  to.pitch = from.pitch;
  to.realHeight = from.realHeight;
  to.realWidth = from.realWidth;
  to.createFlags = from.createFlags;
  to.videoType = from.videoType;
  to.bitsPerPixel = from.bitsPerPixel;
  to.state = from.state;
  from.palette = nullptr;
  from.mask = nullptr;
  from.textureHandle = -1;
  from.state = 0;
}

// A drawing surface's font and image-palette map change hands; the tables
// move rather than being copied.
void MoveFont(Y2DSurface& to, Y2DSurface& from) {
  to.firstChar = from.firstChar;
  to.lastChar = from.lastChar;
  to.fontPadX = from.fontPadX;
  to.fontPadY = from.fontPadY;
  to.sheetPerRow = from.sheetPerRow;
  to.sheetRows = from.sheetRows;
  to.charset = from.charset;
  to.glyphs = from.glyphs;
  to.paletteIndexMap = from.paletteIndexMap;
  from.charset = nullptr;
  from.glyphs = nullptr;
  from.paletteIndexMap = nullptr;
}

void TakeOver(Y2DSurface& to, Y2DSurface& from) {
  TakeBase(to, from);
  MoveFont(to, from);
  to.native = from.native;
  for (int i = 0; i < 4; ++i) {
    to.scanlineBuffers[i] = from.scanlineBuffers[i];
    from.scanlineBuffers[i] = nullptr;
  }
  to.pixels = from.pixels;
  to.colorKey = from.colorKey;
  to.lockCount = from.lockCount;
  from.native = nullptr;
  from.pixels = nullptr;
  from.lockCount = 0;
}

void TakeOver(Y2DSurfaceRGBA& to, Y2DSurfaceRGBA& from) {
  TakeBase(to, from);
  to.pixels = from.pixels;
  to.lockCount = from.lockCount;
  to.targetType = from.targetType;
  from.pixels = nullptr;
  from.lockCount = 0;
}

// What only a drawing surface has: its key (packed anew, and set on a
// native surface too), its font and the map of its image palette.
void CarryOwn(Y2DSurface& from, Y2DSurface& to) {
  to.SetColorKey(from.GetColorKey());
  MoveFont(to, from);
}

void CarryOwn(Y2DSurfaceRGBA&, Y2DSurfaceRGBA&) {}

template <class Surface>
uint8_t* LockBytes(Surface& s, Y2DSURFACEINFO* info) {
  return reinterpret_cast<uint8_t*>(s.Lock(info));
}

// The turn shared by both surface classes; type and flags create the new
// surface with the same format in the same memory.
template <class Surface>
void Relay(Surface& self, const int32_t* previous, uint8_t type, uint32_t flags) {
  ClassYDisplay* display = self.coreData != nullptr ? self.coreData->display : nullptr;
  ClassYMemory* memory = self.coreData != nullptr ? self.coreData->memory : nullptr;
  if (display == nullptr || memory == nullptr || previous == nullptr) return;
  const int32_t xSign = display->xSign, ySign = display->ySign;
  const uint8_t swapped = display->axesSwapped;
  const uint8_t wasSwapped = previous[2] != 0 ? 1 : 0;
  if (previous[0] == xSign && previous[1] == ySign && wasSwapped == swapped) return;

  // The old pixels and clip rectangle are described under the mirror state
  // they were laid out for.
  display->xSign = previous[0];
  display->ySign = previous[1];
  display->axesSwapped = wasSwapped;
  Y2DSURFACEINFO before{};
  uint8_t* old = (self.state & 15) != 0 && (self.state & 15) != 4 ? LockBytes(self, &before) : nullptr;
  tagRECT clip = self.clip;
  display->ReVirtualRect(&clip, self.realWidth, self.realHeight);
  display->xSign = xSign;
  display->ySign = ySign;
  display->axesSwapped = swapped;
  if (old == nullptr) {
    self.Free();
    return;
  }

  Surface fresh;
  fresh.LinkYCD(self.coreData);
  Y2DSURFACEINFO after{};
  uint8_t* relaid = fresh.Create(before.width, before.height, type, flags) == 0 ? LockBytes(fresh, &after) : nullptr;
  if (relaid != nullptr) {
    ClassYDisplay_PixelCopy(relaid + after.origin, old + before.origin, after.xStep, after.yStep, before.xStep,
                            before.yStep, before.width, before.height, after.realWidth, after.realHeight,
                            before.realWidth, before.realHeight, before.bitsPerPixel);
    fresh.Unlock();
    fresh.SetClipper(&clip);
    if (self.palette != nullptr && fresh.palette != nullptr)
      ClassYMemory::Copy(fresh.palette, self.palette, 256 * sizeof(uint32_t), false);
    if (self.mask != nullptr)
      fresh.mask = RelayMask(memory, self.mask, Placement(before), Placement(after), fresh.realHeight);
    fresh.createFlags = self.createFlags;
    CarryOwn(self, fresh);
  }
  int64_t index = -1;
  for (uint32_t i = 0; i < display->surfaceCapacity && index < 0; ++i)
    if (display->surfaces[i] == &self) index = i;
  self.Unlock();
  self.Free();
  if (relaid == nullptr || index < 0) {
    fresh.Free();
    return;
  }
  display->HandleSurfList(&fresh, false);
  TakeOver(self, fresh);
  display->surfaces[index] = &self;
}

}  // namespace

void Y2DSurface::OnChangeOrientation(int32_t* previous) {
  Relay(*this, previous, videoType, (state & 15u) + (static_cast<uint32_t>(videoType) << 8));
}

void Y2DSurfaceRGBA::OnChangeOrientation(int32_t* previous) {
  Relay(*this, previous, targetType,
        (state & 15u) + (state & PREMULTIPLIED) + (static_cast<uint32_t>(targetType) << 8));
}
