// Private to the span kernels (YxRsBlt*.cpp, YxLnd.cpp): pixel storage per depth, channel
// arithmetic per pixel layout, the two ways of addressing the source and the
// guarded row walk. Each kernel file only picks an operation per format.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace yxspan_detail {

// The arguments every span kernel takes, in the order of the public calls.
struct Spans {
  uint8_t* dst;
  const uint8_t* src;
  const int16_t* leftmost;
  const int16_t* rightmost;
  const int32_t* leftCross;
  const int32_t* rightCross;
  uint32_t dstPitch;
  uint32_t height;
  uint32_t srcPitch;
  uint32_t srcHeight;
  int32_t first;
  int32_t last;
  int32_t clipLeft;
  uint8_t bitsPerPixel;
};

// What the effect kernels need beyond the spans.
struct Effect {
  uint32_t flags;
  uint32_t colorKey;
  int32_t opacity;
  uint32_t colour;
};

// ---------------------------------------------------------------------------
// Pixel storage by bits per pixel. Values travel as the pixel's bits in the
// low end of a 32-bit word.

template <int Bits>
struct Storage;

template <>
struct Storage<8> {
  static constexpr size_t kBytes = 1;
  static constexpr uintptr_t kAlign = 1;
  static uint32_t Get(const uint8_t* p, size_t i) { return p[i]; }
  static void Put(uint8_t* p, size_t i, uint32_t v) { p[i] = uint8_t(v); }
};

// 16- and 32-bit pixels. Every call checks the alignment once (Aligned), so
// the accesses may assume it: ARMv4T has no unaligned halfword or word loads.
template <typename Word>
struct WordStorage {
  static constexpr size_t kBytes = sizeof(Word);
  static constexpr uintptr_t kAlign = sizeof(Word);
  static uint32_t Get(const uint8_t* p, size_t i) {
    const auto* a = static_cast<const uint8_t*>(__builtin_assume_aligned(p, sizeof(Word)));
    Word w;
    std::memcpy(&w, a + i * sizeof(Word), sizeof(Word));
    return w;
  }
  static void Put(uint8_t* p, size_t i, uint32_t v) {
    auto* a = static_cast<uint8_t*>(__builtin_assume_aligned(p, sizeof(Word)));
    const Word w = Word(v);
    std::memcpy(a + i * sizeof(Word), &w, sizeof(Word));
  }
};

template <>
struct Storage<16> : WordStorage<uint16_t> {};
template <>
struct Storage<32> : WordStorage<uint32_t> {};

// Three bytes, blue first: the low three bytes of 0x00RRGGBB, little-endian.
template <>
struct Storage<24> {
  static constexpr size_t kBytes = 3;
  static constexpr uintptr_t kAlign = 1;
  static uint32_t Get(const uint8_t* p, size_t i) {
    p += 3 * i;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  }
  static void Put(uint8_t* p, size_t i, uint32_t v) {
    p += 3 * i;
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
  }
};

template <class Px>
bool Aligned(const void* p) {
  return reinterpret_cast<uintptr_t>(p) % Px::kAlign == 0;
}

// ---------------------------------------------------------------------------
// Channel layout of a pixel word and the effect arithmetic on it.

struct Channel {
  int pos;
  int bits;
  constexpr uint32_t Max() const { return (1u << bits) - 1; }
  constexpr uint32_t Mask() const { return Max() << pos; }
  constexpr uint32_t Of(uint32_t p) const { return (p >> pos) & Max(); }
};

template <int RPos, int RBits, int GPos, int GBits, int BPos, int BBits>
struct Layout {
  static constexpr Channel kChannels[3] = {{RPos, RBits}, {GPos, GBits}, {BPos, BBits}};
  // Opacity weights and colorize work in units of the narrowest channel.
  static constexpr int kShift = std::min(RBits, std::min(GBits, BBits));
  // Red with blue, and green: the two groups multiplied at once without one
  // channel's product running into the next.
  static constexpr uint32_t kRB = kChannels[0].Mask() | kChannels[2].Mask();
  static constexpr uint32_t kG = kChannels[1].Mask();
  // (s >> 1) & kHalf halves every channel.
  static constexpr uint32_t kHalf = (kChannels[0].Max() >> 1) << RPos |
                                    (kChannels[1].Max() >> 1) << GPos |
                                    (kChannels[2].Max() >> 1) << BPos;

