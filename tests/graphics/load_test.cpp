// Y2DSurface::LoadImage and its loader callbacks: ImageMagick's pictures
// through the registered BMP reader in every orientation, the colour key in
// every pixel format, alpha, ordered dithering, palette mapping on 8-bit
// surfaces, a picture from a pack entry blitted to the drawing buffer, and the
// failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "foundation/ymod_file.h"
#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "graphics/ysurf_2d_load_detail.h"
#include "loaders/yldr_bmp.h"
#include "surface_rig.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kData = std::string(VOSTREL_SOURCE_DIR) + "/tests/loaders/data/";

std::vector<uint32_t> Reference(const std::string& name) {
  std::string raw = ReadFile(kData + name + ".rgba");
  std::vector<uint32_t> words(raw.size() / 4);
  std::memcpy(words.data(), raw.data(), words.size() * 4);
  return words;
}

// A bottom-up 24-bit BMP of 0x00BBGGRR colours, written here from the format
// alone.
std::string Bmp24(uint32_t w, uint32_t h, const std::vector<uint32_t>& colours) {
  const uint32_t stride = (w * 3 + 3) & ~3u;
  std::string b(54 + stride * h, '\0');
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = char(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, uint32_t(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, w, 4);
  put(22, h, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t c = colours[(h - 1 - y) * w + x];
      put(54 + y * stride + 3 * x, (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF), 3);
    }
  return b;
}

// A reader that streams a picture given in code, alpha included.
class ScriptedImage : public ClassYLoaderBase {
 public:
  uint32_t width = 0, height = 0;
  uint8_t hasAlpha = 0, indexed = 0;
  std::vector<uint32_t> palette;  // sent once when not empty
  std::vector<uint32_t> words;    // 0xAABBGGRR, or
  std::vector<uint8_t> indices;
  // When not empty: the pixels streamed in pieces of these many, one after
  // another from the first, in place of whole rows.
  std::vector<uint32_t> pieces;
  int calls = 0;

  uint32_t Start(Y2DSurfaceBase* s, void*, uint32_t, uint8_t type, uint32_t flags) override {
    ++calls;
    YLDR_2DCALLBACKINFO info{};
    info.width = width;
    info.height = height;
    info.indexed = indexed;
    info.hasAlpha = hasAlpha;
    info.colorFormat = type;
    info.flags = flags;
    if (uint32_t r = s->LdrOnCreate(&info)) return r;
    if (!palette.empty()) {
      info.data = palette.data();
      info.dataSize = uint32_t(palette.size() * 4);
      s->LdrOnPaletteStream(&info);
    }
    for (uint32_t at = 0, k = 0; k < pieces.size(); at += pieces[k++]) {
      info.pixelIndex = at;
      info.data = indexed ? static_cast<void*>(&indices[at]) : static_cast<void*>(&words[at]);
      info.dataSize = indexed ? pieces[k] : 4 * pieces[k];
      if (uint32_t r = s->LdrOnPixelStream(&info)) return r;
    }
    for (uint32_t y = 0; y < height && pieces.empty(); ++y) {
      info.pixelIndex = y * width;
      info.data = indexed ? static_cast<void*>(&indices[y * width]) : static_cast<void*>(&words[y * width]);
      info.dataSize = indexed ? width : 4 * width;
      if (uint32_t r = s->LdrOnPixelStream(&info)) return r;
    }
    return 0;
  }
};

class LoadTest : public ::testing::Test {
 protected:
  SurfaceRig rig;
  TempDir dir;

  void SetUp() override { ASSERT_EQ(1u, YLoader_RegisterBMP(&rig.display)); }
  void DropBmpReader() {
    ClassYLoaderBase* reader = rig.display.loaders[0];
    ASSERT_EQ(1u, rig.display.UnRegisterLoader(reader));
    delete reader;
  }
  ScriptedImage* Script() {
    DropBmpReader();
    auto* s = new ScriptedImage;
    EXPECT_EQ(1u, rig.display.RegisterLoader(s));  // the display deletes it
    return s;
  }
  uint32_t Load(Y2DSurface& s, std::string bytes, uint8_t type, uint32_t flags) {
    s.LinkYCD(&rig.ycd);
    return s.LoadImage(bytes.empty() ? nullptr : &bytes[0], uint32_t(bytes.size()), type, flags);
  }
  static uint32_t Stored(Y2DSurface& s, int32_t x, int32_t y) {  // physical
    uint8_t* p = s.Lock(nullptr);
    uint32_t v = YPix_Load(p + (size_t(y) * s.pitch + x) * (s.bitsPerPixel / 8), s.bitsPerPixel / 8);
    s.Unlock();
    return v;
  }
  uint32_t StoredV(Y2DSurface& s, int32_t x, int32_t y) {  // virtual
    rig.ToPhysical(x, y, s.realWidth, s.realHeight);
    return Stored(s, x, y);
  }
};

TEST_F(LoadTest, FixturesStandUprightInEveryOrientation) {
  const char* names[] = {"bits1_w13", "bits4_w11", "bits8_w9", "bits24_w7", "topdown_bits24_w7", "v5_bits8_w9"};
  for (int turn = 0; turn < 4; ++turn) {
    rig.Turn(turn);
    for (const char* name : names) {
      SCOPED_TRACE(testing::Message() << name << " turn " << turn);
      const std::vector<uint32_t> reference = Reference(name);
      Y2DSurface s;
      s.LinkYCD(&rig.ycd);
      ASSERT_EQ(0u, s.LoadImage(Widen(kData + name + ".bmp").c_str(), YVT_XRGB8888, 1));
      EXPECT_EQ(0u, s.lockCount);
      EXPECT_EQ(0u, s.GetColorKey());
      const uint32_t w = s.GetWidth(), h = s.GetHeight();
      ASSERT_EQ(reference.size(), size_t(w) * h);
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) ASSERT_EQ(reference[y * w + x] & 0xFFFFFF, s.GetPixel(x, y)) << x << "," << y;
    }
  }
}

