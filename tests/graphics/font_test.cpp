// Bitmap fonts: grid and proportional builds, glyph lookup, line rules,
// alignment, numbers, character sets and effects, checked against a
// reference that copies glyph pixels one by one.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "font_rig.h"
#include "graphics/ypixelformat.h"

namespace {

using FontTest = FontRig;

TEST_F(FontTest, GridBuildLaysCellsRowByRowAndLeavesGlyphsBeyondTheSheetEmpty) {
  Y2DSurface font;
  Make(font, 128, 16);
  // Makes 48 codes but only 32 cells, two rows of 16 on a 128 x 16 sheet.
  font.SetFontCharacters(32, 79);  // 48 glyphs on a sheet of two rows of 16
  font.SetFontSheetLayout(2, 16);
  font.BuildFont(false, kKey);
  const int16_t* t = Table(font);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t[3], 48);
  // The key is read back in 5:6:5 precision.
  EXPECT_EQ(font.GetColorKey(), kKeyRead);
  for (int i = 0; i < 48; ++i) {
    // Each glyph takes 4 entries after a 4-entry header, holding left, top, right and bottom; for
    // example, glyph 17 is {8, 8, 16, 16}.
    const int16_t* g = t + 4 + 4 * i;
    if (i < 32) {
      EXPECT_EQ(g[0], i % 16 * 8) << i;
      EXPECT_EQ(g[1], i / 16 * 8) << i;
      EXPECT_EQ(g[2], i % 16 * 8 + 8) << i;
      EXPECT_EQ(g[3], i / 16 * 8 + 8) << i;
    } else {
      EXPECT_EQ(g[0] | g[1] | g[2] | g[3], 0) << i;
    }
  }
}

TEST_F(FontTest, ProportionalBuildFollowsTheMarkerRunsRowByRow) {
  Y2DSurface font;
  // Two sheet rows of 12 / 2 = 6 pixels each, with glyph widths marked by runs of non-key pixels
  // on the first line of each row.
  Make(font, 40, 12);
  font.FillRect(nullptr, kKey, 0, 0);
  auto run = [&](int y, int from, int to) {
    for (int x = from; x < to; ++x) font.PutPixel(x, y, 0x123456, 0, 0);
  };
  run(0, 0, 3);
  run(0, 5, 9);
  run(0, 12, 40);  // touches the right border
  run(6, 2, 6);
  font.SetFontCharacters(65, 69);  // five glyphs; the sheet marks four
  font.SetFontSheetLayout(2, -1);
  font.BuildFont(true, kKey);
  const int16_t* t = Table(font);
  ASSERT_NE(t, nullptr);
  // Going by these numbers, a glyph runs from its row's top + 2 to the row's end, and the fifth
  // glyph, which has no marker, stays all zero.
  const tagRECT want[5] = {{0, 2, 3, 6}, {5, 2, 9, 6}, {12, 2, 40, 6}, {2, 8, 6, 12}, {0, 0, 0, 0}};
  for (int i = 0; i < 5; ++i) {
    const int16_t* g = t + 4 + 4 * i;
    EXPECT_EQ(g[0], want[i].left) << i;
    EXPECT_EQ(g[1], want[i].top) << i;
    EXPECT_EQ(g[2], want[i].right) << i;
    EXPECT_EQ(g[3], want[i].bottom) << i;
  }
  // A sheet row of no height finds nothing instead of scanning forever.
  font.SetFontSheetLayout(13, -1);
  font.BuildFont(true, kKey);
  ASSERT_NE(Table(font), nullptr);
  EXPECT_EQ(Table(font)[4 + 2], 0);
}

TEST_F(FontTest, RangesBelowTheirFirstAreEmptyAndHugeRangesAreCapped) {
  Y2DSurface font, dst;
  Make(font, 64, 8);
  Make(dst, 32, 32);
  // A last code below the first builds no table, so height is 0 and drawing changes nothing.
  font.SetFontCharacters(100, 50);
  font.BuildFont(false, kKey);
  EXPECT_EQ(font.glyphs, nullptr);
  EXPECT_EQ(font.GetFontHeight("A"), 0);
  dst.DrawFont(0, 0, &font, "A", 0, 0);
  EXPECT_EQ(dst.GetPixel(0, 0), 0u);
  // A range of 65536 codes is capped at 32767 glyphs.
  font.SetFontCharacters(0, 65535);
  font.BuildFont(false, kKey);
  ASSERT_NE(Table(font), nullptr);
  EXPECT_EQ(Table(font)[3], 32767);
  EXPECT_EQ(Table(font)[2], 0);
}