  // Largest channel, in kShift-bit units.
  static uint32_t Brightest(uint32_t s) {
    uint32_t m = 0;
    for (const Channel& c : kChannels) m = std::max(m, c.Of(s) >> (c.bits - kShift));
    return m;
  }
  // Each channel of colour times m, in kShift-bit units.
  static uint32_t Colorize(uint32_t colour, uint32_t m) {
    uint32_t v = 0;
    for (const Channel& c : kChannels) v |= (c.Of(colour) * m >> kShift) << c.pos;
    return v;
  }
  // Each channel times w / 2^kShift.
  static uint32_t Scale(uint32_t c, uint32_t w) {
    return ((c & kRB) * w >> kShift & kRB) | ((c & kG) * w >> kShift & kG);
  }
  // (d * wd + c * wc) / 2^kShift per channel; wd + wc never exceeds 2^kShift.
  static uint32_t Blend(uint32_t d, uint32_t wd, uint32_t c, uint32_t wc) {
    return (((d & kRB) * wd + (c & kRB) * wc) >> kShift & kRB) |
           (((d & kG) * wd + (c & kG) * wc) >> kShift & kG);
  }
  static uint32_t Add(uint32_t d, uint32_t c) {
    uint32_t v = 0;
    for (const Channel& k : kChannels) v |= std::min(k.Of(d) + k.Of(c), k.Max()) << k.pos;
    return v;
  }
  static uint32_t Subtract(uint32_t d, uint32_t c) {
    uint32_t v = 0;
    for (const Channel& k : kChannels) v |= (k.Of(d) > k.Of(c) ? k.Of(d) - k.Of(c) : 0) << k.pos;
    return v;
  }
};

using Layout444 = Layout<8, 4, 4, 4, 0, 4>;    // video type 2
using Layout555 = Layout<10, 5, 5, 5, 0, 5>;   // video type 3
using Layout565 = Layout<11, 5, 5, 6, 0, 5>;   // video type 4
using Layout888 = Layout<16, 8, 8, 8, 0, 8>;   // 24 and 32 bits
static_assert(Layout444::kRB == 0xF0F && Layout444::kG == 0xF0 && Layout444::kHalf == 0x777, "");
static_assert(Layout555::kRB == 0x7C1F && Layout555::kG == 0x3E0 && Layout555::kHalf == 0x3DEF, "");
static_assert(Layout565::kRB == 0xF81F && Layout565::kG == 0x7E0 && Layout565::kHalf == 0x7BEF, "");
static_assert(Layout888::kRB == 0xFF00FF && Layout888::kG == 0xFF00 && Layout888::kHalf == 0x7F7F7F,
              "");

// ---------------------------------------------------------------------------
// Per-pixel operations: op(row, i, s) writes pixel i of the row from source
// pixel s, or leaves it.

template <class Px>
struct CopyOp {
  void operator()(uint8_t* row, size_t i, uint32_t s) const { Px::Put(row, i, s); }
};

template <class Px>
struct KeyOp {
  uint32_t key;
  void operator()(uint8_t* row, size_t i, uint32_t s) const {
    if (s != key) Px::Put(row, i, s);
  }
};

// Key, then colour (colorize, fill, tint or the source), then opacity blend,
// add or subtract. Opacity with add or subtract weakens the colour first.
template <class Px, class L>
class EffectOp {
 public:
  explicit EffectOp(const Effect& e) : key_(e.colorKey), colour_(e.colour) {
    const uint32_t o = uint32_t(e.opacity) & 0xFF;
    wSrc_ = o >> (8 - L::kShift);
    wDst_ = (256 - o) >> (8 - L::kShift);
    premultiplied_ = (e.flags & 8) && (e.flags & 48);
    flags_ = premultiplied_ ? e.flags & ~8u : e.flags;
  }
  void operator()(uint8_t* row, size_t i, uint32_t s) const {
    if ((flags_ & 1) && s == key_) return;
    uint32_t c = s;
    if ((flags_ & 6) == 6)
      c = L::Colorize(colour_, L::Brightest(s));
    else if (flags_ & 2)
      c = colour_;
    else if (flags_ & 4)
      c = ((s >> 1) & L::kHalf) + colour_;
    if (premultiplied_) c = L::Scale(c, wSrc_);
    if (flags_ & 8)
      c = L::Blend(Px::Get(row, i), wDst_, c, wSrc_);
    else if (flags_ & 16)
      c = L::Add(Px::Get(row, i), c);
    else if (flags_ & 32)
      c = L::Subtract(Px::Get(row, i), c);
    Px::Put(row, i, c);
  }

