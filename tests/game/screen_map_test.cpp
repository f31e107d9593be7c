// The loading screen and the island map, driven frame by frame on the
// generated graphics pack (tests/game/title_rig.h): the loading steps a frame
// at a time, the drop, the turn and the hand-over; the map's new game, the
// reveals after a level, the ending, walking by keys, wheel and taps, the
// node under a point in each view, and the map's ways out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/entity_scripts.h"
#include "game/screen_intro.h"
#include "game/screen_level.h"
#include "game/screen_map.h"
#include "tests/game/map_rig.h"

namespace {

// --- The loading screen ---------------------------------------------------------------

struct IntroRig : TitleRig {
  ClassIntro intro;
  uint32_t frames = 0;
  IntroRig() {
    uint32_t attach = MSG_ATTACH;
    intro.Manage(nullptr, nullptr, &attach, AttachArgument(&data), 0);
    screen = SCREEN_INTRO;
    message = MSG_ENTER;
    Step(0);  // the enter message starts the loading
  }
  // One frame of the driver around the intro; false once it has left.
  bool Step(uint32_t ms) {
    uint32_t elapsed = ms;
    if (data.skipFrameTime) {
      elapsed = 0;
      data.skipFrameTime = 0;
    }
    audio.Advance(ms);
    if (screen != SCREEN_INTRO) return false;
    ++frames;
    intro.Manage(&Buffer(), &screen, &message, keys, elapsed);
    return screen == SCREEN_INTRO;
  }
};

TEST(LoadingScreen, OneStepAFrameThe500MsHoldAndTheDropAfter3500Ms) {
  // Frame lengths, including frames of 0 ms (the loop runs one step a frame,
  // not all of them in one frame, and never stands still).
  for (uint32_t ms : {0u, 3u, 16u, 40u, 700u}) {
    IntroRig rig;
    uint32_t clock = 0;  // ms since the first step, as the screen should count them
    uint32_t frame = 0;
    std::vector<uint8_t> steps;
    while (rig.intro.phase == ClassIntro::PHASE_LOADING && frame < 20000) {
      const uint8_t before = rig.intro.step;
      ASSERT_TRUE(rig.Step(ms));
      if (frame > 0) clock += ms;
      steps.push_back(rig.intro.step);
      // Never more than one step a frame; step 3 waits for its 500 ms.
      EXPECT_LE(rig.intro.step, before + 1);
      if (before == 3 && rig.intro.hold < ClassIntro::kHoldMs) {
        EXPECT_EQ(3, rig.intro.step);
      }
      ++frame;
      if (ms == 0 && frame == 50) break;  // no time: step 3 holds for ever, the rest went one a frame
    }
    if (ms == 0) {
      EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 3, 3}), std::vector<uint8_t>(steps.begin(), steps.begin() + 5));
      EXPECT_EQ(3, rig.intro.step);
      continue;
    }
    const uint32_t holdFrames = (ClassIntro::kHoldMs + ms - 1) / ms;
    const uint32_t lastStepFrame = 3 + holdFrames + 28 - 1;  // steps 0-2, 3 held, 4-31
    EXPECT_EQ(ClassIntro::kSteps, steps[lastStepFrame]) << ms;
    EXPECT_GT(ClassIntro::kSteps, steps[lastStepFrame - 1]) << ms;
    // The drop: at the first frame with every step done and 3500 ms passed.
    uint32_t dropFrame = lastStepFrame;
    while (dropFrame * ms < ClassIntro::kLoadingMs) ++dropFrame;
    EXPECT_EQ(dropFrame + 1, frame) << ms;
    EXPECT_GE(clock, ClassIntro::kLoadingMs) << ms;
    EXPECT_EQ(ClassIntro::PHASE_DROPPING, rig.intro.phase);
    EXPECT_TRUE(rig.data.skipFrameTime);
  }
}

