// Surface orientation change: a drawing surface with a key, a font, a
// palette, a clip rectangle and a collision mask, and a premultiplied RGBA
// surface with a mask, turned a quarter at a time through all four
// orientations, keep everything in virtual coordinates and end with the same
// bytes they started with; a turn that is none changes nothing; the display's
// own ChangeOrientation drives the same on an opened host display.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display_rig.h"
#include "rgba_rig.h"

namespace {

// Everything a surface shows in virtual coordinates.
struct Picture {
  std::vector<uint32_t> colours, masks;
  tagRECT clip{};
  uint32_t width = 0, height = 0;
  bool operator==(const Picture& o) const {
    return colours == o.colours && masks == o.masks && clip.left == o.clip.left && clip.top == o.clip.top &&
           clip.right == o.clip.right && clip.bottom == o.clip.bottom && width == o.width && height == o.height;
  }
};

// A drawing surface shows its colours; an RGBA surface is compared by its
// stored words, which nothing converts.
uint32_t Shown(RgbaRig&, Y2DSurface& s, int32_t x, int32_t y) { return s.GetPixel(x, y); }
uint32_t Shown(RgbaRig& rig, Y2DSurfaceRGBA& s, int32_t x, int32_t y) { return WordAt(rig, s, x, y); }

template <class Surface>
Picture Take(RgbaRig& rig, Surface& s) {
  Picture p;
  p.width = s.GetWidth();
  p.height = s.GetHeight();
  s.GetClipper(&p.clip);
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x < p.width; ++x) {
      p.colours.push_back(Shown(rig, s, x, y));
      p.masks.push_back(s.mask != nullptr && MaskAt(rig, s, x, y));
    }
  return p;
}

std::vector<uint8_t> Bytes(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  return std::vector<uint8_t>(b, b + n);
}

// A text drawn with the font, as a picture in virtual coordinates.
std::vector<uint32_t> Text(RgbaRig& rig, Y2DSurface& font) {
  Y2DSurface page;
  rig.Make(page, 40, 12, YVT_RGB565);
  page.DrawFont(1, 1, &font, "BADCAB", 1, 0);
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 40; ++x) out.push_back(page.GetPixel(x, y));
  return out;
}

class Turn : public ::testing::Test {
 protected:
  RgbaRig rig;
  Y2DSurface sheet;
  Y2DSurfaceRGBA alpha;

  void SetUp() override {
    rig.Make(sheet, 40, 30, YVT_RGB565);
    FillRandom(sheet, 31);
    sheet.SetColorKey(0xF800F8);
    for (int32_t i = 0; i < 40; ++i) sheet.PutPixel(i, (i * 7) % 30, 0xF800F8, 0, 0);  // holes in the mask
    sheet.SetFontCharacters('A', 'D');
    sheet.SetFontSheetLayout(1, 4);
    sheet.BuildFont(false, sheet.GetColorKey());
    sheet.palette[7] = 0x00ABCDEF;
    const tagRECT clip{2, 3, 35, 28};
    sheet.SetClipper(&clip);
    sheet.BuildTableMask(100);

    rig.Make(alpha, 40, 30, YVT_RGB565, 1 | Y2DSurfaceRGBA::PREMULTIPLIED);
    FillRandom(alpha, 32);
    const tagRECT part{1, 0, 39, 29};
    alpha.SetClipper(&part);
    alpha.BuildTableMask(90);
    ASSERT_NE(nullptr, sheet.mask);
    ASSERT_NE(nullptr, alpha.mask);
  }
  void TurnTo(int r) {
    int32_t previous[3];
    std::memcpy(previous, rig.Current(), sizeof previous);
    rig.Turn(r);
    sheet.OnChangeOrientation(previous);
    alpha.OnChangeOrientation(previous);
  }
};

TEST_F(Turn, FourQuarterTurnsKeepEveryPixelKeyFontAndMask) {
  const Picture sheetBefore = Take(rig, sheet), alphaBefore = Take(rig, alpha);
  const std::vector<uint32_t> text = Text(rig, sheet);
  const int16_t glyphCount = static_cast<int16_t*>(sheet.glyphs)[3];
  const std::vector<uint8_t> glyphs = Bytes(sheet.glyphs, glyphCount * 8 + 8);
  const std::vector<uint8_t> sheetPixels = Bytes(sheet.pixels, sheet.pitch * sheet.realHeight * 2);
  const std::vector<uint8_t> sheetMask = Bytes(sheet.mask, 30 * 2 * 4);
  const std::vector<uint8_t> alphaPixels = Bytes(alpha.pixels, alpha.pitch * alpha.realHeight * 4);
  const std::vector<uint8_t> alphaMask = Bytes(alpha.mask, 30 * 2 * 4);
  const uint32_t key = sheet.colorKey, flags = sheet.createFlags;
  Y2DSurfaceBase* const* list = rig.display.surfaces;
  ASSERT_EQ(&sheet, list[0]);
  ASSERT_EQ(&alpha, list[1]);

  for (int r : {1, 2, 3, 0}) {
    SCOPED_TRACE(r);
    TurnTo(r);
    ASSERT_TRUE(sheet.IsCreated());
    ASSERT_TRUE(alpha.IsCreated());
    EXPECT_EQ(r % 2 ? 30u : 40u, sheet.realWidth);
    EXPECT_EQ(r % 2 ? 40u : 30u, alpha.realHeight);
    EXPECT_TRUE(Take(rig, sheet) == sheetBefore);
    EXPECT_TRUE(Take(rig, alpha) == alphaBefore);
    EXPECT_EQ(key, sheet.colorKey);
    EXPECT_EQ(flags, sheet.createFlags);
    EXPECT_EQ(glyphs, Bytes(sheet.glyphs, glyphCount * 8 + 8));
    EXPECT_EQ('A', sheet.firstChar);
    EXPECT_EQ(4, sheet.sheetPerRow);
    EXPECT_EQ(0x00ABCDEFu, sheet.palette[7]);
    EXPECT_EQ(text, Text(rig, sheet));
    EXPECT_TRUE(alpha.IsPremultiplied());
    EXPECT_EQ(YVT_RGB565, alpha.targetType);
    EXPECT_EQ(0u, sheet.lockCount + alpha.lockCount);
    // The same objects at the same places of the list, and nothing else there.
    EXPECT_EQ(&sheet, rig.display.surfaces[0]);
    EXPECT_EQ(&alpha, rig.display.surfaces[1]);
    for (uint32_t i = 2; i < rig.display.surfaceCapacity; ++i) EXPECT_EQ(nullptr, rig.display.surfaces[i]);
  }
  // Back where they started: the very same bytes.
  EXPECT_EQ(sheetPixels, Bytes(sheet.pixels, sheet.pitch * sheet.realHeight * 2));
  EXPECT_EQ(sheetMask, Bytes(sheet.mask, 30 * 2 * 4));
  EXPECT_EQ(alphaPixels, Bytes(alpha.pixels, alpha.pitch * alpha.realHeight * 4));
  EXPECT_EQ(alphaMask, Bytes(alpha.mask, 30 * 2 * 4));
}

