// Rectangle fills: Y2DSurface::FillRectV and its forms, and the effect
// kernels YxRctOpac, YxRctOpacPlus, YxRctAlpha and YxRctSub for every layout.
// The most frequent drawing operation: the solid path is whole runs of the
// memory fills, the 16-bit kernels work two pixels a 32-bit word, and the
// seven common opacities use shifts instead of multiplications.
#include <cstddef>
#include <cstring>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_memory.h"
#include "graphics/yeffect.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"

namespace {

// Pixel words at addresses the walkers have aligned.
uint32_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, __builtin_assume_aligned(p, 2), 2);
  return v;
}
void Store16(uint8_t* p, uint32_t v) {
  uint16_t h = static_cast<uint16_t>(v);
  std::memcpy(__builtin_assume_aligned(p, 2), &h, 2);
}

uint8_t* RowStart(uint8_t* pixels, int32_t y, int32_t x, uint32_t pitch, uint32_t bytes) {
  return pixels + (static_cast<size_t>(y) * pitch + static_cast<size_t>(x)) * bytes;
}

// Walks 16-bit rows: a first pixel alone when it is not word-aligned, then
// pairs of pixels as 32-bit words, then a last pixel alone. (The pixel memory
// starts word-aligned and rows are a multiple of 4 pixels, so this is the
// parity of the pixel index.)
// blocks(words, pairs) may take a first part of each row's pairs at once
// and answers how many it took.
template <class Single, class Pair, class Blocks>
void Walk16(const tagRECT* r, uint8_t* pixels, uint32_t pitch, Single single, Pair pair, Blocks blocks) {
  for (int32_t y = r->top; y < r->bottom; ++y) {
    uint8_t* p = RowStart(pixels, y, r->left, pitch, 2);
    if (r->right <= r->left) continue;
    size_t n = static_cast<size_t>(static_cast<int64_t>(r->right) - r->left);
    if ((reinterpret_cast<uintptr_t>(p) & 2) != 0) {
      Store16(p, single(Load16(p)));
      p += 2;
      --n;
    }
    // Counted by index from one aligned base, so that the compiler sees a
    // plain array walk (and vectorises it where it can).
    uint8_t* words = static_cast<uint8_t*>(__builtin_assume_aligned(p, 4));
    const size_t pairs = n / 2;
    for (size_t i = blocks(words, pairs); i < pairs; ++i) {
      uint32_t v;
      std::memcpy(&v, words + 4 * i, 4);
      v = pair(v);
      std::memcpy(words + 4 * i, &v, 4);
    }
    if (n & 1) Store16(words + 4 * pairs, single(Load16(words + 4 * pairs)));
  }
}
template <class Single, class Pair>
void Walk16(const tagRECT* r, uint8_t* pixels, uint32_t pitch, Single single, Pair pair) {
  Walk16(r, pixels, pitch, single, pair, [](uint8_t*, size_t) { return size_t(0); });
}

#if defined(__arm__) && !defined(__thumb__)
// The fixed opacities on 16-bit pairs, eight pixels (four words of one
// load-multiple) at a time: each word w becomes ((w >> S) & mask) + colour
// where the destination keeps 1/2^S of itself, else w - ((w >> S) & mask) +
// colour; about 1.5 instructions a pixel where the pair walk takes 3.5. The
// words sit in registers of ascending numbers, as the load-multiple fills
// them. blocks >= 1, p word-aligned.
#define OPAC_BLOCK_WORDS              \
  register uint32_t a __asm__("r4"); \
  register uint32_t b __asm__("r5"); \
  register uint32_t c __asm__("r6"); \
  register uint32_t d __asm__("r7")
#define OPAC_KEEP(w) "and %[" #w "], %[mask], %[" #w "], lsr %[s]\n\t"
#define OPAC_LOSE(w) \
  "and %[t], %[mask], %[" #w "], lsr %[s]\n\t" \
  "sub %[" #w "], %[" #w "], %[t]\n\t"
#define OPAC_ADD(w) "add %[" #w "], %[" #w "], %[colour]\n\t"

// One loop over the blocks, each word taken through OP (OPAC_KEEP or
// OPAC_LOSE) and the colour added.
#define OPAC_LOOP(OP)                                                                                         \
  __asm__ volatile(                                                                                           \
      "1:\n\t"                                                                                                \
      "ldmia %[p], {%[a], %[b], %[c], %[d]}\n\t"                                                              \
      OP(a) OP(b) OP(c) OP(d)                                                                                 \
      OPAC_ADD(a) OPAC_ADD(b) OPAC_ADD(c) OPAC_ADD(d)                                                         \
      "stmia %[p]!, {%[a], %[b], %[c], %[d]}\n\t"                                                             \
      "subs %[n], %[n], #1\n\t"                                                                               \
      "bne 1b\n\t"                                                                                            \
      : [p] "+r"(p), [n] "+r"(blocks), [t] "=&r"(t), [a] "=&r"(a), [b] "=&r"(b), [c] "=&r"(c), [d] "=&r"(d)   \
      : [mask] "r"(mask), [colour] "r"(colour), [s] "I"(S)                                                    \
      : "cc", "memory")

