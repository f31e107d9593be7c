// The title on the game's own graphics pack: every picture row a menu shows
// is in the option-text picture, the menu pictures load, the box glyphs of
// the cheats menu and the key glyphs are in the fonts, and the windows fit
// the screen in the game's font.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/title_rig.h"

namespace {

const std::string kPacks = VOSTREL_PACK_DIR;

struct OwnPack : TitleRig {
  OwnPack() : TitleRig(777, ReadFile(kPacks + "/gfx.ypk")) {}
};

TEST(TitleContent, EveryPictureRowAndMenuPictureIsThere) {
  OwnPack rig;
  ClassGraphics& g = rig.gfx.g;
  // Commands 0 to 20 are rows of 18 pixels.
  EXPECT_GE(g.optionsText.GetHeight(), 21u * ClassGraphics::kOptionRowHeight);
  EXPECT_GE(g.optionsText.GetWidth(), 100u);
  for (const char* name : {"title.bmp", "title_sub1.bmp", "title_sub2.bmp", "title_sub3.bmp"}) {
    rig.gfx.Make(g.backGround, 1, 1, 0);  // something else first
    g.LoadBackGround(name);
    EXPECT_EQ(320u, g.backGround.GetWidth()) << name;
    EXPECT_EQ(240u, g.backGround.GetHeight()) << name;
  }
}

TEST(TitleContent, TheWindowsFitTheScreenInTheGamesFont) {
  OwnPack rig;
  ClassGraphics& g = rig.gfx.g;
  const int32_t w = g.GetFontWidth(0), h = g.GetFontHeight(0);
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  EXPECT_LE(124 + 9 * h, 240);          // the help window
  EXPECT_LE(164 + 10 * w, 320);
  EXPECT_LE(13 * h + 31 + h, 240);      // the last line of the codes view
  EXPECT_LE(12 + 31 * w, 320);          // a credit line
  // The story pages: no line wider than the help window's text area.
  rig.Enter();
  rig.ChooseRow(4);
  ASSERT_EQ(ClassConsole::MODE_HELP, rig.console.Busy());
  for (const char* page : rig.console.helpText) {
    std::string line;
    for (const char* p = page;; ++p) {
      if (*p == '\n' || *p == 0) {
        EXPECT_LE(g.GetFontWidth(0, line.c_str()), 20 * w) << line;
        line.clear();
        if (*p == 0) break;
      } else {
        line += *p;
      }
    }
  }
}

TEST(TitleContent, EveryMenuRunsOnTheOwnPack) {
  OwnPack rig;
  rig.Enter();
  EXPECT_EQ(ClassTitle::MENU_MAIN, rig.title.menu);
  rig.ChooseRow(3);  // options
  rig.ChooseRow(3);  // keys
  EXPECT_EQ(ClassTitle::MODE_PANEL, rig.title.mode);
  rig.ChooseTextRow(12);
  rig.ChooseRow(5);  // back
  rig.ChooseRow(5);  // high scores
  rig.PressN(KEY_RIGHT, 2);
  EXPECT_STREQ("878BDF7074", rig.title.codes[0]);
  rig.Choose();
  rig.ChooseRow(6);  // credits
  rig.Frames(50);
  rig.Press(KEY_B);
  rig.Settle();
  EXPECT_EQ(ClassTitle::MENU_MAIN, rig.title.menu);
}

}  // namespace
