// The blit loops, written once over a format (yrender_pixel.h) and an effect
// (private to graphics/render/). Each named kernel file instantiates
// Kernel<Format, Effect, keyed> or FlipKernel<Format, keyed>; each dispatcher
// file instantiates DispatchFast<Format> or DispatchFlip<Format>.
//
// An effect is a class template over (format, lane) with ReadsDst() and
// operator()(source, destination) -> new destination. The table kernels use
// the fixed effects, whose ReadsDst() and key test are compile-time
// constants, so their loops carry no flag tests. The dispatchers' own loops
// use Pipeline, which tests the flags at every pixel.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/render/yrender.h"
#include "graphics/render/yrender_pixel.h"

namespace yrender_detail {

// What a blit call brings besides the rectangle.
struct Args {
  uint32_t key;
  uint32_t colour;
  uint32_t opacity;
  uint32_t flags;  // only Pipeline reads them
};

// ---- Effects ---------------------------------------------------------------

template <class F, class L>
struct Copy {
  explicit Copy(const Args&) {}
  static constexpr bool ReadsDst() { return false; }
  uint32_t operator()(uint32_t s, uint32_t) const { return s; }
};

template <class F, class L>
struct Fill {
  uint32_t c;
  explicit Fill(const Args& a) : c(L::Dup(a.colour)) {}
  static constexpr bool ReadsDst() { return false; }
  uint32_t operator()(uint32_t, uint32_t) const { return c; }
};

template <class F, class L>
struct Tint {
  uint32_t c;
  explicit Tint(const Args& a) : c(L::Dup(a.colour)) {}
  static constexpr bool ReadsDst() { return false; }
  uint32_t operator()(uint32_t s, uint32_t) const { return L::Tint(c, s); }
};

template <class F, class L>
struct Opacity {
  uint32_t w;
  explicit Opacity(const Args& a) : w(F::Weight(a.opacity)) {}
  static constexpr bool ReadsDst() { return true; }
  uint32_t operator()(uint32_t s, uint32_t d) const { return L::Blend(d, s, w); }
};

template <class F, class L>
struct Add {
  explicit Add(const Args&) {}
  static constexpr bool ReadsDst() { return true; }
  uint32_t operator()(uint32_t s, uint32_t d) const { return L::Add(d, s); }
};

template <class F, class L>
struct Sub {
  explicit Sub(const Args&) {}
  static constexpr bool ReadsDst() { return true; }
  uint32_t operator()(uint32_t s, uint32_t d) const { return L::Sub(d, s); }
};

// k and the mask are picked once per call from the opacity.
template <class F, class L>
struct FixedHigh {
  int k;
  uint32_t m;
  explicit FixedHigh(const Args& a) : k(FixedShift(a.opacity, true)), m(L::Dup(F::FixedMask(k))) {}
  static constexpr bool ReadsDst() { return true; }
  uint32_t operator()(uint32_t s, uint32_t d) const { return L::FixedHigh(s, d, k, m); }
};

template <class F, class L>
struct FixedLow {
  int k;
  uint32_t m;
  explicit FixedLow(const Args& a) : k(FixedShift(a.opacity, false)), m(L::Dup(F::FixedMask(k))) {}
  static constexpr bool ReadsDst() { return true; }
  uint32_t operator()(uint32_t s, uint32_t d) const { return L::FixedLow(s, d, k, m); }
};

// The dispatchers' general effect pipeline: any combination of the flags
// 2, 4, 8, 16 and 32 (the key is the walk's business; 64 and 128 have been
// turned into 8 by the dispatcher). Add wins over subtract; opacity weakens
// the value before an add or subtract and blends it otherwise.
template <class F, class L>
struct Pipeline {
  uint32_t f, c, w;
  explicit Pipeline(const Args& a) : f(a.flags), c(L::Dup(a.colour)), w(F::Weight(a.opacity)) {}
  bool ReadsDst() const { return (f & (8 | 16 | 32)) != 0; }
  uint32_t operator()(uint32_t s, uint32_t d) const {
    uint32_t v;
    if ((f & 6) == 6)
      v = L::Colorize(c, s);
    else if (f & 2)
      v = c;
    else if (f & 4)
      v = L::Tint(c, s);
    else
      v = s;
    if (f & (16 | 32)) {
      if (f & 8) v = L::Weaken(v, w);
      return (f & 16) ? L::Add(d, v) : L::Sub(d, v);
    }
    if (f & 8) return L::Blend(d, v, w);
    return v;
  }
};

// ---- Operations: an effect on both lanes plus the key ----------------------

// Keyed is a compile-time true or false for the kernels, the runtime flag 1
// for the own loops. A key wider than the pixel never matches, so such a call
// runs unkeyed; this also keeps the duplicated pair key from matching a pair
// whose halves do not.
template <class F, template <class, class> class Fx, class Keyed>
struct Op {
  Fx<F, typename F::One> one;
  Fx<F, typename F::Two> two;
  Keyed keyed;
  uint32_t key1, key2;
  Op(const Args& a, Keyed k) : one(a), two(a), keyed(k), key1(a.key), key2(F::Two::Dup(a.key)) {}
  bool ReadsDst() const { return one.ReadsDst(); }
};

template <bool kOn>
struct StaticKey {
  constexpr operator bool() const { return kOn; }
};
struct FlagKey {
  bool on;
  operator bool() const { return on; }
};

// ---- Walks -----------------------------------------------------------------

// One pixel. With the key the destination is always read and a keyed pixel
// gets its own value back: a select instead of a branch, which the data
// cannot mispredict and the compiler can vectorise; the value in memory is
// the same as if it had not been written.
template <class F, class O>
inline void Put(uint8_t* d, uint32_t sv, const O& op) {
  if (op.keyed) {
    const uint32_t dv = F::Load(d);
    const uint32_t r = op.one(sv, dv);
    // The key fits the pixel (a wider one turns the key off), so the
    // comparison can be as narrow as the pixel.
    using P = typename F::Pixel;
    F::Store(d, P(sv) != P(op.key1) ? P(r) : P(dv));
  } else {
    F::Store(d, op.one(sv, op.ReadsDst() ? F::Load(d) : 0));
  }
}

// One pixel per access, rows top to bottom, left to right: 8 and 32 bits.
// Row offsets are kept as integers so that no pointer is formed past the rows
// the blit touches.
template <class F, class O>
void WalkRows(int32_t w, int32_t h, uint8_t* dst, const uint8_t* src, size_t dstPitch,
              size_t srcPitch, const O& op) {
  size_t so = 0, dof = 0;
  for (int32_t y = 0; y < h; ++y, so += srcPitch, dof += dstPitch) {
    const uint8_t* s = src + so;
    uint8_t* d = dst + dof;
    for (int32_t i = 0; i < w; ++i, s += F::kBytes, d += F::kBytes) Put<F>(d, F::Load(s), op);
  }
}

// One column of 16-bit pixels, top to bottom: the odd first or last column
// of a pair walk.
template <class F, class O>
void WalkColumn(int32_t h, uint8_t* dst, const uint8_t* src, size_t dstPitch, size_t srcPitch,
                const O& op) {
  size_t so = 0, dof = 0;
  for (int32_t y = 0; y < h; ++y, so += srcPitch, dof += dstPitch) {
    Put<F>(dst + dof, Load16(src + so), op);
  }
}

// n pairs per row from an aligned source word; the destination pair is one
// 32-bit access when aligned, else two 16-bit halves, lower address first.
// With the key, a pair whose halves are both the key is not touched, and of
// a pair with one keyed half only the other half is written.
template <bool kDstAligned, class F, class O>
void WalkPairRows(int32_t n, int32_t h, uint8_t* dst, const uint8_t* src, size_t dstPitch,
                  size_t srcPitch, const O& op) {
  size_t so = 0, dof = 0;
  for (int32_t y = 0; y < h; ++y, so += srcPitch, dof += dstPitch) {
    const uint8_t* s = src + so;
    uint8_t* d = dst + dof;
    for (int32_t i = 0; i < n; ++i, s += 4, d += 4) {
      uint32_t sv = Load32(s);
      if (op.keyed && sv == op.key2) continue;
      uint32_t dv = 0;
      if (op.ReadsDst()) dv = kDstAligned ? Load32(d) : Load16(d) | (Load16(d + 2) << 16);
      uint32_t r = op.two(sv, dv);
      if (op.keyed) {
        // A half is the key where it is zero in x; the test finds a zero
        // half exactly (a borrow into the high half only follows a zero
        // low half), so a pair without the key costs one test.
        const uint32_t x = sv ^ op.key2;
        if ((x - 0x00010001u) & ~x & 0x80008000u) {
          if ((x & 0xFFFF) == 0)
            Store16(d + 2, r >> 16);
          else
            Store16(d, r);
          continue;
        }
      }
      if (kDstAligned) {
        Store32(d, r);
      } else {
        Store16(d, r);
        Store16(d + 2, r >> 16);
      }
    }
  }
}

// The keyed form of WalkPairRows, with the same result: keyed pairs are
// passed over in a run of their own, pairs without a keyed half are written
// in a run of their own, and only a pair with one keyed half takes the
// half-word path. The key and the effect are copied into locals first: the
// stores through d could alias op as far as the compiler knows, and would
// make it load them again after every store.
template <bool kDstAligned, class F, class O>
void WalkKeyedPairRows(int32_t n, int32_t h, uint8_t* dst, const uint8_t* src, size_t dstPitch,
                       size_t srcPitch, const O& op) {
  const auto two = op.two;
  const bool readsDst = op.ReadsDst();
  const uint32_t key2 = op.key2;
  const uint32_t keyLow = key2 << 16, keyHigh = key2 >> 16;  // compared with sv << 16, sv >> 16
  const size_t bytes = 4 * size_t(n);
  auto loadDst = [](const uint8_t* d) {
    return kDstAligned ? Load32(d) : Load16(d) | (Load16(d + 2) << 16);
  };
  auto keyed = [keyLow, keyHigh](uint32_t sv) { return (sv << 16) == keyLow || (sv >> 16) == keyHigh; };
  auto put = [&](uint8_t* d, uint32_t sv) {
    const uint32_t r = two(sv, readsDst ? loadDst(d) : 0);
    if (kDstAligned) {
      Store32(d, r);
    } else {
      Store16(d, r);
      Store16(d + 2, r >> 16);
    }
  };
  size_t so = 0, dof = 0;
  for (int32_t y = 0; y < h; ++y, so += srcPitch, dof += dstPitch) {
    const uint8_t* s = src + so;
    uint8_t* d = dst + dof;
    // The runs below test no bound: each stops at a pair of the other kind.
    // A row ending in a run of either kind is cut before that run (passed
    // over when keyed, written here when not), so that the pair at the cut,
    // or the one after it, stops both runs within the row.
    size_t end = bytes;
    uint32_t sv = Load32(s + end - 4);
    if (sv == key2) {
      do end -= 4;
      while (end != 0 && Load32(s + end - 4) == key2);
    } else if (!keyed(sv)) {
      do {
        end -= 4;
        put(d + end, sv);
      } while (end != 0 && !keyed(sv = Load32(s + end - 4)));
    }
    size_t i = 0;
    while (i < end) {
      while ((sv = Load32(s + i)) == key2) i += 4;
      if (i >= end) break;
      if (!keyed(sv)) {
        do {
          put(d + i, sv);
          i += 4;
        } while (!keyed(sv = Load32(s + i)));
        continue;
      }
      // One half is the key: only the other is written.
      const uint32_t r = two(sv, readsDst ? loadDst(d + i) : 0);
      if ((sv << 16) == keyLow)
        Store16(d + i + 2, r >> 16);
      else
        Store16(d + i, r);
      i += 4;
    }
  }
}

inline uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// 12 and 16 bits, two pixels per 32-bit word: an odd first column (source 2
// past a multiple of 4) alone, then an odd last column alone, then the pairs
// row by row, so that the source is always read in aligned words.
template <class F, class O>
void WalkPairRect(int32_t w, int32_t h, uint8_t* dst, const uint8_t* src, size_t dstPitch,
                  size_t srcPitch, const O& op) {
  if (Address(src) & 3) {
    WalkColumn<F>(h, dst, src, dstPitch, srcPitch, op);
    dst += 2;
    src += 2;
    --w;
  }
  if (w > 0 && ((Address(src) + 2u * static_cast<uint32_t>(w)) & 3)) {
    --w;
    WalkColumn<F>(h, dst + 2 * w, src + 2 * w, dstPitch, srcPitch, op);
  }
  if (w <= 0) return;
  if (op.keyed) {
    if (Address(dst) & 3)
      WalkKeyedPairRows<false, F>(w / 2, h, dst, src, dstPitch, srcPitch, op);
    else
      WalkKeyedPairRows<true, F>(w / 2, h, dst, src, dstPitch, srcPitch, op);
  } else if (Address(dst) & 3) {
    WalkPairRows<false, F>(w / 2, h, dst, src, dstPitch, srcPitch, op);
  } else {
    WalkPairRows<true, F>(w / 2, h, dst, src, dstPitch, srcPitch, op);
  }
}

template <class F, class O>
void WalkPairs(int32_t w, int32_t h, uint8_t* dst, const uint8_t* src, uint32_t dstPitch,
               uint32_t srcPitch, const O& op) {
  size_t dp = dstPitch & ~1u, sp = srcPitch & ~1u;  // whole pixels
  if ((dp | sp) & 2) {
    // A pitch 2 past a multiple of 4 would change the pairing from row to
    // row and misalign the source words: pair each row on its own.
    for (int32_t y = 0; y < h; ++y) WalkPairRect<F>(w, 1, dst + y * dp, src + y * sp, dp, sp, op);
    return;
  }
  WalkPairRect<F>(w, h, dst, src, dp, sp, op);
}

// The unrotated walk of a format.
template <class F, class O>
void WalkFast(int32_t w, int32_t h, uint8_t* dst, const uint8_t* src, uint32_t dstPitch,
              uint32_t srcPitch, const O& op) {
  if (w <= 0 || h <= 0) return;
  if constexpr (F::kPairs) {
    WalkPairs<F>(w, h, dst, src, dstPitch, srcPitch, op);
  } else {
    constexpr uint32_t kWhole = ~static_cast<uint32_t>(F::kBytes - 1);
    WalkRows<F>(w, h, dst, src, dstPitch & kWhole, srcPitch & kWhole, op);
  }
}

// The mirror/rotation walk: one pixel at a time, the source offset (in
// pixels, from src) moving by pixelStep along a row and by rowStep from one
// row's first source pixel to the next.
template <class F, class O>
void WalkFlip(int32_t pixelStep, int32_t rowStep, int32_t w, int32_t h, uint8_t* dst,
              const uint8_t* src, uint32_t dstPitch, const O& op) {
  if (w <= 0 || h <= 0) return;
  const size_t dp = dstPitch & ~static_cast<uint32_t>(F::kBytes - 1);
  const ptrdiff_t ps = pixelStep, rs = rowStep;
  ptrdiff_t row = 0;
  size_t dof = 0;
  for (int32_t y = 0; y < h; ++y, row += rs, dof += dp) {
    ptrdiff_t at = row;
    uint8_t* d = dst + dof;
    for (int32_t i = 0; i < w; ++i, at += ps, d += F::kBytes)
      Put<F>(d, F::Load(src + at * F::kBytes), op);
  }
}

// ---- Kernels and dispatchers -----------------------------------------------

// No effect at all: a block move per row, or one for rows that fill both
// pitches, as fast as memcpy (the pixel walk would give the same pixels).
template <class F>
void CopyRows(int32_t w, int32_t h, uint8_t* dst, const uint8_t* src, uint32_t dstPitch,
              uint32_t srcPitch) {
  if (w <= 0 || h <= 0) return;
  constexpr uint32_t kWhole = ~static_cast<uint32_t>(F::kBytes - 1);
  const size_t dp = dstPitch & kWhole, sp = srcPitch & kWhole;
  const size_t bytes = size_t(w) * F::kBytes;
  if (dp == bytes && sp == bytes) {  // whole rows of both: one block
    std::memmove(dst, src, bytes * h);
    return;
  }
  for (int32_t y = 0; y < h; ++y) std::memmove(dst + y * dp, src + y * sp, bytes);
}

#if defined(__SSE2__)
// The effects that eight 16-bit pixels can take at once with the same
// result as one pixel at a time: the copy, and the fixed opacities, whose
// shifted and masked channels never borrow from or carry into a neighbour.
template <class F, class L>
struct EightsOf {
  static constexpr bool kOn = false;
};
template <class F, class L>
struct EightsOf<F, Copy<F, L>> {
  static constexpr bool kOn = true;
  explicit EightsOf(const Args&) {}
  __m128i operator()(__m128i s, __m128i) const { return s; }
};
// The fixed opacities: the source (high) or the destination (low) keeps all
// but 1/2^k of itself, and the other side gives 1/2^k of its own.
template <class F, bool kHigh>
struct FixedEights {
  static constexpr bool kOn = true;
  __m128i k, m;
  explicit FixedEights(const Args& a)
      : k(_mm_cvtsi32_si128(FixedShift(a.opacity, kHigh))),
        m(_mm_set1_epi16(static_cast<short>(F::FixedMask(FixedShift(a.opacity, kHigh))))) {}
  __m128i operator()(__m128i s, __m128i d) const {
    const __m128i keep = kHigh ? s : d, give = kHigh ? d : s;
    return _mm_add_epi16(_mm_sub_epi16(keep, _mm_and_si128(_mm_srl_epi16(keep, k), m)),
                         _mm_and_si128(_mm_srl_epi16(give, k), m));
  }
};
template <class F, class L>
struct EightsOf<F, FixedHigh<F, L>> : FixedEights<F, true> {
  using FixedEights<F, true>::FixedEights;
};
template <class F, class L>
struct EightsOf<F, FixedLow<F, L>> : FixedEights<F, false> {
  using FixedEights<F, false>::FixedEights;
};
#endif

// A keyed blit of 16-bit pixels, eight at a time: each group of eight is
// loaded from both sides, the effect applied, the destination kept where the
// source is the key, and the group stored back whole, which leaves keyed
// pixels as they were. For the copy, a row's last group overlaps the one
// before it when the width is not a multiple of eight (its pixels are
// selected again from the same source, which gives them the same values);
// an effect that reads the destination takes the last few pixels one by
// one. Rows narrower than eight, blits whose source and destination share
// bytes (the order of the stores would show), other effects and machines
// without SSE2 take the pair walk: false.
template <class F, template <class, class> class Fx>
bool KeyedEights(int32_t w, int32_t h, uint8_t* dst, const uint8_t* src, uint32_t dstPitch,
                 uint32_t srcPitch, const Args& a) {
#if defined(__SSE2__)
  using Eights = EightsOf<F, Fx<F, typename F::One>>;
  if constexpr (Eights::kOn) {
    static_assert(F::kBytes == 2, "16-bit pixels");
    if (w < 8 || h <= 0) return false;
    const size_t dp = dstPitch & ~1u, sp = srcPitch & ~1u, bytes = 2 * size_t(w);
    const uintptr_t d0 = Address(dst), s0 = Address(src);
    const uintptr_t d1 = d0 + dp * size_t(h - 1) + bytes, s1 = s0 + sp * size_t(h - 1) + bytes;
    if (d0 < s1 && s0 < d1) return false;
    const Eights fx(a);
    const __m128i k = _mm_set1_epi16(static_cast<short>(a.key));
    auto eight = [k, &fx](uint8_t* d, const uint8_t* s) {
      const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
      const __m128i keyed = _mm_cmpeq_epi16(sv, k);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                       _mm_or_si128(_mm_and_si128(keyed, dv), _mm_andnot_si128(keyed, fx(sv, dv))));
    };
    constexpr bool kCopy = std::is_same_v<Fx<F, typename F::One>, Copy<F, typename F::One>>;
    const Op<F, Fx, StaticKey<true>> op(a, {});
    const size_t whole = bytes & ~size_t(15);
    size_t so = 0, dof = 0;
    for (int32_t y = 0; y < h; ++y, so += sp, dof += dp) {
      const uint8_t* s = src + so;
      uint8_t* d = dst + dof;
      if (kCopy) {
        const size_t last = bytes - 16;
        for (size_t i = 0; i < last; i += 16) eight(d + i, s + i);
        eight(d + last, s + last);
      } else {
        for (size_t i = 0; i < whole; i += 16) eight(d + i, s + i);
        for (size_t i = whole; i < bytes; i += 2) Put<F>(d + i, Load16(s + i), op);
      }
    }
    return true;
  }
#endif
  (void)w, (void)h, (void)dst, (void)src, (void)dstPitch, (void)srcPitch, (void)a;
  return false;
}

