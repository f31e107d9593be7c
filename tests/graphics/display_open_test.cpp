// Opening and closing the display on the host framebuffer stand-in: modes
// and buffer types, the result codes of every failure, the kernel table,
// the lights, the internal font, and a first frame that reaches the screen.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/render/yrender.h"
#include "graphics/yinternalfont.h"
#include "graphics/ypixelformat.h"
#include "platform/chelper.h"
#include "tools/fontsheet.h"
#include "display_rig.h"

namespace {

// The default host is a 320 x 240 panel at 16 bits.
TEST(DisplayOpen, DefaultModeGivesASixteenBitBufferWithEverythingReady) {
  HostDisplay host;
  ASSERT_EQ(host.Open(), 0u);
  ClassYDisplay& d = host.display;
  EXPECT_EQ(d.nativeType, YVT_RGB565);
  EXPECT_EQ(d.bufferType, YVT_RGB565);
  EXPECT_EQ(d.bitsPerPixel, 16);
  EXPECT_EQ(d.width, 320u);
  EXPECT_EQ(d.height, 240u);
  // The panel's byte steps are 2 per pixel and 640 per row.
  EXPECT_EQ(d.physicalXStep, 2u);
  EXPECT_EQ(d.physicalPitch, 640u);
  EXPECT_TRUE(d.buffer.IsCreated());
  EXPECT_EQ(d.buffer.GetWidth(), 320u);
  // No separate native surface is made when the buffer already has the panel's type.
  EXPECT_FALSE(d.nativeSurface.IsCreated());
  // Exactly one framebuffer mapping is held while the display is open.
  EXPECT_EQ(ycHostDspMappings(), 1u);
  SCOPED_TRACE("flip rectangle, 3D defaults");
  EXPECT_EQ(d.flipRect.right, 320);
  EXPECT_EQ(d.flipRect.bottom, 240);
  EXPECT_EQ(d.perspective, 240u);
  EXPECT_EQ(d.shading, 1024u);
  // Indices 0, 5, 10 and 15 form the diagonal of a 4 x 4 matrix; they hold 4096, and every other
  // entry holds 0.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(d.worldMatrix[i], (i % 5 == 0) ? 4096 : 0) << i;
}

TEST(DisplayOpen, KernelTableHoldsTheBufferDepthsKernels) {
  HostDisplay host;
  ASSERT_EQ(host.Open(), 0u);
  ASSERT_NE(host.display.blitTable, nullptr);
  // Filled by the same 16-bit getters, so the display must hold exactly these kernels for a 16-bit
  // buffer.
  YRDR_BLITTABLE expected{};
  YRender_Get_BltFast16(expected.fast);
  YRender_Get_BltFlip16(expected.flip);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(host.display.blitTable->fast[i], expected.fast[i]) << i;
    EXPECT_EQ(host.display.blitTable->flip[i], expected.flip[i]) << i;
  }
  // Entry 1 is non-null, so the loop cannot pass by comparing two empty tables.
  EXPECT_NE(host.display.blitTable->fast[1], nullptr);
}

TEST(DisplayOpen, LightsStartOffWithOnlyLightZeroColoured) {
  HostDisplay host;
  ASSERT_EQ(host.Open(), 0u);
  const YLIGHTSOURCE* lights = host.display.lights;
  ASSERT_NE(lights, nullptr);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(lights[i].enabled, 0) << i;
    EXPECT_EQ(lights[i].x, 0);
    EXPECT_EQ(lights[i].y, 0);
    // Every light starts at z -65536 with zero x and y; only light 0 has 0xFFFFFF as its second
    // colour.
    EXPECT_EQ(lights[i].z, -65536);
    EXPECT_EQ(lights[i].colour1, 0u);
    EXPECT_EQ(lights[i].colour2, i == 0 ? 0xFFFFFFu : 0u);
  }
}

