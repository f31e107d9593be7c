/*
 * Models the blit effects one pixel at a time, each channel split out of its bit field and
 * computed as a plain integer. LayoutOf gives the fields per depth and Read/Write move whole
 * pixels as little-endian bytes. Pipeline covers the general flag combinations, Fixed the
 * shift-based fixed opacities, and Slot picks between them by table slot. Dispatched adds a
 * dispatcher's choice between a slot kernel and the pipeline. Rect runs any such rule over a
 * rectangle. Every rule returns false to leave the destination pixel unchanged.
 */
#include "tests/graphics/render/blit_reference.h"

#include <algorithm>

namespace blitref {

// Any depth other than 8, 12 or 16 gets the 32-bit layout. At 12 bits every channel has 4 bits, so
// the weight scale is 4 as well.
const Layout& LayoutOf(int depth) {
  static const Layout k8{8, 1, 0, 0, {0, 0, 0}, {0, 0, 0}};
  static const Layout k12{12, 2, 4, 3, {8, 4, 0}, {4, 4, 4}};
  static const Layout k16{16, 2, 5, 3, {11, 5, 0}, {5, 6, 5}};
  static const Layout k32{32, 4, 8, 3, {16, 8, 0}, {8, 8, 8}};
  switch (depth) {
    case 8:
      return k8;
    case 12:
      return k12;
    case 16:
      return k16;
    default:
      return k32;
  }
}

uint32_t Read(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

void Write(uint8_t* p, int bytes, uint32_t v) {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

namespace {

struct Rgb {
  int64_t c[3];
};

Rgb Split(const Layout& l, uint32_t v) {
  Rgb x{};
  // Takes each field out as its own value. For example, 0xF800 at 16 bits gives red 31 with green
  // and blue 0.
  for (int i = 0; i < 3; ++i) x.c[i] = (v >> l.shift[i]) & ((1u << l.bits[i]) - 1);
  return x;
}

// Only the channel fields; bits that are no channel come out 0.
uint32_t Join(const Layout& l, const Rgb& x) {
  uint32_t v = 0;
  for (int i = 0; i < 3; ++i) v |= uint32_t(x.c[i]) << l.shift[i];
  return v;
}

uint32_t ChannelBits(const Layout& l) {
  uint32_t m = 0;
  for (int i = 0; i < 3; ++i) m |= ((1u << l.bits[i]) - 1) << l.shift[i];
  return m;
}

int64_t Max(const Layout& l, int i) { return (int64_t(1) << l.bits[i]) - 1; }

// Palette indices have no channels. Flag 1 skips keyed pixels, 16 adds and stops at 255, and 32
// subtracts and stops at 0. Otherwise only the low byte is kept, so a colour of 0x1234 writes
// 0x34.
bool Index(uint32_t f, uint32_t s, uint32_t d, uint32_t key, uint32_t colour, uint32_t* out) {
  if ((f & 1) && s == key) return false;
  // Fill and colorize write the colour index; tint and opacity have nothing
  // to work on and leave the source index.
  uint64_t v = (f & 2) ? colour : s;
  if (f & 16)
    *out = uint32_t(std::min<uint64_t>(d + v, 255));
  else if (f & 32)
    *out = v > d ? 0 : uint32_t(d - v);
  else
    *out = uint32_t(v & 255);
  return true;
}

}  // namespace

bool Pipeline(int depth, uint32_t f, uint32_t s, uint32_t d, uint32_t key, uint32_t colour,
              uint32_t opacity, uint32_t* out) {
  const Layout& l = LayoutOf(depth);
  if (depth == 8) return Index(f, s, d, key, colour, out);
  if ((f & 1) && s == key) return false;
  const int64_t one = int64_t(1) << l.scale;  // 16, 32 or 256
  // Turns the 8-bit opacity into a weight on the depth's scale. At 16 bits the scale is 5, so
  // opacity 192 gives 24 out of 32.
  const int64_t w = opacity >> (8 - l.scale);
  uint32_t v;
  bool channelResult = false;  // v was assembled from channels
  Rgb vc{};
  if ((f & 6) == 6) {
    // Colorize: the brightest source channel, counted on the weight scale
    // (at 16 bits green's top five bits).
    Rgb sc = Split(l, s), cc = Split(l, colour);
    int64_t m = 0;
    // Shifting each channel down to the scale makes channels of different widths comparable. At 16
    // bits a pure blue 31 gives m = 31, so a white colour becomes 31*31/32 = 30 and 63*31/32 = 61.
    for (int i = 0; i < 3; ++i) m = std::max(m, sc.c[i] >> (l.bits[i] - l.scale));
    for (int i = 0; i < 3; ++i) vc.c[i] = cc.c[i] * m / one;
    channelResult = true;
  } else if (f & 2) {
    v = colour;
  } else if (f & 4) {
    // Tint: the caller's colour is already halved, the source is halved here.
    Rgb sc = Split(l, s), cc = Split(l, colour);
    for (int i = 0; i < 3; ++i) vc.c[i] = cc.c[i] + (sc.c[i] >> 1);
    channelResult = true;
  } else {
    v = s;
  }
  if (!channelResult) vc = Split(l, v);
  Rgb dc = Split(l, d), r{};
  // For add and subtract, opacity only weakens the source first. At 32 bits with opacity 128, a
  // blue of 255 becomes 255*128/256 = 127 before it is added to 0.
  if (f & 48) {
    for (int i = 0; i < 3; ++i) {
      int64_t x = (f & 8) ? vc.c[i] * w / one : vc.c[i];
      r.c[i] = (f & 16) ? std::min(dc.c[i] + x, Max(l, i)) : std::max<int64_t>(dc.c[i] - x, 0);
    }
    *out = Join(l, r);
  } else if (f & 8) {
    // The integer blend truncates. Red 31 over 0 with weight 24 gives 31*24/32 = 23.
    for (int i = 0; i < 3; ++i) r.c[i] = (dc.c[i] * (one - w) + vc.c[i] * w) / one;
    *out = Join(l, r);
  } else {
    *out = channelResult ? Join(l, vc) : v;
  }
  return true;
}

bool Fixed(int depth, bool high, bool keyed, uint32_t s, uint32_t d, uint32_t key, uint32_t opacity,
           uint32_t* out) {
  const Layout& l = LayoutOf(depth);
  if (keyed && s == key) return false;
  if (depth == 8) {
    *out = s;
    return true;
  }
  int k = 0;
  if (high) {
    // Only the listed opacities have a shift; k is the shift applied to both pixels. For example,
    // high at 192 uses k = 2, so red 31 over 0 gives 31 - 7 + 0 = 24.
    k = opacity == 128 ? 1 : opacity == 192 ? 2 : opacity == 224 ? 3 : opacity == 240 ? 4 : 0;
  } else {
    k = opacity == 64 ? 2 : opacity == 32 ? 3 : opacity == 16 ? 4 : 0;
  }
  const uint32_t keep = high ? s : d, other = high ? d : s;
  if (k == 0) {  // not a fixed opacity: high copies the source, low keeps the destination
    *out = keep;
    return true;
  }
  Rgb kc = Split(l, keep), oc = Split(l, other), r{};
  for (int i = 0; i < 3; ++i) r.c[i] = kc.c[i] - (kc.c[i] >> k) + (oc.c[i] >> k);
  // The bits that are no channel stay those of the pixel kept.
  *out = Join(l, r) | (keep & ~ChannelBits(l));
  return true;
}

const std::vector<uint32_t>& KernelSlots() {
  static const std::vector<uint32_t> k{1, 3, 4, 5, 8, 9, 16, 17, 32, 33, 64, 65, 128, 129};
  return k;
}

bool Slot(int depth, uint32_t slot, uint32_t s, uint32_t d, uint32_t key, uint32_t colour,
          uint32_t opacity, uint32_t* out) {
  // Bit 64 selects the high fixed kernel, bit 128 the low one, and bit 1 in either adds the key
  // test.
  if (slot & 64) return Fixed(depth, true, slot & 1, s, d, key, opacity, out);
  if (slot & 128) return Fixed(depth, false, slot & 1, s, d, key, opacity, out);
  return Pipeline(depth, slot, s, d, key, colour, opacity, out);
}

bool Dispatched(int depth, bool withTable, uint32_t f, uint32_t s, uint32_t d, uint32_t key,
                uint32_t colour, uint32_t opacity, uint32_t* out) {
  f &= 255;
  const auto& slots = KernelSlots();
  if (withTable && std::find(slots.begin(), slots.end(), f) != slots.end())
    return Slot(depth, f, s, d, key, colour, opacity, out);
  // With no kernel for f, both fixed-opacity bits become the general opacity flag 8. Flags 1 to 32
  // are kept.
  if (f & 192) f = (f & 63) | 8;
  return Pipeline(depth, f, s, d, key, colour, opacity, out);
}

void Rect(int depth, int w, int h, uint8_t* dst, size_t dstPitch, const uint8_t* src,
          const std::function<ptrdiff_t(int i, int j)>& srcOffset, const PixelRule& rule) {
  const int bytes = LayoutOf(depth).bytes;
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      uint8_t* d = dst + j * dstPitch + i * bytes;
      uint32_t out;
      // The destination is written only when the rule accepts the pixel. srcOffset lets a caller
      // model mirrored or flipped sources.
      if (rule(Read(src + srcOffset(i, j), bytes), Read(d, bytes), &out)) Write(d, bytes, out);
    }
  }
}

}  // namespace blitref
