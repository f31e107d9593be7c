// The island map and the loading screen on the game's own packs: the island
// pictures and the map's status bar fit the views, every node marker stands
// on its picture, and the ending's message scrolls across in one line.
// VOSTREL_DUMP_DIR=folder keeps the frames drawn (PPM) for a look.
#include <gtest/gtest.h>

#include <string>

#include "game/entinfo.h"
#include "tests/game/map_rig.h"

namespace {

const std::string kPacks = VOSTREL_PACK_DIR;

struct OwnMap : MapRig {
  OwnMap() : MapRig(ReadFile(kPacks + "/gfx.ypk")) {
    EntityInfo_Load(data.entityInfo, (kPacks + "/misc.ypk").c_str());
  }
};

TEST(IslandMapContent, PicturesAndStatusBarFitTheViews) {
  OwnMap rig;
  ClassGraphics& g = rig.gfx.g;
  for (const char* name : {"island_main.bmp", "island_sub1.bmp", "island_sub2.bmp", "island_sub3.bmp",
                           "island_sub4.bmp", "island_sub5.bmp"}) {
    rig.gfx.Make(g.backGround, 1, 1, 0);
    g.LoadBackGround(name);
    EXPECT_EQ(360u, g.backGround.GetWidth()) << name;
    EXPECT_EQ(480u, g.backGround.GetHeight()) << name;
  }
  // The status texts at y 226 in font 0 lie on the bar.
  EXPECT_LE(g.mapStatus.GetWidth(), 320u);
  EXPECT_GE(static_cast<int32_t>(g.mapStatus.GetHeight()), 240 - 226);
  EXPECT_LE(226 + g.GetFontHeight(0), 240);
  // The node marker (12 x 12 at the origin) and the path dot (4 x 4 at 12).
  EXPECT_NE(ClassGraphics::kColorKey & 0xFFFFFF, g.sheet.GetPixel(6, 6) & 0xFFFFFF);
  EXPECT_NE(ClassGraphics::kColorKey & 0xFFFFFF, g.sheet.GetPixel(13, 1) & 0xFFFFFF);
}

TEST(IslandMapContent, TheEndingScrollsItsMessageInOneLine) {
  OwnMap rig;
  ASSERT_TRUE(rig.ClearLastExitLevel());
  rig.Frames(150);  // 3 s: the picture is in, the message has come 125 pixels in
  GfxRig::Dump(rig.Buffer(), "map_ending");
  const int32_t h = rig.gfx.g.GetFontHeight(0);
  // Ink in the message's row from where it starts to the right edge.
  const int32_t x0 = 320 - static_cast<int32_t>(rig.map.endClock / 24);
  uint32_t inkRow = 0;
  for (int32_t x = x0 > 0 ? x0 : 0; x < 320; ++x)
    for (int32_t y = h; y < 2 * h; ++y) {
      const uint32_t p = rig.Buffer().GetPixel(x, y);  // the font's near-white ink
      inkRow += (p & 0xFF) > 0xE0 && ((p >> 8) & 0xFF) > 0xE0 && ((p >> 16) & 0xFF) > 0xE0 ? 1 : 0;
    }
  EXPECT_GT(inkRow, 20u);
  EXPECT_GT(rig.gfx.g.GetFontWidth(0, rig.map.endMessage), 320);
  rig.Frames(100);
  rig.Press(KEY_B);
  rig.Rest();
  GfxRig::Dump(rig.Buffer(), "map_after_ending");
  EXPECT_EQ(250, rig.Cfg(kLvl + 48));
}

TEST(IslandMapContent, TheOverviewAndALocationDraw) {
  OwnMap rig;
  rig.Cfg(kLoc + 1) = 250;
  rig.Cfg(kLvl + 1) = 251;
  rig.Cfg(kLvl + 2) = 2;
  rig.NewGame();
  GfxRig::Dump(rig.Buffer(), "map_overview");
  rig.Press(KEY_B);
  rig.Rest();
  rig.Frames(30);
  GfxRig::Dump(rig.Buffer(), "map_location0");
  EXPECT_EQ(0, rig.map.location);
}

}  // namespace
