// The BMP reader against ImageMagick's files and its raw RGBA of the same
// pictures (tests/loaders/data, made by make_fixtures.py), damaged files, and
// the writer against ImageMagick's bytes and the reader.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/ymod_file.h"
#include "graphics/ypixelformat.h"
#include "loaders/yldr_bmp.h"
#include "tests/foundation/pack_fixture.h"
#include "tests/graphics/surface_rig.h"
#include "tests/loaders/fixture_files.h"
#include "tests/loaders/recording_surface.h"
#include "tests/support/temp_dir.h"

namespace bmp_test {

using fixture::Le32;
using fixture::SetLe32;

std::string Fixture(const std::string& name) {
  return ReadFile(std::string(VOSTREL_SOURCE_DIR) + "/tests/loaders/data/" + name);
}

// ImageMagick's raw RGBA as the readers' words 0xAABBGGRR.
std::vector<uint32_t> Reference(const std::string& name) {
  std::string raw = Fixture(name + ".rgba");
  std::vector<uint32_t> words(raw.size() / 4);
  std::memcpy(words.data(), raw.data(), words.size() * 4);
  return words;
}

uint32_t Decode(std::string bytes, RecordingSurface& surface, uint8_t type = 4, uint32_t flags = 1) {
  YLoader_BMP reader;
  return reader.Start(&surface, bytes.empty() ? nullptr : &bytes[0], uint32_t(bytes.size()), type, flags);
}

void SetLe16(std::string& bytes, size_t at, uint16_t v) {
  bytes[at] = char(v);
  bytes[at + 1] = char(v >> 8);
}

TEST(BmpReader, FixturesDecodeToImageMagicksPixels) {
  struct Case {
    const char* name;
    uint32_t width, height;
    uint8_t indexed;
  } cases[] = {{"bits1_w13", 13, 5, 1},  {"bits4_w11", 11, 6, 1},         {"bits8_w9", 9, 7, 1},
               {"bits24_w7", 7, 5, 0},   {"topdown_bits24_w7", 7, 5, 0}, {"v5_bits8_w9", 9, 4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSurface s;
    ASSERT_EQ(0u, Decode(Fixture(std::string(c.name) + ".bmp"), s, 5, 0x0011));
    EXPECT_EQ(1, s.creates);
    EXPECT_EQ(c.width, s.created.width);
    EXPECT_EQ(c.height, s.created.height);
    EXPECT_EQ(c.indexed, s.created.indexed);
    EXPECT_EQ(0, s.created.hasAlpha);
    EXPECT_EQ(5, s.created.colorFormat);
    EXPECT_EQ(0x0011u, s.created.flags);
    EXPECT_EQ(c.indexed, s.palettes);
    EXPECT_EQ(int(c.height), s.rows);
    EXPECT_TRUE(s.rowsInRange);
    EXPECT_EQ(Reference(c.name), s.pixels);
  }
}

// A 1-bit picture 10 pixels wide: bits 7 to 0 of byte 0, then bits 7 and 6
// of byte 1, in a 4-byte row; 4 bits: the high nibble first.
TEST(BmpReader, SubBytePixelsRunFromTheHighBits) {
  std::string bmp = Fixture("bits1_w13.bmp");
  SetLe32(bmp, 18, 10);
  SetLe32(bmp, 22, 1);
  const uint32_t offset = Le32(bmp, 10);
  bmp.replace(offset, 4, std::string("\xA5\x80\x00\x00", 4));
  RecordingSurface s;
  ASSERT_EQ(0u, Decode(bmp, s));
  const uint32_t zero = s.palette[0], one = s.palette[1];
  ASSERT_NE(zero, one);
  EXPECT_EQ((std::vector<uint32_t>{one, zero, one, zero, zero, one, zero, one, one, zero}), s.pixels);

  bmp = Fixture("bits4_w11.bmp");
  SetLe32(bmp, 18, 3);
  SetLe32(bmp, 22, 1);
  bmp.replace(Le32(bmp, 10), 4, std::string("\x2B\x70\x00\x00", 4));
  RecordingSurface f;
  ASSERT_EQ(0u, Decode(bmp, f));
  EXPECT_EQ((std::vector<uint32_t>{f.palette[2], f.palette[11], f.palette[7]}), f.pixels);
}

// Damaged and foreign files, built from good ones. Whatever a case claims,
// nothing reads or writes outside its blocks (the sanitizers watch).
TEST(BmpReader, DamagedFilesAnswerTheirCodes) {
  const std::string good8 = Fixture("bits8_w9.bmp");
  const std::string good24 = Fixture("bits24_w7.bmp");
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t result;
    int creates;  // 0: refused before the surface was asked
  };
  auto with = [](std::string b, size_t at, uint32_t v) {
    SetLe32(b, at, v);
    return b;
  };
  auto with16 = [](std::string b, size_t at, uint16_t v) {
    SetLe16(b, at, v);
    return b;
  };
  const Case cases[] = {
      {"empty", "", 3, 0},
      {"one byte", "B", 3, 0},
      {"not BM", "BA" + good24.substr(2), 3, 0},
      {"PNG signature", "\x89PNG\r\n\x1a\n" + std::string(60, '\0'), 3, 0},
      {"header cut at 20", good24.substr(0, 20), 1, 0},
      {"header cut at 53", good24.substr(0, 53), 1, 0},
      {"run-length", with(good8, 30, 1), 3, 0},
      {"bit fields", with(good24, 30, 3), 3, 0},
      {"two planes", with16(good24, 26, 2), 3, 0},
      {"16 bits", with16(good24, 28, 16), 3, 0},
      {"32 bits", with16(good24, 28, 32), 3, 0},
      {"12-byte info header", with(good24, 14, 12), 3, 0},
      {"zero width", with(good24, 18, 0), 1, 0},
      {"width 0x40000001 at 24 bits", with(good24, 18, 0x40000001), 2, 0},
      {"width 0xFFFFFFFF at 1 bit", with(Fixture("bits1_w13.bmp"), 18, 0xFFFFFFFF), 2, 0},
      {"pixels past 2^32", with(with(good8, 18, 0x10000), 22, 0x10001), 2, 0},
      {"pixel offset at the end", with(good24, 10, uint32_t(good24.size())), 1, 0},
      {"pixel offset 0xFFFFFFFF", with(good24, 10, 0xFFFFFFFF), 1, 0},
      {"top-down height -2^31", with(good24, 22, 0x80000000), 2, 0},
      {"a picture too large for the surface", with(with(good24, 18, 1), 22, 0x7FFFFFFF), 2, 1},
      {"info header size 0xFFFFFFF0", with(good8, 14, 0xFFFFFFF0), 0, 1},
      {"pixel offset inside the header", with(good24, 10, 2), 0, 1},
      {"palette cut short", good8.substr(0, 300), 1, 0},
      {"rows cut short", good24.substr(0, 100), 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSurface s;
    EXPECT_EQ(c.result, Decode(c.bytes, s));
    EXPECT_EQ(c.creates, s.creates);
    EXPECT_TRUE(s.rowsInRange);
    if (c.creates == 0) {
      EXPECT_EQ(0, s.rows + s.palettes);
    }
  }
}

// What the file does not hold arrives as zeros: index 0 or opaque black,
// never a copy of the row before. Palette entries past the end are opaque
// black too.
TEST(BmpReader, RowsAndPaletteEntriesPastTheEndAreZero) {
  const std::string whole = Fixture("bits24_w7.bmp");
  const std::vector<uint32_t> reference = Reference("bits24_w7");
  const uint32_t stride = 24, offset = 54, width = 7, height = 5;
  const uint32_t cut = offset + stride + 10;  // the second stored row ends after 3 pixels and a byte
  RecordingSurface s;
  ASSERT_EQ(0u, Decode(whole.substr(0, cut), s));
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t stored = height - 1 - y;  // rows are bottom-up
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t got = s.pixels[y * width + x];
      SCOPED_TRACE(testing::Message() << x << "," << y);
      if (stored == 0 || (stored == 1 && x < 3))
        EXPECT_EQ(reference[y * width + x], got);
      else if (stored == 1 && x == 3)
        EXPECT_EQ(0xFF000000u | (reference[y * width + x] & 0xFF0000), got);  // blue came, green and red did not
      else
        EXPECT_EQ(0xFF000000u, got);
    }
  }