TEST_F(FontTest, RangeFontDrawsCharactersByCodeAndSkipsThoseWithoutGlyphs) {
  Y2DSurface font, out, ref;
  // Four rows of 16 cells give 64 glyphs; flag 1 used for drawing below is the colour key.
  MakeGridFont(font, 4);  // 32 to 95
  Make(out, 64, 32);
  Make(ref, 64, 32);
  out.DrawFont(3, 4, &font, "A\tB~", 1, 0);  // TAB and '~' (126) have no glyph
  RefLine(ref, "AB", 3, 4);
  EXPECT_EQ(Pixels(out), Pixels(ref));
  // Two glyphs of 8; characters without a glyph add no width.
  EXPECT_EQ(font.GetFontWidth("A\tB~"), 16);
}

// LF, CR and CR LF each end a line, in counting, measuring and drawing.
TEST_F(FontTest, LineBreaksAreCountedMeasuredAndDrawnAlike) {
  Y2DSurface font;
  MakeGridFont(font, 4);
  struct Case {
    const char* text;
    int lines;
    int widest;
  } cases[] = {{"", 0, 0},         {"A", 1, 8},        {"A\n", 1, 8},       {"A\r\nB", 2, 8},
               {"A\nBCD", 2, 24},  {"\n\n", 2, 0},     {"A\rB", 2, 8},      {"A\r", 1, 8},
               {"\r\r", 2, 0},     {"AB\r\rC", 3, 16}, {"A\n\rB", 3, 8},    {"AB\r\n\r\nC", 3, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(font.GetFontHeight(c.text), c.lines * kCell);
    EXPECT_EQ(font.GetFontWidth(c.text), c.widest);
    // Widens each byte into a char16_t.
    std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
    EXPECT_EQ(font.GetFontHeight(wide.c_str()), c.lines * kCell);
  }
  // A null text measures one cell high.
  EXPECT_EQ(font.GetFontHeight(static_cast<const char*>(nullptr)), kCell);

  font.SetFontPadding(0, 3);
  const char* texts[] = {"AB\rCD", "AB\nCD", "AB\r\nCD"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Y2DSurface out, ref;
    Make(out, 40, 40);
    Make(ref, 40, 40);
    out.DrawFont(2, 1, &font, text, 1, 0);
    RefLine(ref, "AB", 2, 1);
    // The second line starts one cell plus the vertical padding of 3 lower.
    RefLine(ref, "CD", 2, 1 + kCell + 3);
    EXPECT_EQ(Pixels(out), Pixels(ref));
  }
}

TEST_F(FontTest, AlignmentTable) {
  Y2DSurface font;
  MakeGridFont(font, 4);
  font.SetFontPadding(1, 2);
  // Padding (1, 2) gives a pen advance of 9 and a line step of 10, but vertical alignment moves by
  // unpadded line heights of 8.
  const int32_t x = 60, y = 40, lh = kCell, step = kCell + 2, adv = kCell + 1;
  struct Case {
    int32_t flags;
    int32_t x1, x2;  // pen of "ABC" and of "D"
    int32_t y1;      // top of the first line
  } cases[] = {
      {0, x, x, y},
      {0x100, x - 3 * adv, x - adv, y},
      {0x200, x - 3 * adv / 2, x - adv / 2, y},
      {0x400, x, x, y - 2 * lh},
      {0x800, x, x, y - lh},
      {0x500, x - 3 * adv, x - adv, y - 2 * lh},
      {0xA00, x - 3 * adv / 2, x - adv / 2, y - lh},
      {0xC00, x, x, y - 2 * lh},  // bottom wins over centre
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Y2DSurface out, ref;
    Make(out, 128, 96);
    Make(ref, 128, 96);
    out.DrawFont(x, y, &font, "ABC\nD", c.flags | 1, 0);
    RefLine(ref, "ABC", c.x1, c.y1, 1);
    RefLine(ref, "D", c.x2, c.y1 + step, 1);
    EXPECT_EQ(Pixels(out), Pixels(ref));
  }
}

TEST_F(FontTest, NumbersDrawLikeTheirText) {
  Y2DSurface font;
  MakeGridFont(font, 4);
  const std::pair<int32_t, const char*> numbers[] = {
      {-305, "-305"}, {0, "0"}, {7, "7"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
  for (const auto& n : numbers) {
    SCOPED_TRACE(n.second);
    Y2DSurface out, ref;
    Make(out, 100, 10);
    Make(ref, 100, 10);
    out.DrawFont(1, 1, &font, n.first, 1, 0);
    RefLine(ref, n.second, 1, 1);
    EXPECT_EQ(Pixels(out), Pixels(ref));
  }
}

TEST_F(FontTest, CharacterSetsPickGlyphsByPosition) {
  Y2DSurface font;
  MakeGridFont(font, 1, 3);  // a sheet of three cells, named by the set
  font.SetFontCharacterSet("XYZ");
  font.BuildFont(false, kKey);
  ASSERT_NE(Table(font), nullptr);
  EXPECT_EQ(Table(font)[3], 3);
  Y2DSurface out, ref;
  Make(out, 40, 10);
  Make(ref, 40, 10);
  // 'q' is not in the set, so it draws nothing and takes no advance, and X lands at pen 8.
  out.DrawFont(0, 0, &font, "ZqX", 1, 0);
  RefGlyph(ref, 2, 0, 0);
  RefGlyph(ref, 0, 8, 0);
  EXPECT_EQ(Pixels(out), Pixels(ref));

  // Codes are matched by their position in the set, whether it is made of bytes or of char16_t.
  const char16_t set[] = {0x3B1, 0x3B2, 'Z', 0};
  font.SetFontCharacterSet(set);
  font.BuildFont(false, kKey);
  const char16_t text[] = {0x3B2, 'Z', 0x3B1, 0};
  Y2DSurface out16, ref16;
  Make(out16, 40, 10);
  Make(ref16, 40, 10);
  out16.DrawFont(0, 0, &font, text, 1, 0);
  RefGlyph(ref16, 1, 0, 0);
  RefGlyph(ref16, 2, 8, 0);
  RefGlyph(ref16, 0, 16, 0);
  EXPECT_EQ(Pixels(out16), Pixels(ref16));
  EXPECT_EQ(font.GetFontWidth(text), 24);
  font.SetFontCharacterSet(static_cast<const char*>(nullptr));
  EXPECT_EQ(font.charset, nullptr);
}

TEST_F(FontTest, EffectsApplyToEveryGlyph) {
  Y2DSurface font, out;
  MakeGridFont(font, 4);
  Make(out, 20, 10);
  // Going by the checked pixels, key pixels stay clear and ink becomes the property colour; "AB"
  // uses glyphs 33 and 34.
  out.DrawFont(0, 0, &font, "AB", 1 | 2, 0x0000FF);  // colour key and fill with red
  for (int i : {33, 34})
    for (int y = 0; y < kCell; ++y)
      for (int x = 0; x < kCell; ++x)
        ASSERT_EQ(out.GetPixel((i - 33) * kCell + x, y), Solid(i, x, y) ? 0x0000F8u : 0u) << i;
}

TEST_F(FontTest, PaddingGoesIntoAnExistingTable) {
  Y2DSurface font;
  MakeGridFont(font, 4);
  font.SetFontPadding(-2, 5);
  EXPECT_EQ(Table(font)[0], -2);
  EXPECT_EQ(Table(font)[1], 5);
  // Each glyph advances 8 - 2, so "AB" measures 12.
  EXPECT_EQ(font.GetFontWidth("AB\nC"), 12);
}

// Sheets, glyph rectangles and positions are all virtual: a turned display
// draws the same picture.
TEST_F(FontTest, TurnedDisplaysDrawTheSameText) {
  std::vector<uint32_t> first;
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    rig.Turn(r);
    Y2DSurface font, out;
    Make(font, 40, 12);
    font.FillRect(nullptr, kKey, 0, 0);
    for (int x : {0, 1, 2, 5, 6, 7, 8}) font.PutPixel(x, 0, 0x808080, 0, 0);  // runs [0,3) and [5,9)
    for (int y = 2; y < 12; ++y) {
      font.PutPixel(y % 3, y, 0xFFFFFF, 0, 0);
      font.PutPixel(5 + y % 4, y, 0x00FF00, 0, 0);
    }
    font.SetFontCharacters('a', 'b');
    font.SetFontSheetLayout(1, -1);
    // The same proportional sheet is built under each orientation and drawn right-aligned; every
    // picture must equal the one drawn with turn 0.
    font.BuildFont(true, kKey);
    Make(out, 30, 20);
    out.DrawFont(29, 3, &font, "ab\nba", 0x100 | 1, 0);
    std::vector<uint32_t> pixels = Pixels(out);
    if (r == 0)
      first = pixels;
    else
      EXPECT_EQ(pixels, first);
  }
}

}  // namespace
