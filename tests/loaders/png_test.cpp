// The PNG reader against committed files and their expected pixels
// (tests/loaders/data/png, made by make_fixtures.py), files built here from
// zlib streams, damaged files, and the writers: surfaces of every pixel
// format saved as PNG and BMP and read back.
#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/resource.h>
#endif

#include "foundation/ymod_file.h"
#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "graphics/ysurf_2drgba.h"
#include "loaders/yldr_bmp.h"
#include "loaders/yldr_png.h"
#include "tests/foundation/pack_fixture.h"
#include "tests/graphics/rgba_rig.h"
#include "tests/loaders/png_fixture.h"
#include "tests/loaders/recording_surface.h"
#include "tests/support/temp_dir.h"

namespace png_test {

using png_fixture::Chunk;
using png_fixture::Fixture;
using png_fixture::Png;
using png_fixture::Reference;

uint32_t Decode(std::string bytes, RecordingSurface& surface, uint8_t type = 4, uint32_t flags = 1) {
  YLoader_PNG reader;
  return reader.Start(&surface, bytes.empty() ? nullptr : &bytes[0], uint32_t(bytes.size()), type, flags);
}

TEST(PngReader, FixturesDecodeToTheirExpectedPixels) {
  for (const char* name : png_fixture::kAll) {
    SCOPED_TRACE(name);
    const png_fixture::Header f = png_fixture::HeaderOf(Fixture(name));
    RecordingSurface s;
    ASSERT_EQ(0u, Decode(Fixture(name), s, 5, 0x0011));
    EXPECT_EQ(1, s.creates);
    EXPECT_EQ(f.width, s.created.width);
    EXPECT_EQ(f.height, s.created.height);
    EXPECT_EQ(f.colourType & 1, s.created.indexed);
    EXPECT_EQ(5, s.created.colorFormat);
    EXPECT_EQ(0x0011u, s.created.flags);
    EXPECT_EQ(int(f.height), s.rows);
    EXPECT_TRUE(s.rowsInRange);
    EXPECT_EQ(Reference(name), s.pixels);
  }
}

// The cases worked through by hand from the format's rules.
TEST(PngReader, SmallPicturesBuiltHere) {
  struct Case {
    const char* what;
    std::string png;
    std::vector<uint32_t> pixels;
  } cases[] = {
      {"1x1 grey 0x80", Png(1, 1, 8, 0, {std::string("\0\x80", 2)}), {0xFF808080}},
      {"16-bit RGBA keeps the high bytes", Png(1, 1, 16, 6, {std::string("\0\x12\x34\x56\x78\x9A\xBC\xDE\xF0", 9)}),
       {0xDE9A5612}},
      {"magenta key: alpha 0",
       Png(2, 1, 8, 2, {std::string("\0\xFF\0\xFF\x10\x20\x30", 7)}, Chunk("tRNS", std::string("\0\xFF\0\0\0\xFF", 6))),
       {0x00FF00FF, 0xFF302010}},
      {"a grey key: alpha 0",
       Png(2, 1, 8, 0, {std::string("\0\x40\x41", 3)}, Chunk("tRNS", std::string("\0\x41", 2))),
       {0xFF404040, 0x00414141}},
      {"interlaced 1x1 has only pass 1", Png(1, 1, 8, 6, {std::string("\0\1\2\3\4", 5)}, "", 1), {0x04030201}},
      {"filter type 7 leaves the row as stored", Png(2, 2, 8, 0, {std::string("\x07\x05\x06", 3),
                                                                  std::string("\x07\x01\x02", 3)}),
       {0xFF050505, 0xFF060606, 0xFF010101, 0xFF020202}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSurface s;
    ASSERT_EQ(0u, Decode(c.png, s));
    EXPECT_EQ(c.pixels, s.pixels);
  }
}

// Deliberate: a keyed pixel only loses its alpha. A key built as
// 0x00RRGGBB would also exchange its red and blue bytes, so every keyed colour but
// grey and magenta would come out as another colour wherever its alpha is
// not looked at; and at depth 8 it builds a colour key of 16-bit samples
// by or-ing them over one another (red 0x0101, green 2, blue 3 give
// 0x030301), a key of another colour: such a key matches nothing.
TEST(PngReader, DeliberateAKeyedPixelKeepsItsColour) {
  struct Case {
    const char* what;
    std::string png;
    std::vector<uint32_t> pixels;
  } cases[] = {
      {"a colour key: red and blue stay where they are",
       Png(2, 1, 8, 2, {std::string("\0\x10\x20\x30\x30\x20\x10", 7)},
           Chunk("tRNS", std::string("\0\x10\0\x20\0\x30", 6))),
       {0x00302010, 0xFF102030}},
      {"a colour key not in 8 bits matches nothing, not even 0x030301",
       Png(1, 1, 8, 2, {std::string("\0\x01\x03\x03", 4)}, Chunk("tRNS", std::string("\x01\x01\0\x02\0\x03", 6))),
       {0xFF030301}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSurface s;
    ASSERT_EQ(0u, Decode(c.png, s));
    EXPECT_EQ(c.pixels, s.pixels);
  }
}

// Every filter on a row above and a row with three-byte pixels, checked
// against the filter rules written out here.
TEST(PngReader, EachFilterReversesOverAKnownRowAbove) {
  const uint8_t above[6] = {200, 10, 30, 250, 5, 129};
  const uint8_t stored[6] = {7, 100, 3, 60, 240, 17};
  for (int filter = 0; filter <= 4; ++filter) {
    SCOPED_TRACE(filter);
    uint8_t expect[6];
    for (int i = 0; i < 6; ++i) {
      const int a = i >= 3 ? expect[i - 3] : 0, b = above[i], c = i >= 3 ? above[i - 3] : 0;
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      const int predictor[5] = {0, a, b, (a + b) / 2, paeth};
      expect[i] = uint8_t(stored[i] + predictor[filter]);
    }
    const std::string first = std::string(1, '\0') + std::string(reinterpret_cast<const char*>(above), 6);
    const std::string second = std::string(1, char(filter)) + std::string(reinterpret_cast<const char*>(stored), 6);
    RecordingSurface s;
    ASSERT_EQ(0u, Decode(Png(2, 2, 8, 2, {first, second}), s));
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(0xFF000000u | expect[3 * x + 2] << 16 | expect[3 * x + 1] << 8 | expect[3 * x], s.pixels[2 + x]);
  }
}

// A palette with tRNS: the palette, then the palette again from entry 0 with
// the alpha in place; PLTE before IHDR reaches no surface.
TEST(PngReader, PaletteAlphaIsSentAgain) {
  const std::string plte = Chunk("PLTE", std::string("\x10\x20\x30\x40\x50\x60", 6));
  RecordingSurface s;
  ASSERT_EQ(0u, Decode(Png(2, 1, 8, 3, {std::string("\0\0\1", 3)}, plte + Chunk("tRNS", std::string(1, '\0'))), s));
  EXPECT_EQ(2, s.palettes);
  EXPECT_EQ(1, s.created.indexed);
  EXPECT_EQ((std::vector<uint32_t>{0x00302010, 0xFF605040}), s.pixels);

  // 300 bytes of tRNS: 256 entries take alpha, nothing beyond the palette.
  RecordingSurface big;
  ASSERT_EQ(0u, Decode(Png(2, 1, 8, 3, {std::string("\0\0\1", 3)}, plte + Chunk("tRNS", std::string(300, '\x7F'))),
                       big));
  EXPECT_EQ((std::vector<uint32_t>{0x7F302010, 0x7F605040}), big.pixels);
  EXPECT_EQ(0x7F000000u, big.palette[255]);

  std::string early = Png(2, 1, 8, 3, {std::string("\0\0\1", 3)});
  early.insert(8, plte);  // before IHDR
  RecordingSurface e;
  ASSERT_EQ(0u, Decode(early, e));
  EXPECT_EQ(0, e.palettes);
}

TEST(PngReader, CallbackResultsStopTheLoad) {
  RecordingSurface refused;
  refused.createResult = 9;
  EXPECT_EQ(9u, Decode(Fixture("p8_trns"), refused));
  EXPECT_EQ(0, refused.palettes + refused.rows);

  for (const char* name : {"rgb8", "i33x17_rgba8", "p8"}) {
    SCOPED_TRACE(name);
    RecordingSurface stopped;
    stopped.failRow = 2;
    stopped.rowResult = 6;
    EXPECT_EQ(6u, Decode(Fixture(name), stopped));
    EXPECT_EQ(2, stopped.rows);
  }

  YLoader_PNG reader;
  std::string png = Fixture("g8");
  EXPECT_EQ(3u, reader.Start(static_cast<Y3DSurface*>(nullptr), &png[0], uint32_t(png.size()), 0, 0));
  EXPECT_EQ(4u, reader.Start(static_cast<Y2DSurfaceBase*>(nullptr), &png[0], uint32_t(png.size()), 0, 0));
}

// Damaged and foreign files. Whatever a case claims, nothing reads or writes
// outside its blocks and nothing hangs (the sanitizers and the time limit
// watch).
TEST(PngReader, DamagedFilesAnswerTheirCodes) {
  const std::string row = std::string("\0\1\2\3", 4);
  const std::string idat = Chunk("IDAT", fixture::Deflate(row));
  const std::string ihdr = png_fixture::Ihdr(1, 1, 8, 2);
  const std::string sig = png_fixture::kSignature;
  const std::string end = Chunk("IEND", "");
  auto header = [&](uint32_t w, uint32_t h, uint8_t depth, uint8_t type, uint8_t compression = 0,
                    uint8_t filter = 0) { return sig + png_fixture::Ihdr(w, h, depth, type, 0, compression, filter); };
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t result;
    int creates;  // 0: refused before the surface was asked
  };
  const Case cases[] = {
      {"empty", "", 3, 0},
      {"seven bytes", sig.substr(0, 7), 3, 0},
      {"a BMP", "BM" + std::string(60, '\0'), 3, 0},
      {"no IHDR", sig + idat + end, 1, 0},
      {"IDAT before IHDR", sig + idat + ihdr + idat + end, 1, 0},
      {"cut right after IHDR", sig + ihdr, 1, 1},
      {"IHDR cut short", sig + Chunk("IHDR", ihdr.substr(8, 12)) + idat + end, 1, 0},
      {"two IHDRs", sig + ihdr + ihdr + idat + end, 1, 1},
      {"compression method 1", header(1, 1, 8, 2, 1) + idat + end, 3, 0},
      {"filter method 1", header(1, 1, 8, 2, 0, 1) + idat + end, 3, 0},
      {"width 0", header(0, 1, 8, 2) + idat + end, 1, 0},
      {"height 0", header(1, 0, 8, 2) + idat + end, 1, 0},
      {"depth 3", header(1, 1, 3, 0) + idat + end, 1, 0},
      {"depth 0", header(1, 1, 0, 0) + idat + end, 1, 0},
      {"depth 32", header(1, 1, 32, 0) + idat + end, 1, 0},
      {"palette at 16 bits", header(1, 1, 16, 3) + idat + end, 1, 0},
      {"colour at 4 bits", header(1, 1, 4, 2) + idat + end, 1, 0},
      {"colour with alpha at 2 bits", header(1, 1, 2, 6) + idat + end, 1, 0},
      {"a row past 2^26 bytes", header(0x4000000, 1, 8, 6) + idat + end, 2, 0},
      {"pixels past 2^32", header(0x10000, 0x10001, 1, 0) + idat + end, 2, 0},
      {"too large for the surface", header(0x10000, 0xFFFF, 1, 0) + idat + end, 2, 1},
      {"PLTE of 770 bytes", header(1, 1, 8, 3) + Chunk("PLTE", std::string(770, 'x')) + idat + end, 1, 1},
      {"PLTE of 5 bytes", header(1, 1, 8, 3) + Chunk("PLTE", std::string(5, 'x')) + idat + end, 1, 1},
      {"no IDAT", sig + ihdr + end, 1, 1},
      {"a chunk length that wraps, before IDAT",
       sig + ihdr + std::string("\xFF\xFF\xFF\xF4tEXt", 8) + std::string(40, 'a') + idat + end, 1, 1},
      {"an IDAT length that wraps", sig + ihdr + std::string("\xFF\xFF\xFF\xF4IDAT", 8) + std::string(40, 'a'), 1, 1},
      {"an IDAT length past the end", sig + ihdr + idat.substr(0, idat.size() - 5), 1, 1},
      {"short zlib data", sig + ihdr + Chunk("IDAT", fixture::Deflate(row).substr(0, 5)) + end, 1, 1},
      {"zlib data for fewer rows", sig + ihdr + Chunk("IDAT", fixture::Deflate(row.substr(0, 3))) + end, 1, 1},
      {"zlib data for more rows", sig + ihdr + Chunk("IDAT", fixture::Deflate(row + row)) + end, 1, 1},
      {"not zlib at all", sig + ihdr + Chunk("IDAT", "this is not a zlib stream") + end, 1, 1},
      {"an empty IDAT", sig + ihdr + Chunk("IDAT", "") + end, 1, 1},
      {"a bad CRC decodes normally", [&] {
         std::string b = sig + ihdr + idat + end;
         b[8 + 25 - 1] ^= 0x55;  // the IHDR's CRC
         return b;
       }(), 0, 1},
      {"trailing bytes after IEND", sig + ihdr + idat + end + "xyz", 0, 1},
      {"no CRC on the last IDAT", sig + ihdr + idat.substr(0, idat.size() - 4), 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSurface s;
    s.maxPixels = uint64_t{1} << 24;
    EXPECT_EQ(c.result, Decode(c.bytes, s));
    EXPECT_EQ(c.creates, s.creates);
    EXPECT_TRUE(s.rowsInRange);
    if (c.result != 0) {
      EXPECT_EQ(0, s.rows);
    }
  }
}

// A surface that takes any size and stores nothing.
struct AcceptingSurface : Y2DSurfaceBase {
  int rows = 0;
  uint32_t LdrOnCreate(YLDR_2DCALLBACKINFO*) override { return 0; }
  uint32_t LdrOnPaletteStream(YLDR_2DCALLBACKINFO*) override { return 0; }
  uint32_t LdrOnPixelStream(YLDR_2DCALLBACKINFO*) override { return ++rows, 0; }
};

// Sizes the header allows but no block can hold are refused before any
// allocation: 32-bit sums would have wrapped here.
TEST(PngReader, RawSizesPastTheLargestBlock) {
  const std::string idat = Chunk("IDAT", fixture::Deflate(std::string(100, '\0')));
  struct Case {
    uint32_t w, h;
    uint8_t depth, type, interlace;
  } cases[] = {{0x800000, 0x100, 8, 6, 0}, {0x800000, 0x100, 8, 6, 1}, {0x400000, 0x400, 16, 0, 1},
               {0x10000, 0x10000 - 1, 16, 6, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    AcceptingSurface s;
    YLoader_PNG reader;
    std::string png = png_fixture::kSignature + png_fixture::Ihdr(c.w, c.h, c.depth, c.type, c.interlace) + idat;
    EXPECT_EQ(2u, reader.Start(&s, &png[0], uint32_t(png.size()), 4, 1));
    EXPECT_EQ(0, s.rows);
  }
}

// A file cut at every byte: before the end of the last IDAT's data it is
// damaged, after it the picture is whole; nothing else happens.
TEST(PngReader, CutAtEveryByte) {
  for (const char* name : {"rgb8", "i9x9_ga8", "p4_trns"}) {
    SCOPED_TRACE(name);
    const std::string whole = Fixture(name);
    const size_t dataEnd = png_fixture::EndOfImageData(whole);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      RecordingSurface s;
      const uint32_t result = Decode(whole.substr(0, cut), s);
      const uint32_t expected = cut < 8 ? 3 : cut < dataEnd ? 1 : 0;
      ASSERT_EQ(expected, result) << "cut at " << cut;
      ASSERT_TRUE(s.rowsInRange);
      if (result == 0) {
        ASSERT_EQ(Reference(name), s.pixels) << "cut at " << cut;
      }
    }
  }
}

TEST(PngRegistration, TheReaderTakesTheNextFreeSlot) {
  SurfaceRig rig;
  ASSERT_EQ(1u, YLoader_RegisterBMP(&rig.display));
  ASSERT_EQ(1u, YLoader_RegisterPNG(&rig.display));
  EXPECT_NE(nullptr, dynamic_cast<YLoader_PNG*>(rig.display.loaders[1]));
  for (int i = 2; i < 16; ++i) ASSERT_EQ(1u, rig.display.RegisterLoader(new ClassYLoaderBase));
  EXPECT_EQ(0u, YLoader_RegisterPNG(&rig.display));  // full: the reader is deleted again
  EXPECT_EQ(0u, YLoader_RegisterPNG(nullptr));

  // The surfaces load through it.
  Y2DSurface s;
  s.LinkYCD(&rig.ycd);
  std::string png = Fixture("rgb8");
  ASSERT_EQ(0u, s.LoadImage(&png[0], uint32_t(png.size()), YVT_XRGB8888, 1));
  const std::vector<uint32_t> reference = Reference("rgb8");
  for (uint32_t y = 0; y < 9; ++y)
    for (uint32_t x = 0; x < 13; ++x) ASSERT_EQ(reference[y * 13 + x] & 0xFFFFFF, s.GetPixel(x, y));
}

// --- The writers

class ImageWriting : public ::testing::Test {
 protected:
  RgbaRig rig;
  TempDir dir;
  void SetUp() override {
    ASSERT_EQ(1u, YLoader_RegisterBMP(&rig.display));
    ASSERT_EQ(1u, YLoader_RegisterPNG(&rig.display));
  }
};

TEST_F(ImageWriting, APngOfTwoByOne) {
  Y2DSurface s;
  rig.Make(s, 3, 2, YVT_XRGB8888);
  s.PutPixel(1, 1, 0x302010, 0, 0);
  s.PutPixel(2, 1, 0x605040, 0, 0);
  tagRECT rect{1, 1, 3, 2};
  ASSERT_EQ(0u, s.WritePNG(dir.file("two.png").c_str(), &rect));
  const std::string png = ReadFile(dir.file("two.png"));
  const std::vector<png_fixture::Parsed> chunks = png_fixture::Chunks(png);
  ASSERT_EQ(3u, chunks.size());
  EXPECT_EQ(png_fixture::kSignature, png.substr(0, 8));
  EXPECT_EQ(sizeof png_fixture::kSignature - 1 + 25, png.find("IDAT") - 4);
  EXPECT_EQ(png_fixture::Ihdr(2, 1, 8, 6), png.substr(8, 25));  // CRC included
  EXPECT_EQ("IDAT", chunks[1].type);
  EXPECT_EQ("IEND", chunks[2].type);
  for (const auto& c : chunks) EXPECT_TRUE(c.crcValid) << c.type;
  EXPECT_EQ(std::string("\0\x10\x20\x30\xFF\x40\x50\x60\xFF", 9), png_fixture::Inflate(chunks[1].data));
}

// Every pixel format, saved whole and as a rectangle reaching outside, as
// PNG and BMP: our reader gives back what GetPixel shows (black outside;
// alpha 255 in the PNG), and the surface reloads to the same pixels, except
// that opaque black reloaded from a PNG (which has alpha) becomes the black
// substitute, the smallest grey the format keeps apart from the key.
TEST_F(ImageWriting, SurfacesOfEveryFormatReloadToTheSamePixels) {
  // 256 colours that differ in their top five bits, so that mapping a
  // colour back to the palette is exact (entry 0, the colour key, is never
  // mapped to and is not drawn).
  uint32_t palette[256];
  for (uint32_t i = 0; i < 256; ++i) palette[i] = (i & 7) << 5 | ((i >> 3) & 7) << 13 | (i >> 6) << 22;
  rig.display.SetPalette(palette, 0, 256);
  const uint8_t types[] = {YVT_INDEX8, YVT_RGB444, YVT_RGB555, YVT_RGB565, YVT_RGB888, YVT_XRGB8888};
  for (int turn = 0; turn < 2; ++turn) {
    rig.Turn(turn);
    for (uint8_t type : types) {
      for (bool asPng : {true, false}) {
        SCOPED_TRACE(testing::Message() << "type " << int(type) << (asPng ? " PNG" : " BMP") << " turn " << turn);
        Y2DSurface s;
        rig.Make(s, 11, 7, type);
        std::mt19937 random(type * 7 + turn);
        for (int y = 0; y < 7; ++y)
          for (int x = 0; x < 11; ++x)
            s.PutPixel(x, y, type == YVT_INDEX8 ? 1 + random() % 255 : (x + y) % 5 == 0 ? 0 : random() & 0xFFFFFF, 0, 0);
        const uint32_t* shown = type == YVT_INDEX8 ? palette : nullptr;
        auto colourAt = [&](int x, int y) {
          if (x < 0 || y < 0 || x >= 11 || y >= 7) return 0u;
          const uint32_t c = s.GetPixel(x, y);
          return shown ? shown[c] : c;
        };
        const std::string name = dir.file(asPng ? "out.png" : "out.bmp");
        auto write = [&](const tagRECT* r) { return asPng ? s.WritePNG(name.c_str(), r) : s.WriteBMP(name.c_str(), r); };

        tagRECT outside{-2, 3, 12, 9};
        ASSERT_EQ(0u, write(&outside));
        RecordingSurface back;
        YLoader_PNG png;
        YLoader_BMP bmp;
        std::string bytes = ReadFile(name);
        ClassYLoaderBase& reader = asPng ? static_cast<ClassYLoaderBase&>(png) : bmp;
        ASSERT_EQ(0u, reader.Start(&back, &bytes[0], uint32_t(bytes.size()), 4, 1));
        ASSERT_EQ(14u, back.created.width);
        ASSERT_EQ(6u, back.created.height);
        for (int y = 0; y < 6; ++y)
          for (int x = 0; x < 14; ++x)
            ASSERT_EQ(0xFF000000u | colourAt(x - 2, y + 3), back.pixels[y * 14 + x]) << x << "," << y;

        ASSERT_EQ(0u, write(nullptr));
        Y2DSurface again;
        again.LinkYCD(&rig.ycd);
        ASSERT_EQ(0u, again.LoadImage(Widen(name).c_str(), type, 1 | Y2DSurface::LOAD_MAPPALETTE));
        ASSERT_EQ(11u, again.GetWidth());
        ASSERT_EQ(7u, again.GetHeight());
        // A PNG has alpha: opaque black must not turn into the colour key.
        const uint32_t substitute = type == YVT_RGB444 ? 0x101010
                                    : type == YVT_RGB555 || type == YVT_RGB565 ? 0x080808 : 0x010101;
        for (int y = 0; y < 7; ++y)
          for (int x = 0; x < 11; ++x) {
            uint32_t expected = s.GetPixel(x, y);
            if (asPng && type != YVT_INDEX8 && expected == 0) expected = YPix_Unpack(type, YPix_Pack(type, substitute));
            ASSERT_EQ(expected, again.GetPixel(x, y)) << x << "," << y;
          }
      }
    }
  }
}

// RGBA surfaces, straight and premultiplied: libpng-independent read back
// through our reader gives GetPixel's straight colours and alpha, and 0
// outside; reloading gives the same pixels (premultiplied within rounding).
TEST_F(ImageWriting, RgbaSurfacesKeepTheirAlpha) {
  for (uint32_t flags : {1u, 1u | Y2DSurfaceRGBA::PREMULTIPLIED}) {
    for (uint8_t type : {uint8_t(YVT_XRGB8888), uint8_t(YVT_RGB565)}) {
      SCOPED_TRACE(testing::Message() << "flags " << flags << " type " << int(type));
      Y2DSurfaceRGBA s;
      rig.Make(s, 9, 6, type, flags);
      FillRandom(s, 11 + flags + type);
      tagRECT rect{-1, -1, 9, 7};
      const std::string name = dir.file("rgba.png");
      ASSERT_EQ(0u, s.WritePNG(name.c_str(), &rect));
      std::string bytes = ReadFile(name);
      RecordingSurface back;
      ASSERT_EQ(0u, Decode(bytes, back));
      ASSERT_EQ(10u, back.created.width);
      ASSERT_EQ(8u, back.created.height);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
          uint32_t c = 0;
          uint8_t a = 0;
          if (x >= 1 && y >= 1 && y < 7) s.GetPixel(x - 1, y - 1, c, a);
          ASSERT_EQ(c | uint32_t{a} << 24, back.pixels[y * 10 + x]) << x << "," << y;
        }

      ASSERT_EQ(0u, s.WritePNG(name.c_str(), nullptr));
      Y2DSurfaceRGBA again;
      again.LinkYCD(&rig.ycd);
      ASSERT_EQ(0u, again.LoadImage(Widen(name).c_str(), type, flags));
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
          uint32_t c1, c2;
          uint8_t a1, a2;
          s.GetPixel(x, y, c1, a1);
          again.GetPixel(x, y, c2, a2);
          ASSERT_EQ(a1, a2) << x << "," << y;
          if (flags & Y2DSurfaceRGBA::PREMULTIPLIED) {
            // The stored form keeps colour x alpha / 256 (in 5:6:5 fields on
            // a 16-bit target): compared so, the colours agree within a step.
            const int step = type == YVT_RGB565 ? 10 : 2;
            const uint32_t p1 = Premultiply(c1, a1), p2 = Premultiply(c2, a1);
            for (int shift = 0; shift <= 16; shift += 8) {
              const int d = int((p1 >> shift) & 0xFF) - int((p2 >> shift) & 0xFF);
              ASSERT_LE(std::abs(d), step) << x << "," << y;
            }
          } else {
            ASSERT_EQ(c1, c2) << x << "," << y;
          }
        }
    }
  }
}

TEST_F(ImageWriting, EightBitNamesWriteTheSameFile) {
  Y2DSurface s;
  rig.Make(s, 5, 4, YVT_RGB565);
  FillRandom(s, 3);
  // 300 characters, in a folder: one name may not pass 255.
  const std::string folder = dir.file(std::string(150, 'f'));
  ClassYFile files;
  ASSERT_EQ(1u, files.NewFolder(folder.c_str()));
  const std::string longName = folder + "/" + std::string(300 - folder.size() - 1, 'n');
  ASSERT_EQ(300u, longName.size());
  ASSERT_EQ(0u, s.WritePNG(longName.c_str(), nullptr));
  const std::u16string wide = Widen(dir.file("wide.png"));
  ASSERT_EQ(0u, s.WritePNG(wide.c_str(), nullptr));
  EXPECT_EQ(ReadFile(dir.file("wide.png")), ReadFile(longName));
  ASSERT_EQ(0u, s.WriteBMP(dir.file("eight.bmp").c_str(), nullptr));
  ASSERT_EQ(0u, s.WriteBMP(Widen(dir.file("wide.bmp")).c_str(), nullptr));
  EXPECT_EQ(ReadFile(dir.file("wide.bmp")), ReadFile(dir.file("eight.bmp")));
}

// Refusals leave no file, and a name that held a file keeps it.
TEST_F(ImageWriting, RefusalsLeaveNothingBehind) {
  ClassYFile probe;
  Y2DSurface none;
  none.LinkYCD(&rig.ycd);
  EXPECT_EQ(1u, none.WritePNG(dir.file("none.png").c_str(), nullptr));
  EXPECT_EQ(1u, none.WriteBMP(dir.file("none.bmp").c_str(), nullptr));
  Y2DSurfaceRGBA noneRgba;
  noneRgba.LinkYCD(&rig.ycd);
  EXPECT_EQ(1u, noneRgba.WritePNG(dir.file("none.png").c_str(), nullptr));
  EXPECT_FALSE(probe.Exists(dir.file("none.png").c_str()));
  EXPECT_FALSE(probe.Exists(dir.file("none.bmp").c_str()));

  Y2DSurface s;
  rig.Make(s, 4, 4, YVT_RGB565);
  WriteFile(dir.file("keep.png"), "old");
  const tagRECT inverted{3, 0, 1, 4}, empty{1, 1, 1, 4}, huge{0, 0, 0x7FFFFFFF, 0x7FFFFFFF};
  EXPECT_EQ(4u, s.WritePNG(dir.file("keep.png").c_str(), &inverted));
  EXPECT_EQ(4u, s.WriteBMP(dir.file("keep.png").c_str(), &empty));
  EXPECT_EQ(2u, s.WritePNG(dir.file("keep.png").c_str(), &huge));
  EXPECT_EQ(4u, s.WriteBMP(dir.file("keep.png").c_str(), &huge));
  EXPECT_EQ(7u, s.WritePNG(dir.file("no/such/folder.png").c_str(), nullptr));
  EXPECT_EQ(7u, s.WritePNG(static_cast<const char*>(nullptr), nullptr));
  EXPECT_EQ("old", ReadFile(dir.file("keep.png")));
  EXPECT_FALSE(probe.Exists(dir.file("keep.png_tmp").c_str()));
  EXPECT_EQ(0u, s.lockCount);
}

// A file system that takes only a few bytes: the write fails, its code comes
// back, and the file that had the name is still there, whole.
TEST_F(ImageWriting, AFailedWriteKeepsTheOldFile) {
#ifdef __linux__
  Y2DSurface s;
  rig.Make(s, 64, 64, YVT_XRGB8888);
  FillRandom(s, 5);
  WriteFile(dir.file("keep.png"), "old");
  struct rlimit saved;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = saved;
  limit.rlim_cur = 200;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
  // Some emulators do not pass the limit on: then there is nothing to test.
  std::FILE* check = std::fopen(dir.file("check").c_str(), "wb");
  const bool limited = check != nullptr && (std::fwrite(std::string(400, 'x').data(), 1, 400, check) != 400 ||
                                            std::fclose(check) != 0);
  const uint32_t png = s.WritePNG(dir.file("keep.png").c_str(), nullptr);
  const uint32_t bmp = s.WriteBMP(dir.file("keep.png").c_str(), nullptr);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  if (!limited) GTEST_SKIP() << "the file size limit has no effect here";
  EXPECT_EQ(1u, png);
  EXPECT_EQ(1u, bmp);
  EXPECT_EQ("old", ReadFile(dir.file("keep.png")));
  ClassYFile probe;
  EXPECT_FALSE(probe.Exists(dir.file("keep.png_tmp").c_str()));
#else
  GTEST_SKIP() << "needs a file size limit";
#endif
}

// The writers alone: their results on bad arguments, and nothing written.
TEST_F(ImageWriting, WritersRefuseBadArguments) {
  Y2DSurface s;
  rig.Make(s, 2, 2, YVT_RGB565);
  ClassYFile file;
  ASSERT_EQ(1u, file.New(dir.file("w.png").c_str()));
  YLoader_PNG png;
  EXPECT_EQ(4u, png.WriteHeader(nullptr, 2, 2));
  EXPECT_EQ(4u, png.WriteHeader(&file, 0, 2));
  EXPECT_EQ(4u, png.WriteHeader(&file, 2, 0x80000000u));
  const tagRECT inverted{2, 0, 0, 2};
  EXPECT_EQ(4u, png.WritePixelData(&file, &s, &inverted));
  EXPECT_EQ(4u, png.WritePixelData(&file, static_cast<Y2DSurface*>(nullptr), nullptr));
  YLoader_BMP bmp;
  EXPECT_EQ(4u, bmp.WriteHeader(&file, 0x40000000u, 0x40000000u));
  EXPECT_EQ(4u, bmp.WritePixelData(&file, &s, nullptr));  // no header kept
  file.Close();
  EXPECT_EQ("", ReadFile(dir.file("w.png")));
}

}  // namespace
