// Word wrap: the break rule on worked examples (a word exactly as wide as
// the line fits on it), capacity of the prepared copy, and random texts
// whose wrapped drawing must match their prepared lines drawn one by one
// with DrawFont, in every horizontal alignment.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "font_rig.h"

namespace {

class WrapTest : public FontRig {
 protected:
  void SetUp() override { MakeGridFont(grid, 8); }  // 32 to 159, every advance 8

  std::string Prepare(Y2DSurface& font, const std::string& text, uint32_t width) {
    std::vector<char> out(text.size() * 2 + 2, '#');
    const uint32_t n = font.PrepareFontWrap(out.data(), text.c_str(), width, static_cast<uint32_t>(out.size()));
    EXPECT_LT(n, out.size());
    return std::string(out.data());
  }
  int32_t Lines(int n) const { return kCell + (n - 1) * (kCell + pad); }
  // The stored pixels as they are (the display is not turned here).
  static std::vector<uint8_t> Raw(Y2DSurface& s) {
    const uint8_t* p = s.Lock(nullptr);
    std::vector<uint8_t> bytes(p, p + static_cast<size_t>(s.pitch) * s.realHeight * (s.bitsPerPixel / 8));
    s.Unlock();
    return bytes;
  }

  // A proportional sheet for the codes 32 to 126, glyph widths 2 to 8, every
  // glyph with some ink (the blank too, so that a misplaced one shows).
  void MakeProportionalFont(Y2DSurface& font) {
    constexpr int kW = 128, kRow = 12;
    std::vector<tagRECT> cells;
    int x = 0, row = 0;
    for (int c = 32; c <= 126; ++c) {
      const int w = 2 + (c * 5) % 7;
      if (x + w > kW) x = 0, ++row;
      cells.push_back(tagRECT{x, row * kRow, x + w, row * kRow + kRow});
      x += w + 1;
    }
    Make(font, kW, static_cast<uint32_t>((row + 1) * kRow));
    font.FillRect(nullptr, kKey, 0, 0);
    for (size_t i = 0; i < cells.size(); ++i) {
      const tagRECT& r = cells[i];
      for (int cx = r.left; cx < r.right; ++cx) {
        font.PutPixel(cx, r.top, 0x404040, 0, 0);  // the marker run
        for (int cy = r.top + 2; cy < r.bottom; ++cy)
          if ((cx * 7 + cy * 3 + static_cast<int>(i)) % 5 < 2) font.PutPixel(cx, cy, InkOf(static_cast<int>(i)), 0, 0);
      }
    }
    font.SetFontCharacters(32, 126);
    font.SetFontSheetLayout(static_cast<uint8_t>(row + 1), -1);
    font.BuildFont(true, kKey);
  }

  Y2DSurface grid;
  int32_t pad = 0;
};

TEST_F(WrapTest, WorkedExamples) {
  struct Case {
    const char* text;
    uint32_t width;
    const char* prepared;
    int lines;
  } cases[] = {
      // The break comes at the fifth letter, whose advance reaches 40, and
      // the blank after it is taken into the first line.
      {"hello world", 40, "hello \nworld", 2},
      // A word exactly as wide as the line fits; at the end of the text no
      // break and no empty line follow it.
      {"world", 40, "world", 1},
      {"world ", 40, "world ", 1},
      {"ab cd ef gh", 40, "ab \ncd \nef \ngh", 4},
      // A word longer than the line breaks after the character that reaches it.
      {"abcdefgh", 40, "abcde\nfgh", 2},
      {"abcdefgh", 36, "abcde\nfgh", 2},
      {"abcdefghijklmnop", 40, "abcde\nfghij\nklmno\np", 4},
      {"hi there", 200, "hi there", 1},
      {"", 40, "", 1},
      // An LF at the wrap point is taken into the wrapped line; a second
      // one stays and gives an empty line. CR and CR LF end lines alike.
      {"hello\nworld", 40, "hello\nworld", 2},
      {"hello\n\nworld", 40, "hello\n\nworld", 3},
      {"hello \n  x", 40, "hello \n  x", 2},
      {"hello\r\nworld", 40, "hello\r\nworld", 2},
      {"hello\rworld", 40, "hello\rworld", 2},
      {"hi\nthere you", 48, "hi\nthere \nyou", 3},
      {"a\rb c", 200, "a\rb c", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Prepare(grid, c.text, c.width), c.prepared);
    EXPECT_EQ(Y2DSurface_GetFontHeightWrap(c.text, c.width, grid.charset, grid.glyphs, false), Lines(c.lines));
    std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
    std::u16string widePrepared(c.prepared, c.prepared + std::char_traits<char>::length(c.prepared));
    std::vector<char16_t> out(wide.size() * 2 + 2);
    grid.PrepareFontWrap(out.data(), wide.c_str(), c.width, static_cast<uint32_t>(out.size()));
    EXPECT_EQ(std::u16string(out.data()), widePrepared);
  }
}

TEST_F(WrapTest, PreparedCopyStaysInsideItsCapacity) {
  char out[16];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(grid.PrepareFontWrap(out, "hello world", 40, 5), 12u);
  EXPECT_STREQ(out, "hell");
  EXPECT_EQ(out[5], '#');
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(grid.PrepareFontWrap(out, "hello world", 40, 0), 12u);
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(grid.PrepareFontWrap(out, "hello world", 40, 12), 12u);
  EXPECT_STREQ(out, "hello \nworl");
  EXPECT_EQ(grid.PrepareFontWrap(out, "hello world", 40, 13), 12u);
  EXPECT_STREQ(out, "hello \nworld");
  EXPECT_EQ(grid.PrepareFontWrap(nullptr, "hello world", 40, 13), 12u);
  EXPECT_EQ(grid.PrepareFontWrap(out, nullptr, 40, 13), 0u);
  EXPECT_STREQ(out, "");
}

TEST_F(WrapTest, LineWidthsStopAtTheLastWholeWord) {
  struct Case {
    const char* text;
    uint32_t n;
    bool whole;
    int32_t width;
  } cases[] = {{"ab cd", 5, false, 16}, {"ab cd", 5, true, 40}, {"abcd", 4, false, 32},
               {" abc", 4, false, 32},  {"\nab c", 5, false, 16}, {"ab", 0, false, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(Y2DSurface_GetFontWidthWrapLine(c.text, c.n, c.n, c.whole, grid.charset, grid.glyphs, false), c.width)
        << c.text << " " << c.whole;
}

// Lines of a prepared copy, split where DrawFont starts new lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r') {
      if (i + 1 < text.size()) lines.emplace_back();
      continue;
    }
    lines.back() += text[i];
  }
  return lines;
}