template <unsigned S, bool Keep>
void OpacPlusBlocks(uint8_t* p, uint32_t blocks, uint32_t mask, uint32_t colour) {
  static_assert(S >= 1 && S <= 4, "a shift of the fixed opacities");
  uint32_t t;
  OPAC_BLOCK_WORDS;
  if constexpr (Keep)
    OPAC_LOOP(OPAC_KEEP);
  else
    OPAC_LOOP(OPAC_LOSE);
}
#undef OPAC_BLOCK_WORDS
#undef OPAC_KEEP
#undef OPAC_LOSE
#undef OPAC_ADD
#undef OPAC_LOOP

using OpacPlusBlocksKernel = void (*)(uint8_t*, uint32_t, uint32_t, uint32_t);
OpacPlusBlocksKernel OpacPlusBlocksFor(unsigned s, bool keep) {
  static constexpr OpacPlusBlocksKernel kKernels[2][4] = {
      {OpacPlusBlocks<1, false>, OpacPlusBlocks<2, false>, OpacPlusBlocks<3, false>, OpacPlusBlocks<4, false>},
      {OpacPlusBlocks<1, true>, OpacPlusBlocks<2, true>, OpacPlusBlocks<3, true>, OpacPlusBlocks<4, true>}};
  return s >= 1 && s <= 4 ? kKernels[keep ? 1 : 0][s - 1] : nullptr;
}
#endif

// Walks any depth a pixel at a time. The size is a constant of each walk,
// and 16- and 32-bit pixels are aligned to their size (the pixel memory
// starts word-aligned), so that each pixel is one load and one store where
// the processor has no unaligned word access.
template <uint8_t kBytes, class Op>
void WalkPixelsOf(const tagRECT* r, uint8_t* pixels, uint32_t pitch, Op op) {
  for (int32_t y = r->top; y < r->bottom; ++y) {
    uint8_t* p = RowStart(pixels, y, r->left, pitch, kBytes);
    for (int32_t x = r->left; x < r->right; ++x, p += kBytes) {
      if constexpr (kBytes == 2) {
        Store16(p, op(Load16(p)));
      } else if constexpr (kBytes == 4) {
        uint32_t v;
        std::memcpy(&v, __builtin_assume_aligned(p, 4), 4);
        v = op(v);
        std::memcpy(__builtin_assume_aligned(p, 4), &v, 4);
      } else {
        YPix_Store(p, kBytes, op(YPix_Load(p, kBytes)));
      }
    }
  }
}
template <class Op>
void WalkPixels(const tagRECT* r, uint8_t* pixels, uint32_t pitch, uint8_t bytes, Op op) {
  switch (bytes) {
    case 1: return WalkPixelsOf<1>(r, pixels, pitch, op);
    case 2: return WalkPixelsOf<2>(r, pixels, pitch, op);
    case 3: return WalkPixelsOf<3>(r, pixels, pitch, op);
    case 4: return WalkPixelsOf<4>(r, pixels, pitch, op);
    default: return;
  }
}

void SetAll(const tagRECT* r, uint8_t* pixels, uint32_t pitch, uint32_t colour) {
  for (int32_t y = r->top; y < r->bottom; ++y)
    ClassYMemory::Set(RowStart(pixels, y, r->left, pitch, 1), static_cast<uint8_t>(colour), r->right - r->left);
}

// The 16-bit layouts as the kernels see them; any other 16-bit type is
// treated as 5:6:5.
uint8_t Type16(uint8_t videoType) {
  return videoType == YVT_RGB444 || videoType == YVT_RGB555 ? videoType : YVT_RGB565;
}

// 16-bit opacity: each channel x w >> k, the (premultiplied) colour added.
// Pairs are scaled in two interleaved halves: red and blue of the low pixel
// with green of the high one, and the rest shifted down first so that the
// product stays within 32 bits.
void Opac16(const tagRECT* r, uint8_t* pixels, uint32_t pitch, uint8_t videoType, uint32_t colour, uint32_t o) {
  const uint8_t type = Type16(videoType);
  const unsigned k = type == YVT_RGB444 ? 4 : 5;
  const uint32_t w = (256 - o) >> (type == YVT_RGB444 ? 4 : 3);
  const YPixMasks m = YPix_Masks(type);
  const uint32_t rb = m.red | m.blue, g = m.green;
  const uint32_t halfA = rb | g << 16, halfB = g | rb << 16;
  const uint32_t colour2 = colour | colour << 16;
  Walk16(
      r, pixels, pitch,
      [=](uint32_t p) { return (((((p & rb) * w) >> k) & rb) | ((((p & g) * w) >> k) & g)) + colour; },
      [=](uint32_t p) {
        return (((((p & halfA) * w) >> k) & halfA) | ((((p & halfB) >> k) * w) & halfB)) + colour2;
      });
}

