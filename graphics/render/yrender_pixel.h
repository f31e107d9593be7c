// Pixel formats and the arithmetic of every blit effect, written once for all
// kernels and dispatcher loops (private to graphics/render/).
//
// A format has one or two lanes. A lane holds pixels in a uint32_t: One a
// single pixel; Two, at 12 and 16 bits, the two pixels of one aligned 32-bit
// word, the pixel at the lower address in bits 0-15. Every channel operation is
// masked word arithmetic over a lane, so a pair costs what one pixel costs and
// its result is the two single-pixel results side by side.
#pragma once
#include <cstdint>
#include <cstring>

namespace yrender_detail {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "a pair word keeps the pixel at the lower address in its low half");

// Loads and stores through memcpy, so that neither strict aliasing nor
// alignment is assumed of the caller's bytes; with the alignment promised the
// compiler still emits one plain access (ldrh/ldr on ARMv4T).
inline uint32_t Load8(const uint8_t* p) { return *p; }
inline void Store8(uint8_t* p, uint32_t v) { *p = static_cast<uint8_t>(v); }
inline uint32_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, __builtin_assume_aligned(p, 2), 2);
  return v;
}
inline void Store16(uint8_t* p, uint32_t v) {
  uint16_t x = static_cast<uint16_t>(v);
  std::memcpy(__builtin_assume_aligned(p, 2), &x, 2);
}
inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, __builtin_assume_aligned(p, 4), 4);
  return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(__builtin_assume_aligned(p, 4), &v, 4); }

// A lane of packed channels. M gives the masks:
//   kChannels  every bit that belongs to a channel
//   kMsb       the top bit of each channel (saturating add and subtract)
//   Spread(c)  turns top bits into whole-channel masks
//   kHalve     each channel shifted right by 1 (tint)
//   kGroupA/B  two channel groups far enough apart that a product by a weight
//              below 2^kDiv, and a blend of two of them, stays in its field;
//              group B is shifted right by kPreB before multiplying where its
//              top channel would otherwise overflow 32 bits
//   Colorize   the colour's channels times the source's largest channel,
//              counted on the weight scale (0 to 2^kDiv - 1)
template <class M>
struct ChannelLane {
  static uint32_t Dup(uint32_t x) { return M::Dup(x); }

  static uint32_t Tint(uint32_t c, uint32_t s) { return c + ((s >> 1) & M::kHalve); }

  // Each channel times w / 2^kDiv, truncated.
  static uint32_t Weaken(uint32_t v, uint32_t w) {
    uint32_t a = (((v & M::kGroupA) * w) >> M::kDiv) & M::kGroupA;
    uint32_t b = ((((v & M::kGroupB) >> M::kPreB) * w) >> (M::kDiv - M::kPreB)) & M::kGroupB;
    return a | b;
  }

  // (d * (2^kDiv - w) + v * w) / 2^kDiv per channel, truncated, computed as
  // d + (v - d) * w / 2^kDiv: one multiplication per group. A negative
  // difference borrows from the bits above its field, but the blended value of
  // every field lies in its range and each group leaves kDiv bits between its
  // fields, so the borrows cancel exactly under the mask.
  static uint32_t Blend(uint32_t d, uint32_t v, uint32_t w) {
    uint32_t da = d & M::kGroupA;
    uint32_t a = (da + ((((v & M::kGroupA) - da) * w) >> M::kDiv)) & M::kGroupA;
    uint32_t db = d & M::kGroupB;
    uint32_t delta = ((v & M::kGroupB) >> M::kPreB) - (db >> M::kPreB);
    uint32_t b = (db + ((delta * w) >> (M::kDiv - M::kPreB))) & M::kGroupB;
    return a | b;
  }

  // Per channel d + v, saturating at the channel's maximum.
  static uint32_t Add(uint32_t d, uint32_t v) {
    constexpr uint32_t kLow = M::kChannels & ~M::kMsb;
    uint32_t a = d & M::kChannels, b = v & M::kChannels;
    uint32_t low = (a & kLow) + (b & kLow);  // no carry leaves a field
    uint32_t sum = low ^ ((a ^ b) & M::kMsb);
    uint32_t carry = ((a & b) | ((a | b) & low)) & M::kMsb;
    return sum | M::Spread(carry);
  }

  // Per channel d - v, 0 where v's channel is larger.
  static uint32_t Sub(uint32_t d, uint32_t v) {
    constexpr uint32_t kLow = M::kChannels & ~M::kMsb;
    uint32_t a = d & M::kChannels, b = v & M::kChannels;
    uint32_t low = (a | M::kMsb) - (b & kLow);  // no borrow leaves a field
    uint32_t diff = low ^ (~(a ^ b) & M::kMsb);
    uint32_t borrow = ((~a & b) | (~(a ^ b) & ~low)) & M::kMsb;
    return diff & ~M::Spread(borrow);
  }

