// The whole program headless: the framework's entry, the host's runner with
// a key script, a fixed seed and frame dumps, and ClassMain with two
// placeholder screens of the test's own (a loader that runs the graphics
// steps over the generated pack, and a screen that draws a random colour,
// a sprite moved by the keys and text). The same script and seed must give
// the same frames, byte for byte; another seed other frames.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "framework/cevent.h"
#include "game/main.h"
#include "platform/host.h"
#include "tests/game/gfx_pack.h"
#include "tests/support/temp_dir.h"

namespace {

struct ScreenState {
  MAINDATA* data = nullptr;
  uint32_t step = 0;
  int32_t x = 0, y = 0;
  uint32_t colour = 0, frames = 0;
};
ScreenState& State() {
  static ScreenState s;
  return s;
}

uint32_t Rand(MAINDATA* d) { return d->coreData->math->Rand(); }

// Screen 1: one graphics step a frame, then the play screen.
uint32_t LoadScreen(ClassMain*, Y2DSurface* buffer, uint32_t* screen, uint32_t* message, int32_t* keys,
                    uint32_t) {
  ScreenState& s = State();
  if (*message == MSG_ATTACH) {
    s.data = MainDataFromAttach(keys);
    return 0;
  }
  if (*message == MSG_ENTER) {
    s.step = 1;
    *message = MSG_FRAME;
  }
  ClassGraphics* g = s.data->graphics;
  g->Clear(buffer, s.step * 0x101010);
  if (s.step <= 12) {
    if (!g->ScriptLoad(s.step)) {
      *screen = SCREEN_QUIT;
      return 0;
    }
    ++s.step;
    return 0;
  }
  *screen = SCREEN_TITLE;
  *message = MSG_ENTER;
  s.data->skipFrameTime = 1;
  return 0;
}

// Screen 2: a sprite steered by the combined keys over a random colour;
// Fire picks another colour, Pause quits.
uint32_t PlayScreen(ClassMain*, Y2DSurface* buffer, uint32_t* screen, uint32_t* message, int32_t* keys,
                    uint32_t elapsed) {
  ScreenState& s = State();
  if (*message == MSG_ATTACH) return 0;
  if (*message == MSG_ENTER) {
    s.x = 100 << 8;
    s.y = 100 << 8;
    s.colour = Rand(s.data) & 0xFFFFFF;
    *message = MSG_FRAME;
  }
  const int32_t step = static_cast<int32_t>(elapsed) * 32;
  if (keys[GK_C_LEFT]) s.x -= step;
  if (keys[GK_C_RIGHT]) s.x += step;
  if (keys[GK_C_UP]) s.y -= step;
  if (keys[GK_C_DOWN]) s.y += step;
  if (keys[GK_C_FIRE] == 1) s.colour = Rand(s.data) & 0xFFFFFF;
  if (keys[GK_C_PAUSE] == 1) *screen = SCREEN_QUIT;
  ++s.frames;
  ClassGraphics* g = s.data->graphics;
  g->Clear(buffer, s.colour);
  g->DrawSprite(buffer, s.x >> 8, s.y >> 8, 4, 4, 16, 12, 2, 1, 0);
  g->DrawFont(buffer, 0, 4, 4, "frame");
  g->DrawFont(buffer, 1, 60, 4, static_cast<int32_t>(s.frames));
  g->DrawFontColor(buffer, 2, 4, 220, "Vostrel", 0x00FF00);
  return 0;
}

class TestShell : public ClassMain {
 public:
  TestShell() {
    modules[SCREEN_INTRO] = LoadScreen;
    modules[SCREEN_TITLE] = PlayScreen;
  }
};

}  // namespace

ClassYarv* YarvMain(YARVSTARTUP*) { return new (std::nothrow) TestShell(); }

namespace {

struct RunResult {
  std::vector<std::string> frames;
  bool configWritten = false;
};

RunResult RunShell(const TempDir& dir, const char* seed, const std::string& name) {
  State() = ScreenState();
  ycHostRunReset();
  const std::string out = dir.file(name);
  std::vector<std::string> args = {"vostrel", "--headless", "--frames", "80",         "--seed", seed,
                                   "--keys",  "keys.txt",   "--dump",   "0,14,20,30,45,60,79", "--dump-dir",
                                   out};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  unlink("game.cfg");
  int code = ycMain(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(0, code);
  RunResult run;
  for (int f : {0, 14, 20, 30, 45, 60, 79}) {
    char file[32];
    std::snprintf(file, sizeof file, "/frame%05d.bmp", f);
    run.frames.push_back(ReadFile(out + file));
  }
  run.configWritten = access("game.cfg", F_OK) == 0;
  return run;
}

TEST(GameShellRun, TheSameScriptAndSeedGiveTheSameFrames) {
  TempDir dir;
  char previous[4096];
  ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
  ASSERT_EQ(0, chdir(dir.path().c_str()));
  mkdir("res", 0755);
  gfxpack::WritePack("res/gfx.ypk", gfxpack::Entries());
  WriteFile("keys.txt",
            "# frame, then keys going down (+) or up (-)\n"
            "16 +Right\n30 -Right\n32 +Y\n33 -Y\n40 +Down +Left\n52 -Down -Left\n58 +Y\n59 -Y\n");
  setenv("VOSTREL_SOUND", "fail", 1);

  const RunResult first = RunShell(dir, "1234", "a");
  const RunResult second = RunShell(dir, "1234", "b");
  const RunResult other = RunShell(dir, "99", "c");
  for (size_t i = 0; i < first.frames.size(); ++i) {
    EXPECT_GT(first.frames[i].size(), 54u) << i;
    EXPECT_EQ(first.frames[i], second.frames[i]) << "frame " << i;
  }
  EXPECT_EQ(first.frames[0], other.frames[0]);  // loading draws no random colour
  EXPECT_NE(first.frames.back(), other.frames.back());
  // The play screen moved the sprite: frames 20 and 30 differ.
  EXPECT_NE(first.frames[2], first.frames[3]);
  EXPECT_TRUE(first.configWritten);
  EXPECT_EQ(0, chdir(previous));
}

}  // namespace