void Opac24(const tagRECT* r, uint8_t* pixels, uint32_t pitch, uint8_t bytes, uint32_t colour, uint32_t o) {
  const uint32_t w = 256 - o;
  WalkPixels(r, pixels, pitch, bytes, [=](uint32_t p) {
    return (((((p & 0xFF00FF) * w) >> 8) & 0xFF00FF) | ((((p & 0xFF00) * w) >> 8) & 0xFF00)) + colour;
  });
}

// Add and subtract: each channel on its own; 8-bit pixels take the colour.
template <class Op>
void ChannelKernel(const tagRECT* r, uint8_t* pixels, uint32_t pitch, uint8_t bitsPerPixel, uint8_t videoType,
                   uint32_t colour, Op op) {
  if (r == nullptr || pixels == nullptr) return;
  if (bitsPerPixel == 8) return SetAll(r, pixels, pitch, colour);
  if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return;
  const uint8_t type = bitsPerPixel == 16 ? Type16(videoType) : YVT_XRGB8888;
  WalkPixels(r, pixels, pitch, bitsPerPixel / 8, [=](uint32_t p) { return op(type, p, colour); });
}

unsigned OpacPlusShift(uint32_t o) {
  switch (256 - o) {
    case 128: return 1;
    case 64: case 192: return 2;
    case 32: case 224: return 3;
    case 16: case 240: return 4;
    default: return 0;
  }
}

}  // namespace

void YxRctOpac(const tagRECT* rect, uint8_t* pixels, uint32_t pitch, uint8_t bitsPerPixel, uint8_t videoType,
               uint32_t colour, uint32_t opacity) {
  if (rect == nullptr || pixels == nullptr) return;
  switch (opacity) {
    case 16: case 32: case 64: case 128: case 192: case 224: case 240:
      YxRctOpacPlus(rect, pixels, pitch, bitsPerPixel, videoType, colour, opacity);
      return;
    default: break;
  }
  if (opacity > 256) opacity = 256;  // keeps the destination weight 256 - opacity non-negative
  switch (bitsPerPixel) {
    case 8: SetAll(rect, pixels, pitch, colour); break;
    case 16: Opac16(rect, pixels, pitch, videoType, colour, opacity); break;
    case 24: Opac24(rect, pixels, pitch, 3, colour, opacity); break;
    case 32: Opac24(rect, pixels, pitch, 4, colour, opacity); break;
    default: break;
  }
}

void YxRctOpacPlus(const tagRECT* rect, uint8_t* pixels, uint32_t pitch, uint8_t bitsPerPixel, uint8_t videoType,
                   uint32_t colour, uint32_t opacity) {
  if (rect == nullptr || pixels == nullptr) return;
  const unsigned s = OpacPlusShift(opacity);
  const bool keepPart = opacity >= 128;  // the destination keeps 1/2^s of itself
  auto blend = [=](uint32_t p, uint32_t mask, uint32_t c) {
    uint32_t part = (p >> s) & mask;
    return (keepPart ? part : p - part) + c;
  };
  switch (bitsPerPixel) {
    case 8: SetAll(rect, pixels, pitch, colour); break;
    case 16: {
      const uint32_t mask = s == 0 ? 0 : YPix_ShiftMask(Type16(videoType), s);
      const uint32_t mask2 = mask | mask << 16, colour2 = colour | colour << 16;
      auto single = [=](uint32_t p) { return blend(p, mask, colour) & 0xFFFF; };
      auto pair = [=](uint32_t p) { return blend(p, mask2, colour2); };
#if defined(__arm__) && !defined(__thumb__)
      if (OpacPlusBlocksKernel kernel = OpacPlusBlocksFor(s, keepPart)) {
        Walk16(rect, pixels, pitch, single, pair, [=](uint8_t* words, size_t pairs) {
          if (pairs >= 4) kernel(words, static_cast<uint32_t>(pairs / 4), mask2, colour2);
          return pairs & ~size_t(3);
        });
        break;
      }
#endif
      Walk16(rect, pixels, pitch, single, pair);
      break;
    }
    case 24:
    case 32: {
      const uint32_t mask = s == 0 ? 0 : YPix_ShiftMask(YVT_XRGB8888, s);
      WalkPixels(rect, pixels, pitch, bitsPerPixel / 8, [=](uint32_t p) { return blend(p & 0xFFFFFF, mask, colour); });
      break;
    }
    default: break;
  }
}