#if defined(__arm__) && !defined(__thumb__)
// Eight pixels from four words at s (then past them): each one that is not
// the key stored as a half-word at d (then 16 bytes on). The words are in
// named registers of ascending numbers, which a load-multiple fills in
// order.
#define KEYED_HALVES_EIGHT                        \
  "ldmia %[s]!, {%[a], %[b], %[x], %[y]}\n\t"   \
  "cmp %[low], %[a], lsl #16\n\t"               \
  "strneh %[a], [%[d]]\n\t"                     \
  "mov %[a], %[a], lsr #16\n\t"                 \
  "cmp %[a], %[key]\n\t"                        \
  "strneh %[a], [%[d], #2]\n\t"                 \
  "cmp %[low], %[b], lsl #16\n\t"               \
  "strneh %[b], [%[d], #4]\n\t"                 \
  "mov %[b], %[b], lsr #16\n\t"                 \
  "cmp %[b], %[key]\n\t"                        \
  "strneh %[b], [%[d], #6]\n\t"                 \
  "cmp %[low], %[x], lsl #16\n\t"               \
  "strneh %[x], [%[d], #8]\n\t"                 \
  "mov %[x], %[x], lsr #16\n\t"                 \
  "cmp %[x], %[key]\n\t"                        \
  "strneh %[x], [%[d], #10]\n\t"                \
  "cmp %[low], %[y], lsl #16\n\t"               \
  "strneh %[y], [%[d], #12]\n\t"                \
  "mov %[y], %[y], lsr #16\n\t"                 \
  "cmp %[y], %[key]\n\t"                        \
  "strneh %[y], [%[d], #14]\n\t"                \
  "add %[d], %[d], #16\n\t"

