// Worked examples of the blit arithmetic with their expected numbers, and the
// cases where the loops had to be made safe.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/render/yrender.h"

namespace {

constexpr uint32_t Rgb16(uint32_t r, uint32_t g, uint32_t b) { return r << 11 | g << 5 | b; }
constexpr uint32_t Rgb32(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// One row through blit(width, dst, src), the pixels starting `srcAt` and
// `dstAt` pixels past an 8-byte aligned address.
template <class T, class Blit>
std::vector<T> Row(const std::vector<T>& src, std::vector<T> dst, const Blit& blit, int srcAt = 0,
                   int dstAt = 0) {
  alignas(8) T s[40] = {}, d[40] = {};
  std::memcpy(s + srcAt, src.data(), src.size() * sizeof(T));
  std::memcpy(d + dstAt, dst.data(), dst.size() * sizeof(T));
  blit(int32_t(src.size()), reinterpret_cast<uint8_t*>(d + dstAt),
       reinterpret_cast<const uint8_t*>(s + srcAt));
  std::memcpy(dst.data(), d + dstAt, dst.size() * sizeof(T));
  return dst;
}

// A kernel over one row (pitches 80 bytes, unused for one row).
auto Kernel(YRdrBltFastFn k, uint32_t key, uint32_t colour, uint32_t opacity) {
  return [=](int32_t w, uint8_t* d, const uint8_t* s) {
    EXPECT_EQ(k(w, 1, d, s, 80, 80, key, colour, opacity), 1);
  };
}

template <class Dispatcher>
auto Dispatch(Dispatcher fn, const YRdrBltFastFn* table, uint32_t flags, uint32_t key,
              uint32_t colour, uint32_t opacity) {
  return [=](int32_t w, uint8_t* d, const uint8_t* s) {
    EXPECT_EQ(fn(w, 1, d, s, 80, 80, key, colour, opacity, table, flags), 1);
  };
}

struct Tables {
  YRDR_BLITTABLE t8{}, t16{}, t32{};
  Tables() {
    YRender_Get_BltFast8(t8.fast);
    YRender_Get_BltFast16(t16.fast);
    YRender_Get_BltFast32(t32.fast);
  }
};
const Tables& T() {
  static const Tables t;
  return t;
}

using V8 = std::vector<uint8_t>;
using V16 = std::vector<uint16_t>;
using V32 = std::vector<uint32_t>;

TEST(BlitEdges, FixedHighOpacityRoundsOtherwiseThanTheGeneralBlend) {
  // Red 31 over red 0 at opacity 192: 31 - 31/4 + 0 = 24 by the shift
  // kernel; the general blend with weight 24 gives 31 * 24 / 32 = 23.
  EXPECT_EQ(Row<uint16_t>({Rgb16(31, 0, 0)}, {0}, Kernel(YRdrBltFast16_oh, 0, 0, 192)),
            V16{Rgb16(24, 0, 0)});
  EXPECT_EQ(
      Row<uint16_t>({Rgb16(31, 0, 0)}, {0}, Dispatch(YRdrBltFast16, T().t16.fast, 64, 0, 0, 192)),
      V16{Rgb16(24, 0, 0)});
  EXPECT_EQ(Row<uint16_t>({Rgb16(31, 0, 0)}, {0}, Dispatch(YRdrBltFast16, nullptr, 64, 0, 0, 192)),
            V16{Rgb16(23, 0, 0)});
}

TEST(BlitEdges, ColorizeScalesTheColourByTheBrightestChannel) {
  // White colour, pure blue source (m = 31): every channel x 31 / 32.
  EXPECT_EQ(Row<uint16_t>({Rgb16(0, 0, 31)}, {0},
                          Dispatch(YRdrBltFast16, T().t16.fast, 6, 0, Rgb16(31, 63, 31), 0)),
            V16{Rgb16(30, 61, 30)});
}

TEST(BlitEdges, OpacityWeakensTheSourceBeforeAnAdd) {
  EXPECT_EQ(Row<uint32_t>({Rgb32(255, 0, 255)}, {Rgb32(255, 255, 0)},
                          Dispatch(YRdrBltFast32, T().t32.fast, 24, 0, 0, 128)),
            V32{Rgb32(255, 255, 127)});
}

TEST(BlitEdges, ThirtyTwoBitOpacities) {
  EXPECT_EQ(Row<uint32_t>({Rgb32(255, 0, 0)}, {0}, Kernel(YRdrBltFast32_oh, 0, 0, 192)),
            V32{Rgb32(192, 0, 0)});
  EXPECT_EQ(Row<uint32_t>({Rgb32(255, 0, 0)}, {0}, Kernel(YRdrBltFast32_op, 0, 0, 128)),
            V32{Rgb32(127, 0, 0)});
  // Outside the fixed lists: low leaves the destination, high copies the
  // source, top byte included.
  const uint32_t s = 0xAA123456, d = 0x55654321;
  EXPECT_EQ(Row<uint32_t>({s}, {d}, Kernel(YRdrBltFast32_ol, 0, 0, 100)), V32{d});
  EXPECT_EQ(Row<uint32_t>({s}, {d}, Kernel(YRdrBltFast32_oh, 0, 0, 100)), V32{s});
  // A key is the whole 32-bit word: a different top byte is no match.
  EXPECT_EQ(
      Row<uint32_t>({0x01FF00FF, 0x00FF00FF}, {7, 7}, Kernel(YRdrBltFast32_ck, 0x00FF00FF, 0, 0)),
      (V32{0x01FF00FF, 7}));
}

TEST(BlitEdges, SixteenBitAddAndSubtractSaturatePerChannel) {
  const uint32_t white = 0xFFFF;
  EXPECT_EQ(
      Row<uint16_t>({white, white}, {white, Rgb16(1, 60, 0)}, Kernel(YRdrBltFast16_ad, 0, 0, 0)),
      (V16{white, white}));
  EXPECT_EQ(Row<uint16_t>({white, white, white}, {Rgb16(3, 4, 5), white, 0},
                          Kernel(YRdrBltFast16_sb, 0, 0, 0)),
            (V16{0, 0, 0}));
}

TEST(BlitEdges, LowOpacitySixteenAtTwelveAndSixteenBits) {
  YRDR_BLITTABLE t12{};
  YRender_Get_BltFast12(t12.fast);
  // A 4-bit channel keeps nothing after a shift by 4: the destination stays.
  EXPECT_EQ(Row<uint16_t>({0x0FFF, 0x0123}, {0x0ABC, 0x0F0F}, Kernel(YRdrBltFast12_ol, 0, 0, 16)),
            (V16{0x0ABC, 0x0F0F}));
  // 16 bits: d - d/16 + s/16 per channel: red 20 - 1 + 1, green 40 - 2 + 3, blue 31 - 1 + 0.
  EXPECT_EQ(
      Row<uint16_t>({Rgb16(31, 63, 15)}, {Rgb16(20, 40, 31)}, Kernel(YRdrBltFast16_ol, 0, 0, 16)),
      V16{Rgb16(20, 41, 30)});
}

TEST(BlitEdges, KeyedPairWritesOnlyTheUnkeyedHalf) {
  const uint16_t key = 0xF81F;
  for (int dstAt : {0, 1}) {
    EXPECT_EQ(Row<uint16_t>({key, 0x1234}, {1, 2}, Kernel(YRdrBltFast16_ck, key, 0, 0), 0, dstAt),
              (V16{1, 0x1234}));
    EXPECT_EQ(Row<uint16_t>({0x1234, key}, {1, 2}, Kernel(YRdrBltFast16_ck, key, 0, 0), 0, dstAt),
              (V16{0x1234, 2}));
    EXPECT_EQ(Row<uint16_t>({key, key}, {1, 2}, Kernel(YRdrBltFast16_ck, key, 0, 0), 0, dstAt),
              (V16{1, 2}));
  }
}

TEST(BlitEdges, KeyWiderThanThePixelNeverMatches) {
  // 0x00010001 doubled into a pair is 0x00010001 too: a pair of 0x0001
  // pixels must still be drawn, as each pixel alone would be.
  for (const YRdrBltFastFn* table : {static_cast<const YRdrBltFastFn*>(nullptr), T().t16.fast}) {
    EXPECT_EQ(Row<uint16_t>({1, 1, 1}, {9, 9, 9}, Dispatch(YRdrBltFast16, table, 1, 0x10001, 0, 0)),
              (V16{1, 1, 1}));
  }
  EXPECT_EQ(Row<uint16_t>({1, 1}, {9, 9}, Kernel(YRdrBltFast16_ck_ad, 0x10001, 0, 0)),
            (V16{10, 10}));
}

TEST(BlitEdges, EightBitIndexArithmetic) {
  EXPECT_EQ(Row<uint8_t>({200}, {100}, Kernel(YRdrBltFast8_ad, 0, 0, 0)), V8{255});
  EXPECT_EQ(Row<uint8_t>({200}, {100}, Kernel(YRdrBltFast8_sb, 0, 0, 0)), V8{0});
  for (YRdrBltFastFn k : {YRdrBltFast8_op, YRdrBltFast8_tn, YRdrBltFast8_oh, YRdrBltFast8_ol})
    EXPECT_EQ(Row<uint8_t>({3, 200}, {100, 7}, Kernel(k, 0, 77, 192)), (V8{3, 200}));
  // The own loop: opacity copies, add stops at 255, a fill colour above 255
  // saturates the add and empties the subtract.
  EXPECT_EQ(Row<uint8_t>({3, 200}, {100, 7}, Dispatch(YRdrBltFast8, nullptr, 8, 0, 0, 128)),
            (V8{3, 200}));
  EXPECT_EQ(Row<uint8_t>({3, 200}, {100, 70}, Dispatch(YRdrBltFast8, nullptr, 16, 0, 0, 0)),
            (V8{103, 255}));
  EXPECT_EQ(Row<uint8_t>({3}, {100}, Dispatch(YRdrBltFast8, nullptr, 3 | 16, 9, 300, 0)), V8{255});
  EXPECT_EQ(Row<uint8_t>({3}, {100}, Dispatch(YRdrBltFast8, nullptr, 3 | 32, 9, 300, 0)), V8{0});
  EXPECT_EQ(Row<uint8_t>({3, 9}, {100, 100}, Dispatch(YRdrBltFast8, nullptr, 3, 9, 0x1234, 0)),
            (V8{0x34, 100}));
}

TEST(BlitEdges, EightBitTintIsTheSameWithAndWithoutTheTable) {
  // A palette index has no channels to tint: the kernel and the own loop
  // both leave the source index, alone or with other effects.
  for (uint32_t f : {4u, 5u, 12u}) {
    for (const YRdrBltFastFn* table : {static_cast<const YRdrBltFastFn*>(nullptr), T().t8.fast}) {
      EXPECT_EQ(Row<uint8_t>({3, 200}, {100, 7}, Dispatch(YRdrBltFast8, table, f, 9, 77, 128)),
                (V8{3, 200}))
          << f;
    }
  }
  EXPECT_EQ(Row<uint8_t>({3}, {100}, Dispatch(YRdrBltFast8, nullptr, 4 | 16, 9, 77, 0)), V8{103});
}

TEST(BlitEdges, PlainCopyWithoutTableCopiesTheRectangle) {
  // Rows that fill both pitches (one block) and rows inside wider pitches.
  alignas(4) uint16_t src[3][6], dst[3][6], want[3][6];
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) src[y][x] = uint16_t(100 * y + x), dst[y][x] = 7;
  auto* d = reinterpret_cast<uint8_t*>(&dst[0][0]);
  auto* s = reinterpret_cast<const uint8_t*>(&src[0][0]);
  EXPECT_EQ(YRdrBltFast16(6, 3, d, s, 12, 12, 0, 0, 0, nullptr, 0), 1);
  EXPECT_EQ(std::memcmp(dst, src, sizeof dst), 0);
  std::memset(dst, 0, sizeof dst);
  std::memset(want, 0, sizeof want);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) want[y][x + 1] = src[y][x + 2];
  YRdrBltFast16(3, 2, d + 2, s + 4, 12, 12, 0, 0, 0, nullptr, 0);
  EXPECT_EQ(std::memcmp(dst, want, sizeof dst), 0);
  // Whole destination rows from a wider source.
  alignas(4) uint16_t wide[3][8];
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 8; ++x) wide[y][x] = uint16_t(10 * y + x);
  YRdrBltFast16(6, 3, d, reinterpret_cast<const uint8_t*>(&wide[0][0]), 12, 16, 0, 0, 0, nullptr,
                0);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(dst[y], wide[y], 12), 0) << y;
  alignas(4) uint32_t src32[2][2] = {{1, 2}, {3, 0xFF000004}}, dst32[2][2] = {};
  YRdrBltFast32(2, 2, reinterpret_cast<uint8_t*>(dst32), reinterpret_cast<const uint8_t*>(src32), 8,
                8, 0, 0, 0, nullptr, 0);
  EXPECT_EQ(std::memcmp(dst32, src32, sizeof dst32), 0);
}

