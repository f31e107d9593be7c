// Y2DSurfaceRGBA: creation and its refusals, the pixel words of straight and
// premultiplied surfaces in every target type and orientation, the clip
// rectangle, colour replacement, the collision mask, and loading through the
// registered BMP reader against ImageMagick's reference pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/ymod_file.h"
#include "graphics/ysurf_2d_load_detail.h"
#include "loaders/yldr_base.h"
#include "loaders/yldr_bmp.h"
#include "rgba_rig.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(RgbaCreate, RefusalsLeaveTheSurfaceAsItWas) {
  RgbaRig rig;
  Y2DSurfaceRGBA s;
  EXPECT_EQ(4u, s.Create(8, 8, YVT_RGB565, 1)) << "no component block";
  rig.Make(s, 8, 8, YVT_RGB565);
  s.PutPixel(1, 1, 0xFFFFFF, 200);
  uint32_t* block = s.pixels;
  EXPECT_EQ(4u, s.Create(0, 8, YVT_RGB565, 1));
  EXPECT_EQ(4u, s.Create(8, 0, YVT_RGB565, 1));
  EXPECT_EQ(1u, s.Create(8, 8, 0, 1));
  EXPECT_EQ(1u, s.Create(8, 8, YVT_RGB565, 0x0701));
  EXPECT_EQ(block, s.pixels);
  uint32_t colour;
  uint8_t alpha;
  s.GetPixel(1, 1, colour, alpha);
  EXPECT_EQ(0xF8FCF8u, colour);
  EXPECT_EQ(200, alpha);
  // A block past what can be allocated is refused before asking for it, the
  // product worked out in 64 bits (0x10000 x 0x10000 x 4 wraps to 0 in 32).
  EXPECT_EQ(2u, s.Create(0x10000, 0x10000, YVT_RGB565, 1));
  EXPECT_FALSE(s.IsCreated());
  EXPECT_EQ(nullptr, s.pixels);
  EXPECT_EQ(0u, s.Create(8, 8, YVT_RGB565, 1));
}

TEST(RgbaCreate, SizesFormsAndReuse) {
  RgbaRig rig;
  Y2DSurfaceRGBA s;
  rig.Make(s, 101, 50, YVT_RGB565, 0);
  EXPECT_EQ(104u, s.pitch);
  EXPECT_EQ(32, s.bitsPerPixel);
  EXPECT_EQ(1, s.state) << "always system memory";
  EXPECT_EQ(YVT_RGB565, s.targetType);
  EXPECT_EQ(static_cast<Y2DSurfaceBase*>(&s), rig.display.surfaces[0]) << "listed";

  // The same size and flags only clear: the same block, every word 0.
  s.PutPixel(3, 4, 0x123456, 77);
  uint32_t* block = s.pixels;
  ASSERT_EQ(0u, s.Create(101, 50, YVT_RGB565, 0));
  EXPECT_EQ(block, s.pixels);
  for (uint32_t i = 0; i < s.pitch * s.realHeight; ++i) ASSERT_EQ(0u, s.pixels[i]);

  // Another target type re-creates, in that type.
  ASSERT_EQ(0u, s.Create(101, 50, YVT_RGB565, 0x0601));
  EXPECT_EQ(YVT_XRGB8888, s.targetType);
  s.PutPixel(0, 0, 0x123456, 255);
  EXPECT_EQ(0xFF563412u, s.pixels[0]);

  // The premultiplied form: state bit 0x20, cleared to 255 - alpha = 255.
  ASSERT_EQ(0u, s.Create(10, 3, YVT_XRGB8888, 1 | Y2DSurfaceRGBA::PREMULTIPLIED));
  EXPECT_EQ(0x21, s.state);
  EXPECT_TRUE(s.IsPremultiplied());
  for (uint32_t i = 0; i < s.pitch * s.realHeight; ++i) ASSERT_EQ(0xFFFFFFFFu, s.pixels[i]);
  s.PutPixel(0, 0, 0, 0);
  s.Clear(0x00FFFFFF);
  EXPECT_EQ(0xFFFFFFFFu, s.pixels[0]);

  rig.Turn(1);
  ASSERT_EQ(0u, s.Create(320, 240, YVT_RGB565, 1));
  EXPECT_EQ(240u, s.realWidth);
  EXPECT_EQ(320u, s.realHeight);
  EXPECT_EQ(320u, s.GetWidth());
  EXPECT_EQ(240u, s.GetHeight());

  s.Free();
  EXPECT_EQ(nullptr, rig.display.surfaces[0]);
  EXPECT_EQ(nullptr, s.Lock(nullptr));
  uint32_t colour = 1;
  uint8_t alpha = 1;
  s.GetPixel(0, 0, colour, alpha);
  EXPECT_EQ(0u, colour);
  EXPECT_EQ(0, alpha);
  EXPECT_EQ(0u, s.ReplaceColor(0, 0, false));
}