// The words of KEYED_HALVES_EIGHT.
#define KEYED_HALVES_WORDS          \
  register uint32_t a __asm__("r4"); \
  register uint32_t b __asm__("r5"); \
  register uint32_t x __asm__("r6"); \
  register uint32_t y __asm__("r7")

// A keyed copy of 16-bit pixels on ARM without a branch per pixel: each
// pixel is compared with the key and stored as a half-word only when it is
// not the key (a conditional store), eight at a time from four words of one
// load-multiple (blocks of them a row), then the rest of the row one by
// one; srcSkip and dstSkip bytes lead from one row's end to the next row's
// start. s is word-aligned at every row's start; rows >= 1.
inline void KeyedHalvesRect(const uint8_t* s, uint8_t* d, uint32_t rows, uint32_t blocks, uint32_t rest,
                            uint32_t srcSkip, uint32_t dstSkip, uint32_t key) {
  const uint32_t low = key << 16;
  uint32_t c;
  KEYED_HALVES_WORDS;
  __asm__ volatile(
      "0:\n\t"
      "ldr %[c], %[blocks]\n\t"
      "movs %[c], %[c]\n\t"
      "beq 2f\n"
      "1:\n\t"
      KEYED_HALVES_EIGHT
      "subs %[c], %[c], #1\n\t"
      "bne 1b\n"
      "2:\n\t"
      "ldr %[c], %[rest]\n\t"
      "movs %[c], %[c]\n\t"
      "beq 4f\n"
      "3:\n\t"
      "ldrh %[a], [%[s]], #2\n\t"
      "cmp %[a], %[key]\n\t"
      "strneh %[a], [%[d]]\n\t"
      "add %[d], %[d], #2\n\t"
      "subs %[c], %[c], #1\n\t"
      "bne 3b\n"
      "4:\n\t"
      "ldr %[a], %[srcSkip]\n\t"
      "add %[s], %[s], %[a]\n\t"
      "ldr %[a], %[dstSkip]\n\t"
      "add %[d], %[d], %[a]\n\t"
      "subs %[rows], %[rows], #1\n\t"
      "bne 0b\n\t"
      : [s] "+r"(s), [d] "+r"(d), [rows] "+r"(rows), [c] "=&r"(c), [a] "=&r"(a), [b] "=&r"(b), [x] "=&r"(x),
        [y] "=&r"(y)
      : [low] "r"(low), [key] "r"(key), [blocks] "m"(blocks), [rest] "m"(rest), [srcSkip] "m"(srcSkip),
        [dstSkip] "m"(dstSkip)
      : "cc", "memory");
}