 private:
  uint32_t key_, colour_, wSrc_, wDst_, flags_;
  bool premultiplied_;
};

// ---------------------------------------------------------------------------
// Rows: the guards and the texture position at each row's first pixel.

// One row after the guards. The position is exact: u and v are 22.10 at the
// first pixel boundary right of the left side, before `skip` further steps.
struct RowStart {
  size_t left;   // first column written
  size_t count;  // pixels written
  int64_t u, du, v, dv;
  uint64_t skip;
};

// False when row r writes nothing. Everything is in 64 bits: xr - xl
// overflows 32 bits for far-apart sides, (uR - uL) << 9 for long texture runs
// and f * du beyond that.
inline bool StartRow(const Spans& a, size_t r, RowStart& s) {
  const int32_t rightmost = a.rightmost[r];
  if (rightmost < 0) return false;
  const size_t plane = a.height;
  const int64_t xl = a.leftCross[r];
  const int64_t xr = a.rightCross[r];
  // An inverted or degenerate span (n of 0 or below) steps as one pixel wide
  // instead of dividing by zero.
  const int64_t n = std::max<int64_t>(((xr - xl) >> 1) + 1, 1);
  const int64_t uL = a.leftCross[r + plane];
  const int64_t vL = a.leftCross[r + 2 * plane];
  s.du = (a.rightCross[r + plane] - uL) * 512 / n;
  s.dv = (a.rightCross[r + 2 * plane] - vL) * 512 / n;
  const int64_t f = 1024 - (xl & 0x3FF);
  s.u = uL + ((f * s.du) >> 10);
  s.v = vL + ((f * s.dv) >> 10);
  const int64_t xlColumn = xl >> 10;
  s.skip = xlColumn < a.clipLeft ? uint64_t(a.clipLeft - xlColumn) : 0;
  // Columns the caller did not clip to the row stay untouched; those cut off
  // on the left still advance the texture, as the clip left does.
  int64_t left = a.leftmost[r];
  const int64_t right = std::min<int64_t>(rightmost, int64_t(a.dstPitch) - 1);
  if (left < 0) {
    s.skip += uint64_t(-left);
    left = 0;
  }
  if (left > right) return false;
  s.left = size_t(left);
  s.count = size_t(right - left + 1);
  return true;
}

// ---------------------------------------------------------------------------
// Source addressing, settled once per call.

// Sides above this would push the 22.10 wrap periods past 31 bits.
constexpr uint32_t kMaxSide = 1u << 21;

struct Source {
  uint32_t width;
  uint32_t height;
  uint32_t pitch;
  bool masked;     // square power-of-two side equal to the pitch
  unsigned shift;  // masked: log2 of the side
};

inline bool Usable(const Source& s) {
  return s.width >= 1 && s.height >= 1 && s.width <= s.pitch && s.width <= kMaxSide &&
         s.height <= kMaxSide;
}

// The general forms hand their source to the fast form at these sizes.
inline bool FastSquare(uint32_t width, uint32_t height) {
  return width == height &&
         (width == 64 || width == 128 || width == 256 || width == 512 || width == 1024);
}

inline Source GeneralSource(uint32_t width, uint32_t height, uint32_t pitch) {
  return {width, height, pitch, false, 0};
}

// Masks need the pitch to be the side and a power of two: any other pitch
// would read the wrong texels or rows past the source's end, so it takes the
// remainder walk.
inline Source SquareSource(uint32_t width, uint32_t height, uint32_t pitch) {
  const bool masked = width == height && height == pitch && (pitch & (pitch - 1)) == 0;
  return {width, height, pitch, masked, masked ? unsigned(__builtin_ctz(pitch)) : 0};
}

