// The pixel layouts against bit-field references: the compiler lays out the
// channels, the test only names their widths.
#include "graphics/ypixelformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Little-endian bit fields, lowest field first.
struct Bits444 { uint16_t b : 4, g : 4, r : 4, spare : 4; };
// The spare bit fills the word to 16 bits, so a 555 value's top bit is read but belongs to no
// channel.
struct Bits555 { uint16_t b : 5, g : 5, r : 5, spare : 1; };
struct Bits565 { uint16_t b : 5, g : 6, r : 5; };
struct Bits888 { uint32_t b : 8, g : 8, r : 8, spare : 8; };

// Each channel's width travels with its value, so one check can shift any format's channel to or
// from the 8-bit interface byte.
struct Channels {
  uint32_t r, g, b;
  int rBits, gBits, bBits;
};

template <class Fields>
Channels Decode(uint32_t stored, int rBits, int gBits, int bBits) {
  Fields f;
  std::memcpy(&f, &stored, sizeof f);  // the low bytes of a little-endian word
  return {f.r, f.g, f.b, rBits, gBits, bBits};
}

// Types 2, 3 and 4 select the 16-bit layouts; every other type, including palette indices, is read
// as the 8-8-8 layout.
Channels DecodeRef(uint8_t type, uint32_t stored) {
  switch (type) {
    case 2: return Decode<Bits444>(stored, 4, 4, 4);
    case 3: return Decode<Bits555>(stored, 5, 5, 5);
    case 4: return Decode<Bits565>(stored, 5, 6, 5);
    default: return Decode<Bits888>(stored, 8, 8, 8);
  }
}

// The channels as 0x00BBGGRR with the dropped low bits zero.
uint32_t ToInterface(const Channels& c) {
  // Each channel moves to the top of its byte, e.g. 565 green 0x3F becomes 0xFC in bits 8 to 15.
  return (c.r << (8 - c.rBits)) | (c.g << (8 - c.gBits)) << 8 | (c.b << (8 - c.bBits)) << 16;
}

TEST(PixelFormat, EverySixteenBitValueUnpacksAndPacksBack) {
  for (uint8_t type : {YVT_RGB444, YVT_RGB555, YVT_RGB565}) {
    // Bits above the channels are not kept by a round trip: 0xFFFF in 444 must pack back as
    // 0x0FFF.
    const uint32_t channelBits = type == YVT_RGB444 ? 0x0FFF : type == YVT_RGB555 ? 0x7FFF : 0xFFFF;
    for (uint32_t v = 0; v <= 0xFFFF; ++v) {
      const uint32_t colour = YPix_Unpack(type, v);
      ASSERT_EQ(colour, ToInterface(DecodeRef(type, v))) << int(type) << " " << v;
      ASSERT_EQ(YPix_Pack(type, colour), v & channelBits) << int(type) << " " << v;
    }
  }
}

TEST(PixelFormat, SampledTrueColoursPackByTheirTopBits) {
  std::mt19937 rng(11);
  for (int i = 0; i < 20000; ++i) {
    // The first 256 colours are greys from 0x000000 to 0xFFFFFF, then random words whose top byte
    // is also set.
    const uint32_t colour = i < 256 ? i * 0x010101u : rng();
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    for (uint8_t type : {YVT_RGB444, YVT_RGB555, YVT_RGB565, YVT_RGB888, YVT_XRGB8888}) {
      const Channels c = DecodeRef(type, YPix_Pack(type, colour));
      // Packing keeps a channel's top bits, e.g. red 0xC8 in a 5-bit field is 0xC8 >> 3 = 0x19.
      ASSERT_EQ(c.r, r >> (8 - c.rBits)) << int(type) << " " << colour;
      ASSERT_EQ(c.g, g >> (8 - c.gBits)) << int(type) << " " << colour;
      ASSERT_EQ(c.b, b >> (8 - c.bBits)) << int(type) << " " << colour;
    }
    // True colour keeps every bit but the top byte, both ways.
    ASSERT_EQ(YPix_Unpack(YVT_XRGB8888, YPix_Pack(YVT_XRGB8888, colour)), colour & 0xFFFFFF);
    ASSERT_EQ(YPix_Unpack(YVT_RGB888, YPix_Pack(YVT_RGB888, colour)), colour & 0xFFFFFF);
    ASSERT_EQ(YPix_Pack(YVT_XRGB8888, YPix_Unpack(YVT_XRGB8888, colour)), colour & 0xFFFFFF);
  }
}