// The same for rows of whole eight-pixel blocks (blocks >= 1), the steps in
// registers.
inline void KeyedHalvesBlocks(const uint8_t* s, uint8_t* d, uint32_t rows, uint32_t blocks, uint32_t srcSkip,
                              uint32_t dstSkip, uint32_t key) {
  const uint32_t low = key << 16;
  uint32_t c;
  KEYED_HALVES_WORDS;
  __asm__ volatile(
      "0:\n\t"
      "mov %[c], %[blocks]\n"
      "1:\n\t"
      KEYED_HALVES_EIGHT
      "subs %[c], %[c], #1\n\t"
      "bne 1b\n\t"
      "add %[s], %[s], %[srcSkip]\n\t"
      "add %[d], %[d], %[dstSkip]\n\t"
      "subs %[rows], %[rows], #1\n\t"
      "bne 0b\n\t"
      : [s] "+r"(s), [d] "+r"(d), [rows] "+r"(rows), [c] "=&r"(c), [a] "=&r"(a), [b] "=&r"(b), [x] "=&r"(x),
        [y] "=&r"(y)
      : [low] "r"(low), [key] "r"(key), [blocks] "r"(blocks), [srcSkip] "r"(srcSkip), [dstSkip] "r"(dstSkip)
      : "cc", "memory");
}
#undef KEYED_HALVES_WORDS
#undef KEYED_HALVES_EIGHT
#endif