// Black is the key of a picture without alpha, in every format; all else is
// packed as Create's format packs it. An 8-bit surface keeps red as index.
TEST_F(LoadTest, BlackBecomesTheKeyInEveryFormat) {
  const std::vector<uint32_t> colours = {0x000000, 0x030303, 0xFFFFFF, 0x336699, 0x000000, 0xF0E0D0};
  const std::string bmp = Bmp24(3, 2, colours);
  for (uint8_t type = YVT_INDEX8; type <= YVT_XRGB8888; ++type) {
    SCOPED_TRACE(int(type));
    Y2DSurface s;
    ASSERT_EQ(0u, Load(s, bmp, type, 1));
    EXPECT_EQ(type, s.videoType);
    EXPECT_EQ(0u, s.colorKey);
    for (uint32_t i = 0; i < colours.size(); ++i) {
      const uint32_t expected = type == YVT_INDEX8 ? colours[i] & 0xFF : YPix_Pack(type, colours[i]);
      EXPECT_EQ(expected, StoredV(s, i % 3, i / 3)) << i;
    }
  }
  // The video type in the flags wins over the one asked for.
  Y2DSurface s;
  ASSERT_EQ(0u, Load(s, bmp, YVT_RGB565, 0x0301));
  EXPECT_EQ(YVT_RGB555, s.videoType);
}