TEST(LoadingScreen, TheLogoTurns4096MsAfterTheDropThenTheTitleFollows) {
  IntroRig rig;
  while (rig.intro.phase == ClassIntro::PHASE_LOADING) ASSERT_TRUE(rig.Step(40));
  // The picture drops in and bounces to rest; then effect 24 sounds.
  const uint32_t effect24 = rig.audio.sound.sfxLastPlayed[23];
  uint32_t drops = 0;
  while (rig.intro.phase == ClassIntro::PHASE_DROPPING && drops < 1000) {
    rig.Step(20);
    ++drops;
  }
  ASSERT_EQ(ClassIntro::PHASE_TURNING, rig.intro.phase);
  EXPECT_EQ(0u, rig.intro.clock);
  EXPECT_NE(effect24, rig.audio.sound.sfxLastPlayed[23]);  // the logo's effect at rest
  // A frame of 0 ms (the skip after the drop), then 4096 ms of 16 ms frames:
  // the title follows at the 256th.
  uint32_t frames = 0;
  while (rig.Step(16)) ASSERT_LT(++frames, 1000u);
  EXPECT_EQ(256u, frames);
  EXPECT_EQ(ClassIntro::kTurnMs, rig.intro.clock);
  EXPECT_EQ(SCREEN_TITLE, rig.screen);
  EXPECT_EQ(MSG_ENTER, rig.message);
  EXPECT_TRUE(rig.data.skipFrameTime);
  int32_t x = 0, y = 0;
  EXPECT_EQ(static_cast<int32_t>(rig.gfx.g.banner.GetHeight()), rig.intro.GetScreenLayout(&x, &y));
  EXPECT_EQ(-20, x);
  EXPECT_EQ(200, y);
}

TEST(LoadingScreen, AFailedStepEndsTheProgram) {
  // A pack without "font.bmp": step 5 fails, in the sixth frame.
  IntroRig rig;
  auto entries = titlerig::Entries();
  entries.erase("font.bmp");
  rig.gfx.WritePack(entries);
  uint32_t frames = 0;
  while (rig.Step(16)) ASSERT_LT(++frames, 100u);
  EXPECT_EQ(SCREEN_QUIT, rig.screen);
  EXPECT_EQ(5, rig.intro.step);
}

// --- The island map ----------------------------------------------------------------------

TEST(IslandMap, ANewGameOpensLocation0AndTheFirstLevelOfEveryLocationOnly) {
  MapRig rig;
  std::memset(rig.config + kLoc, 0, 55);
  rig.Cfg(kLvl + 1) = 3;    // a path half drawn stays so
  rig.Cfg(kLvl + 10) = 251;  // gold stays gold
  rig.Cfg(kLoc + 2) = 250;
  uint8_t expected[55];
  std::memcpy(expected, rig.config + kLoc, 55);
  expected[0] = 250;
  for (uint32_t l : {0u, 20u, 30u, 40u}) expected[5 + l] = 250;
  rig.NewGame();
  EXPECT_EQ(0, std::memcmp(expected, rig.config + kLoc, 55));
  EXPECT_EQ(ClassMenu::kOverview, rig.map.location);
  EXPECT_EQ(0, rig.map.currentNode);
  EXPECT_EQ(ClassMenu::STATE_IDLE, rig.map.mapState);
  EXPECT_EQ(2u, rig.audio.sound.MusicPlaying());
  // The hero stands above node 0; the view never leaves the picture.
  EXPECT_EQ(100, rig.map.slots[0].type);
  EXPECT_EQ((285 - 8) * 256, rig.map.slots[0].x);
  EXPECT_EQ((349 - 16 - 8) * 256, rig.map.slots[0].y);
  EXPECT_EQ(40, rig.map.viewX);
  EXPECT_EQ(213, rig.map.viewY);
  // The end message is held whole.
  EXPECT_EQ(std::strlen(ClassMenu::kEndText) + 1, sizeof rig.map.endMessage);
  EXPECT_STREQ(ClassMenu::kEndText, rig.map.endMessage);
}