// The keyed copy of 16-bit pixels with conditional stores on ARM (above),
// row by row, an odd first pixel alone so that the loads are aligned. The
// stores are those of the pair walk: every pixel not the key, once. Blits
// whose source and destination share bytes take the pair walk (the order of
// the stores would show): false, as on other processors.
template <class F>
bool KeyedCopyHalves(int32_t w, int32_t h, uint8_t* dst, const uint8_t* src, uint32_t dstPitch,
                     uint32_t srcPitch, uint32_t key) {
#if defined(__arm__) && !defined(__thumb__)
  static_assert(F::kBytes == 2, "16-bit pixels");
  if (w <= 0 || h <= 0) return true;
  const size_t dp = dstPitch & ~1u, sp = srcPitch & ~1u, bytes = 2 * size_t(w);
  const uintptr_t d0 = Address(dst), s0 = Address(src);
  const uintptr_t d1 = d0 + dp * size_t(h - 1) + bytes, s1 = s0 + sp * size_t(h - 1) + bytes;
  if (d0 < s1 && s0 < d1) return false;
  if (((Address(src) | sp) & 3) == 0 && dp >= bytes && sp >= bytes) {
    // Every row starts word-aligned: one loop for the rectangle.
    const uint32_t n = static_cast<uint32_t>(w);
    if ((n & 7) == 0)
      KeyedHalvesBlocks(src, dst, static_cast<uint32_t>(h), n >> 3, static_cast<uint32_t>(sp - bytes),
                        static_cast<uint32_t>(dp - bytes), key);
    else
      KeyedHalvesRect(src, dst, static_cast<uint32_t>(h), n >> 3, n & 7, static_cast<uint32_t>(sp - bytes),
                      static_cast<uint32_t>(dp - bytes), key);
    return true;
  }
  size_t so = 0, dof = 0;
  for (int32_t y = 0; y < h; ++y, so += sp, dof += dp) {
    const uint8_t* s = src + so;
    uint8_t* d = dst + dof;
    uint32_t n = static_cast<uint32_t>(w);
    if (Address(s) & 2) {
      const uint32_t v = Load16(s);
      if (v != key) Store16(d, v);
      s += 2;
      d += 2;
      --n;
    }
    KeyedHalvesRect(s, d, 1, n >> 3, n & 7, 0, 0, key);
  }
  return true;
#else
  (void)w, (void)h, (void)dst, (void)src, (void)dstPitch, (void)srcPitch, (void)key;
  return false;
#endif
}

