// The graphics service on the generated test pack: the loading steps one by
// one and with each required entry missing, sprites and collisions against a
// reference built from the sheet's pixel function, fonts, the transition,
// the rain against its formula, the background cache and the fixed-position
// pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>
#include <utility>

#include "tests/game/gfx_rig.h"

namespace {

using gfxpack::kKey;

// --- Loading steps --------------------------------------------------------------

TEST(GameGraphicsLoad, StepsFillTheirPicturesInOrder) {
  GfxRig r;
  ClassGraphics& g = r.g;
  EXPECT_EQ(1u, g.ScriptLoad(1));
  EXPECT_EQ(1u, g.ScriptLoad(2));
  EXPECT_EQ(64u, g.backDrop.GetWidth());
  EXPECT_EQ(gfxpack::Logo(7, 9), g.backDrop.GetPixel(7, 9));
  EXPECT_EQ(1u, g.ScriptLoad(3));  // nothing to do
  EXPECT_EQ(1u, g.ScriptLoad(4));
  EXPECT_EQ(12u, g.logo.PolygonsInUse());
  EXPECT_EQ(120u, g.banner.GetWidth());
  EXPECT_EQ(320u, g.backSurface.GetWidth());
  EXPECT_EQ(240u, g.backSurface.GetHeight());
  EXPECT_EQ(kKey, g.backSurface.GetColorKey());
  EXPECT_EQ(1, r.host.display.lights[0].enabled & 0xFF);
  EXPECT_EQ(1u, g.ScriptLoad(5));
  EXPECT_EQ(8, g.GetFontHeight(0));
  EXPECT_EQ(10, g.GetFontHeight(1));
  EXPECT_EQ(10, g.GetFontHeight(2));
  EXPECT_EQ(6, g.GetFontWidth(0));
  EXPECT_EQ(1u, g.ScriptLoad(6));
  EXPECT_EQ(320u, g.keyboard[1].GetWidth());
  EXPECT_EQ(96u, g.keyboard[1].GetHeight());
  EXPECT_EQ(1u, g.ScriptLoad(7));
  EXPECT_EQ(kKey, g.optionsText.GetColorKey());
  EXPECT_EQ(1u, g.ScriptLoad(8));
  EXPECT_EQ(64u, g.sheet.GetWidth());
  EXPECT_NE(nullptr, g.sheet.mask);
  EXPECT_EQ(1u, g.ScriptLoad(9));
  EXPECT_EQ(1u, g.ScriptLoad(10));
  EXPECT_EQ(16u, g.mapStatus.GetHeight());
  EXPECT_EQ(1u, g.ScriptLoad(11));
  EXPECT_EQ(100u, g.endPicture.GetWidth());
  EXPECT_EQ(1u, g.file.fileOpen);
  EXPECT_EQ(1u, g.ScriptLoad(12));
  EXPECT_EQ(0u, g.file.fileOpen);
  Y2DSurface extra;
  EXPECT_EQ(0u, g.QuickLoadFileSurface("logo.bmp", &extra));  // the pack is closed
  for (uint32_t step : {0u, 13u, 31u, 1000u}) EXPECT_EQ(1u, g.ScriptLoad(step));
}

// Packs are only read: opened for writing too, a read-only install would
// fail the first step and never start.
TEST(GameGraphicsLoad, DeliberateThePackIsOpenedForReading) {
  GfxRig r;
  EXPECT_EQ(1u, r.g.ScriptLoad(1));
  EXPECT_EQ(1u, r.g.file.openMode);
}

TEST(GameGraphicsLoad, EachMissingOrBrokenEntryFailsItsStep) {
  const struct {
    const char* entry;
    uint32_t step;
    bool alsoBroken;  // an entry that is there but decodes to nothing
  } cases[] = {{"logo.bmp", 2, true},       {"yarvlogo.3ds", 4, true},   {"yarvbanner.png", 4, false},
               {"font.bmp", 5, false},      {"valuefont.bmp", 5, false}, {"keyfont.bmp", 5, true},
               {"kbkey.png", 6, true},      {"optionstxt.bmp", 7, false}, {"sheet.bmp", 8, true},
               {"mapstatus.bmp", 10, false}, {"endpicture.bmp", 11, false}};
  for (const auto& c : cases) {
    auto entries = gfxpack::Entries();
    entries.erase("title.bmp");  // not read by the steps
    entries.erase(c.entry);
    GfxRig missing(entries);
    EXPECT_EQ(c.step, missing.LoadUpTo(12)) << c.entry << " missing";
    if (!c.alsoBroken) continue;
    entries[c.entry] = "not a picture";
    GfxRig broken(entries);
    EXPECT_EQ(c.step, broken.LoadUpTo(12)) << c.entry << " broken";
  }
  GfxRig none;
  unlink(none.dir.file("res/gfx.ypk").c_str());
  EXPECT_EQ(1u, none.LoadUpTo(12));
}

// --- Sprites and collisions -----------------------------------------------------

struct SpriteCase {
  int32_t x, y, pos, rowY, w, h, nx, ny;
};

// Where each pixel of the destination comes from, worked out from the
// addressing rule and the sheet's pixel function.
uint32_t ExpectedPixel(const SpriteCase& c, int32_t px, int32_t py, uint32_t background) {
  for (int32_t row = 0; row < c.ny; ++row)
    for (int32_t col = 0; col < c.nx; ++col) {
      const int32_t cx = px - c.x - col * c.w, cy = py - c.y - row * c.h;
      if (cx < 0 || cy < 0 || cx >= c.w || cy >= c.h) continue;
      const int32_t W = gfxpack::kSheetW;
      const int32_t sx = c.pos >= 0 ? c.pos % W + cx : c.pos + cx;
      const int32_t sy = c.pos >= 0 ? c.rowY + (c.pos / W) * c.h + cy : c.rowY + cy;
      if (sx < 0 || sy < 0 || sx >= W || sy >= static_cast<int32_t>(gfxpack::kSheetH)) return background;
      const uint32_t p = gfxpack::Sheet(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy));
      return p == kKey ? background : p;
    }
  return background;
}