// Colours come back at the precision of their target type, and type 1 keeps
// the whole 24-bit value; in every orientation PutPixel and GetPixel agree
// and the word lies where the mirror state puts virtual (x, y).
TEST(RgbaPixels, EveryTargetTypeAndOrientation) {
  RgbaRig rig;
  const uint32_t colour = 0x8C4A2F;  // blue 0x8C, green 0x4A, red 0x2F
  for (int turn = 0; turn < 4; ++turn) {
    rig.Turn(turn);
    for (uint8_t type = YVT_INDEX8; type <= YVT_XRGB8888; ++type) {
      SCOPED_TRACE(testing::Message() << "type " << int(type) << " turn " << turn);
      Y2DSurfaceRGBA s;
      rig.Make(s, 7, 5, type);
      s.PutPixel(6, 1, colour, 99);
      const uint32_t expected = type == YVT_INDEX8 ? colour : YPix_Unpack(type, YPix_Pack(type, colour));
      uint32_t c;
      uint8_t a;
      s.GetPixel(6, 1, c, a);
      EXPECT_EQ(expected, c);
      EXPECT_EQ(99, a);
      const uint32_t packed = type == YVT_INDEX8 ? colour : YPix_Pack(type, colour);
      EXPECT_EQ(packed | 99u << 24, WordAt(rig, s, 6, 1));
      s.GetPixel(7, 1, c, a);
      EXPECT_EQ(0u, c | a);
    }
  }
}

TEST(RgbaPixels, PremultipliedStoreAndRead) {
  RgbaRig rig;
  Y2DSurfaceRGBA s;
  rig.Make(s, 2, 1, YVT_XRGB8888, 1 | Y2DSurfaceRGBA::PREMULTIPLIED);
  // Blue 255, green 128, red 64 at alpha 128, stored the way the pixel
  // stream stores it: blue 127, green 64, red 32, top byte 127.
  s.PutPixel(0, 0, Premultiply(0xFF8040, 128), 127);
  EXPECT_EQ(0x7F20407Fu, s.pixels[0]);
  uint32_t c;
  uint8_t a;
  s.GetPixel(0, 0, c, a);
  EXPECT_EQ(0xFC7F3Fu, c);  // blue 252, green 127, red 63
  EXPECT_EQ(128, a);
  // A colour brighter than its alpha allows reads as white, not as a wrap.
  s.PutPixel(1, 0, 0xFFFFFF, 250);  // alpha 5
  s.GetPixel(1, 0, c, a);
  EXPECT_EQ(0xFFFFFFu, c);
  EXPECT_EQ(5, a);
  // Replacing needs the straight colour, which a premultiplied word lacks.
  EXPECT_EQ(0u, s.ReplaceColor(0, 0x7F4020, false));
  EXPECT_EQ(0x7F20407Fu, s.pixels[0]);
}