template <class F, template <class, class> class Fx, bool kKey>
int32_t Kernel(int32_t w, int32_t h, uint8_t* dst, const uint8_t* src, uint32_t dstPitch,
               uint32_t srcPitch, uint32_t key, uint32_t colour, uint32_t opacity) {
  const Args a{key, colour, opacity, 0};
  // An unkeyed copy (the 8-bit tint and opacities) moves whole rows.
  constexpr bool kCopy = std::is_same_v<Fx<F, typename F::One>, Copy<F, typename F::One>>;
  if (kKey && key <= F::kKeyMax) {
    if constexpr (F::kBytes == 2) {
      if (KeyedEights<F, Fx>(w, h, dst, src, dstPitch, srcPitch, a)) return 1;
      if constexpr (kCopy) {
        if (KeyedCopyHalves<F>(w, h, dst, src, dstPitch, srcPitch, key)) return 1;
      }
    }
    WalkFast<F>(w, h, dst, src, dstPitch, srcPitch, Op<F, Fx, StaticKey<true>>(a, {}));
  } else if (kCopy)
    CopyRows<F>(w, h, dst, src, dstPitch, srcPitch);
  else
    WalkFast<F>(w, h, dst, src, dstPitch, srcPitch, Op<F, Fx, StaticKey<false>>(a, {}));
  return 1;
}