// Draws each case on a fresh destination and compares every pixel with the
// reference.
void ExpectSprites(GfxRig& r, const std::vector<SpriteCase>& cases) {
  constexpr uint32_t kBack = 0x123456;
  for (const SpriteCase& c : cases) {
    Y2DSurface dest;
    r.Make(dest, 320, 160, kBack);
    r.g.DrawSprite(&dest, c.x, c.y, c.pos, c.rowY, c.w, c.h, c.nx, c.ny, 0);
    int wrong = 0;
    for (int32_t py = 0; py < 160; ++py)
      for (int32_t px = 0; px < 320; ++px)
        if (dest.GetPixel(px, py) != ExpectedPixel(c, px, py, kBack) && ++wrong < 3)
          ADD_FAILURE() << "case pos " << c.pos << " at (" << px << ", " << py << ")";
    EXPECT_EQ(0, wrong) << "case pos " << c.pos;
  }
}

TEST(GameGraphicsSprites, CellsByLinearPositionTiledAndClipped) {
  GfxRig r;
  ASSERT_EQ(0u, r.LoadUpTo(8));
  ExpectSprites(r, {
                       {10, 20, 0, 0, 8, 8, 1, 1},
                       {100, 50, 70, 4, 10, 6, 3, 2},  // wraps into the second band
                       {-4, -3, 3, 0, 16, 16, 2, 1},   // off the destination's corner
                       {200, 10, 60, 0, 12, 8, 1, 1},  // runs past the sheet's right edge
                       {0, 0, 500, 0, 8, 8, 1, 1},     // below the sheet: nothing
                       {30, 30, 4, 4, 8, 8, 0, 3},     // no columns: nothing
                   });
}