TEST(RgbaPixels, ClipRectangleReplaceAndMask) {
  RgbaRig rig;
  rig.Turn(3);
  Y2DSurfaceRGBA s;
  rig.Make(s, 40, 30, YVT_RGB565);
  for (uint32_t y = 0; y < 30; ++y)
    for (uint32_t x = 0; x < 40; ++x) s.PutPixel(x, y, (x + y) % 2 ? 0xFF00FF : 0x00FF00, uint8_t(x * 6));

  const tagRECT wanted{5, 4, 60, 20};
  s.SetClipper(&wanted);
  tagRECT got;
  s.GetClipper(&got);
  EXPECT_EQ(5, got.left);
  EXPECT_EQ(4, got.top);
  EXPECT_EQ(40, got.right) << "clamped to the surface";
  EXPECT_EQ(20, got.bottom);

  uint32_t c;
  uint8_t a;
  s.GetPixel(4, 10, c, a);
  EXPECT_EQ(0u, c | a) << "outside the clip rectangle";
  s.GetPixel(5, 10, c, a);
  EXPECT_EQ(30, a);

  // Inside the clip rectangle magenta becomes blue, alpha kept; with invert
  // everything but green becomes white.
  ASSERT_EQ(1u, s.ReplaceColor(0xFF0000, 0xFF00FF, false));
  EXPECT_EQ((YPix_Pack(YVT_RGB565, 0xFF0000) | 30u << 24), WordAt(rig, s, 5, 10));
  EXPECT_EQ((YPix_Pack(YVT_RGB565, 0xFF00FF) | 18u << 24), WordAt(rig, s, 3, 10)) << "outside: untouched";
  ASSERT_EQ(1u, s.ReplaceColor(0xFFFFFF, 0x00FF00, true));
  EXPECT_EQ((0xFFFFu | 30u << 24), WordAt(rig, s, 5, 10));
  EXPECT_EQ((YPix_Pack(YVT_RGB565, 0x00FF00) | 36u << 24), WordAt(rig, s, 6, 10));

  // The mask: alpha at least 60, nothing outside the clip rectangle.
  s.BuildTableMask(60);
  ASSERT_NE(nullptr, s.mask);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const bool inside = x >= 5 && y >= 4 && y < 20;
      ASSERT_EQ(inside && x * 6 >= 60, MaskAt(rig, s, x, y)) << x << "," << y;
    }
  // Threshold 0: every bit, padding included.
  s.BuildTableMask(0);
  const auto* words = reinterpret_cast<const uint32_t*>(s.mask);
  for (uint32_t i = 0; i < s.realHeight * ((s.realWidth + 31) / 32); ++i) ASSERT_EQ(0xFFFFFFFFu, words[i]);
  s.Clear(0);
  EXPECT_EQ(nullptr, s.mask);

  s.SetClipper(nullptr);
  s.GetClipper(&got);
  EXPECT_EQ(40, got.right);
  EXPECT_EQ(30, got.bottom);
}

// A premultiplied surface's mask is built on the true alpha.
TEST(RgbaPixels, PremultipliedMaskUsesTheTrueAlpha) {
  RgbaRig rig;
  Y2DSurfaceRGBA s;
  rig.Make(s, 33, 1, YVT_RGB565, 1 | Y2DSurfaceRGBA::PREMULTIPLIED);
  s.PutPixel(0, 0, 0, 255 - 200);  // alpha 200
  s.PutPixel(32, 0, 0, 255 - 10);  // alpha 10
  s.BuildTableMask(100);
  const auto* words = reinterpret_cast<const uint32_t*>(s.mask);
  EXPECT_EQ(0x80000000u, words[0]);
  EXPECT_EQ(0u, words[1]);
}

// The info record addresses virtual (x, y) at origin + x xStep + y yStep.
TEST(RgbaPixels, InfoStepsFollowTheOrientation) {
  RgbaRig rig;
  for (int turn = 0; turn < 4; ++turn) {
    rig.Turn(turn);
    Y2DSurfaceRGBA s;
    rig.Make(s, 6, 3, YVT_RGB444);
    FillRandom(s, 7);
    Y2DSURFACEINFO info;
    const auto* base = reinterpret_cast<const uint8_t*>(s.Lock(&info));
    ASSERT_NE(nullptr, base);
    EXPECT_EQ(6u, info.width);
    EXPECT_EQ(YVT_RGB444, info.videoType);
    EXPECT_EQ(s.pitch * 4, info.pitch);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        uint32_t w;
        std::memcpy(&w, base + info.origin + x * info.xStep + y * info.yStep, 4);
        ASSERT_EQ(WordAt(rig, s, x, y), w) << turn;
      }
    s.Unlock();
    EXPECT_EQ(0u, s.lockCount);
  }
}

// The loaders' side: ImageMagick's pictures, a scripted stream with alpha.
const std::string kData = std::string(VOSTREL_SOURCE_DIR) + "/tests/loaders/data/";