TEST(BlitEdges, FlipStepsCopyAndMirrorRows) {
  alignas(4) uint16_t src[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  alignas(4) uint16_t dst[2][4] = {};
  const uint8_t* s = reinterpret_cast<const uint8_t*>(&src[0][0]);
  uint8_t* d = reinterpret_cast<uint8_t*>(&dst[0][0]);
  EXPECT_EQ(YRdrBltFlip16_(1, 4, 4, 2, d, s, 8, 8, 0, 0, 0), 1);
  EXPECT_EQ(std::memcmp(src, dst, sizeof src), 0);
  YRdrBltFlip16_(-1, 4, 4, 2, d, s + 6, 8, 8, 0, 0, 0);
  const uint16_t mirrored[2][4] = {{4, 3, 2, 1}, {8, 7, 6, 5}};
  EXPECT_EQ(std::memcmp(mirrored, dst, sizeof dst), 0);
  // With the key, keyed source pixels leave the destination as it was.
  YRdrBltFlip16_ck(1, 4, 4, 2, d, s, 8, 8, 3, 0, 0);
  const uint16_t keyed[2][4] = {{1, 2, 2, 4}, {5, 6, 7, 8}};
  EXPECT_EQ(std::memcmp(keyed, dst, sizeof dst), 0);
}

}  // namespace
