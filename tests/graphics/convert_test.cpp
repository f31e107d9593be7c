// Format conversion of every pair against a reference that decodes the
// source's channel fields and re-encodes them.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "platform/host.h"
#include "surface_rig.h"

namespace {

// Channel fields of one pixel as Decode reads them, with the bit width of each field so Resize can
// move a field between layouts.
struct Rgb {
  uint32_t r, g, b;  // field values
  int rb, gb, bb;    // their widths
};

// Type 2 is read as 4:4:4, type 3 as 5:5:5 and type 4 as 5:6:5. Every other type is read as 8:8:8
// from the low 24 bits, so types 5 and 6 decode alike. For example, type 3 with 0x7FFF gives 31,
// 31, 31 at widths 5, 5, 5.
Rgb Decode(uint8_t type, uint32_t v) {
  switch (type) {
    case 2: return {(v >> 8) & 15, (v >> 4) & 15, v & 15, 4, 4, 4};
    case 3: return {(v >> 10) & 31, (v >> 5) & 31, v & 31, 5, 5, 5};
    case 4: return {(v >> 11) & 31, (v >> 5) & 63, v & 31, 5, 6, 5};
    default: return {(v >> 16) & 255, (v >> 8) & 255, v & 255, 8, 8, 8};
  }
}

// Plain shifts with no rounding: 15 widened from 4 to 8 bits gives 240, and 255 narrowed from 8 to
// 5 bits gives 31.
uint32_t Resize(uint32_t v, int from, int to) { return to <= from ? v >> (from - to) : v << (to - from); }

// Narrowing keeps the top bits and widening fills zeros, except where the
// next lower channel's top bits fill the new low bits: 4:4:4 to 5:5:5 and
// 5:6:5, and 5:5:5 to 5:6:5.
uint32_t Reference(uint8_t dst, uint8_t src, uint32_t v) {
  const Rgb c = Decode(src, v);
  // Decoding zero only supplies the destination's field widths; its field values are never used.
  Rgb d = Decode(dst, 0);
  uint32_t r = Resize(c.r, c.rb, d.rb), g = Resize(c.g, c.gb, d.gb), b = Resize(c.b, c.bb, d.bb);
  // Worked: 4:4:4 0x0F00 to 5:5:5 widens red 15 to 30 and ORs in green's top bit, which is 0, so
  // the result is 30 << 10 = 0x7800.
  if (src == 2 && dst == 3) {
    g |= c.b >> 3;
    r |= c.g >> 3;
  } else if (src == 2 && dst == 4) {
    g |= c.b >> 2;
    r |= c.g >> 3;
  } else if (src == 3 && dst == 4) {
    g |= c.b >> 4;
  }
  // Repacks at the same positions Decode reads, so types 5 and 6 both come out as a 24-bit value
  // with red on top.
  switch (dst) {
    case 2: return r << 8 | g << 4 | b;
    case 3: return r << 10 | g << 5 | b;
    case 4: return r << 11 | g << 5 | b;
    default: return r << 16 | g << 8 | b;
  }
}

// The rig's display supplies the palette and its converted copy to every blit. The generator has a
// fixed seed, so each run sees the same random pixels.
class ConvertTest : public ::testing::Test {
 protected:
  SurfaceRig rig;
  std::mt19937 rng{31};

  // Random bytes, so a 32-bit pixel's top byte is random too.
  std::vector<uint8_t> RandomPixels(uint8_t type, int count) {
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * YPix_BytesPerPixel(type));
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
  }
  // Converts one pixel through the real blit, with width, height and both pitches set to 1.
  uint32_t Convert(uint8_t dst, uint8_t src, uint32_t v) {
    uint8_t in[4], out[4] = {0, 0, 0, 0};
    YPix_Store(in, YPix_BytesPerPixel(src), v);
    YxBltColorConvert(out, in, 1, 1, dst, src, 1, 1, rig.display.palette, rig.display.convertedPalette);
    return YPix_Load(out, YPix_BytesPerPixel(dst));
  }
};