// Alpha below 255 is the key; opaque black of a picture with alpha takes the
// smallest grey its format keeps, and so does any opaque colour that would
// pack to the key.
TEST_F(LoadTest, AlphaDecidesTransparency) {
  ScriptedImage* image = Script();
  image->width = 5;
  image->height = 1;
  image->words = {0x80FFFFFF, 0xFF000000, 0xFF000004, 0x00123456, 0xFF204060};
  struct Case {
    uint8_t type;
    uint32_t black;  // what opaque black turns into (0x00BBGGRR)
  } cases[] = {{YVT_RGB444, 0x101010}, {YVT_RGB555, 0x080808}, {YVT_RGB565, 0x080808},
               {YVT_RGB888, 0x010101}, {YVT_XRGB8888, 0x010101}};
  for (const Case& c : cases) {
    for (uint8_t hasAlpha : {0, 1}) {
      SCOPED_TRACE(testing::Message() << int(c.type) << " alpha " << int(hasAlpha));
      image->hasAlpha = hasAlpha;
      Y2DSurface s;
      ASSERT_EQ(0u, Load(s, "", c.type, 1));
      EXPECT_EQ(0u, StoredV(s, 0, 0));
      EXPECT_EQ(hasAlpha ? YPix_Pack(c.type, c.black) : 0u, StoredV(s, 1, 0));
      const bool keptDark = YPix_Pack(c.type, 0x000004) != 0;
      EXPECT_EQ(keptDark ? YPix_Pack(c.type, 0x000004) : hasAlpha ? YPix_Pack(c.type, c.black) : 0u,
                StoredV(s, 2, 0));
      EXPECT_EQ(0u, StoredV(s, 3, 0));
      EXPECT_EQ(YPix_Pack(c.type, 0x204060), StoredV(s, 4, 0));
      EXPECT_NE(0u, YPix_Pack(c.type, c.black));
    }
  }
  // Eight bits: transparent is index 0, opaque keeps red as the index.
  image->hasAlpha = 1;
  Y2DSurface s;
  ASSERT_EQ(0u, Load(s, "", YVT_INDEX8, 1));
  EXPECT_EQ((std::vector<uint32_t>{0, 0, 4, 0, 0x60}),
            (std::vector<uint32_t>{StoredV(s, 0, 0), StoredV(s, 1, 0), StoredV(s, 2, 0), StoredV(s, 3, 0),
                                   StoredV(s, 4, 0)}));
}

// Over n neighbouring positions the dithered channel averages to the value
// itself, for every value below the format's top step: the tables and the
// rule together spread exactly the bits that the format drops.
TEST(LoadDither, EveryValueAveragesToItself) {
  struct Format {
    uint8_t type;
    int shift;  // the channel looked at: 0 red, 8 green
    uint32_t n, top;
  } formats[] = {{YVT_RGB444, 0, 16, 0xF0}, {YVT_RGB444, 8, 16, 0xF0}, {YVT_RGB555, 0, 8, 0xF8},
                 {YVT_RGB555, 8, 8, 0xF8},  {YVT_RGB565, 0, 8, 0xF8},  {YVT_RGB565, 8, 4, 0xFC}};
  for (const Format& f : formats) {
    for (uint32_t v = 0; v < 256; ++v) {
      uint32_t sum = 0;
      for (uint32_t p = 0; p < f.n; ++p) {
        const uint32_t out = YLoad_Dither(f.type, v << f.shift, p, 0);
        const uint32_t channel = out >> f.shift & 0xFF;
        ASSERT_EQ(out, channel << f.shift) << "other channels stay 0";
        if (v >= f.top) {
          ASSERT_EQ(v, channel);
        } else {
          ASSERT_EQ(0u, channel % f.n) << "dithered values sit on the format's steps";
          // x and y count alike.
          ASSERT_EQ(out, YLoad_Dither(f.type, v << f.shift, 0, p));
        }
        sum += channel;
      }
      ASSERT_EQ(v * f.n, v < f.top ? sum : v * f.n) << int(f.type) << " value " << v;
    }
  }
  EXPECT_EQ(0x123456u, YLoad_Dither(YVT_RGB888, 0x123456, 3, 4));
  EXPECT_EQ(0x123456u, YLoad_Dither(YVT_XRGB8888, 0x123456, 3, 4));
  EXPECT_EQ(16u, ydithertable16[4 * 16 + 9]);
  EXPECT_EQ(0u, ydithertable16[4 * 16 + 7]);
  EXPECT_EQ(4u, ydithertable4[2 * 4 + 2]);
}

TEST_F(LoadTest, DitheringOnlyWithItsFlag) {
  ScriptedImage* image = Script();
  image->width = 6;
  image->height = 1;
  image->words.assign(6, 0xFFF30709);  // blue 0xF3, green 0x07, red 0x09
  Y2DSurface s;
  ASSERT_EQ(0u, Load(s, "", YVT_RGB444, 1 | Y2DSurface::LOAD_DITHER));
  // At (x + y) mod 16 = 4: red 0x09 becomes 0x10, green 0x07 stays 0, blue 0xF3 is left alone.
  EXPECT_EQ(0xF00010u, s.GetPixel(4, 0));
  ASSERT_EQ(0u, Load(s, "", YVT_RGB444, 1));
  EXPECT_EQ(0xF00000u, s.GetPixel(4, 0));

  image->words.assign(6, 0xFF000600);  // green 0x06
  ASSERT_EQ(0u, Load(s, "", YVT_RGB565, 1 | Y2DSurface::LOAD_DITHER));
  EXPECT_EQ(2u << 5, Stored(s, 2, 0));  // 0x04 + 4 at (x + y) mod 4 = 2
  EXPECT_EQ(1u << 5, Stored(s, 1, 0));  // row 1 of the table has no n in column 2
}

