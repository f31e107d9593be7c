// The key-state rules: the repeat countdown frame by frame, the combined
// actions from both banks, and which entry a device key sets.
#include <gtest/gtest.h>

#include <vector>

#include "game/gamecfg.h"
#include "game/keystate.h"
#include "game/maindata.h"

namespace {

TEST(GameKeys, HeldKeyRepeatsAfter350ThenEvery110Ms) {
  int32_t keys[GK_COUNT] = {};
  keys[GK_FIRE] = 1;  // the frame of the press
  std::vector<int32_t> seen = {keys[GK_FIRE]};
  for (int frame = 0; frame < 27; ++frame) {
    GameKeys_Repeat(keys, 20);
    seen.push_back(keys[GK_FIRE]);
  }
  std::vector<int32_t> expected = {1};
  for (int32_t v = 350; v >= 10; v -= 20) expected.push_back(v);
  expected.push_back(2);  // the first repeat
  for (int32_t v : {110, 90, 70, 50, 30, 10, 2, 110}) expected.push_back(v);
  EXPECT_EQ(expected, seen);
}

TEST(GameKeys, RepeatCoversBothBanksAndLeavesOtherValues) {
  int32_t keys[GK_COUNT] = {};
  keys[GK_BANK2 + GK_PAUSE] = 1;
  keys[GK_UP] = 5;     // 5 - 2 >= 3: counts down
  keys[GK_DOWN] = 5;   // 5 - 2 < 4: fires
  keys[GK_LEFT] = -7;  // not a held value
  keys[10] = 1;        // stylus: not a game key
  GameKeys_Repeat(keys, 3);
  EXPECT_EQ(350, keys[GK_BANK2 + GK_PAUSE]);
  EXPECT_EQ(2, keys[GK_UP]);
  keys[GK_DOWN] = 5;
  GameKeys_Repeat(keys, 4);
  EXPECT_EQ(2, keys[GK_DOWN]);
  EXPECT_EQ(-7, keys[GK_LEFT]);
  EXPECT_EQ(1, keys[10]);
  // A zero-length frame (after a slow load) changes no countdown.
  keys[GK_JUMP] = 200;
  GameKeys_Repeat(keys, 0);
  EXPECT_EQ(200, keys[GK_JUMP]);
}

TEST(GameKeys, EndOfFrameTurnsPressIntoHoldAndClearsOneFrameEntries) {
  int32_t keys[GK_COUNT] = {};
  keys[GK_STYLUS] = 1;
  keys[GK_DOUBLETAP] = 1;
  keys[GK_LASTKEY] = 14;
  GameKeys_CheckInputRates(keys, 20);
  EXPECT_EQ(2, keys[GK_STYLUS]);
  EXPECT_EQ(0, keys[GK_DOUBLETAP]);
  EXPECT_EQ(0, keys[GK_LASTKEY]);
  GameKeys_EndFrame(keys);
  EXPECT_EQ(2, keys[GK_STYLUS]);
}

TEST(GameKeys, CombinedActionsTakeThePriorityOfTheirSources) {
  const struct {
    uint32_t source;
    int32_t value;
    std::vector<uint32_t> combined;  // entries that report it
  } cases[] = {
      {GK_UP, 1, {GK_C_UP}},
      {GK_BANK2 + GK_DOWN, 2, {GK_C_DOWN}},
      {GK_JUMPLEFT, 1, {GK_C_LEFT, GK_C_JUMP}},
      {GK_BANK2 + GK_JUMPRIGHT, 330, {GK_C_RIGHT, GK_C_JUMP}},
      {GK_FIRE, 1, {GK_C_FIRE}},
      {GK_WEAPON, 2, {GK_C_WEAPON}},
      {GK_BANK2 + GK_PAUSE, 1, {GK_C_PAUSE}},
      {GK_JUMP, 7, {GK_C_JUMP}},
  };
  for (const auto& c : cases) {
    int32_t keys[GK_COUNT] = {};
    for (uint32_t i = 40; i < GK_COUNT; ++i) keys[i] = 99;  // cleared every frame
    keys[c.source] = c.value;
    GameKeys_Combine(keys);
    const int32_t want = c.value == 1 ? 1 : c.value == 2 ? 2 : 3;
    for (uint32_t e = GK_C_UP; e < GK_COUNT; ++e) {
      bool listed = false;
      for (uint32_t l : c.combined) listed = listed || l == e;
      EXPECT_EQ(listed ? want : 0, keys[e]) << "source " << c.source << " entry " << e;
    }
  }
  // Priority: a press beats a repeat, a repeat beats a countdown.
  int32_t keys[GK_COUNT] = {};
  keys[GK_JUMP] = 200;
  keys[GK_JUMPLEFT] = 2;
  keys[GK_BANK2 + GK_JUMPRIGHT] = 1;
  GameKeys_Combine(keys);
  EXPECT_EQ(1, keys[GK_C_JUMP]);
  EXPECT_EQ(2, keys[GK_C_LEFT]);
  EXPECT_EQ(1, keys[GK_C_RIGHT]);
}

TEST(GameKeys, AKeyOfTwoActionsSetsTheFirstInDriverOrder) {
  uint8_t cfg[kGameCfgSize] = {};
  GameCfg_Reset(cfg, nullptr);
  const uint32_t order[10] = {CFG_KEY_UP,   CFG_KEY_DOWN,     CFG_KEY_LEFT,      CFG_KEY_RIGHT,  CFG_KEY_FIRE,
                              CFG_KEY_JUMP, CFG_KEY_JUMPLEFT, CFG_KEY_JUMPRIGHT, CFG_KEY_WEAPON, CFG_KEY_PAUSE};
  for (int i = 0; i < 10; ++i) GameCfg_Set32(cfg, order[i], 100 + i);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(i, GameKeys_Entry(cfg, 100 + i));
  EXPECT_EQ(-1, GameKeys_Entry(cfg, 99));
  // The same key on Pause and on Right: Right (entry 3) wins.
  GameCfg_Set32(cfg, CFG_KEY_PAUSE, 103);
  EXPECT_EQ(3, GameKeys_Entry(cfg, 103));
  // On Fire and Jump right: Fire (entry 4) comes first.
  GameCfg_Set32(cfg, CFG_KEY_JUMPRIGHT, 104);
  EXPECT_EQ(4, GameKeys_Entry(cfg, 104));
}

}  // namespace