std::vector<uint32_t> Reference(const std::string& name) {
  const std::string raw = ReadFile(kData + name + ".rgba");
  std::vector<uint32_t> words(raw.size() / 4);
  std::memcpy(words.data(), raw.data(), words.size() * 4);
  return words;
}

class RgbaLoad : public ::testing::Test {
 protected:
  RgbaRig rig;
  void SetUp() override { ASSERT_EQ(1u, YLoader_RegisterBMP(&rig.display)); }
};

TEST_F(RgbaLoad, FixturesMatchTheirReferencePixels) {
  const char* names[] = {"bits1_w13", "bits4_w11", "bits8_w9", "bits24_w7", "topdown_bits24_w7", "v5_bits8_w9"};
  struct Form {
    uint8_t type;
    uint32_t flags;
  } forms[] = {{YVT_XRGB8888, 1}, {YVT_RGB565, 1}, {YVT_RGB888, 1 | Y2DSurfaceRGBA::PREMULTIPLIED}};
  for (int turn = 0; turn < 4; turn += 1) {
    rig.Turn(turn);
    for (const char* name : names)
      for (const Form& form : forms) {
        SCOPED_TRACE(testing::Message() << name << " turn " << turn << " type " << int(form.type));
        const std::vector<uint32_t> reference = Reference(name);
        Y2DSurfaceRGBA s;
        s.LinkYCD(&rig.ycd);
        ASSERT_EQ(0u, s.LoadImage(Widen(kData + name + ".bmp").c_str(), form.type, form.flags));
        EXPECT_EQ(0u, s.lockCount);
        const uint32_t w = s.GetWidth(), h = s.GetHeight();
        ASSERT_EQ(reference.size(), size_t(w) * h);
        for (uint32_t y = 0; y < h; ++y)
          for (uint32_t x = 0; x < w; ++x) {
            const uint32_t ref = reference[y * w + x];
            uint32_t expected = ref & 0xFFFFFF;
            // A 16-bit target keeps the top bits; an opaque premultiplied
            // pixel is stored as colour x 255 / 256 and read back so.
            if (form.type == YVT_RGB565) expected = YPix_Unpack(YVT_RGB565, YPix_Pack(YVT_RGB565, expected));
            if (form.flags & Y2DSurfaceRGBA::PREMULTIPLIED) expected = Premultiply(expected, 255);
            uint32_t c;
            uint8_t a;
            s.GetPixel(x, y, c, a);
            ASSERT_EQ(expected, c) << x << "," << y;
            ASSERT_EQ(ref >> 24, a);
          }
      }
  }
}

// A reader that streams a picture given in code, alpha included.
class ScriptedImage : public ClassYLoaderBase {
 public:
  uint32_t width = 0;
  std::vector<uint32_t> palette;  // sent first when not empty, then one indexed row
  std::vector<uint32_t> words;    // one row of 0xAABBGGRR otherwise
  std::vector<uint8_t> indices;

  uint32_t Start(Y2DSurfaceBase* s, void*, uint32_t, uint8_t type, uint32_t flags) override {
    YLDR_2DCALLBACKINFO info{};
    info.width = width;
    info.height = 1;
    info.indexed = palette.empty() ? 0 : 1;
    info.colorFormat = type;
    info.flags = flags;
    if (uint32_t r = s->LdrOnCreate(&info)) return r;
    if (info.indexed) {
      info.data = palette.data();
      info.dataSize = uint32_t(palette.size() * 4);
      if (uint32_t r = s->LdrOnPaletteStream(&info)) return r;
      info.data = indices.data();
      info.dataSize = width;
    } else {
      info.data = words.data();
      info.dataSize = width * 4;
    }
    return s->LdrOnPixelStream(&info);
  }
};

class RgbaStream : public RgbaLoad {
 protected:
  ScriptedImage* image = nullptr;
  void SetUp() override {
    image = new ScriptedImage;
    ASSERT_EQ(1u, rig.display.RegisterLoader(image));  // the display deletes it
  }
  uint32_t Load(Y2DSurfaceRGBA& s, uint8_t type, uint32_t flags) {
    s.LinkYCD(&rig.ycd);
    return s.LoadImage(nullptr, 0, type, flags);
  }
};

