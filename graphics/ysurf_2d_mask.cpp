// Collision masks: BuildTableMask turns a surface into one bit per pixel
// (solid or not), Intersect places two surfaces on the drawing buffer and
// asks whether they touch, YxMiscIntersect compares the masks over the
// overlap. The game tests its entities against each other this way.
#include <cstddef>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_memory.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ysurf_2d.h"

namespace {

uint32_t WordsPerRow(uint32_t width) { return static_cast<uint32_t>((uint64_t{width} + 31) / 32); }

// The 32 mask bits of a row from bit offset on; bits past the row's last
// word read as 0.
uint32_t Chunk(const uint32_t* row, uint32_t words, uint32_t offset) {
  const uint32_t word = offset / 32, shift = offset % 32;
  if (word >= words) return 0;
  uint32_t bits = row[word] << shift;
  if (shift != 0 && word + 1 < words) bits |= row[word + 1] >> (32 - shift);
  return bits;
}

uint32_t LeadingZeros(uint32_t v) {
  uint32_t n = 0;
  for (uint32_t bit = 0x80000000u; (v & bit) == 0; bit >>= 1) ++n;
  return n;
}

}  // namespace

void Y2DSurface::BuildTableMask(uint8_t threshold) {
  ClassYMemory* memory = coreData != nullptr ? coreData->memory : nullptr;
  if (memory == nullptr) return;
  uint8_t* base = LockPixels();
  if (base == nullptr) return;
  const uint32_t key = GetColorKey();
  memory->DeAllocList(mask);
  mask = nullptr;
  const uint32_t words = WordsPerRow(realWidth);
  const uint64_t bytes = uint64_t{words} * realHeight * 4;
  auto* table = bytes != 0 && bytes <= 0x7FFFFF00u ? static_cast<uint32_t*>(memory->AllocList(static_cast<uint32_t>(bytes)))
                                                   : nullptr;
  if (table == nullptr) {
    Unlock();
    return;
  }
  for (uint32_t y = 0; y < realHeight; ++y) {
    uint32_t* row = table + static_cast<size_t>(y) * words;
    for (uint32_t w = 0; w < words; ++w) {
      uint32_t bits = 0;
      for (uint32_t b = 0; b < 32; ++b) {
        const uint32_t x = w * 32 + b;
        // Padding past the image reads as colour 0 under the same rule.
        const uint32_t v = x < realWidth ? GetPixelRaw(static_cast<int32_t>(x), static_cast<int32_t>(y), base) : 0;
        if (v != key && ((v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF)) / 3 >= threshold)
          bits |= 0x80000000u >> b;
      }
      row[w] = bits;
    }
  }
  mask = reinterpret_cast<uint8_t*>(table);
  Unlock();
}

bool YxMiscIntersect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const tagRECT* rects, const uint32_t* mask1,
                     const uint32_t* mask2, uint32_t width1, uint32_t width2, tagPOINT* contact) {
  if (contact != nullptr) *contact = tagPOINT{-1, -1};
  if (rects == nullptr) return false;
  tagRECT a = rects[0], b = rects[1];
  // Placed extents in 64 bits: positions come from the game's entities.
  const int64_t aw = int64_t{a.right} - a.left, ah = int64_t{a.bottom} - a.top;
  const int64_t bw = int64_t{b.right} - b.left, bh = int64_t{b.bottom} - b.top;
  if (x1 + aw <= x2 || x1 >= x2 + bw || y1 + ah <= y2 || y1 >= y2 + bh) return false;
  // The overlap, in each surface's own pixels. Where it starts on the
  // buffer follows from how far the first rectangle was moved into it.
  int64_t L1 = a.left, T1 = a.top, L2 = b.left, T2 = b.top;
  if (x1 < x2) L1 += int64_t{x2} - x1;
  if (x1 > x2) L2 += int64_t{x1} - x2;
  if (y1 < y2) T1 += int64_t{y2} - y1;
  if (y1 > y2) T2 += int64_t{y1} - y2;
  const int64_t w = (a.right - L1) < (b.right - L2) ? a.right - L1 : b.right - L2;
  const int64_t h = (a.bottom - T1) < (b.bottom - T2) ? a.bottom - T1 : b.bottom - T2;
  if (w <= 0 || h <= 0) return false;
  const int64_t atX = int64_t{x1} + (L1 - a.left), atY = int64_t{y1} + (T1 - a.top);
  if (mask1 == nullptr || mask2 == nullptr) {
    if (contact != nullptr) *contact = tagPOINT{static_cast<int32_t>(atX), static_cast<int32_t>(atY)};
    return true;
  }
  const uint32_t words1 = WordsPerRow(width1), words2 = WordsPerRow(width2);
  for (int64_t i = 0; i < h; ++i) {
    const uint32_t* row1 = mask1 + static_cast<size_t>(T1 + i) * words1;
    const uint32_t* row2 = mask2 + static_cast<size_t>(T2 + i) * words2;
    for (int64_t j = 0; j * 32 < w; ++j) {
      const int64_t left = w - j * 32;
      const uint32_t keep = left >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> left);
      const uint32_t both = Chunk(row1, words1, static_cast<uint32_t>(L1 + j * 32)) &
                            Chunk(row2, words2, static_cast<uint32_t>(L2 + j * 32)) & keep;
      if (both != 0) {
        if (contact != nullptr)
          *contact = tagPOINT{static_cast<int32_t>(atX + j * 32 + LeadingZeros(both)), static_cast<int32_t>(atY + i)};
        return true;
      }
    }
  }
  return false;
}

bool Y2DSurfaceBase::Intersect(int32_t x, int32_t y, const tagRECT* rect, int32_t x2, int32_t y2,
                               const tagRECT* rect2, Y2DSurfaceBase* other, tagPOINT* contact) {
  if ((state & 15) == 0 || other == nullptr || (other->state & 15) == 0) return false;
  if (contact != nullptr) *contact = tagPOINT{-1, -1};
  tagRECT rects[2];
  if (rect != nullptr)
    rects[0] = *rect;
  else
    SetRect(&rects[0], 0, 0, static_cast<int32_t>(GetWidth()), static_cast<int32_t>(GetHeight()));
  if (rect2 != nullptr)
    rects[1] = *rect2;
  else
    SetRect(&rects[1], 0, 0, static_cast<int32_t>(other->GetWidth()), static_cast<int32_t>(other->GetHeight()));
  if (ClassYDisplay* display = Display()) {
    // Positions on the drawing buffer, mirrored by its stored size.
    const Y2DSurface& buffer = display->buffer;
    const uint32_t bw = buffer.IsCreated() ? buffer.realWidth : 0, bh = buffer.IsCreated() ? buffer.realHeight : 0;
    display->VirtualRectPos(x, y, &rects[0], bw, bh, realWidth, realHeight);
    display->VirtualRectPos(x2, y2, &rects[1], bw, bh, other->realWidth, other->realHeight);
  }
  if (!ClipRect(&rects[0]) || !other->ClipRect(&rects[1])) return false;
  return YxMiscIntersect(x, y, x2, y2, rects, reinterpret_cast<const uint32_t*>(mask),
                         reinterpret_cast<const uint32_t*>(other->mask), realWidth, other->realWidth, contact);
}
