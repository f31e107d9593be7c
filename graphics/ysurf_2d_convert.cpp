// Pixel-format conversion between any two video types (YxBltColorConvert):
// the plain blit between surfaces of different types and the texture upload
// use it. One loop per pair, each with its fixed rule, chosen from a table.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/ymod_memory.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"

namespace {

// What a conversion needs beyond the pixels: the palette in the destination's
// layout (8-bit sources) and the 15-bit colour-to-index table (8-bit
// destinations).
struct ConvertContext {
  const uint32_t* entries;
  const uint8_t* lookup;
};

// The pair rules. Narrowing keeps each channel's top bits; widening fills
// zeros, except that 4:4:4 to 5:5:5 and 5:6:5 and 5:5:5 to 5:6:5 let the top
// bits of the next lower channel fill the new low bits. A 24-bit pixel is
// read as 0x00RRGGBB, so types 5 and 6 share their rules.
template <uint8_t D, uint8_t S>
uint32_t Rule(uint32_t v, const ConvertContext& ctx) {
  constexpr uint8_t d = D == YVT_RGB888 ? YVT_XRGB8888 : D;
  constexpr uint8_t s = S == YVT_RGB888 ? YVT_XRGB8888 : S;
  if constexpr (s == YVT_INDEX8) {
    return d == YVT_XRGB8888 ? ctx.entries[v] : ctx.entries[v] & 0xFFFF;
  } else if constexpr (d == YVT_INDEX8) {
    return ctx.lookup[YDisplay_ColourKey15(YPix_Unpack(S, v))];
  } else if constexpr (d == YVT_RGB444) {
    if constexpr (s == YVT_RGB555) return ((v >> 2) & 0xF0) | ((v >> 1) & 0xF) | ((v >> 3) & 0xF00);
    if constexpr (s == YVT_RGB565) return ((v >> 3) & 0xF0) | ((v >> 1) & 0xF) | ((v >> 4) & 0xF00);
    if constexpr (s == YVT_XRGB8888) return ((v >> 8) & 0xF0) | ((v >> 4) & 0xF) | ((v >> 12) & 0xF00);
  } else if constexpr (d == YVT_RGB555) {
    if constexpr (s == YVT_RGB444) return ((v << 1) & 0x1F) | ((v << 2) & 0x3E0) | ((v << 3) & 0x7C00);
    if constexpr (s == YVT_RGB565) return (v & 0x1F) | ((v >> 1) & 0x7FE0);
    if constexpr (s == YVT_XRGB8888) return ((v >> 6) & 0x3E0) | ((v >> 3) & 0x1F) | ((v >> 9) & 0x7C00);
  } else if constexpr (d == YVT_RGB565) {
    if constexpr (s == YVT_RGB444) return ((v << 1) & 0x1F) | ((v << 3) & 0x7E0) | ((v << 4) & 0xF800);
    if constexpr (s == YVT_RGB555) return (v & 0x1F) | ((v << 1) & 0xFFE0);
    if constexpr (s == YVT_XRGB8888) return ((v >> 5) & 0x7E0) | ((v >> 3) & 0x1F) | ((v >> 8) & 0xF800);
  } else if constexpr (d == YVT_XRGB8888) {
    if constexpr (s == YVT_RGB444) return ((v & 0xF) << 4) | ((v & 0xF0) << 8) | ((v & 0xF00) << 12);
    if constexpr (s == YVT_RGB555) return ((v & 0x1F) << 3) | ((v & 0x3E0) << 6) | ((v & 0x7C00) << 9);
    if constexpr (s == YVT_RGB565) return ((v & 0x1F) << 3) | ((v & 0x7E0) << 5) | ((v & 0xF800) << 8);
    if constexpr (s == YVT_XRGB8888) return v;  // 24-bit to 32-bit and back
  }
  return 0;
}

using ConvertRows = void (*)(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t, const ConvertContext&);

// Pixels of 2 and 4 bytes at addresses aligned to their size are one load
// or store each where the processor has no unaligned access.
template <uint8_t Bytes, bool Aligned>
uint32_t LoadPixel(const uint8_t* p) {
  if constexpr (Aligned && Bytes == 2) {
    uint16_t v;
    std::memcpy(&v, __builtin_assume_aligned(p, 2), 2);
    return v;
  } else if constexpr (Aligned && Bytes == 4) {
    uint32_t v;
    std::memcpy(&v, __builtin_assume_aligned(p, 4), 4);
    return v;
  } else {
    return YPix_Load(p, Bytes);
  }
}
template <uint8_t Bytes, bool Aligned>
void StorePixel(uint8_t* p, uint32_t v) {
  if constexpr (Aligned && Bytes == 2) {
    const uint16_t h = static_cast<uint16_t>(v);
    std::memcpy(__builtin_assume_aligned(p, 2), &h, 2);
  } else if constexpr (Aligned && Bytes == 4) {
    std::memcpy(__builtin_assume_aligned(p, 4), &v, 4);
  } else {
    YPix_Store(p, Bytes, v);
  }
}

template <uint8_t D, uint8_t S, bool Aligned>
void Convert(uint8_t* dst, const uint8_t* src, int32_t dstPitch, int32_t srcPitch, int32_t width, int32_t height,
             const ConvertContext& ctx) {
  constexpr uint8_t db = YPix_BytesPerPixel(D), sb = YPix_BytesPerPixel(S);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* d = dst;
    const uint8_t* s = src;
    for (int32_t x = 0; x < width; ++x, d += db, s += sb)
      StorePixel<db, Aligned>(d, Rule<D, S>(LoadPixel<sb, Aligned>(s), ctx));
    dst += static_cast<ptrdiff_t>(dstPitch) * db;
    src += static_cast<ptrdiff_t>(srcPitch) * sb;
  }
}