  // An 8-bit file cut inside its palette, its pixel offset moved to where
  // the palette ends: the entries that are there arrive, the rest are black.
  std::string cut8 = Fixture("bits8_w9.bmp").substr(0, 54 + 4 * 10 + 2);
  SetLe32(cut8, 10, 54 + 4 * 10);
  RecordingSurface p;
  ASSERT_EQ(0u, Decode(cut8, p));
  const std::string full = Fixture("bits8_w9.bmp");
  for (uint32_t i = 0; i < 256; ++i) {
    const uint8_t* e = reinterpret_cast<const uint8_t*>(full.data()) + 54 + 4 * i;
    const uint32_t expected = i < 10 ? 0xFF000000u | e[0] << 16 | e[1] << 8 | e[2] : 0xFF000000u;
    EXPECT_EQ(expected, p.palette[i]) << i;
  }
}

TEST(BmpReader, CallbackResultsStopTheLoad) {
  ExpectCallbackResultsEndTheLoad<YLoader_BMP>(Fixture("bits8_w9.bmp"));
  ExpectCallbackResultsEndTheLoad<YLoader_BMP>(Fixture("bits24_w7.bmp"));
}

TEST(BmpReader, TheProbeLeavesTheCursorWhereItWas) {
  std::string bytes = "xx" + Fixture("bits24_w7.bmp");
  YLoader_BMP reader;
  reader.LinkData(&bytes[0], uint32_t(bytes.size()));
  reader.SeekSet(2);
  YBMP_HEADER h;
  ASSERT_EQ(0u, reader.ReadHeader(&h));
  EXPECT_EQ(2u, reader.Tell());
  EXPECT_EQ(7u, h.width);
  EXPECT_EQ(24, h.bitCount);
  reader.SeekSet(30);
  EXPECT_EQ(3u, reader.ReadHeader(&h));
  EXPECT_EQ(30u, reader.Tell());
}

