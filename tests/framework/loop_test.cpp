// The button loop against key scripts written into the register block: the
// first pass, the diagonal rule, the order of key events, the turning of the
// joystick with the display, and coming back from a minimise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework_rig.h"

namespace {

using Log = std::vector<std::string>;

class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetHost(); }
  void TearDown() override {
    g_makeApp = nullptr;
    ResetHost();
  }

  // Runs a LogApp for `frames` frames over the key script; the log without
  // the first pass's key-ups unless keepFirstPass.
  Log Run(const char* script, uint32_t frames, bool keepFirstPass = false) {
    uint32_t bad = 0;
    EXPECT_TRUE(ycHostRunKeyScript(script, &bad)) << "line " << bad;
    Log log;
    g_makeApp = [&](YARVSTARTUP*) {
      auto* app = new LogApp(&log);
      app->changeDisplay = changeDisplay;
      app->onFrame = [&, frames](LogApp& a, uint32_t frame) {
        if (onFrame) onFrame(a, frame);
        if (frame == frames) a.Quit();
      };
      return app;
    };
    RunProcess();
    Log result;
    bool firstPass = true;
    for (const std::string& entry : log) {
      if (entry == "OnNextFrame") firstPass = false;
      if (keepFirstPass || !firstPass || entry.rfind("up ", 0) != 0) result.push_back(entry);
    }
    return result;
  }

  std::function<void(YDISPLAYCONFIG*)> changeDisplay;
  std::function<void(LogApp&, uint32_t)> onFrame;
};

const Log kStartup = {"OnFrameworkConfig", "OnDisplayConfig", "OnInit", "OnPluginLoad", "OnDisplayInit"};

TEST_F(LoopTest, TheFirstPassReleasesEveryKeyNotHeld) {
  Log expected = kStartup;
  for (int key = 1; key <= 32; ++key)
    if (key != 13) expected.push_back("up " + std::to_string(key));
  expected.push_back("OnNextFrame");
  // A held at start: no key-down for it until it is let go and pressed again.
  expected.insert(expected.end(), {"OnNextFrame", "up 13", "OnNextFrame", "down 13", "OnNextFrame", "OnExit", "~"});
  EXPECT_EQ(Run("0 +A\n2 -A\n3 +A\n", 4, true), expected);
}

struct Diagonal {
  const char* keys;  // as the script names them
  Log downs;         // the events of the pass that presses them
  Log ups;           // and of the pass that lets them go
};

TEST_F(LoopTest, ALoneDiagonalBecomesItsTwoStraightDirections) {
  const Diagonal cases[] = {
      {"UpLeft", {"down 1", "down 3"}, {"up 1", "up 3"}},            // 0xFD -> 0xFA
      {"DownLeft", {"down 3", "down 5"}, {"up 3", "up 5"}},          // 0xF7 -> 0xEB
      {"DownRight", {"down 5", "down 7"}, {"up 5", "up 7"}},         // 0xDF -> 0xAF
      {"UpRight", {"down 1", "down 7"}, {"up 1", "up 7"}},           // 0x7F -> 0xBE
      {"Up +UpLeft", {"down 1", "down 2"}, {"up 1", "up 2"}},        // 0xFC: no rule
      {"Left +UpLeft", {"down 2", "down 3"}, {"up 2", "up 3"}},      // 0xF9: no rule
      {"Right +Down", {"down 5", "down 7"}, {"up 5", "up 7"}},       // straight keys as they are
  };
  for (const Diagonal& c : cases) {
    std::string keys = c.keys;
    std::string release = keys;
    for (char& ch : release)
      if (ch == '+') ch = '-';
    const std::string script = "1 +" + keys + "\n2 -" + release + "\n";
    Log expected = kStartup;
    expected.push_back("OnNextFrame");
    expected.insert(expected.end(), c.downs.begin(), c.downs.end());
    expected.push_back("OnNextFrame");
    expected.insert(expected.end(), c.ups.begin(), c.ups.end());
    expected.insert(expected.end(), {"OnNextFrame", "OnExit", "~"});
    EXPECT_EQ(Run(script.c_str(), 3), expected) << c.keys;
  }
}

TEST_F(LoopTest, KeysOfOnePassGoOutInRisingCodeOrderBeforeTheFrame) {
  Log expected = kStartup;
  expected.insert(expected.end(), {"OnNextFrame", "down 9", "down 13", "down 16", "down 24", "OnNextFrame",
                                   "up 9", "down 11", "up 16", "up 24", "OnNextFrame", "OnExit", "~"});
  EXPECT_EQ(Run("1 +VolUp +Y +Start +A\n2 -Y -Start -VolUp +L\n", 3), expected);
}

TEST_F(LoopTest, TheJoystickTurnsWithTheDisplay) {
  // Up, right, down, left pressed in turn, as the application receives them.
  const uint32_t turned[4][4] = {{1, 7, 5, 3}, {3, 1, 7, 5}, {5, 3, 1, 7}, {7, 5, 3, 1}};
  for (uint8_t orientation = 0; orientation < 4; ++orientation) {
    changeDisplay = [orientation](YDISPLAYCONFIG* d) {
      d->orientation = orientation;
      if (orientation & 1) d->width = 240, d->height = 320;
    };
    Log downs;
    for (const std::string& e : Run("1 +Up\n2 -Up +Right\n3 -Right +Down\n4 -Down +Left\n5 -Left\n", 6))
      if (e.rfind("down ", 0) == 0) downs.push_back(e);
    Log expected;
    for (uint32_t key : turned[orientation]) expected.push_back("down " + std::to_string(key));
    EXPECT_EQ(downs, expected) << "orientation " << int(orientation);
  }
}

TEST_F(LoopTest, AMinimisedApplicationComesBackWithAKeyPress) {
  // Nothing on this console reports the application running again; the
  // button loop does so when a key goes down, before handing the key over.
  onFrame = [](LogApp& a, uint32_t frame) {
    if (frame == 2) a.Minimize();
  };
  Log log = Run("10 +B\n", 4);
  Log expected = kStartup;
  expected.insert(expected.end(), {"OnNextFrame", "OnNextFrame", "OnMinimize", "OnRestore", "down 14",
                                   "OnNextFrame", "OnNextFrame", "OnExit", "~"});
  EXPECT_EQ(log, expected);
  // Passes 2 to 9 slept as a suspended application does.
  EXPECT_EQ(ycHostRunPasses(), 12u);
}

TEST_F(LoopTest, KeyUpsWhileMinimisedAreDropped) {
  onFrame = [](LogApp& a, uint32_t frame) {
    if (frame == 2) a.Minimize();
  };
  Log log = Run("1 +A\n3 -A\n5 +X\n", 3);
  Log expected = kStartup;
  expected.insert(expected.end(), {"OnNextFrame", "down 13", "OnNextFrame", "OnMinimize", "OnRestore", "down 15",
                                   "OnNextFrame", "OnExit", "~"});
  EXPECT_EQ(log, expected);
}

}  // namespace