template <bool Aligned, uint8_t D, uint8_t... S>
constexpr void FillRow(ConvertRows (&row)[7]) {
  ((row[S] = S == D ? nullptr : &Convert<D, S, Aligned>), ...);
}

template <bool Aligned>
constexpr void FillRows(ConvertRows (&r)[7][7]) {
  FillRow<Aligned, 1, 1, 2, 3, 4, 5, 6>(r[1]);
  FillRow<Aligned, 2, 1, 2, 3, 4, 5, 6>(r[2]);
  FillRow<Aligned, 3, 1, 2, 3, 4, 5, 6>(r[3]);
  FillRow<Aligned, 4, 1, 2, 3, 4, 5, 6>(r[4]);
  FillRow<Aligned, 5, 1, 2, 3, 4, 5, 6>(r[5]);
  FillRow<Aligned, 6, 1, 2, 3, 4, 5, 6>(r[6]);
}

// [0]: any addresses; [1]: both sides' pixels aligned to their size.
struct ConvertTable {
  ConvertRows rows[2][7][7] = {};
  constexpr ConvertTable() {
    FillRows<false>(rows[0]);
    FillRows<true>(rows[1]);
  }
};
constexpr ConvertTable kConvert;

}  // namespace

void YxBltColorConvert(uint8_t* destination, const uint8_t* source, int32_t destinationPitch, int32_t sourcePitch,
                       uint8_t destinationType, uint8_t sourceType, int32_t width, int32_t height,
                       const uint32_t* palette, uint32_t* convertedPalette, const uint8_t* paletteLookup) {
  if (destination == nullptr || source == nullptr || width <= 0 || height <= 0) return;
  const uint8_t db = YPix_BytesPerPixel(destinationType), sb = YPix_BytesPerPixel(sourceType);
  if (db == 0 || sb == 0 || static_cast<int64_t>(width) * db > INT32_MAX) return;
  if (destinationType == sourceType) {
    for (int32_t y = 0; y < height; ++y) {
      ClassYMemory::Copy(destination, source, width * db, true);
      destination += static_cast<ptrdiff_t>(destinationPitch) * db;
      source += static_cast<ptrdiff_t>(sourcePitch) * sb;
    }
    return;
  }
  ConvertContext ctx{convertedPalette, paletteLookup};
  if (sourceType == YVT_INDEX8) {
    if (palette == nullptr || convertedPalette == nullptr) return;
    // Converted once per destination type and palette change.
    if (convertedPalette[256] != destinationType) {
      for (int i = 0; i < 256; ++i) convertedPalette[i] = YPix_Pack(destinationType, palette[i]);
      convertedPalette[256] = destinationType;
    }
  }
  // Without the display's lookup table there is no index to write.
  if (destinationType == YVT_INDEX8 && paletteLookup == nullptr) return;
  // Every row is aligned when the first is and the pitches keep it.
  auto aligned = [](const uint8_t* p, int32_t pitch, uint8_t bytes) {
    const uintptr_t size = bytes == 2 || bytes == 4 ? bytes : 1;
    return ((reinterpret_cast<uintptr_t>(p) | static_cast<uintptr_t>(static_cast<uint32_t>(pitch) * bytes)) &
            (size - 1)) == 0;
  };
  const bool both = aligned(destination, destinationPitch, db) && aligned(source, sourcePitch, sb);
  kConvert.rows[both ? 1 : 0][destinationType][sourceType](destination, source, destinationPitch, sourcePitch, width,
                                                           height, ctx);
}