TEST(BmpRegistration, TheReaderGoesIntoTheFirstFreeSlot) {
  SurfaceRig rig;
  ClassYLoaderBase* fillers[15];
  for (auto*& f : fillers) {
    f = new ClassYLoaderBase;
    ASSERT_EQ(1u, rig.display.RegisterLoader(f));
  }
  ASSERT_EQ(1u, rig.display.UnRegisterLoader(fillers[3]));
  delete fillers[3];
  EXPECT_EQ(1u, YLoader_RegisterBMP(&rig.display));
  EXPECT_NE(nullptr, dynamic_cast<YLoader_BMP*>(rig.display.loaders[3]));
  EXPECT_EQ(1u, YLoader_RegisterBMP(&rig.display));
  EXPECT_NE(nullptr, dynamic_cast<YLoader_BMP*>(rig.display.loaders[15]));
  EXPECT_EQ(0u, YLoader_RegisterBMP(&rig.display));  // full: the reader is deleted again
  EXPECT_EQ(0u, YLoader_RegisterBMP(nullptr));
}

class BmpWriter : public ::testing::Test {
 protected:
  SurfaceRig rig;
  TempDir dir;

  std::string Write(Y2DSurface& s, const tagRECT* rect) {
    ClassYFile file;
    EXPECT_EQ(1u, file.New(dir.file("out.bmp").c_str()));
    YLoader_BMP writer;
    const uint32_t w = rect ? rect->right - rect->left : s.GetWidth();
    const uint32_t h = rect ? rect->bottom - rect->top : s.GetHeight();
    writer.WriteHeader(&file, w, h);
    writer.WritePixelData(&file, &s, rect);
    file.Close();
    return ReadFile(dir.file("out.bmp"));
  }
  void Make(Y2DSurface& s, uint32_t w, uint32_t h, uint8_t type) {
    s.LinkYCD(&rig.ycd);
    ASSERT_EQ(0u, s.Create(w, h, type, 1));
  }
};

