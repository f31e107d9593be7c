// The pause menu's Minimise in the whole program, headless: the framework's
// entry and button loop, ClassMain's driver with its title and console, a
// loader and a placeholder level of the test's own. Minimise suspends the game; on this
// console the next key going down brings it back, and that key must not
// minimise it again; the pause menu then resumes the level.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "framework/cevent.h"
#include "game/console.h"
#include "game/main.h"
#include "game/player.h"
#include "game/screen_title.h"
#include "platform/host.h"
#include "tests/game/gfx_pack.h"
#include "tests/support/temp_dir.h"

namespace {

struct Owned {
  MAINDATA* data = nullptr;
  uint32_t step = 0;
  uint32_t minimises = 0, restores = 0;
  std::vector<uint32_t> levelMessages;
};
Owned*& Game() {
  static Owned* owned = nullptr;
  return owned;
}

// Screen 1: one graphics step a frame, then the level.
uint32_t LoadScreen(ClassMain*, Y2DSurface* buffer, uint32_t* screen, uint32_t* message, int32_t* keys, uint32_t) {
  Owned& o = *Game();
  if (*message == MSG_ATTACH) {
    o.data = MainDataFromAttach(keys);
    return 0;
  }
  if (*message == MSG_ENTER) {
    o.step = 1;
    *message = MSG_FRAME;
  }
  o.data->graphics->Clear(buffer, 0x303030);
  if (o.step <= 12) {
    if (!o.data->graphics->ScriptLoad(o.step)) *screen = SCREEN_QUIT;
    ++o.step;
    return 0;
  }
  *screen = SCREEN_LEVEL;
  *message = MSG_ENTER;
  return 0;
}

// Screen 2: the game's title, counting its restore messages.
uint32_t TitleScreen(ClassMain* app, Y2DSurface* buffer, uint32_t* screen, uint32_t* message, int32_t* keys,
                     uint32_t elapsed) {
  if (*message == MSG_RESTORE) ++Game()->restores;
  return app->title.Manage(buffer, screen, message, keys, elapsed);
}

// Screen 4: pauses on entry; once resumed, ends the program.
uint32_t LevelScreen(ClassMain*, Y2DSurface*, uint32_t* screen, uint32_t* message, int32_t*, uint32_t) {
  Owned& o = *Game();
  if (*message == MSG_ATTACH) return 0;
  o.levelMessages.push_back(*message);
  if (*message == MSG_ENTER) {
    *screen = SCREEN_TITLE;
    *message = MSG_FROMSCREEN + SCREEN_LEVEL;
  } else {
    *screen = SCREEN_QUIT;
  }
  return 0;
}

class TitleShell : public ClassMain {
 public:
  TitleShell() {
    modules[SCREEN_INTRO] = LoadScreen;
    modules[SCREEN_TITLE] = TitleScreen;
    modules[SCREEN_LEVEL] = LevelScreen;
  }
  int OnMinimize() override {
    ++Game()->minimises;
    return ClassMain::OnMinimize();
  }
};

}  // namespace

ClassYarv* YarvMain(YARVSTARTUP*) { return new (std::nothrow) TitleShell(); }

namespace {

TEST(TitleRun, MinimiseIsLeftByAKeyThatDoesNotMinimiseAgain) {
  TempDir dir;
  char previous[4096];
  ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
  ASSERT_EQ(0, chdir(dir.path().c_str()));
  mkdir("res", 0755);
  gfxpack::WritePack("res/gfx.ypk", gfxpack::Entries());
  // Loading ends at frame 12, the level pauses at 13 and the pause menu has
  // slid in well before 60. Down twice to Minimise and B; B again (while
  // suspended) wakes the game; up twice to Resume and B.
  WriteFile("keys.txt",
            "60 +Down\n61 -Down\n64 +Down\n65 -Down\n68 +B\n69 -B\n"
            "80 +B\n81 -B\n"
            "84 +Up\n85 -Up\n88 +Up\n89 -Up\n92 +B\n93 -B\n");
  setenv("VOSTREL_SOUND", "fail", 1);
  Owned owned;
  Game() = &owned;
  ycHostRunReset();
  std::vector<std::string> args = {"vostrel", "--headless", "--frames", "140", "--seed", "7", "--keys", "keys.txt"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  EXPECT_EQ(0, ycMain(static_cast<int>(argv.size()), argv.data()));
  Game() = nullptr;
  EXPECT_EQ(0, chdir(previous));

  EXPECT_EQ(1u, owned.minimises);
  EXPECT_EQ(1u, owned.restores);
  ASSERT_EQ(2u, owned.levelMessages.size());
  EXPECT_EQ(MSG_ENTER, owned.levelMessages[0]);
  EXPECT_EQ(MSG_FRAME, owned.levelMessages[1]);  // resumed, not entered anew
  EXPECT_LT(ycHostRunPasses(), 140u);            // the level ended the program
}

}  // namespace