TEST(IslandMap, BackFromALevelMarksGoldAndRevealsOneDotEvery128Ms) {
  using Bytes = std::vector<std::pair<uint32_t, uint8_t>>;
  struct Case {
    uint8_t loc, node;
    uint32_t message;
    Bytes before;  // progress bytes set first
    uint8_t endLocation, endNode;
    Bytes after;         // bytes afterwards
    uint32_t revealed;   // the byte revealed, 0 for none
    uint8_t steps;
  } cases[] = {
      // Level 1 cleared: the path to level 2 in 3 steps; the hero walks there.
      {0, 0, MSG_LEVEL, {}, 0, 1, {{kLvl + 0, 250}}, kLvl + 1, 3},
      // Without a result nothing changes.
      {0, 0, LEVEL_BACK, {}, 0, 0, {{kLvl + 1, 0}}, 0, 0},
      // Level 8 with the target: gold; node 7 reveals nothing further.
      {0, 7, MSG_LEVEL + 1, {{kLvl + 7, 250}}, 0, 7, {{kLvl + 7, 251}, {kLvl + 8, 0}}, 0, 0},
      // Location 2's exit level: to the overview, the path to location 3 in 4 steps.
      {2, 7, MSG_LEVEL + 2, {{kLvl + 27, 250}, {kLoc + 2, 250}}, ClassMenu::kOverview, 3, {{kLoc + 2, 250}},
       kLoc + 3, 4},
      // ... but not once location 3 is open.
      {2, 7, MSG_LEVEL + 2, {{kLvl + 27, 250}, {kLoc + 2, 250}, {kLoc + 3, 250}}, 2, 7, {{kLoc + 3, 250}}, 0, 0},
      // Nodes 0-8 of location 1 gold: the bonus level 20 opens.
      {1, 8, MSG_LEVEL + 1, {{kLvl + 10, 251}, {kLvl + 11, 251}, {kLvl + 12, 251}, {kLvl + 13, 251},
                             {kLvl + 14, 251}, {kLvl + 15, 251}, {kLvl + 16, 251}, {kLvl + 17, 251},
                             {kLvl + 18, 250}},
       1, 9, {{kLvl + 18, 251}, {kLoc + 1, 0}}, kLvl + 19, 4},
      // All ten gold: the location turns gold.
      {1, 9, MSG_LEVEL + 1, {{kLvl + 10, 251}, {kLvl + 11, 251}, {kLvl + 12, 251}, {kLvl + 13, 251},
                             {kLvl + 14, 251}, {kLvl + 15, 251}, {kLvl + 16, 251}, {kLvl + 17, 251},
                             {kLvl + 18, 251}, {kLvl + 19, 250}},
       1, 9, {{kLvl + 19, 251}, {kLoc + 1, 251}}, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.loc) + "/" + std::to_string(c.node);
    MapRig rig;
    rig.NewGame();
    for (const auto& b : c.before) rig.Cfg(b.first) = b.second;
    rig.map.location = c.loc;
    rig.map.currentNode = c.node;
    rig.screen = SCREEN_MAP;
    rig.message = c.message;
    rig.Frame(20);
    const uint32_t savesBefore = rig.saves;
    // Frames of 64 ms: each value of the revealed byte, with the frames it stood.
    std::vector<std::pair<uint8_t, uint32_t>> seen;
    for (int i = 0; i < 200 && rig.map.mapState != ClassMenu::STATE_IDLE; ++i) {
      rig.Frame(64);
      const uint8_t b = c.revealed != 0 ? rig.Cfg(c.revealed) : 0;
      if (b == 0) continue;
      if (seen.empty() || seen.back().first != b)
        seen.push_back({b, 1});
      else
        ++seen.back().second;
    }
    rig.Rest();
    EXPECT_EQ(c.endLocation, rig.map.location) << what;
    EXPECT_EQ(c.endNode, rig.map.currentNode) << what;
    for (const auto& a : c.after) EXPECT_EQ(a.second, rig.Cfg(a.first)) << what << " @" << a.first;
    if (c.revealed == 0) {
      EXPECT_EQ(rig.saves, savesBefore) << what;
      continue;
    }
    // One dot each 128 ms (two frames), then open (249 is drawn as 250 at once).
    ASSERT_EQ(c.steps, seen.size()) << what;
    for (uint8_t s = 1; s < c.steps; ++s) {
      EXPECT_EQ(s, seen[s - 1].first) << what;
      EXPECT_EQ(2u, seen[s - 1].second) << what;
    }
    EXPECT_EQ(250, seen.back().first) << what;
    EXPECT_EQ(250, rig.Cfg(c.revealed)) << what;
    EXPECT_GT(rig.saves, savesBefore) << what;  // a reveal that ends is saved
    EXPECT_NE(std::find(rig.allPlayed.begin(), rig.allPlayed.end(), 5u), rig.allPlayed.end()) << what;
  }
}