TEST_F(BmpWriter, HeaderOfOneByTwo) {
  Y2DSurface s;
  Make(s, 1, 2, YVT_XRGB8888);
  s.PutPixel(0, 0, 0x102030, 0, 0);
  const std::string bmp = Write(s, nullptr);
  ASSERT_EQ(62u, bmp.size());
  EXPECT_EQ("BM", bmp.substr(0, 2));
  EXPECT_EQ(62u, Le32(bmp, 2));
  EXPECT_EQ(54u, Le32(bmp, 10));
  EXPECT_EQ(40u, Le32(bmp, 14));
  EXPECT_EQ(8u, Le32(bmp, 34));  // each row 3 bytes and one pad byte
  EXPECT_EQ(2834u, Le32(bmp, 38));
  // Bottom-up: the top pixel is the second stored row.
  EXPECT_EQ(std::string("\x10\x20\x30", 3), bmp.substr(58, 3));  // blue, green, red
}

// From ImageMagick's pixels the writer makes ImageMagick's own file, byte for byte.
TEST_F(BmpWriter, WritesWhatImageMagickWrites) {
  const std::vector<uint32_t> reference = Reference("bits24_w7");
  for (int turn = 0; turn < 4; ++turn) {
    rig.Turn(turn);
    Y2DSurface s;
    Make(s, 7, 5, YVT_XRGB8888);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) s.PutPixel(x, y, reference[y * 7 + x] & 0xFFFFFF, 0, 0);
    EXPECT_EQ(Fixture("bits24_w7.bmp"), Write(s, nullptr)) << "turn " << turn;
  }
}

// A rectangle of a 16-bit surface, read back by the reader.
TEST_F(BmpWriter, TheReaderReadsBackWhatWasWritten) {
  Y2DSurface s;
  Make(s, 23, 9, YVT_RGB565);
  std::mt19937 rng(7);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 23; ++x) s.PutPixel(x, y, rng() & 0xFFFFFF, 0, 0);
  tagRECT rect{3, 2, 16, 9};
  const std::string bmp = Write(s, &rect);
  RecordingSurface back;
  ASSERT_EQ(0u, Decode(bmp, back));
  ASSERT_EQ(13u, back.created.width);
  ASSERT_EQ(7u, back.created.height);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x)
      ASSERT_EQ(0xFF000000u | s.GetPixel(x + 3, y + 2), back.pixels[y * 13 + x]) << x << "," << y;
}

// An 8-bit surface holds indices; the file gets the colours of the display
// palette, not the index as red.
TEST_F(BmpWriter, EightBitSurfacesWriteTheirPaletteColours) {
  uint32_t colours[4] = {0x000000, 0x0000FF, 0x00FF00, 0x804020};
  rig.display.SetPalette(colours, 0, 4);
  Y2DSurface s;
  Make(s, 4, 1, YVT_INDEX8);
  for (int x = 0; x < 4; ++x) s.PutPixel(x, 0, uint32_t(3 - x), 0, 0);
  RecordingSurface back;
  ASSERT_EQ(0u, Decode(Write(s, nullptr), back));
  EXPECT_EQ((std::vector<uint32_t>{0xFF804020, 0xFF00FF00, 0xFF0000FF, 0xFF000000}), back.pixels);
}

TEST_F(BmpWriter, NothingWithoutAHeaderOrOutsideTheSurface) {
  Y2DSurface s;
  Make(s, 4, 4, YVT_XRGB8888);
  s.FillRect(nullptr, 0xFFFFFF, 0, 0);
  ClassYFile file;
  ASSERT_EQ(1u, file.New(dir.file("none.bmp").c_str()));
  YLoader_BMP writer;
  writer.WritePixelData(&file, &s, nullptr);  // no header kept: no size
  file.Close();
  EXPECT_EQ("", ReadFile(dir.file("none.bmp")));

  // A rectangle reaching past the surface writes black there.
  tagRECT rect{2, -1, 6, 3};
  RecordingSurface back;
  ASSERT_EQ(0u, Decode(Write(s, &rect), back));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(x < 2 && y > 0 ? 0xFFFFFFFFu : 0xFF000000u, back.pixels[y * 4 + x]) << x << "," << y;
}

}  // namespace