template <class F, bool kKey>
int32_t FlipKernel(int32_t pixelStep, int32_t rowStep, int32_t w, int32_t h, uint8_t* dst,
                   const uint8_t* src, uint32_t dstPitch, uint32_t key) {
  const Args a{key, 0, 0, 0};
  if (kKey && key <= F::kKeyMax)
    WalkFlip<F>(pixelStep, rowStep, w, h, dst, src, dstPitch, Op<F, Copy, StaticKey<true>>(a, {}));
  else
    WalkFlip<F>(pixelStep, rowStep, w, h, dst, src, dstPitch, Op<F, Copy, StaticKey<false>>(a, {}));
  return 1;
}

// Dispatch, the same for all eight dispatchers: the table's kernel for the
// flags if there is one; else, for a fixed opacity, the kernel (or the own
// loop) of the general opacity with the same value; else the own loop.
// call(kernel) runs a kernel with the blit's arguments; own(flags) the loop.
template <class Fn, class Call, class Own>
int32_t Dispatch(const Fn* table, uint32_t flags, int32_t height, Call call, Own own) {
  uint32_t f = flags & 255;
  if (table != nullptr && table[f] != nullptr && call(table[f]) != 0) return 1;
  if (f & (64 | 128)) {
    f = (f & 63) | 8;
    if (table != nullptr && table[f] != nullptr && call(table[f]) != 0) return 1;
  }
  if (height == 0) return 1;
  own(f);
  return 1;
}