// Drawing-buffer type from the panel depth and the configured type.
TEST(DisplayOpen, BufferTypeFollowsTheConfigurationAndThePanel) {
  struct Case {
    uint32_t bits;
    uint8_t configured;
    uint8_t native, buffer;
    bool nativeSurface;
  } cases[] = {
      {16, 32, 4, 4, false}, {16, 3, 4, 4, false}, {16, 5, 4, 6, true}, {16, 1, 4, 1, true}, {16, 2, 4, 2, true},
      {24, 32, 5, 6, true},  {32, 32, 6, 6, false}, {8, 32, 1, 1, false}, {32, 4, 6, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, configured " << int(c.configured));
    HostDisplay host(320, 240, c.bits);
    host.config.bufferType = c.configured;
    ASSERT_EQ(host.Open(), 0u);
    EXPECT_EQ(host.display.nativeType, c.native);
    EXPECT_EQ(host.display.bufferType, c.buffer);
    EXPECT_EQ(host.display.buffer.videoType, c.buffer);
    EXPECT_EQ(host.display.nativeSurface.IsCreated(), c.nativeSurface);
    if (c.nativeSurface) {
      EXPECT_EQ(host.display.nativeSurface.videoType, c.native);
    }
    // The internal font is made in the buffer's type.
    EXPECT_EQ(host.display.font.videoType, c.buffer);
  }
}

TEST(DisplayOpen, EveryFailureAnswersItsCodeAndLeavesTheDisplayClosed) {
  struct Case {
    const char* what;
    uint32_t bits;
    uint32_t failures;
    uint8_t orientation;
    uint32_t result;
  } cases[] = {
      {"no platform display", 16, YC_HOSTDSP_FAIL_CREATE, 0, 1},
      {"screen information refused", 16, YC_HOSTDSP_FAIL_PROBE, 0, 5},
      {"frame memory not mapped", 16, YC_HOSTDSP_FAIL_MAP, 0, 5},
      {"depth the platform refuses", 12, 0, 0, 5},
      {"depth below a byte", 4, 0, 0, 5},
      {"orientation code refused", 16, 0, 9, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostDisplay host(320, 240, c.bits);
    // Makes the host fail at the listed steps; passing 0 clears the failures.
    ycHostDspFail(c.failures);
    host.config.orientation = c.orientation;
    EXPECT_EQ(host.Open(), c.result);
    // A failed open leaves nothing behind: no buffer type, buffer, lights, kernel table or
    // mapping.
    EXPECT_EQ(host.display.bufferType, 0);
    EXPECT_FALSE(host.display.buffer.IsCreated());
    EXPECT_EQ(host.display.lights, nullptr);
    EXPECT_EQ(host.display.blitTable, nullptr);
    EXPECT_EQ(ycHostDspMappings(), 0u);
    ycHostDspFail(0);
    // The same display opens once the fault is gone.
    if (c.failures != 0) {
      EXPECT_EQ(host.Open(), 0u);
    }
  }
}

TEST(DisplayOpen, NoInstanceOrNoWindowAnswersFour) {
  HostDisplay host;
  // A null instance, a window of 0 or a null ycd each answers 4 before any mapping is made.
  EXPECT_EQ(host.display.Open(nullptr, nullptr, &host.ycd), 4u);
  host.instance.window = 0;
  EXPECT_EQ(host.Open(), 4u);
  host.instance.window = 3;
  EXPECT_EQ(host.display.Open(&host.instance, nullptr, nullptr), 4u);
  EXPECT_EQ(ycHostDspMappings(), 0u);
}

// A platform failure the table does not list is still a failure: the
// display has already been closed when the code is mapped.
TEST(DisplayOpen, UnlistedPlatformCodesMapToFailure) {
  // With the display's error table and a count of 5, platform codes 0 to 3 map to 2, 3, 1 and 5,
  // and every other code checked, including -1, maps to 1.
  const int32_t expected[] = {2, 3, 1, 5, 1, 1, 1, 1, 1};  // platform codes 0 to 8
  for (int32_t code = 0; code < 9; ++code)
    EXPECT_EQ(ycExMapError(code, kYDisplayOpenErrors, 5), expected[code]) << code;
  EXPECT_EQ(ycExMapError(-1, kYDisplayOpenErrors, 5), 1);
}

TEST(DisplayOpen, OpeningTwiceReusesThePlatformDisplay) {
  HostDisplay host;
  ASSERT_EQ(host.Open(), 0u);
  YC_DISPLAYOBJ* first = host.display.platformDisplay;
  ASSERT_EQ(host.Open(), 0u);
  // The second Open keeps the same platform display and its single mapping.
  EXPECT_EQ(host.display.platformDisplay, first);
  EXPECT_EQ(ycHostDspMappings(), 1u);
}

TEST(DisplayOpen, CloseFreesListedSurfacesAndIsSafeTwice) {
  HostDisplay host;
  ASSERT_EQ(host.Open(), 0u);
  Y2DSurface sprite;
  sprite.LinkYCD(&host.ycd);
  // Surfaces linked to the ycd are freed by Close along with the font.
  ASSERT_EQ(sprite.Create(8, 8, YVT_RGB565, 1), 0u);
  host.display.Close();
  EXPECT_FALSE(sprite.IsCreated());
  EXPECT_FALSE(host.display.font.IsCreated());
  EXPECT_EQ(host.display.bufferType, 0);
  EXPECT_EQ(ycHostDspMappings(), 0u);
  // A second Close on a closed display leaves it closed.
  host.display.Close();
  EXPECT_EQ(host.display.bufferType, 0);
}

TEST(DisplayOpen, DestructionClosesTheDisplay) {
  {
    HostDisplay host;
    ASSERT_EQ(host.Open(), 0u);
    EXPECT_EQ(ycHostDspMappings(), 1u);
  }
  // HostDisplay's destructor has released the mapping.
  EXPECT_EQ(ycHostDspMappings(), 0u);
}

TEST(DisplayOpen, FrameworkFlagsSkipTheFontAndCopyTheScreenBack) {
  HostDisplay host;
  // Flag 0x08 skips making the internal font.
  host.framework.flags = 0x08;
  ASSERT_EQ(host.Open(), 0u);
  EXPECT_FALSE(host.display.font.IsCreated());
  host.display.buffer.FillRect(nullptr, 0x0000FF, 0, 0);  // red
  host.display.Flip(false);
  // Flag 0x10 copies the screen into the new buffer. The red fill passed through 5:6:5, so 0xFF
  // comes back as 0xF8.
  host.framework.flags = 0x10;
  ASSERT_EQ(host.Open(), 0u);  // a fresh buffer, then the screen copied into it
  EXPECT_TRUE(host.display.font.IsCreated());
  EXPECT_EQ(host.display.buffer.GetPixel(0, 0), 0x0000F8u);
  EXPECT_EQ(host.display.buffer.GetPixel(319, 239), 0x0000F8u);
}

// Builds the sheet image from the text source in the source tree. A build failure fails the test
// with its message, and the image is still returned.
std::vector<uint8_t> SheetFromSource() {
  std::ifstream in(std::string(VOSTREL_SOURCE_DIR) + "/graphics/yinternalfont.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(fontsheet::Build(text.str(), image, error)) << error;
  return image;
}

TEST(InternalFont, EmbeddedSheetIsInStepWithItsSource) {
  std::vector<uint8_t> source = SheetFromSource();
  ASSERT_EQ(source.size(), kInternalFontBytes);
  ClassYMemory memory;
  std::vector<uint8_t> expanded(kInternalFontBytes);
  uint32_t count = kInternalFontBytes;
  // UnCompress answers 1 on success and sets count to the bytes produced, which must equal the
  // sheet size exactly.
  ASSERT_EQ(memory.UnCompress(expanded.data(), count, yinternalfont, yinternalfontSize), 1u);
  EXPECT_EQ(count, kInternalFontBytes);
  EXPECT_EQ(expanded, source) << "run tools/fontpack on graphics/yinternalfont.txt";
}

// The glyph rectangles of the sheet, found from its marker lines directly.
std::vector<tagRECT> MarkedGlyphs(const std::vector<uint8_t>& sheet) {
  // The top row of each band of kRowHeight rows is a marker line. Each run of non-clear marker
  // pixels gives one glyph, whose box starts two rows below the band's top and ends with the band.
  std::vector<tagRECT> glyphs;
  for (int top = 0; top < fontsheet::kHeight; top += fontsheet::kRowHeight)
    for (int x = 0; x < fontsheet::kWidth;) {
      if (fontsheet::Pixel(sheet, x, top) == fontsheet::kClear) {
        ++x;
        continue;
      }
      int right = x;
      while (right < fontsheet::kWidth && fontsheet::Pixel(sheet, right, top) != fontsheet::kClear) ++right;
      glyphs.push_back(tagRECT{x, top + 2, right, top + fontsheet::kRowHeight});
      x = right;
    }
  return glyphs;
}

TEST(InternalFont, ProportionalBuildFindsAllNinetyNineGlyphs) {
  const std::vector<tagRECT> marked = MarkedGlyphs(SheetFromSource());
  ASSERT_EQ(marked.size(), 99u);
  // Two buffer types, 32 and 1; the glyph table must come out the same for both.
  for (uint8_t bufferType : {32, 1}) {
    SCOPED_TRACE(int(bufferType));
    HostDisplay host;
    host.config.bufferType = bufferType;
    ASSERT_EQ(host.Open(), 0u);
    const auto* table = static_cast<const int16_t*>(host.display.font.glyphs);
    ASSERT_NE(table, nullptr);
    // table[2] holds the first character code, 32, and table[3] the glyph count. Each glyph
    // follows from index 4 as left, top, right and bottom.
    EXPECT_EQ(table[2], 32);
    ASSERT_EQ(table[3], 99);
    for (int i = 0; i < 99; ++i) {
      const int16_t* g = table + 4 + 4 * i;
      EXPECT_EQ(tagRECT({g[0], g[1], g[2], g[3]}), marked[i]) << "glyph " << i;
    }
  }
}

TEST(InternalFont, SheetsOfAnyOtherSizeAreRefused) {
  HostDisplay host;
  ASSERT_EQ(host.Open(), 0u);
  Y2DSurface font;
  auto pack = [&](uint32_t bytes) {
    std::vector<uint8_t> image(bytes);
    // The values cycle through 0 to 12, so the image has a pattern to compress.
    for (uint32_t i = 0; i < bytes; ++i) image[i] = static_cast<uint8_t>(i * 7 % 13);
    std::vector<uint8_t> packed(bytes + 64);
    uint32_t size = static_cast<uint32_t>(packed.size());
    // Compress answers 1 on success and shrinks size to the packed length.
    EXPECT_EQ(host.memory.Compress(packed.data(), size, image.data(), bytes), 1u);
    packed.resize(size);
    return packed;
  };
  auto make = [&](const std::vector<uint8_t>& packed) {
    return YDisplay_CreateFontFromSheet(&host.display, &font, &host.memory, 1, false, packed.data(),
                                        static_cast<uint32_t>(packed.size()));
  };
  // Only a sheet that unpacks to exactly kInternalFontBytes answers 0. One byte more or less, a
  // truncated stream or eight zero bytes each answer 1.
  EXPECT_EQ(make(pack(kInternalFontBytes)), 0u);
  EXPECT_EQ(make(pack(kInternalFontBytes + 1)), 1u);
  EXPECT_EQ(make(pack(kInternalFontBytes - 1)), 1u);
  std::vector<uint8_t> cut = pack(kInternalFontBytes);
  cut.resize(cut.size() / 2);
  EXPECT_EQ(make(cut), 1u);
  EXPECT_EQ(make(std::vector<uint8_t>(8, 0)), 1u);
}

// The frame of the done test: text in the internal font and a sprite,
// flipped, found on the panel where a person would see them.
class FirstFrame : public testing::TestWithParam<int> {};

TEST_P(FirstFrame, TextAndSpriteReachTheScreen) {
  // The orientation code, 0 to 3.
  const uint32_t r = static_cast<uint32_t>(GetParam());
  const std::vector<uint8_t> sheet = SheetFromSource();
  const std::vector<tagRECT> glyphs = MarkedGlyphs(sheet);
  HostDisplay host;
  host.config.orientation = static_cast<uint8_t>(r);
  ASSERT_EQ(host.Open(), 0u);
  ClassYDisplay& d = host.display;
  Y2DSurface& buffer = d.buffer;
  // Written as 0x00BBGGRR; on the 16-bit panel these read back as 0x001F, 0xF800 and 0x07E0.
  constexpr uint32_t kBlue = 0xFF0000, kRed = 0x0000FF, kGreen = 0x00FF00;
  buffer.FillRect(nullptr, kBlue, 0, 0);

  const char* text = "Vostrel 42!";
  const int32_t tx = 12, ty = 20;
  buffer.DrawFont(tx, ty, &d.font, text, 1, 0);

  Y2DSurface sprite;
  sprite.LinkYCD(&host.ycd);
  ASSERT_EQ(sprite.Create(16, 12, d.bufferType, 1), 0u);
  sprite.FillRect(nullptr, kRed, 0, 0);
  tagRECT inner{4, 4, 12, 8};
  sprite.FillRect(&inner, kGreen, 0, 0);
  const int32_t sx = 150, sy = 90;
  // A null source rectangle copies the whole 16 x 12 sprite.
  buffer.BltFast(sx, sy, &sprite, nullptr, 0, 0);
  d.Flip(false);

  const int32_t W = static_cast<int32_t>(ycHostDspWidth()), H = static_cast<int32_t>(ycHostDspHeight());
  auto screen = [&](int32_t x, int32_t y) {
    int32_t px, py;
    HostDisplay::Reference(r, x, y, W, H, px, py);
    return HostDisplay::Panel(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
  };
  const uint32_t blue = 0x001F, red = 0xF800, green = 0x07E0, white = 0xFFFF, black = 0x0000;
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const bool in = x >= 4 && x < 12 && y >= 4 && y < 8;
      ASSERT_EQ(screen(sx + x, sy + y), in ? green : red) << x << "," << y;
    }
  // The pixel just left of the sprite and the one just past its bottom-right corner show the
  // background.
  EXPECT_EQ(screen(sx - 1, sy), blue);
  EXPECT_EQ(screen(sx + 16, sy + 11), blue);

  int32_t pen = tx;
  uint32_t inkSeen = 0;
  for (const char* c = text; *c != 0; ++c) {
    // Glyphs are stored from character 32, so 'V' (86) is glyph 54.
    const tagRECT& g = glyphs[static_cast<unsigned char>(*c) - 32];
    for (int32_t y = g.top; y < g.bottom; ++y)
      for (int32_t x = g.left; x < g.right; ++x) {
        const uint8_t v = fontsheet::Pixel(sheet, x, y);
        // Ink shows white, shadow shows black, and every other sheet pixel lets the blue
        // background through.
        const uint32_t want = v == fontsheet::kInk ? white : v == fontsheet::kShadow ? black : blue;
        inkSeen += v == fontsheet::kInk;
        ASSERT_EQ(screen(pen + x - g.left, ty + y - g.top), want) << "'" << *c << "' at " << x << "," << y;
      }
    // The pen moves by the glyph's width, with no gap between glyphs.
    pen += g.right - g.left;
  }
  // Makes sure the loop cannot pass on a string that drew no ink.
  EXPECT_GT(inkSeen, 50u);
  // Just past the last glyph, the background shows again.
  EXPECT_EQ(screen(pen, ty + 5), blue);
}

// One frame for each of the four turns.
INSTANTIATE_TEST_SUITE_P(Orientations, FirstFrame, testing::Values(0, 1, 2, 3));

}  // namespace
