// The on-screen keyboard pictures: the layouts against their written rows,
// the nine-slice key face against a reference mapping of every pixel, the
// labels (one key wherever the cursor is on it, no key, out of range), the
// sliding picture, and the two built pictures by hash.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/gfx_rig.h"

namespace {

std::string Row(std::initializer_list<int> head, const std::string& text, std::initializer_list<int> tail) {
  std::string s;
  for (int c : head) s.push_back(static_cast<char>(c));
  s += text;
  for (int c : tail) s.push_back(static_cast<char>(c));
  return s;
}

std::string Spaces() { return std::string(6, '\0') + std::string(16, ' ') + std::string(5, '\0'); }

TEST(GameKeyboard, LayoutsAreTheWrittenRows) {
  const std::string lower[5] = {
      Row({7, 7}, "11223344556677889900--", {8, 8, 8}), Row({9, 9, 9}, "qqwweerrttyyuuiioopp==''", {}),
      Row({12, 12, 12, 12}, "aassddffgghhjjkkll", {10, 10, 10, 10, 10}),
      Row({11, 11, 11, 11, 11}, "zzxxccvvbbnnmm,,..;;//", {}), Spaces()};
  const std::string upper[5] = {
      Row({7, 7}, "!!@@##$$%%^^&&**(())__", {8, 8, 8}), Row({9, 9, 9}, "QQWWEERRTTYYUUIIOOPP++~~", {}),
      Row({12, 12, 12, 12}, "AASSDDFFGGHHJJKKLL", {10, 10, 10, 10, 10}),
      Row({11, 11, 11, 11, 11}, "ZZXXCCVVBBNNMM<<>>::??", {}), Spaces()};
  for (int r = 0; r < 5; ++r) {
    ASSERT_EQ(27u, lower[r].size());
    ASSERT_EQ(27u, upper[r].size());
    EXPECT_EQ(lower[r], std::string(reinterpret_cast<const char*>(ClassGraphics::kblayout1[r]), 27)) << r;
    EXPECT_EQ(upper[r], std::string(reinterpret_cast<const char*>(ClassGraphics::kblayout2[r]), 27)) << r;
  }
  const struct {
    uint8_t code, lower, upper;
  } glyphs[] = {{8, 31, 31}, {9, 30, 30}, {10, 29, 29}, {7, 28, 28}, {11, 24, 25}, {12, 26, 27}, {'a', 'a', 'a'},
                {32, 32, 32}};
  for (const auto& g : glyphs) {
    EXPECT_EQ(g.lower, ClassGraphics::KBGlyph(g.code, 0));
    EXPECT_EQ(g.upper, ClassGraphics::KBGlyph(g.code, 1));
  }
}

struct KeyRig : GfxRig {
  Y2DSurfaceRGBA key;
  KeyRig() {
    const std::string bytes = gfxpack::Entries().at("kbkey.png");
    std::string copy = bytes;
    host.display.CreateSurface(&key, copy.data(), static_cast<uint32_t>(copy.size()), 0);
  }
};

// Which pixel of the key image lands on (px, py) of a face drawn into the
// rectangle (bottom already moved), from the nine-slice rule.
bool Source(const tagRECT& r, int32_t px, int32_t py, int32_t& sx, int32_t& sy) {
  const int32_t m = (gfxpack::kKeyW - 24) / 2, ex = gfxpack::kKeyH - 24, kh = gfxpack::kKeyH;
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  const int32_t cl = w > 15 ? 8 : (w + 1) / 2, cr = w > 15 ? 8 : w / 2;
  const int32_t ct = h >= ex + 16 ? 8 : (h - ex + 1) / 2, cb = h >= ex + 16 ? ex + 8 : ex + (h - ex) / 2;
  if (px < r.left - m || px >= r.right + m || py < r.top || py >= r.bottom) return false;
  if (px < r.left + cl)
    sx = px - (r.left - m);
  else if (px >= r.right - cr)
    sx = m + 24 - cr + (px - (r.right - cr));
  else
    sx = m + 8 + (px - r.left - 8) % 8;
  if (py < r.top + ct)
    sy = py - r.top;
  else if (py >= r.bottom - cb)
    sy = kh - cb + (py - (r.bottom - cb));
  else
    sy = 8 + (py - r.top - 8) % 8;
  return true;
}

TEST(GameKeyboard, KeyFaceIsANineSliceOfTheKeyImage) {
  KeyRig r;
  ASSERT_EQ(28u, r.key.GetWidth());
  const tagRECT rects[] = {
      {60, 10, 76, 26},    // an ordinary key
      {100, 30, 228, 46},  // the space bar
      {20, 50, 30, 66},    // narrower than two corners
      {200, 5, 216, 21},   {240, 5, 257, 21}, {270, 5, 294, 21},  // 16, 17, 24 wide
      {150, 50, 170, 90},  // tall: side pieces down the middle
      {40, 70, 45, 80},    // small both ways
  };
  constexpr uint32_t kBack = 0x00FFFF;
  for (const tagRECT& given : rects) {
    Y2DSurface picture;
    r.Make(picture, 320, 96, kBack);
    tagRECT rect = given;
    r.g.DrawKBKey(&picture, &r.key, &rect);
    EXPECT_EQ(given.bottom + 2, rect.bottom);
    int wrong = 0;
    for (int32_t y = 0; y < 96; ++y)
      for (int32_t x = 0; x < 320; ++x) {
        int32_t sx, sy;
        const uint32_t want = Source(rect, x, y, sx, sy) ? gfxpack::KeyFace(static_cast<uint32_t>(sx),
                                                                           static_cast<uint32_t>(sy))
                                                         : kBack;
        if (picture.GetPixel(x, y) != want && ++wrong < 4)
          ADD_FAILURE() << "rect " << given.left << "," << given.top << " at " << x << "," << y << ": "
                        << std::hex << picture.GetPixel(x, y) << " want " << want;
      }
    EXPECT_EQ(0, wrong) << given.left;
  }
  // A rectangle smaller than the image's extra height draws nothing.
  Y2DSurface picture;
  r.Make(picture, 32, 32, kBack);
  tagRECT flat = {4, 4, 20, 2};
  r.g.DrawKBKey(&picture, &r.key, &flat);
  EXPECT_EQ(0x0u + kBack, picture.GetPixel(4, 4));
}

TEST(GameKeyboard, LabelsOfOneKeyWhereverTheCursorIs) {
  KeyRig r;
  ASSERT_EQ(0u, r.LoadUpTo(5));
  uint32_t first = 0;
  for (uint32_t column = 24; column <= 26; ++column) {
    Y2DSurface dest;
    r.Make(dest, 320, 240, 0xFFFFFF);
    r.g.DrawKBChar(&dest, column, 0, 0, 0, true, false);
    const uint32_t h = GfxRig::Hash(dest);
    if (column == 24) first = h;
    EXPECT_EQ(first, h) << column;
  }
  // Backspace (glyph 31) centred at 52 + 8 * 24 + 4 * 3 = 256, 12 down.
  Y2DSurface a, b;
  r.Make(a, 320, 240, 0xFFFFFF);
  r.Make(b, 320, 240, 0xFFFFFF);
  r.g.DrawKBChar(&a, 25, 0, 0, 0, true, false);
  const char backspace[2] = {31, 0};
  b.DrawFont(256, 12, &r.g.font[2], backspace, 0xA21, 0);
  EXPECT_EQ(GfxRig::Hash(b), GfxRig::Hash(a));
  Y2DSurface blank;
  r.Make(blank, 320, 240, 0xFFFFFF);
  EXPECT_NE(GfxRig::Hash(blank), GfxRig::Hash(a));  // something was drawn
  // Shift is labelled by the case: glyph 24 in the lower picture, 25 in the upper.
  r.Make(a, 320, 240, 0xFFFFFF);
  r.Make(b, 320, 240, 0xFFFFFF);
  r.g.DrawKBChar(&a, 2, 3, 1, 0, true, false);
  const char shiftUpper[2] = {25, 0};
  b.DrawFont(52 + 4 * 5, 16 * 3 + 12, &r.g.font[2], shiftUpper, 0xA21, 0);
  EXPECT_EQ(GfxRig::Hash(b), GfxRig::Hash(a));
  // Slid half-way: the base line is 240 - 96 * 125 / 250 = 192.
  r.Make(a, 320, 240, 0xFFFFFF);
  r.Make(b, 320, 240, 0xFFFFFF);
  ASSERT_EQ(1u, r.g.ScriptLoad(6));
  r.g.DrawKBChar(&a, 12, 1, 0, 125, false, false);  // "t" covers columns 11 and 12
  const char t[2] = {'t', 0};
  b.DrawFont(52 + 8 * 11 + 8, 192 + 16 + 12, &r.g.font[2], t, 0xA21, 0);
  EXPECT_EQ(GfxRig::Hash(b), GfxRig::Hash(a));
}

TEST(GameKeyboard, NoKeyOutOfRangeAndTheHighlight) {
  KeyRig r;
  ASSERT_EQ(0u, r.LoadUpTo(5));
  Y2DSurface dest;
  r.Make(dest, 320, 240, 0xFFFFFF);
  const uint32_t blank = GfxRig::Hash(dest);
  r.g.DrawKBChar(&dest, 3, 4, 0, 0, true, false);  // left of the space bar: no key, no label
  r.g.DrawKBChar(&dest, 0, 5, 0, 0, true, true);   // row 5
  r.g.DrawKBChar(&dest, 27, 0, 0, 0, true, true);  // column 27
  r.g.DrawKBChar(&dest, 3, 0, 2, 0, true, true);   // layout 2
  EXPECT_EQ(blank, GfxRig::Hash(dest));
  // The highlight darkens the no-key cell (columns 0-5) and draws no label.
  r.g.DrawKBChar(&dest, 3, 4, 0, 0, true, true);
  const uint32_t dark = dest.GetPixel(60, 70);
  EXPECT_LT(dark & 0xFF, 0x50u);
  EXPECT_EQ(dark, dest.GetPixel(52, 69));
  EXPECT_EQ(dark, dest.GetPixel(99, 83));
  EXPECT_EQ(0xFFFFFFu, dest.GetPixel(100, 70));
  EXPECT_EQ(0xFFFFFFu, dest.GetPixel(60, 84));
  EXPECT_EQ(0xFFFFFFu, dest.GetPixel(51, 70));
}

TEST(GameKeyboard, PicturesAndTheirSlide) {
  GfxRig r;
  ASSERT_EQ(0u, r.LoadUpTo(6));
  GfxRig::Dump(r.g.keyboard[0], "keyboard0");
  GfxRig::Dump(r.g.keyboard[1], "keyboard1");
  EXPECT_EQ(0x58e5755cu, GfxRig::Hash(r.g.keyboard[0])) << std::hex << GfxRig::Hash(r.g.keyboard[0]);
  EXPECT_EQ(0x8471d824u, GfxRig::Hash(r.g.keyboard[1])) << std::hex << GfxRig::Hash(r.g.keyboard[1]);

  const struct {
    uint32_t slide;
    int32_t rows;
  } slides[] = {{0, 0}, {125, 48}, {250, 96}, {1000, 96}, {1, 0}, {3, 1}};
  for (const auto& s : slides) {
    Y2DSurface dest;
    r.Make(dest, 320, 240, 0x0000FF);
    r.g.DrawKeyboard(&dest, s.slide, 3);  // layout 3 is picture 1
    for (int32_t y = 0; y < 240; ++y) {
      const int32_t from = y - (240 - s.rows);
      const uint32_t want = from >= 0 ? r.g.keyboard[1].GetPixel(7, from) : 0x0000FFu;
      if (dest.GetPixel(7, y) != want) {
        ADD_FAILURE() << "slide " << s.slide << " row " << y;
        break;
      }
    }
  }
}

}  // namespace