template <class F>
Op<F, Pipeline, FlagKey> OwnLoopOp(uint32_t f, uint32_t key, uint32_t colour, uint32_t opacity) {
  const FlagKey keyed{(f & 1) != 0 && key <= F::kKeyMax};
  return Op<F, Pipeline, FlagKey>(Args{key, colour, opacity, f}, keyed);
}

template <class F>
int32_t DispatchFast(int32_t w, int32_t h, uint8_t* dst, const uint8_t* src, uint32_t dstPitch,
                     uint32_t srcPitch, uint32_t key, uint32_t colour, uint32_t opacity,
                     const YRdrBltFastFn* table, uint32_t flags) {
  return Dispatch(
      table, flags, h,
      [&](YRdrBltFastFn k) { return k(w, h, dst, src, dstPitch, srcPitch, key, colour, opacity); },
      [&](uint32_t f) {
        if (f == 0)
          CopyRows<F>(w, h, dst, src, dstPitch, srcPitch);
        else
          WalkFast<F>(w, h, dst, src, dstPitch, srcPitch, OwnLoopOp<F>(f, key, colour, opacity));
      });
}

template <class F>
int32_t DispatchFlip(int32_t pixelStep, int32_t rowStep, int32_t w, int32_t h, uint8_t* dst,
                     const uint8_t* src, uint32_t dstPitch, uint32_t srcPitch, uint32_t key,
                     uint32_t colour, uint32_t opacity, const YRdrBltFlipFn* table,
                     uint32_t flags) {
  return Dispatch(
      table, flags, h,
      [&](YRdrBltFlipFn k) {
        return k(pixelStep, rowStep, w, h, dst, src, dstPitch, srcPitch, key, colour, opacity);
      },
      [&](uint32_t f) {
        WalkFlip<F>(pixelStep, rowStep, w, h, dst, src, dstPitch,
                    OwnLoopOp<F>(f, key, colour, opacity));
      });
}

}  // namespace yrender_detail