// Fast form: positions kept modulo 2^32, which 1024 * side divides, so the
// masked texel is the exact one whatever the wrap-around of the sum.
class MaskedWalk {
 public:
  MaskedWalk(const RowStart& s, const Source& src)
      : u_(uint32_t(s.u) + uint32_t(s.skip) * uint32_t(s.du)),
        du_(uint32_t(s.du)),
        v_(uint32_t(s.v) + uint32_t(s.skip) * uint32_t(s.dv)),
        dv_(uint32_t(s.dv)),
        mask_(src.width - 1),
        shift_(src.shift) {}
  size_t Index() const { return size_t((v_ >> 10) & mask_) << shift_ | ((u_ >> 10) & mask_); }
  void Next() {
    u_ += du_;
    v_ += dv_;
  }

 private:
  uint32_t u_, du_, v_, dv_, mask_;
  unsigned shift_;
};

// One axis of the remainder walk: the position is kept in 0..period-1
// (period = side * 1024), so texel = position >> 10 is the floor modulo of the
// coordinate, also left of 0, with no division per pixel.
class WrappedAxis {
 public:
  WrappedAxis(int64_t at, int64_t step, uint64_t skip, uint32_t side) : period_(side << 10) {
    const uint64_t s = FloorMod(step);
    // skip < 2^33 and s < 2^31: the product stays below 2^64.
    pos_ = uint32_t((FloorMod(at) + skip * s) % period_);
    step_ = uint32_t(s);
  }
  uint32_t Texel() const { return pos_ >> 10; }
  void Next() {
    pos_ += step_;  // both below 2^31
    if (pos_ >= period_) pos_ -= period_;
  }

 private:
  uint64_t FloorMod(int64_t x) const {
    const int64_t r = x % int64_t(period_);
    return uint64_t(r < 0 ? r + period_ : r);
  }
  uint32_t period_, pos_, step_;
};

class WrappedWalk {
 public:
  WrappedWalk(const RowStart& s, const Source& src)
      : u_(s.u, s.du, s.skip, src.width), v_(s.v, s.dv, s.skip, src.height), pitch_(src.pitch) {}
  size_t Index() const { return size_t(v_.Texel()) * pitch_ + u_.Texel(); }
  void Next() {
    u_.Next();
    v_.Next();
  }

 private:
  WrappedAxis u_, v_;
  size_t pitch_;
};

template <class Px, class Walk, class Op>
void WalkRows(const Spans& a, const Source& src, const Op& op) {
  const int64_t first = std::max<int64_t>(a.first, 0);
  const int64_t last = std::min<int64_t>(a.last, int64_t(a.height) - 1);
  for (int64_t r = first; r <= last; ++r) {
    RowStart s;
    if (!StartRow(a, size_t(r), s)) continue;
    uint8_t* row = a.dst + (size_t(r) * a.dstPitch + s.left) * Px::kBytes;
    Walk walk(s, src);
    for (size_t i = 0; i < s.count; ++i) {
      op(row, i, Px::Get(a.src, walk.Index()));
      walk.Next();
    }
  }
}

// Runs op over the spans with the source's addressing.
template <class Px, class Op>
void Draw(const Spans& a, const Source& src, const Op& op) {
  if (!Aligned<Px>(a.dst) || !Aligned<Px>(a.src)) return;
  if (src.masked)
    WalkRows<Px, MaskedWalk>(a, src, op);
  else
    WalkRows<Px, WrappedWalk>(a, src, op);
}

// One kernel instantiated for one pixel format.
using Kernel = void (*)(const Spans&, const Source&, const Effect&);

// Slot of a depth in the per-depth kernel tables: 8, 16, 24, 32 bits.
inline int DepthSlot(uint8_t bitsPerPixel) {
  return bitsPerPixel % 8 == 0 && bitsPerPixel >= 8 && bitsPerPixel <= 32 ? bitsPerPixel / 8 - 1
                                                                           : -1;
}

// The checks every call makes before touching a pixel.
inline void Run(Kernel kernel, const Spans& a, const Source& src, const Effect& e) {
  if (!kernel || !a.dst || !a.src || !a.leftmost || !a.rightmost || !a.leftCross ||
      !a.rightCross || a.dstPitch == 0 || a.height == 0 || !Usable(src))
    return;
  kernel(a, src, e);
}

template <size_t N>
Kernel At(const Kernel (&table)[N], int slot) {
  return slot >= 0 && size_t(slot) < N ? table[slot] : nullptr;
}

}  // namespace yxspan_detail
