// The title on the game's own graphics pack: every picture row a menu shows
// is in the option-text picture, the menu pictures load, the box glyphs of
// the cheats menu and the key glyphs are in the fonts, the windows fit the
// screen in the game's font, and every notice of the message line fits it
// whole over the title's caption.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/main.h"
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

// The screen's pixels, row by row.
std::vector<uint32_t> Pixels(Y2DSurface& s) {
  std::vector<uint32_t> p;
  for (int32_t y = 0; y < 240; ++y)
    for (int32_t x = 0; x < 320; ++x) p.push_back(s.GetPixel(x, y) & 0xFFFFFF);
  return p;
}

// Every notice the game can put on the message line, in the game's own font
// over the title: broken where its words break it (no line needs breaking
// again), each line within the screen, whole and centred; the band covers
// every row the caption takes, so that nothing of the caption shows between
// the letters, and leaves the picture above it alone.
TEST(TitleContent, EveryNoticeFitsTheScreenWholeOverTheCaption) {
  OwnPack rig;
  ClassGraphics& g = rig.gfx.g;
  const int32_t h = g.GetFontHeight(0);
  ASSERT_GT(h, 0);
  // The caption's rows: where the title's background differs from the
  // picture as the pack holds it.
  const std::string path = rig.gfx.folder;
  g.LoadBackGround("title.bmp");
  g.LoadBackDrop(path.c_str(), "title.bmp");
  Y2DSurface* background = nullptr;
  g.GetBackGround(background);
  int32_t captionTop = 240;
  for (int32_t y = 0; y < 240; ++y)
    for (int32_t x = 0; x < 320; ++x)
      if ((background->GetPixel(x, y) & 0xFFFFFF) != (g.backDrop.GetPixel(x, y) & 0xFFFFFF) && y < captionTop)
        captionTop = y;
  ASSERT_LT(captionTop, 240) << "no caption on the title";
  EXPECT_EQ(g.CaptionTop(), captionTop);

  rig.Enter();
  rig.Frame();
  const std::vector<uint32_t> title = Pixels(rig.Buffer());
  for (uint8_t kind = CFGNOTICE_NONE + 1; kind < CFGNOTICE_KINDS; ++kind) {
    char text[256];
    ClassMain::ConfigNoticeText(kind, kGameCfgName, kGameCfgBadName, "\n", text, sizeof text);
    ASSERT_LT(std::strlen(text), ClassConsole::kMessageSize) << text << ": cut short on the line";
    rig.console.SendMessage(text);
    char shown[2 * ClassConsole::kMessageSize];
    EXPECT_EQ(2u, rig.console.WrapMessage(shown)) << text;
    EXPECT_STREQ(text, shown) << "the console broke a line again";
    rig.Frame();
    const std::vector<uint32_t> over = Pixels(rig.Buffer());
    // The same notice over a screen of one colour (a placeholder screen
    // that draws nothing): the band's top is where that colour ends.
    constexpr uint32_t kUnder = 0x123456;
    rig.screen = SCREEN_MAP;
    rig.message = MSG_FRAME;
    rig.Buffer().FillRect(nullptr, kUnder, 0, 0);
    rig.console.SendMessage(text);
    rig.Frame();
    const std::vector<uint32_t> alone = Pixels(rig.Buffer());
    int32_t top = 0;
    while (top < 240 && alone[static_cast<size_t>(top) * 320] == kUnder) ++top;
    EXPECT_LE(top, captionTop) << text;
    for (int32_t y = 0; y < 240; ++y) {
      const auto row = [y](const std::vector<uint32_t>& p) {
        return std::vector<uint32_t>(p.begin() + y * 320, p.begin() + (y + 1) * 320);
      };
      if (y < top)
        EXPECT_EQ(row(title), row(over)) << text << ": row " << y << " of the title changed above the band";
      else
        EXPECT_EQ(row(alone), row(over)) << text << ": row " << y << " shows what is under the band";
    }
    // Each line: as wide as the font makes it, within the screen, its ink
    // from the first cell to the last.
    const int32_t panel = static_cast<int32_t>(alone[239 * 320]);
    std::string line;
    int32_t i = 0;
    for (const char* p = text;; ++p) {
      if (*p != '\n' && *p != 0) {
        line += *p;
        continue;
      }
      const int32_t w = g.GetFontWidth(0, line.c_str());
      EXPECT_LE(w, ClassConsole::kMessageWidth) << line;
      int32_t left = 320, right = -1;
      for (int32_t y = 240 - (2 - i) * h; y < 240 - (1 - i) * h; ++y)
        for (int32_t x = 0; x < 320; ++x)
          if (static_cast<int32_t>(alone[static_cast<size_t>(y) * 320 + x]) != panel) {
            left = std::min(left, x);
            right = std::max(right, x);
          }
      const int32_t cell = g.GetFontWidth(0);
      EXPECT_GE(left, 160 - w / 2) << line;
      EXPECT_LT(left, 160 - w / 2 + cell) << line;
      EXPECT_LT(right, 160 - w / 2 + w) << line;
      EXPECT_GE(right, 160 - w / 2 + w - cell) << line;
      line.clear();
      ++i;
      if (*p == 0) break;
    }
    EXPECT_EQ(2, i);
    rig.console.HideMessage();
    rig.screen = SCREEN_TITLE;
    rig.Frame();
  }
}

}  // namespace