// A mirrored animation steps left from its first frame and can name a cell
// left of the sheet; the part on the sheet is drawn where it belongs, the
// rest is cut (the content linter keeps animations inside the sheet).
TEST(GameGraphicsSprites, DeliberateCellsLeftOfTheSheetAreCut) {
  GfxRig r;
  ASSERT_EQ(0u, r.LoadUpTo(8));
  ExpectSprites(r, {
                       {50, 100, -5, 8, 12, 8, 1, 1},  // 7 columns left
                       {30, 30, -20, 4, 8, 8, 1, 1},   // nothing left
                       {60, 20, -3, 0, 8, 8, 2, 2},    // every tile cut the same way
                   });
}

// Cells are found by dividing by the sheet's width: without a sheet (width
// 0) nothing is drawn or hit instead of a division by zero.
TEST(GameGraphicsSprites, DeliberateWithoutASheetNothingIsDrawnOrHit) {
  GfxRig r;
  Y2DSurface dest;
  r.Make(dest, 32, 32, 0x000001);
  r.g.DrawSprite(&dest, 0, 0, 100, 0, 8, 8, 1, 1, 0);
  EXPECT_EQ(0x000001u, dest.GetPixel(0, 0));
  EXPECT_EQ(0u, r.g.CollideSprite(0, 0, 4, 0, 4, 4, 1, 1, 0, 0, 4, 0, 4, 4, 1, 1));
  r.data.entityInfo[ClassGraphics::kRainType] = ENTITYINFO{};
  r.g.DrawRain(&dest, 100, 0, 0);
}