// A half turn keeps the stored size and mirrors the memory both ways.
TEST_F(Turn, HalfTurnMirrorsTheStoredPixels) {
  const Picture before = Take(rig, sheet);
  TurnTo(2);
  EXPECT_EQ(40u, sheet.realWidth);
  EXPECT_TRUE(Take(rig, sheet) == before);
  // Virtual (0, 0) now lies at the far corner of the memory.
  uint32_t* words = alpha.pixels;
  EXPECT_EQ(words[29 * alpha.pitch + 39], WordAt(rig, alpha, 0, 0));
}

TEST_F(Turn, NoTurnChangesNothing) {
  const uint8_t* pixels = sheet.pixels;
  const uint32_t* words = alpha.pixels;
  const uint8_t* mask = sheet.mask;
  sheet.OnChangeOrientation(rig.Current());
  alpha.OnChangeOrientation(rig.Current());
  EXPECT_EQ(pixels, sheet.pixels);
  EXPECT_EQ(words, alpha.pixels);
  EXPECT_EQ(mask, sheet.mask);
}

// A surface without pixels is freed; so is one the display does not list,
// which could not be put back in its place.
TEST_F(Turn, SurfacesThatCannotBeRelaidEndFreed) {
  Y2DSurface never;
  never.LinkYCD(&rig.ycd);
  ASSERT_EQ(1u, rig.display.HandleSurfList(&alpha, false));
  int32_t previous[3];
  std::memcpy(previous, rig.Current(), sizeof previous);
  rig.Turn(1);
  never.OnChangeOrientation(previous);
  alpha.OnChangeOrientation(previous);
  EXPECT_FALSE(never.IsCreated());
  EXPECT_FALSE(alpha.IsCreated());
  EXPECT_EQ(nullptr, alpha.pixels);
  for (uint32_t i = 1; i < rig.display.surfaceCapacity; ++i) EXPECT_EQ(nullptr, rig.display.surfaces[i]);
  sheet.OnChangeOrientation(previous);
  EXPECT_TRUE(sheet.IsCreated());
}

// The display drives the same through ChangeOrientation: every listed
// surface, the internal font included, still shows what it showed, and a
// premultiplied surface blits the same picture onto the new buffer.
TEST(TurnOnTheDisplay, ChangeOrientationKeepsTheListedSurfaces) {
  HostDisplay host;
  ASSERT_EQ(0u, host.Open());
  RgbaRig view;  // only its mapping helpers, kept in step with the display
  Y2DSurfaceRGBA logo;
  logo.LinkYCD(&host.ycd);
  ASSERT_EQ(0u, logo.Create(21, 13, YVT_RGB565, 1 | Y2DSurfaceRGBA::PREMULTIPLIED));
  FillRandom(logo, 5);
  logo.BuildTableMask(128);
  Y2DSurface& buffer = host.display.buffer;

  auto frame = [&]() {
    buffer.FillRect(nullptr, 0x336699, 0, 0);
    EXPECT_EQ(0, buffer.BltFast(4, 3, &logo, nullptr, 0, 0));
    buffer.DrawFont(30, 20, &host.display.font, "Turn 42", 1, 0);
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 120; ++x) out.push_back(buffer.GetPixel(x, y));
    return out;
  };
  auto logoMask = [&]() {
    std::vector<uint32_t> bits;
    view.display.axesSwapped = host.display.axesSwapped;
    view.display.xSign = host.display.xSign;
    view.display.ySign = host.display.ySign;
    for (int32_t y = 0; y < 13; ++y)
      for (int32_t x = 0; x < 21; ++x) bits.push_back(MaskAt(view, logo, x, y));
    return bits;
  };
  const std::vector<uint32_t> upright = frame(), mask = logoMask();
  const std::vector<uint8_t> words = Bytes(logo.pixels, logo.pitch * logo.realHeight * 4);
  for (uint8_t r : {1, 2, 3, 0}) {
    SCOPED_TRACE(int(r));
    ASSERT_EQ(1u, host.display.ChangeOrientation(r));
    EXPECT_EQ(21u, logo.GetWidth());
    EXPECT_EQ(mask, logoMask());
    EXPECT_EQ(upright, frame());
  }
  EXPECT_EQ(words, Bytes(logo.pixels, logo.pitch * logo.realHeight * 4));
}

}  // namespace