// Flag 64 on an 8-bit surface: indices of the picture's palette, and true
// colours, become the display palette's indices of the same colours.
TEST_F(LoadTest, EightBitSurfacesMapToTheDisplayPalette) {
  uint32_t display[256];
  for (uint32_t i = 0; i < 256; ++i) display[i] = ((i & 7) << 5) | ((i >> 3 & 7) << 13) | ((i >> 6) << 22);
  rig.display.SetPalette(display, 0, 256);

  std::vector<uint32_t> wanted(20);  // display indices the picture uses
  std::mt19937 rng(3);
  for (uint32_t& i : wanted) i = 1 + rng() % 255;

  // Indexed: the picture's palette is a shuffled subset of the display's.
  ScriptedImage* image = Script();
  image->width = 5;
  image->height = 4;
  image->indexed = 1;
  image->palette.assign(32, 0xFF000000);
  for (uint32_t k = 0; k < 20; ++k) image->palette[k + 7] = 0xFF000000 | display[wanted[k]];
  for (uint32_t k = 0; k < 20; ++k) image->indices.push_back(uint8_t(k + 7));
  image->indices[3] = 0;
  Y2DSurface s;
  ASSERT_EQ(0u, Load(s, "", YVT_INDEX8, 1 | Y2DSurface::LOAD_MAPPALETTE));
  for (uint32_t k = 0; k < 20; ++k) EXPECT_EQ(k == 3 ? 0 : wanted[k], s.GetPixel(k % 5, k / 5)) << k;
  ASSERT_NE(nullptr, s.paletteIndexMap);
  // Without the flag the picture's own indices and palette stay.
  ASSERT_EQ(0u, Load(s, "", YVT_INDEX8, 1));
  EXPECT_EQ(nullptr, s.paletteIndexMap);
  for (uint32_t k = 0; k < 20; ++k) EXPECT_EQ(image->indices[k], s.GetPixel(k % 5, k / 5)) << k;
  uint32_t kept[32];
  s.GetPalette(kept, 0, 32);
  EXPECT_TRUE(std::equal(kept, kept + 32, image->palette.begin()));

  // True colour through the display's colour lookup.
  image->indexed = 0;
  image->words.clear();
  for (uint32_t k = 0; k < 20; ++k) image->words.push_back(0xFF000000 | display[wanted[k]]);
  image->words[3] &= 0xFFFFFF;  // transparent
  ASSERT_EQ(0u, Load(s, "", YVT_INDEX8, 1 | Y2DSurface::LOAD_MAPPALETTE));
  for (uint32_t k = 0; k < 20; ++k) EXPECT_EQ(k == 3 ? 0 : wanted[k], s.GetPixel(k % 5, k / 5)) << k;
}