// Covers every ordered pair of types 2 to 6, including same-type pairs, which must copy bit for
// bit.
TEST_F(ConvertTest, EveryPairOfTrueColourTypesMatchesTheReference) {
  const int w = 13, h = 5;
  for (uint8_t src = 2; src <= 6; ++src) {
    for (uint8_t dst = 2; dst <= 6; ++dst) {
      const uint8_t sb = YPix_BytesPerPixel(src), db = YPix_BytesPerPixel(dst);
      const std::vector<uint8_t> in = RandomPixels(src, w * h);
      // 0xEE marks the bytes the blit must leave alone.
      std::vector<uint8_t> out(static_cast<size_t>(w) * h * db, 0xEE);
      // Rectangles of 11 x 4 inside rows of 13: the pitches are honoured.
      YxBltColorConvert(out.data(), in.data(), w, w, dst, src, 11, 4, nullptr, nullptr);
      // Pitch arguments count pixels: 13 is passed for every depth, and the checks index bytes as
      // (y * w + x) * db.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint32_t got = YPix_Load(&out[(y * w + x) * db], db);
          if (x >= 11 || y >= 4) {
            // Every pixel in the last two columns or the last row must still hold the 0xEE fill at
            // this width.
            ASSERT_EQ(got, YPix_Load(std::vector<uint8_t>(4, 0xEE).data(), db)) << "written outside";
            continue;
          }
          const uint32_t v = YPix_Load(&in[(y * w + x) * sb], sb);
          // Same-type pairs skip Reference, which would drop the random top byte of a 32-bit
          // source.
          const uint32_t expected = src == dst ? v : Reference(dst, src, v);
          ASSERT_EQ(got, expected) << int(src) << "->" << int(dst) << " v=" << std::hex << v;
        }
    }
  }
}

TEST_F(ConvertTest, PartsOwnExamples) {
  EXPECT_EQ(Convert(6, 2, 0x0F00), 0xF00000u);
  EXPECT_EQ(Convert(4, 2, 0x0F00), 0xF000u);
  EXPECT_EQ(Convert(5, 2, 0x0F00), 0xF00000u);  // bytes 0x00, 0x00, 0xF0
  EXPECT_EQ(Convert(4, 3, 0x001F), 0x003Fu);    // green takes blue's top bit
  // 8:8:8 white narrows to all ones in each layout: 0xFFFF, 0x7FFF and 0x0FFF.
  EXPECT_EQ(Convert(4, 6, 0xFFFFFF), 0xFFFFu);
  EXPECT_EQ(Convert(3, 6, 0xFFFFFF), 0x7FFFu);
  EXPECT_EQ(Convert(2, 6, 0xFFFFFF), 0x0FFFu);
}

TEST_F(ConvertTest, PaletteSourceIsConvertedOncePerTypeAndPaletteChange) {
  uint32_t colours[256];
  // The multiplier only spreads the 256 indices over varied colours.
  for (uint32_t i = 0; i < 256; ++i) colours[i] = (i * 0x9E3779B9u) & 0xFFFFFF;
  rig.display.SetPalette(colours, 0, 256);
  std::vector<uint8_t> indices(256);
  for (int i = 0; i < 256; ++i) indices[i] = static_cast<uint8_t>(i);
  for (uint8_t dst = 2; dst <= 6; ++dst) {
    const uint8_t db = YPix_BytesPerPixel(dst);
    std::vector<uint8_t> out(256 * db);
    // A 16 x 16 block holding indices 0 to 255 as a type-1 source, with a pitch of 16 on both
    // sides.
    YxBltColorConvert(out.data(), indices.data(), 16, 16, dst, 1, 16, 16, rig.display.palette,
                      rig.display.convertedPalette);
    // Slot 256 of the converted palette records the destination type the conversion was built for.
    EXPECT_EQ(rig.display.convertedPalette[256], dst);
    for (int i = 0; i < 256; ++i) {
      // SwapRB puts the entry in the order Decode reads; types 5 and 6 take it unchanged, and
      // narrower types are checked as a conversion from type 6.
      const uint32_t rgb = YPix_SwapRB(colours[i]);  // the palette entry as 8:8:8
      ASSERT_EQ(YPix_Load(&out[i * db], db), dst >= 5 ? rgb : Reference(dst, 6, rgb)) << int(dst) << " " << i;
    }
  }
  // A palette changed behind the display's back is not seen...
  rig.display.palette[1] = 0xFFFFFF;
  // The loop's last pass built the cache for type 6, so this call reuses it and still sees the old
  // colours[1].
  EXPECT_EQ(Convert(6, 1, 1), YPix_SwapRB(colours[1]));
  // ...one changed through SetPalette is.
  const uint32_t white = 0xFFFFFF;
  rig.display.SetPalette(&white, 1, 1);
  // SetPalette clears the type mark, so the next conversion rebuilds from the palette and sees
  // white.
  EXPECT_EQ(rig.display.convertedPalette[256], 0u);
  EXPECT_EQ(Convert(6, 1, 1), 0xFFFFFFu);
}