TEST(PixelFormat, PaletteIndexPassesThrough) {
  EXPECT_EQ(YPix_Pack(YVT_INDEX8, 0x1234A7), 0xA7u);
  EXPECT_EQ(YPix_Unpack(YVT_INDEX8, 0xA7), 0xA7u);
  EXPECT_EQ(YPix_BytesPerPixel(YVT_INDEX8), 1);
  EXPECT_EQ(YPix_BitsPerPixel(YVT_RGB888), 24);
  // Type 7 is expected to report 0 bytes per pixel.
  EXPECT_EQ(YPix_BytesPerPixel(7), 0);
}

TEST(PixelFormat, ShiftMasksOfTheCommonOpacities) {
  struct Case {
    uint8_t type;
    uint32_t masks[4];  // shifts 1 to 4
  };
  // Each expected mask is the format's full channels shifted right by s, less each channel's top s
  // bits, so no bit crosses into the next channel: 565 at s = 1 clears bits 15, 10 and 4 of 0x7FFF
  // to give 0x7BEF, and 444 at s = 4 leaves nothing.
  const Case cases[] = {{YVT_RGB444, {0x777, 0x333, 0x111, 0}},
                        {YVT_RGB555, {0x3DEF, 0x1CE7, 0x0C63, 0x0421}},
                        {YVT_RGB565, {0x7BEF, 0x39E7, 0x18E3, 0x0861}},
                        {YVT_RGB888, {0x7F7F7F, 0x3F3F3F, 0x1F1F1F, 0x0F0F0F}},
                        {YVT_XRGB8888, {0x7F7F7F, 0x3F3F3F, 0x1F1F1F, 0x0F0F0F}}};
  for (const Case& c : cases)
    for (unsigned s = 1; s <= 4; ++s) EXPECT_EQ(YPix_ShiftMask(c.type, s), c.masks[s - 1]) << int(c.type) << " " << s;
}

TEST(PixelFormat, OpacityQuantisation) {
  // The 16-bit cases drop to a lower step, 0x1F to 0x10 and 9 to 8, while XRGB8888 and INDEX8 keep
  // the value.
  EXPECT_EQ(YPix_QuantiseOpacity(YVT_RGB444, 0x1F), 0x10u);
  EXPECT_EQ(YPix_QuantiseOpacity(YVT_RGB555, 5), 0u);
  EXPECT_EQ(YPix_QuantiseOpacity(YVT_RGB565, 9), 8u);
  EXPECT_EQ(YPix_QuantiseOpacity(YVT_XRGB8888, 5), 5u);
  EXPECT_EQ(YPix_QuantiseOpacity(YVT_INDEX8, 1), 1u);
}

TEST(PixelFormat, SaturatingAddAndClampedSubtractPerChannel) {
  std::mt19937 rng(5);
  for (uint8_t type : {YVT_RGB444, YVT_RGB555, YVT_RGB565, YVT_XRGB8888}) {
    for (int i = 0; i < 5000; ++i) {
      // Only 24 bits are drawn, so the XRGB8888 spare byte is zero and the 16-bit layouts read
      // just the low two bytes.
      const uint32_t d = rng() & 0xFFFFFF, c = rng() & 0xFFFFFF;
      const Channels dc = DecodeRef(type, d), cc = DecodeRef(type, c);
      const Channels add = DecodeRef(type, YPix_AddSaturate(type, d, c));
      const Channels sub = DecodeRef(type, YPix_SubtractClamp(type, d, c));
      // A 5-bit channel at 20 + 15 = 35 saturates to 31; a subtraction of 7 from 3 clamps to 0.
      auto sat = [](uint32_t a, uint32_t b, int bits) { return a + b > (1u << bits) - 1 ? (1u << bits) - 1 : a + b; };
      auto clamp = [](uint32_t a, uint32_t b) { return b > a ? 0 : a - b; };
      ASSERT_EQ(add.r, sat(dc.r, cc.r, dc.rBits));
      ASSERT_EQ(add.g, sat(dc.g, cc.g, dc.gBits));
      ASSERT_EQ(add.b, sat(dc.b, cc.b, dc.bBits));
      ASSERT_EQ(sub.r, clamp(dc.r, cc.r));
      ASSERT_EQ(sub.g, clamp(dc.g, cc.g));
      ASSERT_EQ(sub.b, clamp(dc.b, cc.b));
    }
  }
}

TEST(PixelFormat, LoadAndStoreThreeByteBlueFirst) {
  // The 0x55 in p[3] shows that storing three bytes leaves the fourth untouched.
  uint8_t p[4] = {0, 0, 0, 0x55};
  // The stored word holds blue in its low byte, as Bits888 lays it out, so 0x33 goes to p[0].
  YPix_Store(p, 3, 0x00112233);
  EXPECT_EQ(p[0], 0x33);
  EXPECT_EQ(p[1], 0x22);
  EXPECT_EQ(p[2], 0x11);
  EXPECT_EQ(p[3], 0x55);
  EXPECT_EQ(YPix_Load(p, 3), 0x112233u);
}

}  // namespace