TEST(GameGraphicsSprites, CollisionsFollowTheMaskTilesAndCuts) {
  GfxRig r;
  ASSERT_EQ(0u, r.LoadUpTo(8));
  ClassGraphics& g = r.g;
  // Sheet cell (4, 0) 4 x 4 is solid, cell (0, 0) is all key.
  const struct {
    int32_t x1, y1, pos1, rowY1, w1, nx1, x2, y2, pos2, rowY2, w2, nx2;
    uint32_t hit;
  } cases[] = {
      {10, 10, 4, 0, 4, 1, 12, 12, 4, 0, 4, 1, 1},    // solid on solid
      {10, 10, 4, 0, 4, 1, 14, 10, 4, 0, 4, 1, 0},    // side by side
      {10, 10, 0, 0, 4, 1, 11, 11, 4, 0, 4, 1, 0},    // key on solid
      {0, 0, 4, 0, 4, 3, 9, 1, 4, 0, 4, 1, 1},        // the third tile of three
      {0, 0, 4, 0, 4, 3, 12, 1, 4, 0, 4, 1, 0},       // past the third
      {0, 0, 4, 0, 4, 0, 2, 1, 4, 0, 4, 2, 0},        // no tiles in a tiled test
      {20, 20, -2, 4, 6, 1, 25, 20, 4, 0, 4, 1, 1},   // the kept part starts at 22
      {20, 20, -2, 4, 6, 1, 26, 20, 4, 0, 4, 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.hit, g.CollideSprite(c.x1, c.y1, c.pos1, c.rowY1, c.w1, 4, c.nx1, 1, c.x2, c.y2, c.pos2, c.rowY2,
                                     c.w2, 4, c.nx2, 1))
        << c.x1 << " " << c.pos1 << " / " << c.x2 << " " << c.pos2;
}

// --- Fonts ----------------------------------------------------------------------

TEST(GameGraphicsFonts, QueriesAndDrawnText) {
  GfxRig r;
  ASSERT_EQ(0u, r.LoadUpTo(5));
  ClassGraphics& g = r.g;
  EXPECT_EQ(0, g.GetFontHeight(3));
  EXPECT_EQ(0, g.GetFontWidth(3));
  EXPECT_EQ(0, g.GetFontWidth(3, "abc"));
  EXPECT_EQ(12, g.GetFontWidth(0, "ab"));
  EXPECT_EQ(static_cast<int32_t>(gfxpack::PropWidth('a') + gfxpack::PropWidth('b')), g.GetFontWidth(1, "ab"));
  EXPECT_EQ(g.GetFontWidth(1, "-407"), g.GetFontWidth(1, -407));

  Y2DSurface dest;
  r.Make(dest, 160, 40, 0x336699);
  g.DrawFont(&dest, 0, 2, 2, "Hello, 123");
  g.DrawFont(&dest, 1, 2, 14, -4096);
  g.DrawFontColor(&dest, 2, 80, 14, "Key", 0x0000FF);
  g.DrawFontAlpha(&dest, 1, 80, 26, "alpha", 128);
  g.DrawFontFx(&dest, 2, 156, 26, 77, 0x101, 0);  // right-aligned
  g.DrawFont(&dest, 3, 0, 0, "nothing");
  // Spot checks of the first glyph of the fixed font ('H' = 72) against its
  // pixel function, then the whole picture by its stored hash.
  for (uint32_t cy = 0; cy < 8; ++cy)
    for (uint32_t cx = 0; cx < 5; ++cx) {
      const bool ink = (72 * 7 + cx * 3 + cy * 5) % 4 == 0;
      EXPECT_EQ(ink ? 0xFFFFFFu : 0x336699u, dest.GetPixel(2 + cx, 2 + cy)) << cx << "," << cy;
    }
  GfxRig::Dump(dest, "fonts");
  EXPECT_EQ(0x4e0383bdu, GfxRig::Hash(dest)) << std::hex << GfxRig::Hash(dest);
}

// --- Transition -----------------------------------------------------------------

TEST(GameGraphicsTransition, DropsBouncesAndComesToRest) {
  GfxRig r;
  ASSERT_EQ(0u, r.LoadUpTo(4));
  ClassGraphics& g = r.g;
  g.backSurface.FillRect(nullptr, 0x00FF00, 0, 0);
  Y2DSurface dest;
  r.Make(dest, 320, 240, 0x0000FF);
  EXPECT_EQ(0u, g.Transition(&dest, ClassGraphics::kTransitionStart));
  EXPECT_EQ(0u, g.transitionPos);
  EXPECT_EQ(0x0000FFu, dest.GetPixel(0, 0));  // at 0 it is all above the screen
  EXPECT_EQ(0u, g.Transition(&dest, 100));
  // Speed 2, 3, ... 101: position 2 + ... + 101 = 5150, y = 240 * 5150 / 24000 - 240 = -189.
  EXPECT_EQ(5150u, g.transitionPos);
  EXPECT_EQ(0x00FF00u, dest.GetPixel(5, 50));
  dest.FillRect(nullptr, 0x0000FF, 0, 0);
  EXPECT_EQ(0u, g.Transition(&dest, 0));  // redraw only
  EXPECT_EQ(5150u, g.transitionPos);
  EXPECT_EQ(0x00FF00u, dest.GetPixel(5, 50));
  EXPECT_EQ(0x0000FFu, dest.GetPixel(5, 51));
  EXPECT_EQ(0u, g.Transition(&dest, 117));  // 217 ms: not yet at the floor
  EXPECT_EQ(0u, g.transitionBounces);
  EXPECT_EQ(0u, g.Transition(&dest, 1));  // 218 ms: the first bounce
  EXPECT_EQ(1u, g.transitionBounces);
  EXPECT_EQ(23999u, g.transitionPos);
  uint32_t ms = 218, rest = 0;
  while (!rest && ms < 100000) {
    const uint32_t before = g.transitionBounces;
    rest = g.Transition(&dest, 1);
    ++ms;
    if (rest) {
      EXPECT_EQ(16u, g.transitionBounces) << before;
    } else {
      EXPECT_LE(g.transitionBounces, 15u);
    }
  }
  EXPECT_EQ(1u, rest);
  EXPECT_EQ(24000u, g.transitionPos);
  EXPECT_EQ(0x00FF00u, dest.GetPixel(0, 239));
  EXPECT_EQ(1u, g.Transition(&dest, 500));
  EXPECT_EQ(24000u, g.transitionPos);
}

// --- Logo -----------------------------------------------------------------------

TEST(GameGraphicsLogo, PoseIsCentredAndFullSizeThroughTheMiddleQuarter) {
  for (uint32_t angle = 1536; angle <= 2560; angle += 64) {
    const auto pose = ClassGraphics::LogoPose(angle);
    EXPECT_EQ(0, pose.x) << angle;
    EXPECT_EQ(0, pose.y) << angle;
    EXPECT_EQ(0x10000, pose.scale) << angle;
    EXPECT_EQ(3512, pose.turnX);
    EXPECT_EQ(static_cast<int32_t>(angle) - 2048 - 384, pose.turnY) << angle;
  }
  const auto early = ClassGraphics::LogoPose(1024);  // a = -512
  EXPECT_EQ(-1280, early.x);
  EXPECT_EQ(-256, early.y);
  EXPECT_EQ(0x10000 - 512 * 42, early.scale);
  EXPECT_EQ(1024 * -1024 / 512 - 384, early.turnY);
  const auto late = ClassGraphics::LogoPose(4095);  // a = 1535, smallest
  EXPECT_EQ(1535 * 80 / 32, late.x);
  EXPECT_EQ(-767, late.y);
  EXPECT_GT(late.scale, 0);

}

// The box of the drawn pixels.
struct Box {
  int32_t left = 9999, top = 9999, right = -1, bottom = -1;
  int32_t Width() const { return right - left + 1; }
  int32_t CentreX() const { return (left + right) / 2; }
};
Box Drawn(Y2DSurface& s, uint32_t background) {
  Box b;
  for (int32_t y = 0; y < static_cast<int32_t>(s.GetHeight()); ++y)
    for (int32_t x = 0; x < static_cast<int32_t>(s.GetWidth()); ++x)
      if (s.GetPixel(x, y) != background) {
        b.left = std::min(b.left, x), b.right = std::max(b.right, x);
        b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
      }
  return b;
}

TEST(GameGraphicsLogo, TurnsCentredThroughTheMiddleAndShrinksAside) {
  GfxRig r;
  Y2DSurface dest;
  r.Make(dest, 320, 240, 0x010203);
  r.g.DrawLogo(&dest, 2048, -20);  // not loaded yet: nothing
  EXPECT_EQ(-1, Drawn(dest, 0x010203).right);
  ASSERT_EQ(0u, r.LoadUpTo(4));
  r.g.DrawLogo(&dest, 0, -20);  // angle 0: nothing
  EXPECT_EQ(-1, Drawn(dest, 0x010203).right);
  r.g.DrawLogo(&dest, 2048, -20);
  GfxRig::Dump(dest, "logo2048");
  const Box middle = Drawn(dest, 0x010203);
  ASSERT_GE(middle.right, 0);
  EXPECT_NEAR(160, middle.CentreX(), 8);
  for (uint32_t angle : {1536u, 1800u, 2300u, 2560u}) {
    r.Make(dest, 320, 240, 0x010203);
    r.g.DrawLogo(&dest, angle, -20);
    EXPECT_NEAR(160, Drawn(dest, 0x010203).CentreX(), 24) << angle;
  }
  r.Make(dest, 320, 240, 0x010203);
  r.g.DrawLogo(&dest, 600, -20);  // far from the middle: aside and smaller
  GfxRig::Dump(dest, "logo600");
  const Box aside = Drawn(dest, 0x010203);
  ASSERT_GE(aside.right, 0);
  EXPECT_GT(std::abs(aside.CentreX() - 160), 30);
  EXPECT_LT(aside.Width(), middle.Width());
}

// --- Rain -----------------------------------------------------------------------

// The drop positions straight from the rule, with its loops as written.
std::set<std::pair<int32_t, int32_t>> RainReference(uint32_t phase, int32_t scrollX, int32_t scrollY) {
  std::set<std::pair<int32_t, int32_t>> out;
  for (int32_t k = 0; k < 8; ++k) {
    const int32_t q = k % 4;
    int64_t u = -(k % 8) - 2 * (k % 2);
    const int64_t base = 48 * k * 256;
    for (int32_t j = 0; j < 14; ++j) {
      const int32_t s = j % 2;
      const int64_t v = (phase % 65536) + (q + 16 * s) * 4;
      int64_t x = ((u - 14 * s) * 1024) - 48 * v - scrollX;
      int64_t y = base + 96 * v - (scrollY % 98304) + 98304;
      while (x < -2048) x += 81920;
      while (y > 86016) y -= 98304;
      if ((j + k) % 7 != 0) out.insert({static_cast<int32_t>(x >> 8), static_cast<int32_t>(y >> 8)});
      u += 8;
    }
  }
  return out;
}

TEST(GameGraphicsRain, DropsWhereTheRuleSays) {
  GfxRig r;
  ASSERT_EQ(0u, r.LoadUpTo(8));
  // A 1 x 1 solid drop: sheet (4, 0).
  ENTITYINFO& drop = r.data.entityInfo[ClassGraphics::kRainType];
  drop.sheetX = 4;
  drop.sheetY = 0;
  drop.width = 1;
  drop.height = 1;
  const uint32_t ink = gfxpack::Sheet(4, 0);
  const struct {
    uint32_t phase;
    int32_t sx, sy;
  } cases[] = {{0, 0, 0}, {1234, 5000, -7000}, {70000, -300000, 200000000}, {65535, 20000000, -20000000}};
  for (const auto& c : cases) {
    Y2DSurface dest;
    r.Make(dest, 320, 240, 0);
    r.g.DrawRain(&dest, c.phase, c.sx, c.sy);
    std::set<std::pair<int32_t, int32_t>> seen, expected;
    for (int32_t y = 0; y < 240; ++y)
      for (int32_t x = 0; x < 320; ++x)
        if (dest.GetPixel(x, y) == ink) seen.insert({x, y});
    for (const auto& p : RainReference(c.phase, c.sx, c.sy))
      if (p.first >= 0 && p.first < 320 && p.second >= 0 && p.second < 240) expected.insert(p);
    EXPECT_EQ(expected, seen) << "phase " << c.phase;
    EXPECT_FALSE(seen.empty());
  }
}

// --- Pictures and the background cache ------------------------------------------

TEST(GameGraphicsPictures, BackgroundCacheReadsANameOnce) {
  auto entries = gfxpack::Entries();
  entries["a.bmp"] = gfxpack::Bmp(400, 300, [](uint32_t, uint32_t) { return 0x0000FFu; });
  GfxRig r(entries);
  ASSERT_EQ(0u, r.LoadUpTo(5));
  ClassGraphics& g = r.g;
  g.LoadBackGround("a.bmp");
  EXPECT_EQ(0x0000FFu, g.backGround.GetPixel(0, 0));
  entries["a.bmp"] = gfxpack::Bmp(400, 300, [](uint32_t, uint32_t) { return 0xFF0000u; });
  r.WritePack(entries);
  g.LoadBackGround("a.bmp");  // cached: the pack is not read
  EXPECT_EQ(0x0000FFu, g.backGround.GetPixel(0, 0));
  g.LoadBackGround("missing.bmp");  // the picture stays, the name is taken
  EXPECT_EQ(0x0000FFu, g.backGround.GetPixel(0, 0));
  EXPECT_STREQ("missing.bmp", g.backGroundName);
  g.LoadBackGround("a.bmp");
  EXPECT_EQ(0xFF0000u, g.backGround.GetPixel(0, 0));
  // The window at (80, 60) of a 400 x 300 picture.
  Y2DSurface dest;
  r.Make(dest, 320, 240, 0);
  g.DrawBackGround(&dest, 80, 60);
  EXPECT_EQ(0xFF0000u, dest.GetPixel(319, 239));
  // No pack: nothing changes, not even the name.
  unlink(r.dir.file("res/gfx.ypk").c_str());
  g.LoadBackGround("title.bmp");
  EXPECT_STREQ("a.bmp", g.backGroundName);
  g.Init(&r.host.display, &r.data);
  EXPECT_STREQ("", g.backGroundName);
}

TEST(GameGraphicsPictures, TitleGetsItsNoticeBandOnlyUnderItsExactName) {
  GfxRig r;
  ASSERT_EQ(0u, r.LoadUpTo(5));
  ClassGraphics& g = r.g;
  g.LoadBackGround("title.bmp");
  // Font 2 is 10 high: the band covers rows 228-239, the white line 226-227.
  EXPECT_EQ(gfxpack::Title(3, 225), g.backGround.GetPixel(3, 225));
  EXPECT_NE(gfxpack::Title(3, 226), g.backGround.GetPixel(3, 226));
  EXPECT_NE(gfxpack::Title(3, 239), g.backGround.GetPixel(3, 239));
  GfxRig::Dump(g.backGround, "title");
  const uint32_t banded = GfxRig::Hash(g.backGround);
  EXPECT_EQ(0xe1c3f045u, banded) << std::hex << banded;
  g.LoadBackGround("TITLE.BMP");  // another name for the cache, the same entry
  EXPECT_EQ(gfxpack::Title(3, 239), g.backGround.GetPixel(3, 239));
}

TEST(GameGraphicsPictures, FixedPlacesOfThePictures) {
  GfxRig r;
  ASSERT_EQ(0u, r.LoadUpTo(11));
  ClassGraphics& g = r.g;
  Y2DSurface dest;
  r.Make(dest, 320, 240, 0x010101);
  g.DrawEndPicture(&dest, 300);  // 100 x 50 centred: (110, 95)
  EXPECT_EQ(0x0000AAu, dest.GetPixel(110, 95));
  EXPECT_EQ(0x010101u, dest.GetPixel(109, 95));
  r.Make(dest, 320, 240, 0x010101);
  g.DrawEndPicture(&dest, 0);  // fully transparent
  EXPECT_EQ(0x010101u, dest.GetPixel(110, 95));
  g.DrawMapStatus(&dest, 100);  // bottom at 100: rows 84-99, keyed odd columns
  EXPECT_EQ(0x00AA00u, dest.GetPixel(0, 84));
  EXPECT_EQ(0x010101u, dest.GetPixel(1, 84));
  EXPECT_EQ(0x010101u, dest.GetPixel(0, 100));
  g.DrawYarvBanner(&dest, 200);  // 120 wide: from x 100, its first 4 columns clear
  EXPECT_EQ(0x010101u, dest.GetPixel(100, 200));
  EXPECT_EQ(0x102034u, dest.GetPixel(104, 200));
  EXPECT_EQ(20, g.GetYarvBannerHeight());
  g.DrawOptionText(&dest, 0, 10, 1, 255, false);  // row 1 at x 86
  EXPECT_EQ((40u | (1u << 8) | 0x300000u), dest.GetPixel(87, 10));
  g.DrawOptionText(&dest, 100, 40, 0, 255, true);  // centred: 100 - 60 + 86 = 126
  EXPECT_EQ((20u | (1u << 8) | 0x300000u), dest.GetPixel(127, 40));
  g.DrawOptionText(&dest, 0, 0, 3, 255, false);  // no such row
  g.DrawOptionText(&dest, -86, 0, 2, 255, false);  // row 2 at (0, 0), over the logo's size
  g.CaptureBackDrop(&dest);  // into the 64 x 48 "logo.bmp"
  for (int32_t p : {0, 17, 47}) EXPECT_EQ(dest.GetPixel(p, p), g.backDrop.GetPixel(p, p)) << p;
  EXPECT_NE(gfxpack::Logo(1, 1), g.backDrop.GetPixel(1, 1));
}

}  // namespace
