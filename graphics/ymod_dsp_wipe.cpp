// Screen wipes: one step of a transition from one picture to another,
// called once a frame with a rising progress (ClassYDisplay::Wipe), built on
// the surfaces' blits, fills and pixels. Applications may use them; the game
// does not.
#include <algorithm>
#include <cstdint>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_math.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ysurf_2d.h"

namespace {

constexpr uint32_t kComplete = 65536;
constexpr uint32_t kBlack = 0;  // colour 0 (index 0 on 8-bit surfaces)

// The built-in block pattern: thresholds 0-255 along a clockwise spiral
// from the top-left cell inward, ring by ring.
struct Pattern {
  uint8_t threshold[256];
};

constexpr Pattern Spiral() {
  Pattern p{};
  int top = 0, left = 0, bottom = 15, right = 15, n = 0;
  while (n < 256) {
    for (int x = left; x <= right; ++x) p.threshold[top * 16 + x] = static_cast<uint8_t>(n++);
    ++top;
    for (int y = top; y <= bottom; ++y) p.threshold[y * 16 + right] = static_cast<uint8_t>(n++);
    --right;
    for (int x = right; x >= left && top <= bottom; --x) p.threshold[bottom * 16 + x] = static_cast<uint8_t>(n++);
    --bottom;
    for (int y = bottom; y >= top && left <= right; --y) p.threshold[y * 16 + left] = static_cast<uint8_t>(n++);
    ++left;
  }
  return p;
}

constexpr Pattern kSpiral = Spiral();
static_assert(kSpiral.threshold[0] == 0 && kSpiral.threshold[1] == 1 && kSpiral.threshold[15] == 15 &&
                  kSpiral.threshold[16 + 15] == 16 && kSpiral.threshold[8 * 16 + 7] == 255,
              "spiral from the top-left cell, ending in row 8, column 7");

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

tagRECT Rect(int64_t x, int64_t y, int64_t w, int64_t h) {
  return {Clamp32(x), Clamp32(y), Clamp32(x + w), Clamp32(y + h)};
}

// The new picture over one area of dst: to's pixels at the same place, or
// black without it.
void TakeArea(Y2DSurface& dst, Y2DSurface* to, int64_t x, int64_t y, int64_t size) {
  if (size == 1) {
    const int32_t px = Clamp32(x), py = Clamp32(y);
    dst.PutPixel(px, py, to != nullptr ? to->GetPixel(px, py) : kBlack, 0, 0);
    return;
  }
  const tagRECT r = Rect(x, y, size, size);
  if (to != nullptr)
    dst.BltFast(r.left, r.top, to, &r, 0, 0);
  else
    dst.FillRect(&r, kBlack, 0, 0);
}

}  // namespace

void ClassYDisplay::StartWipe(uint8_t, Y2DSurface*) { wipeLevel = 0; }

void ClassYDisplay::MapScreenWipe(uint8_t* map, uint32_t width, uint32_t height, uint8_t kind) {
  ClassYMath* math = coreData != nullptr ? coreData->math : nullptr;
  if (kind != 0 || map == nullptr || height == 0 || math == nullptr) return;
  const uint64_t count = uint64_t{width} * height;
  for (uint64_t i = 0; i < count; ++i) map[i] = static_cast<uint8_t>(math->Rand());
}

void ClassYDisplay::Wipe(Y2DSurface* dst, Y2DSurface* from, Y2DSurface* to, uint32_t progress, uint8_t kind,
                         void* map, int32_t blockSize) {
  if (dst == nullptr || kind > 7) return;
  if (from == nullptr) from = dst;  // the old picture is what dst shows
  const int64_t p = std::min(progress, kComplete);
  const uint32_t level = static_cast<uint32_t>(p >> 8);
  const int64_t W = dst->GetWidth(), H = dst->GetHeight();
  const bool fresh = dst != from;  // dst gets the old picture first
  const auto copyFrom = [&] {
    if (fresh) dst->BltFast(0, 0, from, nullptr, 0, 0);
  };

  switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3: {
      // Slides: `to` enters from the right, left, bottom or top.
      copyFrom();
      const int64_t dx = W * p >> 16, dy = H * p >> 16;
      const int64_t x = kind == 0 ? W - dx : kind == 1 ? dx - W : 0;
      const int64_t y = kind == 2 ? H - dy : kind == 3 ? dy - H : 0;
      if (to != nullptr) {
        dst->BltFast(Clamp32(x), Clamp32(y), to, nullptr, 0, 0);
      } else {
        const tagRECT r = Rect(x, y, W, H);
        dst->FillRect(&r, kBlack, 0, 0);
      }
      return;
    }
    case 4: {
      // Blocks: each cell of the 16 x 16 pattern repeats every 16 blocks;
      // cells whose threshold the level has reached take the new picture.
      const uint8_t* pattern = map != nullptr ? static_cast<const uint8_t*>(map) : kSpiral.threshold;
      if (fresh) {
        copyFrom();
        wipeLevel = 0;
      }
      const int64_t b = blockSize > 0 ? (blockSize & 0xFFFF) : std::max(W, H) / 15;
      if (b > 0) {
        const int64_t period = 16 * b;
        // A pattern wider (higher) than the surface is centred on it.
        const int64_t ox = std::min<int64_t>((W - period) / 2, 0), oy = std::min<int64_t>((H - period) / 2, 0);
        for (int64_t cy = 0; cy < 16; ++cy)
          for (int64_t cx = 0; cx < 16; ++cx) {
            const uint32_t t = pattern[cy * 16 + cx];
            if (t < wipeLevel || t > level) continue;
            for (int64_t j = 0; j <= H / period; ++j)
              for (int64_t i = 0; i <= W / period; ++i)
                TakeArea(*dst, to, ox + b * cx + period * i, oy + b * cy + period * j, b);
          }
      }
      wipeLevel = level + 1;
      return;
    }
    case 5: {
      // Pixelation of `from`: blocks of s x s in the colour at their centre.
      const int64_t s = std::max(W, H) * p >> 16;
      if (s <= 1) return;
      for (int64_t top = 0; top < H; top += s)
        for (int64_t left = 0; left < W; left += s) {
          const uint32_t colour =
              from->GetPixel(Clamp32(std::min(left + s / 2, W - 1)), Clamp32(std::min(top + s / 2, H - 1)));
          const tagRECT r = Rect(left, top, s, s);
          dst->FillRect(&r, colour, 0, 0);
        }
      return;
    }
    case 6: {
      // Cross-fade: `to` (or black) over `from` with a rising opacity.
      copyFrom();
      const uint32_t opacity = static_cast<uint32_t>(p * 255 >> 16);
      if (to != nullptr) {
        dst->BltFast(0, 0, to, nullptr, 8, opacity);
      } else {
        const tagRECT r = Rect(0, 0, W, H);
        dst->FillRect(&r, kBlack, 8, opacity);
      }
      return;
    }
    default: {
      // Threshold map, one byte per pixel of dst: the map's size must cover
      // the surface, or it would be read past its end.
      if (map == nullptr || blockSize < W * H) return;
      const uint8_t* thresholds = static_cast<const uint8_t*>(map);
      if (fresh) {
        copyFrom();
        wipeLevel = 0;
      }
      for (int64_t y = 0; y < H; ++y)
        for (int64_t x = 0; x < W; ++x) {
          const uint32_t t = thresholds[y * W + x];
          if (t >= wipeLevel && t <= level) TakeArea(*dst, to, x, y, 1);
        }
      wipeLevel = level + 1;
      return;
    }
  }
}