  // The colour's channels scaled by the source's brightest channel.
  static uint32_t Colorize(uint32_t c, uint32_t s) { return M::Colorize(c, s); }

  // Fixed opacities: per channel keep - floor(keep / 2^k) + floor(other / 2^k),
  // which never leaves the channel, so no mask is needed between channels.
  // m keeps in each field the bits left after shifting its channel by k.
  static uint32_t FixedHigh(uint32_t s, uint32_t d, int k, uint32_t m) {
    return s - ((s >> k) & m) + ((d >> k) & m);
  }
  static uint32_t FixedLow(uint32_t s, uint32_t d, int k, uint32_t m) {
    return d - ((d >> k) & m) + ((s >> k) & m);
  }
};

// Colorize of a pair: the two pixels have different brightness, so each half
// is scaled on its own.
template <class One>
uint32_t ColorizePair(uint32_t c, uint32_t s) {
  return One::Colorize(c & 0xFFFF, s & 0xFFFF) | (One::Colorize(c & 0xFFFF, s >> 16) << 16);
}

// 12-bit 4:4:4, 0x0RGB.
struct Masks444 {
  static constexpr uint32_t kChannels = 0x0FFF, kMsb = 0x0888, kHalve = 0x0777;
  static constexpr uint32_t kGroupA = 0x0F0F, kGroupB = 0x00F0;
  static constexpr int kDiv = 4, kPreB = 0;
  static uint32_t Dup(uint32_t x) { return x; }
  static uint32_t Spread(uint32_t c) { return (c << 1) - (c >> 3); }
  static uint32_t Colorize(uint32_t c, uint32_t s);
};
struct Masks444Pair {
  static constexpr uint32_t kChannels = 0x0FFF0FFF, kMsb = 0x08880888, kHalve = 0x07770777;
  static constexpr uint32_t kGroupA = 0x00F00F0F, kGroupB = 0x0F0F00F0;
  static constexpr int kDiv = 4, kPreB = 4;
  static uint32_t Dup(uint32_t x) { return x | (x << 16); }
  static uint32_t Spread(uint32_t c) { return (c << 1) - (c >> 3); }
  static uint32_t Colorize(uint32_t c, uint32_t s) {
    return ColorizePair<ChannelLane<Masks444>>(c, s);
  }
};
inline uint32_t Masks444::Colorize(uint32_t c, uint32_t s) {
  uint32_t r = (s >> 8) & 15, g = (s >> 4) & 15, b = s & 15;
  uint32_t m = r > g ? r : g;
  m = m > b ? m : b;
  return ChannelLane<Masks444>::Weaken(c, m);
}

// 16-bit 5:6:5: red bits 11-15, green 5-10, blue 0-4. Green is one bit wider,
// so its top bit spreads over six bits instead of five.
struct Masks565 {
  static constexpr uint32_t kChannels = 0xFFFF, kMsb = 0x8410, kHalve = 0x7BEF;
  static constexpr uint32_t kGroupA = 0xF81F, kGroupB = 0x07E0;
  static constexpr int kDiv = 5, kPreB = 0;
  static uint32_t Dup(uint32_t x) { return x; }
  static uint32_t Spread(uint32_t c) {
    return (c << 1) - ((c & 0x8010) >> 4) - ((c & 0x0400) >> 5);
  }
  static uint32_t Colorize(uint32_t c, uint32_t s);
};
struct Masks565Pair {
  static constexpr uint32_t kChannels = 0xFFFFFFFF, kMsb = 0x84108410, kHalve = 0x7BEF7BEF;
  static constexpr uint32_t kGroupA = 0x07E0F81F, kGroupB = 0xF81F07E0;
  static constexpr int kDiv = 5, kPreB = 5;
  static uint32_t Dup(uint32_t x) { return x | (x << 16); }
  // The top red field's mask wraps past bit 31; the modular sum is still right.
  static uint32_t Spread(uint32_t c) {
    return (c << 1) - ((c & 0x80108010) >> 4) - ((c & 0x04000400) >> 5);
  }
  static uint32_t Colorize(uint32_t c, uint32_t s) {
    return ColorizePair<ChannelLane<Masks565>>(c, s);
  }
};
inline uint32_t Masks565::Colorize(uint32_t c, uint32_t s) {
  // Green's top five bits, so that all three channels count 0-31.
  uint32_t r = s >> 11 & 31, g = (s & 0x7E0) >> 6, b = s & 31;
  uint32_t m = r > g ? r : g;
  m = m > b ? m : b;
  return ChannelLane<Masks565>::Weaken(c, m);
}