// The done-when path: a BMP stored in a pack, found by name, loaded through
// the registered reader into a 16-bit surface keyed on black and blitted with
// the key onto the drawing buffer, in every orientation.
TEST_F(LoadTest, PictureFromAPackEntryReachesTheScreen) {
  const std::string pack = dir.file("gfx.ypk");
  {
    ClassYFile writer;
    ASSERT_EQ(0u, writer.PackNew(pack.c_str(), "TEST"));
    const std::string other = ReadFile(kData + "bits24_w7.bmp");
    const std::string sprite = ReadFile(kData + "bits4_w11.bmp");
    ASSERT_EQ(0u, writer.PackAddFileData("other.bmp", reinterpret_cast<const uint8_t*>(other.data()),
                                         uint32_t(other.size()), false, YPK_STORED, 0, 0));
    ASSERT_EQ(0u, writer.PackAddFileData("Sprite.BMP", reinterpret_cast<const uint8_t*>(sprite.data()),
                                         uint32_t(sprite.size()), false, YPK_LZW, 0, 0));
  }
  const std::vector<uint32_t> reference = Reference("bits4_w11");
  ASSERT_NE(reference.end(), std::find(reference.begin(), reference.end(), 0xFF000000u)) << "the sprite has black";
  const uint32_t background = 0x3060C0;
  for (int turn = 0; turn < 4; ++turn) {
    SCOPED_TRACE(turn);
    rig.Turn(turn);
    ClassYFile file;
    ASSERT_NE(0u, file.Open(pack.c_str(), 1));
    uint32_t index = 99;
    ASSERT_EQ(1u, file.PackSearchFile("sprite.bmp", index));
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(0u, file.PackGetFileData(data, size, index));
    Y2DSurface sprite;
    sprite.LinkYCD(&rig.ycd);
    const uint32_t result = sprite.LoadImage(data, size, YVT_RGB565, 1);
    ClassYMemory::DeAlloc(data);
    ASSERT_EQ(0u, result);

    Y2DSurface& screen = rig.display.buffer;
    screen.LinkYCD(&rig.ycd);
    ASSERT_EQ(0u, screen.Create(40, 30, YVT_RGB565, 1));
    screen.FillRect(nullptr, background, 0, 0);
    ASSERT_EQ(0, screen.BltFast(20, 9, &sprite, nullptr, 1, 0));
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool inside = x >= 20 && x < 31 && y >= 9 && y < 15;
        const uint32_t c = inside ? reference[(y - 9) * 11 + (x - 20)] & 0xFFFFFF : 0;
        const uint32_t expected = !inside || c == 0 ? YPix_Unpack(YVT_RGB565, YPix_Pack(YVT_RGB565, background))
                                                    : YPix_Unpack(YVT_RGB565, YPix_Pack(YVT_RGB565, c));
        ASSERT_EQ(expected, screen.GetPixel(x, y)) << x << "," << y;
      }
    screen.Free();
  }
}

TEST_F(LoadTest, FailuresAndTheirCodes) {
  Y2DSurface s;
  s.LinkYCD(&rig.ycd);
  std::string bmp = ReadFile(kData + "bits24_w7.bmp");
  EXPECT_EQ(4u, s.LoadImage(&bmp[0], uint32_t(bmp.size()), YVT_RGB565, 4));
  EXPECT_FALSE(s.IsCreated());
  std::string noise(300, '\x5A');
  EXPECT_EQ(3u, s.LoadImage(&noise[0], uint32_t(noise.size()), YVT_RGB565, 1));
  EXPECT_EQ(3u, s.LoadImage(nullptr, 0, YVT_RGB565, 1));
  WriteFile(dir.file("empty.bmp"), "");
  EXPECT_EQ(7u, s.LoadImage(dir.wfile("missing.bmp").c_str(), YVT_RGB565, 1));
  EXPECT_EQ(8u, s.LoadImage(dir.wfile("empty.bmp").c_str(), YVT_RGB565, 1));

  // A picture no surface can hold: Create refuses it, nothing stays locked.
  std::string tall = bmp;
  tall[18] = 1;  // width 1
  tall[22] = char(0xFF), tall[23] = char(0xFF), tall[24] = char(0xFF), tall[25] = char(0x7F);
  EXPECT_EQ(2u, s.LoadImage(&tall[0], uint32_t(tall.size()), YVT_RGB565, 1));
  EXPECT_EQ(0u, s.lockCount);

  // Memory type 0 takes the configuration's.
  EXPECT_EQ(0u, s.LoadImage(&bmp[0], uint32_t(bmp.size()), YVT_RGB565, 0));
  EXPECT_EQ(1, s.state);

  // No loader registered, or no component block.
  DropBmpReader();
  EXPECT_EQ(3u, s.LoadImage(&bmp[0], uint32_t(bmp.size()), YVT_RGB565, 1));
  Y2DSurface loose;
  EXPECT_EQ(3u, loose.LoadImage(&bmp[0], uint32_t(bmp.size()), YVT_RGB565, 1));
  EXPECT_EQ(4u, loose.LoadImage(dir.wfile("empty.bmp").c_str(), YVT_RGB565, 1));
}