// Fault: an 8-bit destination was left unwritten while the blit reported
// success; it now takes the nearest palette index through the 15-bit table.
TEST_F(ConvertTest, PaletteDestinationTakesTheNearestIndex) {
  uint32_t colours[256];
  for (uint32_t i = 0; i < 256; ++i) colours[i] = (i * 0x2545F491u) & 0xFFFFFF;
  rig.display.SetPalette(colours, 0, 256);
  // The 15-bit lookup has to be built before a type-1 destination can be written.
  ASSERT_EQ(rig.display.BuildPaletteLookup(), 1u);
  for (uint8_t src = 2; src <= 6; ++src) {
    const std::vector<uint8_t> in = RandomPixels(src, 64);
    std::vector<uint8_t> out(64, 0);
    YxBltColorConvert(out.data(), in.data(), 8, 8, 1, src, 8, 8, rig.display.palette, rig.display.convertedPalette,
                      rig.display.paletteLookup);
    const uint8_t sb = YPix_BytesPerPixel(src);
    for (int i = 0; i < 64; ++i) {
      // The expected index comes from the same table the blit is given, so this checks the path
      // through the table, not which index the table picks as nearest.
      const uint32_t colour = YPix_Unpack(src, YPix_Load(&in[i * sb], sb));
      ASSERT_EQ(out[i], rig.display.paletteLookup[YDisplay_ColourKey15(colour)]) << int(src);
    }
  }
  std::vector<uint8_t> untouched(4, 0x5A);
  uint16_t in[4] = {1, 2, 3, 4};
  // A type-4 source into a type-1 destination with no lookup table passed.
  YxBltColorConvert(untouched.data(), reinterpret_cast<uint8_t*>(in), 4, 4, 1, 4, 4, 1, nullptr, nullptr);
  EXPECT_EQ(untouched[0], 0x5A);  // without the table nothing is invented
}

TEST_F(ConvertTest, SameTypeCopiesRowsAndANegativePitchReversesThem) {
  const uint8_t src[6] = {1, 2, 3, 4, 5, 6};  // three rows of two 8-bit pixels
  uint8_t dst[6] = {};
  // The destination starts at the last row and steps back 2 bytes per row, so source rows {1,2},
  // {3,4} and {5,6} land at bytes 4, 2 and 0.
  YxBltColorConvert(dst + 4, src, -2, 2, 1, 1, 2, 3, nullptr, nullptr);
  const uint8_t expected[6] = {5, 6, 3, 4, 1, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dst[i], expected[i]);
  uint8_t overlap[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // An overlapping copy one byte up. A front-to-back byte loop would leave 1 at index 4, so 4
  // shows each source byte is read before it is overwritten.
  YxBltColorConvert(overlap + 1, overlap, 4, 4, 1, 1, 4, 1, nullptr, nullptr);
  EXPECT_EQ(overlap[4], 4);
}

// A surface filled and copied row by row into the host panel reaches the
// "screen" pixel for pixel.
TEST_F(ConvertTest, DrawingReachesTheHostScreen) {
  // Resets the host display before a platform display is made on it.
  ycHostDspReset();
  YC_DISPLAYOBJ* fb = ycDspCreate();
  ASSERT_NE(fb, nullptr);
  YC_DISPLAYCONFIG mode{};
  // Open fills mode with the panel's width, height and byte pitch, all used below.
  ASSERT_EQ(ycDspOpen(fb, 3, &mode), 0u);
  Y2DSurface buffer;
  buffer.LinkYCD(&rig.ycd);
  // A type-6 buffer the size of the panel.
  ASSERT_EQ(buffer.Create(mode.width, mode.height, 6, 1), 0u);
  // Colours are written 0x00BBGGRR, so 0x0000FF is red and 0x00FF00 is green.
  buffer.FillRect(nullptr, 0x0000FF, 0, 0);
  const tagRECT box = {100, 50, 140, 90};
  buffer.FillRect(&box, 0x00FF00, 0, 0);
  auto* screen = static_cast<uint8_t*>(ycDspLock(fb, nullptr));
  Y2DSURFACEINFO info{};
  uint8_t* pixels = buffer.Lock(&info);
  // The panel pitch is in bytes and is halved into 2-byte pixels; the buffer's pitch is passed as
  // it is.
  YxBltColorConvert(screen, pixels, static_cast<int32_t>(mode.pitch / 2), static_cast<int32_t>(buffer.pitch), 4, 6,
                    static_cast<int32_t>(mode.width), static_cast<int32_t>(mode.height), nullptr, nullptr);
  buffer.Unlock();
  ycDspUnlock(fb);
  const uint8_t* panel = ycHostDspPixels();
  EXPECT_EQ(YPix_Load(panel + 0, 2), 0xF800u);
  // Panel rows are 640 bytes, and (120, 60) lies inside the box.
  EXPECT_EQ(YPix_Load(panel + 60 * 640 + 120 * 2, 2), 0x07E0u);
  // (140, 90) sits on the box's right and bottom edges, which are exclusive, so it stays red.
  EXPECT_EQ(YPix_Load(panel + 90 * 640 + 140 * 2, 2), 0xF800u);
  buffer.Free();
  ycDspClose(fb);
  ycDspDestroy(fb);
}

}  // namespace
