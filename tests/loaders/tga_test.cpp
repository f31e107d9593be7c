// The TGA reader against ImageMagick's files and pixels (tests/loaders/data/
// tga, made by make_fixtures.py; 16-bit and 32-bit expectations worked out
// there by the reader's own channel rules), refused kinds, colour maps that
// do not fit the palette, data cut short and damaged headers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loaders/yldr_tga.h"
#include "tests/loaders/fixture_files.h"

namespace {

uint32_t Decode(const std::string& bytes, RecordingSurface& s) { return DecodeWith<YLoader_TGA>(bytes, s); }

std::string Tga(const std::string& name) { return LoaderFixture("tga/" + name + ".tga"); }

// An 18-byte header of these fields.
std::string Header(uint8_t idLength, uint8_t mapType, uint8_t type, uint16_t first, uint16_t length,
                   uint8_t entryBits, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor) {
  const uint8_t bytes[18] = {idLength,
                             mapType,
                             type,
                             uint8_t(first),
                             uint8_t(first >> 8),
                             uint8_t(length),
                             uint8_t(length >> 8),
                             entryBits,
                             0,
                             0,
                             0,
                             0,
                             uint8_t(width),
                             uint8_t(width >> 8),
                             uint8_t(height),
                             uint8_t(height >> 8),
                             depth,
                             descriptor};
  return std::string(reinterpret_cast<const char*>(bytes), 18);
}

TEST(TgaReader, FixturesDecodeToTheExpectedPixels) {
  struct Case {
    const char* name;
    uint32_t width, height;
    uint8_t indexed, alphaInRows;
  } cases[] = {
      {"tc24_bottom_id", 7, 5, 0, 0}, {"tc24_top", 7, 5, 0, 0},      {"tc32_bottom", 9, 4, 0, 1},
      {"tc32_noattr", 9, 4, 0, 1},    {"tc16_top", 9, 4, 0, 0},      {"tc16_bit15", 9, 4, 0, 0},
      {"cm8_bottom_id", 11, 6, 1, 0}, {"cm8_map32_first16", 11, 6, 1, 1}, {"grey8_top", 13, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSurface s;
    ASSERT_EQ(0u, DecodeWith<YLoader_TGA>(Tga(c.name), s, 5, 0x0011));
    EXPECT_EQ(1, s.creates);
    EXPECT_EQ(c.width, s.created.width);
    EXPECT_EQ(c.height, s.created.height);
    EXPECT_EQ(c.indexed, s.created.indexed);
    EXPECT_EQ(0, s.created.hasAlpha);  // alpha is known only once the map or the rows are read
    EXPECT_EQ(5, s.created.colorFormat);
    EXPECT_EQ(0x0011u, s.created.flags);
    EXPECT_EQ(c.indexed, s.palettes);
    EXPECT_EQ(int(c.height), s.rows);
    EXPECT_TRUE(s.rowsInRange);
    for (const auto& row : s.delivered) EXPECT_EQ(c.alphaInRows, row.hasAlpha);
    EXPECT_EQ(LoaderReference("tga/" + std::string(c.name)), s.pixels);
  }
}

// Bottom-up files hand the bottom row over first, top-down ones the top row.
TEST(TgaReader, RowOrderFollowsDescriptorBit5) {
  for (const char* name : {"tc24_bottom_id", "tc24_top"}) {
    RecordingSurface s;
    ASSERT_EQ(0u, Decode(Tga(name), s));
    ASSERT_EQ(5u, s.delivered.size());
    const bool top = std::string(name) == "tc24_top";
    for (uint32_t y = 0; y < 5; ++y) EXPECT_EQ(7 * (top ? y : 4 - y), s.delivered[y].pixelIndex) << name;
  }
}

// 5 bits a channel moved up by 3, never replicated into the low bits; bit 15
// is not alpha.
TEST(TgaReader, SixteenBitChannelsAreShiftedLeftByThree) {
  const std::string pixels("\x00\x7C" "\xE0\x03" "\x1F\x00" "\xFF\xFF" "\x21\x84", 10);
  RecordingSurface s;
  ASSERT_EQ(0u, Decode(Header(0, 0, 2, 0, 0, 0, 5, 1, 16, 0) + pixels, s));
  EXPECT_EQ((std::vector<uint32_t>{0xFF0000F8, 0xFF00F800, 0xFFF80000, 0xFFF8F8F8, 0xFF080808}), s.pixels);
}

TEST(TgaReader, RefusedKindsAreNotThisFormat) {
  const std::string tc24 = Tga("tc24_top");
  auto with = [](std::string b, size_t at, uint8_t v) {
    b[at] = char(v);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"run-length colour-mapped (type 9)", Tga("rle_colourmapped")},
      {"run-length true colour (type 10)", Tga("rle_truecolour")},
      {"run-length grey (type 11)", Tga("rle_grey")},
      {"no image (type 0)", with(tc24, 2, 0)},
      {"type 4", with(tc24, 2, 4)},
      {"map type 2", with(tc24, 1, 2)},
      {"map of 15-bit entries", with(Tga("cm8_bottom_id"), 7, 15)},
      {"map of 16-bit entries", with(Tga("cm8_bottom_id"), 7, 16)},
      {"grey of 16 bits", with(Tga("grey8_top"), 16, 16)},
      {"depth 15", with(tc24, 16, 15)},
      {"depth 0", with(tc24, 16, 0)},
      {"right-to-left rows", with(tc24, 17, 0x30)},
      {"header of 17 bytes", tc24.substr(0, 17)},
      {"empty", ""},
      {"a BMP", LoaderFixture("bits24_w7.bmp")},
      {"a GIF", LoaderFixture("gif/c2_w13.gif")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSurface s;
    EXPECT_EQ(3u, Decode(c.bytes, s));
    EXPECT_EQ(0, s.creates + s.palettes + s.rows);
  }
}

// A map longer than the palette: entries up to index 255 are handed over,
// the rest skipped, and the rows still start behind the whole map.
TEST(TgaReader, ColourMapsPastTheEndOfThePaletteAreCut) {
  struct Case {
    uint16_t first, length;
    uint32_t handed;  // entries in the palette call
  } cases[] = {{0, 300, 256}, {200, 100, 56}, {255, 2, 1}, {256, 3, 0}, {300, 20, 0}, {16, 16, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << c.first << " length " << c.length);
    std::string file = Header(0, 1, 1, c.first, c.length, 24, 3, 1, 8, 0);
    for (uint32_t i = 0; i < c.length; ++i) file += std::string{char(i), char(i >> 8), char(0x80)};
    file += std::string("\x00\xFF\x10", 3);  // the row: indices 0, 255, 16

    struct Watch : RecordingSurface {
      uint32_t index = 0, size = 0;
      uint32_t LdrOnPaletteStream(YLDR_2DCALLBACKINFO* info) override {
        index = info->paletteIndex;
        size = info->dataSize;
        return RecordingSurface::LdrOnPaletteStream(info);
      }
    } s;
    ASSERT_EQ(0u, Decode(file, s));
    EXPECT_EQ(1, s.palettes);
    EXPECT_EQ(c.first, s.index);
    EXPECT_EQ(c.handed * 4, s.size);
    // Map entry i is blue i, green i >> 8, red 0x80 and stands at first + i.
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t entry = i - c.first;
      const uint32_t expected =
          i >= c.first && entry < c.handed ? 0xFF000080u | (entry & 0xFF) << 16 | (entry >> 8) << 8 : 0u;
      ASSERT_EQ(expected, s.palette[i]) << i;
    }
    EXPECT_EQ((std::vector<uint32_t>{s.palette[0], s.palette[255], s.palette[16]}), s.pixels);
  }
}

// The reads take what is there; what is not arrives as zero bytes: map
// entries opaque black (24 bits) or clear (32 bits), rows black, never the
// bytes of the row before.
TEST(TgaReader, DataCutShortArriveAsZeroBytes) {
  const std::string whole = Tga("tc24_top");
  const std::vector<uint32_t> reference = LoaderReference("tga/tc24_top");
  const uint32_t rowBytes = 21, width = 7;
  RecordingSurface s;
  ASSERT_EQ(0u, Decode(whole.substr(0, 18 + rowBytes + 10), s));  // row 1 ends after 3 pixels and a byte
  for (uint32_t i = 0; i < 35; ++i) {
    const uint32_t y = i / width, x = i % width;
    SCOPED_TRACE(testing::Message() << x << "," << y);
    if (y == 0 || (y == 1 && x < 3))
      EXPECT_EQ(reference[i], s.pixels[i]);
    else if (y == 1 && x == 3)
      EXPECT_EQ(0xFF000000u | (reference[i] & 0xFF0000), s.pixels[i]);  // blue came, green and red did not
    else
      EXPECT_EQ(0xFF000000u, s.pixels[i]);
  }

  // A 32-bit map cut after its second entry and a half: the third entry
  // keeps its blue and green, the rest of the table is zero, no row is there.
  std::string cut = Header(0, 1, 1, 0, 4, 32, 4, 2, 8, 0x20) + "\x01\x02\x03\x04" "\x05\x06\x07\x08" "\x09\x0A";
  RecordingSurface m;
  ASSERT_EQ(0u, Decode(cut, m));
  EXPECT_EQ(16u, m.created.width * 4);
  EXPECT_EQ(0x04010203u, m.palette[0]);
  EXPECT_EQ(0x08050607u, m.palette[1]);
  EXPECT_EQ(0x00090A00u, m.palette[2]);
  EXPECT_EQ(0x00000000u, m.palette[3]);
  EXPECT_EQ(std::vector<uint32_t>(8, m.palette[0]), m.pixels);  // index 0 throughout
}

TEST(TgaReader, EmptyPicturesAndCallbackResults) {
  // Width 0: 1, after the surface was made and the map handed over.
  RecordingSurface narrow;
  EXPECT_EQ(1u, Decode(Header(0, 1, 1, 0, 1, 24, 0, 3, 8, 0) + "abc", narrow));
  EXPECT_EQ(1, narrow.creates);
  EXPECT_EQ(1, narrow.palettes);
  EXPECT_EQ(0, narrow.rows);
  // Height 0: made, nothing delivered, 0.
  RecordingSurface flat;
  EXPECT_EQ(0u, Decode(Header(0, 0, 2, 0, 0, 0, 4, 0, 24, 0), flat));
  EXPECT_EQ(1, flat.creates);
  EXPECT_EQ(0, flat.rows);

  ExpectCallbackResultsEndTheLoad<YLoader_TGA>(Tga("cm8_bottom_id"));
  ExpectCallbackResultsEndTheLoad<YLoader_TGA>(Tga("tc32_bottom"));
}

// Pairings the format does not define load without harm: the picture is
// indexed exactly when there is a map.
TEST(TgaReader, UndefinedPairingsLoadWithoutHarm) {
  const std::string map = "\x10\x20\x30" "\x40\x50\x60";
  struct Case {
    const char* what;
    std::string bytes;
    uint8_t indexed;
  } cases[] = {
      {"colour-mapped without a map", Header(0, 0, 1, 0, 0, 0, 3, 2, 8, 0) + "\x01\x02\x03\x04\x05\x06", 0},
      {"true colour of 8 bits", Header(0, 0, 2, 0, 0, 0, 3, 2, 8, 0) + "\x01\x02\x03\x04\x05\x06", 0},
      {"a map beside true colour", Header(0, 1, 2, 0, 2, 24, 3, 2, 24, 0) + map + std::string(18, '\x01'), 1},
      {"a map beside grey", Header(0, 1, 3, 0, 2, 24, 3, 2, 8, 0) + map + "\x00\x01\x00\x01\x00\x01", 1},
      {"colour-mapped of 32 bits", Header(0, 1, 1, 0, 2, 24, 3, 2, 32, 0x20) + map + std::string(24, '\x01'), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSurface s;
    EXPECT_EQ(0u, Decode(c.bytes, s));
    EXPECT_EQ(c.indexed, s.created.indexed);
    EXPECT_EQ(2, s.rows);
    EXPECT_TRUE(s.rowsInRange);
  }
}

}  // namespace