std::string RandomText(std::mt19937& rng) {
  std::string text;
  const int words = 1 + static_cast<int>(rng() % 14);
  for (int w = 0; w < words; ++w) {
    if (w > 0) {
      const uint32_t s = rng() % 12;
      text += s == 0 ? "\n" : s == 1 ? "\r\n" : s == 2 ? "\r" : " ";
    }
    const int letters = 1 + static_cast<int>(rng() % 11);
    for (int k = 0; k < letters; ++k) text += static_cast<char>(rng() % 3 == 0 ? '!' + rng() % 30 : 'a' + rng() % 26);
  }
  return text;
}

TEST_F(WrapTest, WrappedDrawingMatchesThePreparedLinesDrawnOneByOne) {
  Y2DSurface font;
  MakeProportionalFont(font);
  ASSERT_NE(font.glyphs, nullptr);
  const auto* table = static_cast<const int16_t*>(font.glyphs);
  ASSERT_EQ(table[3], 95);
  ASSERT_GT(table[4 + 4 * 94 + 2], 0);  // the last glyph was found
  std::mt19937 rng(2024);
  for (int n = 0; n < 150; ++n) {
    const std::string text = RandomText(rng);
    const uint32_t width = 10 + rng() % 90;
    const int32_t flags = (n % 3 == 0 ? 0 : n % 3 == 1 ? 0x100 : 0x200) | 1;
    pad = static_cast<int32_t>(n % 4);
    font.SetFontPadding(static_cast<int32_t>(n % 3), pad);
    SCOPED_TRACE(testing::Message() << "\"" << text << "\" width " << width << " flags " << flags);
    const std::vector<std::string> lines = SplitLines(Prepare(font, text, width));
    const int32_t lh = table[7] - table[5];
    const int32_t x = (flags & 0x300) ? 100 : 2, y = 3;
    Y2DSurface wrapped, oneByOne;
    Make(wrapped, 200, 160);
    Make(oneByOne, 200, 160);
    wrapped.DrawFontWrap(x, y, &font, text.c_str(), width, flags, 0);
    for (size_t k = 0; k < lines.size(); ++k) {
      std::string line = lines[k];
      while (!line.empty() && line.back() == ' ') line.pop_back();  // trailing blanks are never drawn
      oneByOne.DrawFont(x, y + static_cast<int32_t>(k) * (lh + pad), &font, line.c_str(), flags, 0);
    }
    ASSERT_EQ(Raw(wrapped), Raw(oneByOne));
    const int32_t height = Y2DSurface_GetFontHeightWrap(text.c_str(), width, font.charset, font.glyphs, false);
    ASSERT_EQ(height, lh + static_cast<int32_t>(lines.size() - 1) * (lh + pad));
    // Bottom alignment is the same drawing moved up by that height.
    Y2DSurface bottom;
    Make(bottom, 200, 160);
    bottom.DrawFontWrap(x, y + height, &font, text.c_str(), width, flags | 0x400, 0);
    ASSERT_EQ(Raw(bottom), Raw(wrapped));
  }
}

TEST_F(WrapTest, DrawingNeedsACreatedFontWithATable) {
  Y2DSurface out, blank;
  Make(out, 16, 16);
  out.DrawFontWrap(0, 0, &blank, "ab", 40, 1, 0);
  out.DrawFontWrap(0, 0, nullptr, "ab", 40, 1, 0);
  Make(blank, 8, 8);
  out.DrawFontWrap(0, 0, &blank, "ab", 40, 1, 0);
  out.DrawFontWrap(0, 0, &grid, static_cast<const char*>(nullptr), 40, 1, 0);
  EXPECT_EQ(out.GetPixel(0, 0), 0u);
  out.DrawFontWrap(0, 0, &grid, "!", 40, 1, 0);
  EXPECT_EQ(out.GetPixel(0, 0), InkOf(1) & 0xF8FCF8);
}

}  // namespace