TEST_F(LoadTest, PaletteStreamsStopAtEntry255) {
  Y2DSurface s;
  s.LinkYCD(&rig.ycd);
  ASSERT_EQ(0u, s.Create(4, 4, YVT_INDEX8, 1));
  s.paletteIndexMap = static_cast<uint8_t*>(ClassYMemory::Alloc(256));
  uint32_t entries[10];
  std::iota(entries, entries + 10, 0xFF000100u);
  YLDR_2DCALLBACKINFO info{};
  info.data = entries;
  info.dataSize = sizeof entries;
  info.paletteIndex = 250;
  EXPECT_EQ(0u, s.LdrOnPaletteStream(&info));
  EXPECT_EQ(256u, info.paletteIndex);
  EXPECT_EQ(nullptr, s.paletteIndexMap);  // it belonged to the old palette
  uint32_t got[7];
  s.GetPalette(got, 249, 7);
  EXPECT_EQ((std::vector<uint32_t>{0, 0xFF000100, 0xFF000101, 0xFF000102, 0xFF000103, 0xFF000104, 0xFF000105}),
            std::vector<uint32_t>(got, got + 7));
  EXPECT_EQ(10u, s.LdrOnPaletteStream(&info));

  // Rows reach a surface only once it exists.
  Y2DSurface none;
  none.LinkYCD(&rig.ycd);
  info.width = 4;
  info.dataSize = 16;
  EXPECT_EQ(1u, none.LdrOnPixelStream(&info));
}

// Pixels outside the clip rectangle are skipped but counted, so the rest of
// the picture still lands in place.
TEST_F(LoadTest, TheClipRectangleHoldsDuringALoad) {
  std::vector<uint32_t> colours(8 * 4);
  for (uint32_t i = 0; i < colours.size(); ++i) colours[i] = 0x102030 + i * 0x010101;
  const std::string bmp = Bmp24(8, 4, colours);
  Y2DSurface s;
  ASSERT_EQ(0u, Load(s, bmp, YVT_XRGB8888, 1));
  tagRECT clip{2, 1, 6, 3};
  s.SetClipper(&clip);
  s.FillRect(nullptr, 0xFFFFFF, 0, 0);
  ASSERT_EQ(0u, Load(s, bmp, YVT_XRGB8888, 1));  // same size and flags: cleared, not re-made
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 1 && y < 3;
      EXPECT_EQ(inside ? colours[y * 8 + x] : 0u, s.GetPixel(x, y)) << x << "," << y;
    }
}

// What a loader colour (0xAABBGGRR) is stored as, from the rules alone: not
// opaque is the key 0; opaque black, or a colour the format keeps nothing
// of, in a picture with transparency is the format's smallest grey.
uint32_t ExpectedStored(uint8_t type, uint32_t w, bool hasAlpha) {
  if ((w >> 24) != 0xFF) return 0;
  const uint32_t grey = type == YVT_RGB444 ? 0x101010 : type <= YVT_RGB565 ? 0x080808 : 0x010101;
  if (hasAlpha && YPix_Pack(type, w & 0xFFFFFF) == 0) return YPix_Pack(type, grey);
  return YPix_Pack(type, w & 0xFFFFFF);
}

// Pictures of every kind of pixel the rules tell apart: opaque colours,
// transparent and half-transparent ones, black and the darks that some
// formats keep nothing of.
std::vector<uint32_t> MixedColours(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  const uint32_t darks[] = {0x000000, 0x000004, 0x030303, 0x070707, 0x0F0F0F, 0x080808, 0x010101};
  std::vector<uint32_t> out(n);
  for (uint32_t& c : out) {
    const uint32_t pick = rng() % 10;
    const uint32_t rgb = pick < 3 ? darks[rng() % 7] : rng() & 0xFFFFFF;
    const uint32_t alpha = pick == 9 ? (rng() % 2 != 0 ? 0x00u : 0x80u + rng() % 0x7F) : 0xFFu;
    c = alpha << 24 | rgb;
  }
  return out;
}