TEST(IslandMap, TheEndingRunsOnceThenOpensTheExtraLevels) {
  MapRig rig;
  ASSERT_TRUE(rig.ClearLastExitLevel());
  rig.Frame(20);
  bool fireworks = false;
  for (const ClassEntity& e : rig.map.slots) fireworks = fireworks || (e.type == 2 && e.param == -4);
  EXPECT_TRUE(fireworks);
  // No key ends it before 2000 ms.
  rig.Press(KEY_B);
  EXPECT_EQ(ClassMenu::STATE_ENDING, rig.map.mapState);
  rig.Frames(100);
  rig.Press(KEY_B);
  EXPECT_EQ(ClassMenu::STATE_ENDING_FADE, rig.map.mapState);
  rig.Rest();
  for (uint32_t l : {8u, 18u, 28u, 38u}) EXPECT_EQ(250, rig.Cfg(kLvl + l)) << l;
  EXPECT_EQ(250, rig.Cfg(kLvl + 48));  // level 49, revealed
  EXPECT_EQ(8, rig.map.currentNode);   // the hero walked there
  for (const ClassEntity& e : rig.map.slots) EXPECT_FALSE(e.type == 2 && e.param == -4);
  // A later clear of the exit level does not start it again.
  rig.map.currentNode = 7;
  rig.Send(MSG_LEVEL + 3);
  EXPECT_EQ(ClassMenu::STATE_IDLE, rig.map.mapState);
  EXPECT_EQ(251, rig.Cfg(kLvl + 47));
}

// Deliberate: the ending raises the extra levels of locations 0-3 to open
// and leaves a byte already above it. Setting each to 250 outright, a
// gold extra level (a game saved while the path to level 49 was still
// closed, then played on) would lose its gold.
TEST(IslandMap, DeliberateTheEndingLeavesAGoldExtraLevelGold) {
  MapRig rig;
  rig.Cfg(kLvl + 18) = 251;  // level 19
  ASSERT_TRUE(rig.ClearLastExitLevel());
  rig.Frames(100);
  rig.Press(KEY_B);
  rig.Rest();
  EXPECT_EQ(251, rig.Cfg(kLvl + 18));
  for (uint32_t l : {8u, 28u, 38u}) EXPECT_EQ(250, rig.Cfg(kLvl + l)) << l;
}

TEST(IslandMap, TheHeroWalksToOpenNodesByKeysWheelAndTaps) {
  struct Case {
    const char* what;
    std::function<void(MapRig&)> act;
    bool location1Open;
    uint8_t node;
  } cases[] = {
      {"up", [](MapRig& r) { r.Down(KEY_UP); }, true, 1},
      {"left", [](MapRig& r) { r.Down(KEY_LEFT); }, true, 1},
      {"right: not this node's way", [](MapRig& r) { r.Down(KEY_RIGHT); }, true, 0},
      {"up to a closed node", [](MapRig& r) { r.Down(KEY_UP); }, false, 0},
      {"wheel", [](MapRig& r) { r.input.OnWheelScroll(1); }, true, 1},
      {"tap on node 1", [](MapRig& r) { r.TapAt(146 - r.map.viewX, 304 - r.map.viewY); }, true, 1},
      {"tap on closed node 2", [](MapRig& r) { r.TapAt(227 - r.map.viewX, 256 - r.map.viewY); }, true, 0},
  };
  for (const Case& c : cases) {
    MapRig rig;
    rig.Cfg(kLoc + 1) = c.location1Open ? 250 : 0;
    rig.Cfg(kLoc + 2) = 0;
    rig.NewGame();
    c.act(rig);
    rig.Frame(20);
    rig.Up(KEY_UP);
    rig.Up(KEY_LEFT);
    rig.Up(KEY_RIGHT);
    rig.Frames(3);
    rig.Rest();
    EXPECT_EQ(c.node, rig.map.currentNode) << c.what;
    // The hero's move was kept: it stands where the node puts it.
    const MAPNODE& n = rig.map.locationNodes[c.node];
    EXPECT_EQ((n.x - 8) * 256, rig.map.slots[0].x) << c.what;
    EXPECT_EQ((n.y - 16 - 8) * 256, rig.map.slots[0].y) << c.what;
    EXPECT_LE(rig.map.viewX, 40);
    EXPECT_LE(rig.map.viewY, 240);
  }
  // A tap two nodes on walks there node by node.
  MapRig rig;
  rig.Cfg(kLoc + 1) = rig.Cfg(kLoc + 2) = 250;
  rig.NewGame();
  rig.TapAt(227 - rig.map.viewX, 256 - rig.map.viewY);
  rig.Frame(20);
  std::vector<uint8_t> nodes{rig.map.currentNode};
  for (int i = 0; i < 300 && !(rig.map.currentNode == 2 && rig.map.slots[0].param == 0); ++i) {
    rig.Frame(20);
    if (nodes.back() != rig.map.currentNode) nodes.push_back(rig.map.currentNode);
  }
  EXPECT_EQ((std::vector<uint8_t>{0, 1, 2}), nodes);
}