// Nothing is keyed: alpha stays as loaded, black stays black; load flag 32
// stores the premultiplied form.
TEST_F(RgbaStream, AlphaStaysAsLoaded) {
  image->width = 4;
  image->words = {0x80FF8040, 0xFF000000, 0x00123456, 0x01FFFFFF};
  Y2DSurfaceRGBA s;
  ASSERT_EQ(0u, Load(s, YVT_XRGB8888, 1));
  EXPECT_EQ(0x804080FFu, s.pixels[0]);
  EXPECT_EQ(0xFF000000u, s.pixels[1]);
  EXPECT_EQ(0x00563412u, s.pixels[2]);
  ASSERT_EQ(0u, Load(s, YVT_XRGB8888, 1 | Y2DSurfaceRGBA::PREMULTIPLIED));
  EXPECT_EQ(0x21, s.state);
  EXPECT_EQ(0x7F20407Fu, s.pixels[0]);
  EXPECT_EQ(0x00000000u, s.pixels[1]);
  EXPECT_EQ(0xFF000000u, s.pixels[2]);
  EXPECT_EQ(0xFE000000u, s.pixels[3]);
  EXPECT_EQ(0u, s.lockCount);
}

// Flag 16 dithers like the drawing surface's loading does.
TEST_F(RgbaStream, DitheringFollowsTheDrawingSurface) {
  image->width = 16;
  image->words.assign(16, 0xFF090603);
  for (uint8_t type : {YVT_RGB444, YVT_RGB555, YVT_RGB565, YVT_XRGB8888}) {
    Y2DSurfaceRGBA s;
    ASSERT_EQ(0u, Load(s, type, 1 | Y2DSurfaceRGBA::LOAD_DITHER));
    Y2DSurface plain;
    plain.LinkYCD(&rig.ycd);
    ASSERT_EQ(0u, plain.LoadImage(nullptr, 0, type, 1 | Y2DSurface::LOAD_DITHER));
    for (int32_t x = 0; x < 16; ++x) {
      uint32_t c;
      uint8_t a;
      s.GetPixel(x, 0, c, a);
      ASSERT_EQ(plain.GetPixel(x, 0), c) << int(type) << " " << x;
    }
  }
}

TEST_F(RgbaStream, IndexedRowsAndPaletteLimits) {
  image->width = 3;
  image->palette = {0x11223344, 0xFFAABBCC, 0x00000000};
  image->indices = {1, 0, 2};
  Y2DSurfaceRGBA s;
  ASSERT_EQ(0u, Load(s, YVT_XRGB8888, 1));
  EXPECT_EQ(0xFFCCBBAAu, s.pixels[0]);
  EXPECT_EQ(0x11443322u, s.pixels[1]);
  EXPECT_EQ(0u, s.pixels[2]);

  std::vector<uint32_t> entries(16, 0xFF000000);
  YLDR_2DCALLBACKINFO info{};
  info.paletteIndex = 250;
  info.data = entries.data();
  info.dataSize = 16 * 4;
  EXPECT_EQ(0u, s.LdrOnPaletteStream(&info));
  EXPECT_EQ(256u, info.paletteIndex);
  EXPECT_EQ(10u, s.LdrOnPaletteStream(&info));

  // A row for a surface that was never created stops the loader.
  Y2DSurfaceRGBA never;
  never.LinkYCD(&rig.ycd);
  info.width = 1;
  EXPECT_EQ(1u, never.LdrOnPixelStream(&info));
}

TEST_F(RgbaLoad, FileFailures) {
  TempDir dir;
  Y2DSurfaceRGBA s;
  EXPECT_EQ(4u, s.LoadImage(dir.wfile("x.bmp").c_str(), YVT_RGB565, 1)) << "no component block";
  s.LinkYCD(&rig.ycd);
  EXPECT_EQ(7u, s.LoadImage(dir.wfile("missing.bmp").c_str(), YVT_RGB565, 1));
  WriteFile(dir.file("empty.bmp"), "");
  EXPECT_EQ(8u, s.LoadImage(dir.wfile("empty.bmp").c_str(), YVT_RGB565, 1));
  WriteFile(dir.file("text.bmp"), "not a picture");
  EXPECT_EQ(3u, s.LoadImage(dir.wfile("text.bmp").c_str(), YVT_RGB565, 1));
  EXPECT_FALSE(s.IsCreated());
}

}  // namespace