// Rows land a run at a time where the display turns nothing and nothing is
// dithered: they hold what the rules give for every pixel, true-colour and
// indexed, into every format of 12 bits or more, with and without
// transparency, streamed in pieces that start inside a row, run over into
// the next and go past a run of the conversion's buffer, and under a clip
// rectangle. Turned displays still take the pixel walk, and it stores the
// same pictures.
TEST_F(LoadTest, RowsStoreWhatThePixelWalkStores) {
  constexpr uint32_t kW = 150, kH = 4;  // wider than a run of the conversion
  ScriptedImage* image = Script();
  image->width = kW;
  image->height = kH;
  image->words = MixedColours(kW * kH, 7);
  image->palette = MixedColours(256, 11);
  std::mt19937 rng(5);
  for (uint32_t i = 0; i < kW * kH; ++i) image->indices.push_back(uint8_t(rng()));
  const std::vector<std::vector<uint32_t>> streams = {{}, {1, 149, 3, 200, 97, 150}, {600}};
  for (uint8_t type = YVT_RGB444; type <= YVT_XRGB8888; ++type)
    for (uint8_t indexed : {0, 1})
      for (uint8_t hasAlpha : {0, 1})
        for (size_t k = 0; k < streams.size(); ++k) {
          SCOPED_TRACE(testing::Message() << "type " << int(type) << " indexed " << int(indexed) << " alpha "
                                          << int(hasAlpha) << " stream " << k);
          image->indexed = indexed;
          image->hasAlpha = hasAlpha;
          image->pieces = streams[k];
          auto colour = [&](uint32_t i) { return indexed ? image->palette[image->indices[i]] : image->words[i]; };
          rig.Turn(0);
          Y2DSurface s;
          ASSERT_EQ(0u, Load(s, "", type, 1));
          EXPECT_EQ(0u, s.lockCount);
          for (uint32_t i = 0; i < kW * kH; ++i)
            ASSERT_EQ(ExpectedStored(type, colour(i), hasAlpha), Stored(s, i % kW, i / kW)) << i;

          // Under a clip rectangle that cuts every row and leaves one out (the
          // same load again clears the surface and keeps the rectangle).
          tagRECT clip{3, 1, 141, 4};
          s.SetClipper(&clip);
          ASSERT_EQ(0u, Load(s, "", type, 1));
          for (uint32_t i = 0; i < kW * kH; ++i) {
            const uint32_t x = i % kW, y = i / kW;
            const bool inside = x >= 3 && x < 141 && y >= 1;
            ASSERT_EQ(inside ? ExpectedStored(type, colour(i), hasAlpha) : 0u, Stored(s, x, y)) << i;
          }

          // Turned displays: the pixel walk puts the same picture upright.
          for (int turn = 1; turn < 4; ++turn) {
            rig.Turn(turn);
            Y2DSurface t;
            ASSERT_EQ(0u, Load(t, "", type, 1));
            for (uint32_t i = 0; i < kW * kH; ++i)
              ASSERT_EQ(ExpectedStored(type, colour(i), hasAlpha), StoredV(t, i % kW, i / kW)) << turn << " " << i;
          }
        }
  rig.Turn(0);
}

// Dithering keeps the pixel walk: each pixel is dithered at its own position.
TEST_F(LoadTest, DitheredRowsKeepThePixelWalk) {
  constexpr uint32_t kW = 37, kH = 3;
  ScriptedImage* image = Script();
  image->width = kW;
  image->height = kH;
  image->words = MixedColours(kW * kH, 13);
  image->pieces = {5, 40, 66};
  for (uint8_t type : {YVT_RGB444, YVT_RGB555, YVT_RGB565}) {
    SCOPED_TRACE(int(type));
    Y2DSurface s;
    ASSERT_EQ(0u, Load(s, "", type, 1 | Y2DSurface::LOAD_DITHER));
    uint32_t changed = 0;
    for (uint32_t i = 0; i < kW * kH; ++i) {
      const uint32_t w = image->words[i], x = i % kW, y = i / kW;
      const uint32_t dithered = (w & 0xFF000000) | YLoad_Dither(type, w & 0xFFFFFF, x, y);
      ASSERT_EQ(ExpectedStored(type, dithered, false), Stored(s, x, y)) << i;
      changed += ExpectedStored(type, dithered, false) != ExpectedStored(type, w, false) ? 1 : 0;
    }
    EXPECT_GT(changed, kW) << "the picture is one that dithering changes";
  }
}

}  // namespace