// 32-bit 0x00RRGGBB.
struct Masks888 {
  static constexpr uint32_t kChannels = 0xFFFFFF, kMsb = 0x808080, kHalve = 0x7F7F7F;
  static constexpr uint32_t kGroupA = 0xFF00FF, kGroupB = 0x00FF00;
  static constexpr int kDiv = 8, kPreB = 0;
  static uint32_t Dup(uint32_t x) { return x; }
  static uint32_t Spread(uint32_t c) { return (c << 1) - (c >> 7); }
  static uint32_t Colorize(uint32_t c, uint32_t s) {
    uint32_t r = (s >> 16) & 255, g = (s >> 8) & 255, b = s & 255;
    uint32_t m = r > g ? r : g;
    m = m > b ? m : b;
    return ChannelLane<Masks888>::Weaken(c, m);
  }
};

// 8-bit palette indices: the only arithmetic is saturating addition and
// subtraction of index values. Effects that need channels fall back to what an
// index allows: fill and colorize write the colour index, tint and every
// opacity leave the source index as it is.
struct IndexLane {
  static uint32_t Dup(uint32_t x) { return x; }
  static uint32_t Tint(uint32_t, uint32_t s) { return s; }
  static uint32_t Weaken(uint32_t v, uint32_t) { return v; }
  static uint32_t Blend(uint32_t, uint32_t v, uint32_t) { return v; }
  // v may be a whole colour argument: above 255 it saturates like any other.
  static uint32_t Add(uint32_t d, uint32_t v) { return v >= 255 - d ? 255 : d + v; }
  static uint32_t Sub(uint32_t d, uint32_t v) { return v >= d ? 0 : d - v; }
  static uint32_t Colorize(uint32_t c, uint32_t) { return c; }
};

// Formats: pixel size, lanes, how the opacity becomes a weight, the
// fixed-opacity masks by shift, and the widest key a pixel can equal.
struct Index8 {
  using Pixel = uint8_t;
  static constexpr int kBytes = 1;
  static constexpr bool kPairs = false;
  static constexpr uint32_t kKeyMax = 0xFF;
  using One = IndexLane;
  using Two = IndexLane;
  static uint32_t Load(const uint8_t* p) { return Load8(p); }
  static void Store(uint8_t* p, uint32_t v) { Store8(p, v); }
  static uint32_t Weight(uint32_t) { return 0; }
};

struct Rgb444 {
  using Pixel = uint16_t;
  static constexpr int kBytes = 2;
  static constexpr bool kPairs = true;
  static constexpr uint32_t kKeyMax = 0xFFFF;
  using One = ChannelLane<Masks444>;
  using Two = ChannelLane<Masks444Pair>;
  static uint32_t Load(const uint8_t* p) { return Load16(p); }
  static void Store(uint8_t* p, uint32_t v) { Store16(p, v); }
  static uint32_t Weight(uint32_t o) { return (o & 255) >> 4; }
  // A 4-bit channel shifted by 4 is 0: that shift keeps nothing.
  static uint32_t FixedMask(int k) {
    static constexpr uint32_t kMask[5] = {0, 0x777, 0x333, 0x111, 0};
    return kMask[k];
  }
};

struct Rgb565 {
  using Pixel = uint16_t;
  static constexpr int kBytes = 2;
  static constexpr bool kPairs = true;
  static constexpr uint32_t kKeyMax = 0xFFFF;
  using One = ChannelLane<Masks565>;
  using Two = ChannelLane<Masks565Pair>;
  static uint32_t Load(const uint8_t* p) { return Load16(p); }
  static void Store(uint8_t* p, uint32_t v) { Store16(p, v); }
  static uint32_t Weight(uint32_t o) { return (o & 255) >> 3; }
  static uint32_t FixedMask(int k) {
    static constexpr uint32_t kMask[5] = {0, 0x7BEF, 0x39E7, 0x18E3, 0x0861};
    return kMask[k];
  }
};

struct Xrgb8888 {
  using Pixel = uint32_t;
  static constexpr int kBytes = 4;
  static constexpr bool kPairs = false;
  static constexpr uint32_t kKeyMax = 0xFFFFFFFF;
  using One = ChannelLane<Masks888>;
  using Two = One;
  static uint32_t Load(const uint8_t* p) { return Load32(p); }
  static void Store(uint8_t* p, uint32_t v) { Store32(p, v); }
  static uint32_t Weight(uint32_t o) { return o & 255; }
  static uint32_t FixedMask(int k) {
    static constexpr uint32_t kMask[5] = {0, 0x7F7F7F, 0x3F3F3F, 0x1F1F1F, 0x0F0F0F};
    return kMask[k];
  }
};

// The shift of a fixed opacity: the source's weight is 1 - 1/2^k (high) or
// 1/2^k (low). Any other opacity gives 0, under which the high kernels copy the
// source and the low ones leave the destination.
inline int FixedShift(uint32_t opacity, bool high) {
  if (high) {
    switch (opacity) {
      case 128: return 1;
      case 192: return 2;
      case 224: return 3;
      case 240: return 4;
    }
  } else {
    switch (opacity) {
      case 64: return 2;
      case 32: return 3;
      case 16: return 4;
    }
  }
  return 0;
}

}  // namespace yrender_detail