void YxRctAlpha(const tagRECT* rect, uint8_t* pixels, uint32_t pitch, uint8_t bitsPerPixel, uint8_t videoType,
                uint32_t colour) {
  ChannelKernel(rect, pixels, pitch, bitsPerPixel, videoType, colour, YPix_AddSaturate);
}

void YxRctSub(const tagRECT* rect, uint8_t* pixels, uint32_t pitch, uint8_t bitsPerPixel, uint8_t videoType,
              uint32_t colour) {
  ChannelKernel(rect, pixels, pitch, bitsPerPixel, videoType, colour, YPix_SubtractClamp);
}

void Y2DSurface::FillRectV(const tagRECT* rect, uint32_t colour, int32_t flags, uint32_t property, bool isVirtual) {
  if (state == 0) return;
  YEffect fx;
  if (!YEffect_Resolve(colour, static_cast<uint32_t>(flags), property, videoType, &fx)) return;
  tagRECT r;
  if (rect == nullptr) {
    // The clip rectangle as it stands; one that lies outside the surface
    // (left past right) fills nothing.
    r = clip;
    if (r.left >= r.right || r.top >= r.bottom) return;
  } else {
    r = *rect;
    if (isVirtual) {
      if (ClassYDisplay* display = Display()) display->VirtualRect(&r, realWidth, realHeight);
    }
    if (!ClipRect(&r)) return;
  }
  uint32_t c = fx.colour;
  if (fx.flags & YFX_OPACITY) c = YEffect_ScaleColour(c, fx.opacity);  // premultiplied once per call
  const uint32_t packed = YPix_Pack(videoType, c);

  ClassYDisplay* display = Display();
  if (native != nullptr && lockCount == 0 && fx.flags == 0 && display != nullptr) {
    const YDISPLAYCONFIG* config = coreData->displayConfig;
    const bool allowed = ((config != nullptr && config->nativeBlit != 0) && (flags & YFX_NONATIVE) == 0) ||
                         (flags & YFX_NATIVE) != 0;
    if (allowed && ycDspNativeFillRect(display->platformDisplay, native, &r, packed) != 0) return;
  }
  if ((state & 15) == 4) return;
  uint8_t* base = LockPixels();
  if (base == nullptr) return;

  if (fx.flags == 0) {
    const uint32_t bytes = bitsPerPixel / 8;
    auto run = [&](uint8_t* p, uint32_t count) {
      switch (bitsPerPixel) {
        case 8: ClassYMemory::Set(p, static_cast<uint8_t>(packed), static_cast<int32_t>(count)); break;
        case 16: ClassYMemory::Set16(p, packed, count); break;
        case 24: ClassYMemory::Set24(p, packed, count); break;
        case 32: ClassYMemory::Set32(p, packed, count); break;
        default: break;
      }
    };
    const uint32_t width = static_cast<uint32_t>(r.right - r.left);
    if (r.left == 0 && width == pitch) {
      run(RowStart(base, r.top, 0, pitch, bytes), static_cast<uint32_t>(r.bottom - r.top) * pitch);
    } else {
      for (int32_t y = r.top; y < r.bottom; ++y) run(RowStart(base, y, r.left, pitch, bytes), width);
    }
  } else if (fx.flags & YFX_OPACITY) {
    YxRctOpac(&r, base, pitch, bitsPerPixel, videoType, packed, fx.opacity);
  } else if (fx.flags & YFX_ADD) {
    YxRctAlpha(&r, base, pitch, bitsPerPixel, videoType, packed);
  } else {
    YxRctSub(&r, base, pitch, bitsPerPixel, videoType, packed);
  }
  Unlock();
}

void Y2DSurface::PutPixelRowV(int32_t x, int32_t y, uint32_t count, uint32_t colour, int32_t flags, uint32_t property,
                              bool isVirtual) {
  int64_t right = static_cast<int64_t>(x) + count;
  if (right > INT32_MAX) right = INT32_MAX;
  tagRECT r = {x > 0 ? x : 0, y, static_cast<int32_t>(right), y == INT32_MAX ? y : y + 1};
  FillRectV(&r, colour, flags, property, isVirtual);
}

void Y2DSurface::Clear(uint32_t colour) {
  FillRectV(nullptr, colour, 0, 0, true);
  ClassYMemory* memory = coreData != nullptr ? coreData->memory : nullptr;
  if (memory != nullptr) {
    memory->DeAllocList(glyphs);
    memory->DeAllocList(mask);
  }
  glyphs = nullptr;
  mask = nullptr;
}