TEST(IslandMap, FindPointSearchesTheNodesOfTheViewShown) {
  MapRig rig;
  rig.Cfg(kLoc + 1) = 250;
  rig.Cfg(kLvl + 1) = 250;
  rig.NewGame();
  ClassMenu& m = rig.map;
  const auto at = [&](int32_t x, int32_t y) { return m.FindPoint(x - m.viewX, y - m.viewY); };
  EXPECT_EQ(1, at(146, 304));     // location 1
  EXPECT_EQ(1, at(146 - 6, 304 - 6));
  EXPECT_EQ(255, at(146 + 6, 304));  // the square's right edge is outside
  EXPECT_EQ(255, at(306, 205));   // level 1's place means nothing here
  EXPECT_EQ(255, m.FindPoint(10, 230));  // the status bar
  // Inside location 0 the level nodes count, not the locations.
  m.location = 0;
  m.viewX = 0;
  m.viewY = 100;
  EXPECT_EQ(0, at(306, 205));
  EXPECT_EQ(1, at(256, 210));
  EXPECT_EQ(255, at(146, 304));
  EXPECT_EQ(255, at(221, 232));  // level 3: closed
}

TEST(IslandMap, ConfirmBackAndPauseLeadWhereTheyShould) {
  MapRig rig;
  rig.NewGame();
  rig.Press(KEY_START);  // Pause: the title's pause menu over the map
  ASSERT_EQ(1u, rig.left.size());
  EXPECT_EQ(SCREEN_TITLE, rig.left[0].screen);
  EXPECT_EQ(MSG_FROMSCREEN + SCREEN_MAP, rig.left[0].message);

  MapRig in;
  in.NewGame();
  in.Press(KEY_B);  // into location 0
  in.Rest();
  EXPECT_EQ(0, in.map.location);
  EXPECT_EQ(0, in.map.currentNode);
  in.Press(KEY_B);  // level 1
  ASSERT_EQ(1u, in.left.size());
  EXPECT_EQ(SCREEN_LEVEL, in.left[0].screen);
  EXPECT_EQ(MSG_LEVEL + 1, in.left[0].message);

  MapRig out;
  out.NewGame();
  out.Press(KEY_B);
  out.Rest();
  out.TapAt(300, 230);  // the status bar's right end: back to the overview
  out.Frame(20);
  out.Rest();
  EXPECT_EQ(ClassMenu::kOverview, out.map.location);
  EXPECT_EQ(0, out.map.currentNode);
  out.Press(KEY_R);  // back to the title, which takes the game's end
  ASSERT_EQ(1u, out.left.size());
  EXPECT_EQ(SCREEN_TITLE, out.left[0].screen);
  EXPECT_EQ(MSG_LEVEL, out.left[0].message);
}

}  // namespace
