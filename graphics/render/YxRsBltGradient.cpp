// Gouraud span kernels, plain and dithered: one row walk, a packing per
// destination format and a dither per 16-bit layout.
#include "graphics/render/yxgradient.h"

#include <algorithm>
#include <cstddef>

#include "graphics/render/ypixelformat.h"
#include "graphics/render/yxdither.h"

namespace {

// Channels travel as 16.16 (the byte in bits 16-23) in 32-bit words; values
// outside the byte only arise from inconsistent side records and are masked.
struct Rgb {
  uint32_t r, g, b;
};

// Packing per destination format, in the layouts of graphics/ypixelformat.h.
struct Pack8 {
  static constexpr uint8_t kBytes = 1;
  static uint32_t Pack(const Rgb& c) { return ((c.r | c.g | c.b) >> 16) & 0xFF; }
};
struct Pack444 {
  static constexpr uint8_t kBytes = 2;
  static uint32_t Pack(const Rgb& c) { return (c.r >> 12 & 0xF00) | (c.g >> 16 & 0xF0) | (c.b >> 20 & 0xF); }
};
struct Pack555 {
  static constexpr uint8_t kBytes = 2;
  static uint32_t Pack(const Rgb& c) { return (c.r >> 9 & 0x7C00) | (c.g >> 14 & 0x3E0) | (c.b >> 19 & 0x1F); }
};
struct Pack565 {
  static constexpr uint8_t kBytes = 2;
  static uint32_t Pack(const Rgb& c) { return (c.r >> 8 & 0xF800) | (c.g >> 13 & 0x7E0) | (c.b >> 19 & 0x1F); }
};
struct Pack888 {  // 24 bits (blue, green, red in memory) and 32 bits (0x00RRGGBB)
  static uint32_t Pack(const Rgb& c) { return (c.r & 0xFF0000) | (c.g >> 8 & 0xFF00) | (c.b >> 16 & 0xFF); }
};
struct Pack24 : Pack888 {
  static constexpr uint8_t kBytes = 3;
};
struct Pack32 : Pack888 {
  static constexpr uint8_t kBytes = 4;
};

// One channel below the format's top step gains the table entry for the bits
// the packing drops, at dither position p (n x n table, n = 2^bits).
template <unsigned kBits>
uint32_t DitherChannel(uint32_t v, uint32_t p, const uint32_t* table, uint32_t keepFrom) {
  constexpr uint32_t n = 1u << kBits;
  if (v >= keepFrom) return v;
  return (v & 0xFF0000) + (table[(p & (n - 1)) * n + (v >> 16 & (n - 1))] << 16);
}

struct NoDither {
  static Rgb Apply(const Rgb& c, uint32_t) { return c; }
};
struct Dither444 {
  static Rgb Apply(const Rgb& c, uint32_t p) {
    return {DitherChannel<4>(c.r, p, ydithertable16, 0xF00000), DitherChannel<4>(c.g, p, ydithertable16, 0xF00000),
            DitherChannel<4>(c.b, p, ydithertable16, 0xF00000)};
  }
};
struct Dither555 {
  static Rgb Apply(const Rgb& c, uint32_t p) {
    return {DitherChannel<3>(c.r, p, ydithertable8, 0xF80000), DitherChannel<3>(c.g, p, ydithertable8, 0xF80000),
            DitherChannel<3>(c.b, p, ydithertable8, 0xF80000)};
  }
};
struct Dither565 {
  static Rgb Apply(const Rgb& c, uint32_t p) {
    return {DitherChannel<3>(c.r, p, ydithertable8, 0xF80000), DitherChannel<2>(c.g, p, ydithertable4, 0xFC0000),
            DitherChannel<3>(c.b, p, ydithertable8, 0xF80000)};
  }
};

struct Args {
  uint8_t* pixels;
  const int16_t* left;
  const int16_t* right;
  const int32_t* leftSide;
  const int32_t* rightSide;
  uint32_t pitch;
  uint32_t plane;
  int32_t first;
  int32_t last;
  int32_t clipLeft;
};

// Start value (16.16) and step per pixel of one channel on row r, skipped
// `skip` pixels to the right of the side's first pixel boundary.
void Channel(const Args& a, size_t r, int plane, int64_t lx, int64_t n, uint64_t skip, uint32_t& value,
             uint32_t& step) {
  const int64_t lv = a.leftSide[r + plane * size_t(a.plane)];
  const int64_t rv = a.rightSide[r + plane * size_t(a.plane)];
  const int64_t s = (rv - lv) * 512 / n;
  // Unsigned from here: a far clip skip of a steep step may wrap, never trap.
  const uint64_t start = uint64_t(lv + (((1024 - (lx & 1023)) * s) >> 10)) + skip * uint64_t(s);
  value = uint32_t(start * 64);
  step = uint32_t(uint64_t(s) * 64);
}

template <class Format, class Dither>
void Rows(const Args& a) {
  const int64_t first = std::max<int64_t>(a.first, 0);
  const int64_t last = std::min<int64_t>(a.last, int64_t(a.plane) - 1);
  for (int64_t row = first; row <= last; ++row) {
    const size_t r = size_t(row);
    const int64_t rightmost = std::min<int64_t>(a.right[r], int64_t(a.pitch) - 1);
    if (a.right[r] < 0) continue;
    const int64_t lx = a.leftSide[r];
    const int64_t rx = a.rightSide[r];
    // Inverted sides step as one pixel wide instead of dividing by zero.
    const int64_t n = std::max<int64_t>(((rx - lx) >> 1) + 1, 1);
    const int64_t lxColumn = lx >> 10;
    uint64_t skip = lxColumn < a.clipLeft ? uint64_t(a.clipLeft - lxColumn) : 0;
    int64_t leftmost = a.left[r];
    uint32_t position = uint32_t(row);
    if (leftmost < 0) {  // columns the caller left unclipped
      skip += uint64_t(-leftmost);
      position += uint32_t(-leftmost);
      leftmost = 0;
    }
    if (leftmost > rightmost) continue;
    Rgb c, d;
    Channel(a, r, 1, lx, n, skip, c.r, d.r);
    Channel(a, r, 2, lx, n, skip, c.g, d.g);
    Channel(a, r, 3, lx, n, skip, c.b, d.b);
    uint8_t* p = a.pixels + (r * a.pitch + size_t(leftmost)) * Format::kBytes;
    for (int64_t x = leftmost; x <= rightmost; ++x, ++position, p += Format::kBytes) {
      YPix_Store(p, Format::kBytes, Format::Pack(Dither::Apply(c, position)));
      c.r += d.r;
      c.g += d.g;
      c.b += d.b;
    }
  }
}

using RowsFn = void (*)(const Args&);

// By format: 8 bits, 4:4:4, 5:5:5, 5:6:5, 24 bits, 32 bits.
enum Slot { k8, k444, k555, k565, k24, k32 };

int SlotOf(uint8_t bitsPerPixel, uint8_t videoType) {
  switch (bitsPerPixel) {
    case 8: return k8;
    case 16: return videoType == YVT_RGB444 ? k444 : videoType == YVT_RGB555 ? k555 : k565;
    case 24: return k24;
    case 32: return k32;
    default: return -1;
  }
}

constexpr RowsFn kPlain[] = {Rows<Pack8, NoDither>,   Rows<Pack444, NoDither>, Rows<Pack555, NoDither>,
                             Rows<Pack565, NoDither>, Rows<Pack24, NoDither>,  Rows<Pack32, NoDither>};
constexpr RowsFn kDithered[] = {Rows<Pack8, NoDither>,    Rows<Pack444, Dither444>, Rows<Pack555, Dither555>,
                                Rows<Pack565, Dither565>, Rows<Pack24, NoDither>,   Rows<Pack32, NoDither>};

void Run(const RowsFn (&table)[6], const Args& a, uint8_t bitsPerPixel, uint8_t videoType) {
  const int slot = SlotOf(bitsPerPixel, videoType);
  if (slot < 0 || a.pixels == nullptr || a.left == nullptr || a.right == nullptr || a.leftSide == nullptr ||
      a.rightSide == nullptr || a.pitch == 0 || a.plane == 0)
    return;
  table[slot](a);
}

}  // namespace

void YxRsBltGradient(uint8_t* pixels, const int16_t* left, const int16_t* right, const int32_t* leftSide,
                     const int32_t* rightSide, uint32_t pitch, uint32_t plane, int32_t first, int32_t last,
                     int32_t clipLeft, uint8_t bitsPerPixel, uint8_t videoType) {
  Run(kPlain, Args{pixels, left, right, leftSide, rightSide, pitch, plane, first, last, clipLeft}, bitsPerPixel,
      videoType);
}

void YxRsBltGradientDith(uint8_t* pixels, const int16_t* left, const int16_t* right, const int32_t* leftSide,
                         const int32_t* rightSide, uint32_t pitch, uint32_t plane, int32_t first, int32_t last,
                         int32_t clipLeft, uint8_t bitsPerPixel, uint8_t videoType) {
  Run(kDithered, Args{pixels, left, right, leftSide, rightSide, pitch, plane, first, last, clipLeft}, bitsPerPixel,
      videoType);
}
