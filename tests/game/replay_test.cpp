// Replays: small levels built in code, played with a fixed seed and keys
// scripted frame by frame through the screen driver's key rules and the
// level screen's slices; every frame's hero position, state and frame, the
// player's lives, score and view, and a checksum of the whole slot table are
// compared with the stored trace (tests/game/data/*.trace). The same traces
// hold on the host and on the console build under qemu-arm.
// VOSTREL_UPDATE_GOLDEN=1 stores new traces.
#include <gtest/gtest.h>

#include "tests/game/play_rig.h"

namespace {

// Keys held from one frame up to (not including) another.
struct HOLD {
  uint32_t from, to;
  std::vector<uint32_t> keys;  // game keys 0-9
};

// Frame lengths as a 60 Hz display gives them, with a slow frame now and
// then (two slices).
uint32_t FrameMs(uint32_t frame) { return frame % 97 == 50 ? 45 : frame % 3 == 0 ? 16 : 17; }

std::vector<std::string> Replay(PlayRig& rig, uint32_t frames, const std::vector<HOLD>& script) {
  std::vector<std::string> trace;
  for (uint32_t f = 0; f < frames; ++f) {
    rig.held.clear();
    for (const HOLD& h : script)
      if (f >= h.from && f < h.to) rig.held.insert(h.keys.begin(), h.keys.end());
    rig.Frame(FrameMs(f));
    const uint16_t s = rig.level->FindVostrel();
    const ClassEntity* hero = s != kNoHero ? &rig[s] : nullptr;
    char line[160];
    std::snprintf(line, sizeof line, "%u %d %d %d %u %u %u %d,%d %u %08x", f, hero ? hero->x : 0, hero ? hero->y : 0,
                  hero ? hero->param : -1, hero ? hero->frameBase : 0, rig.player.lives, rig.player.score,
                  rig.player.scrollX, rig.player.scrollY, rig.level->playState, rig.Checksum());
    trace.push_back(line);
  }
  return trace;
}

// A hall of 30 x 15 tiles: floor, walls, a ceiling, two shelves, a ladder
// up to the left shelf, pick-ups.
void BuildHall(PlayRig& rig) {
  rig.SetLevelSize(30, 15);
  rig.Tiles(FLOOR, 0, 13, 30);
  rig.Tiles(FLOOR, 0, 0, 30);
  rig.Tiles(FLOOR, 0, 1, 1, 12);
  rig.Tiles(FLOOR, 29, 1, 1, 12);
  rig.Tiles(LEDGE, 3, 7, 6);
  rig.Tiles(LADDER, 4, 7, 1, 6, 1);
  rig.Tiles(LEDGE, 18, 9, 5);
  rig.Make(APPLE, 120, 100);
  rig.Make(61, 300, 140, 100);
  rig.Make(PICKUP_TIMESTOP, 400, 200, 100);
  rig.PutHero(200, 208);
  rig.level->restart = {200, 188, 32, 0, kHeroType, 0, 1, 1, {0, 0}};
}

TEST(Replay, HallWalkJumpClimbFire) {
  PlayRig rig(777);
  BuildHall(rig);
  const std::vector<HOLD> script = {
      {10, 60, {GK_LEFT}},   {40, 42, {GK_JUMP}},  {60, 70, {GK_FIRE}},    {75, 91, {GK_LEFT}},
      {100, 220, {GK_UP}},   {230, 260, {GK_RIGHT}}, {262, 264, {GK_JUMP}}, {290, 300, {GK_JUMPRIGHT}},
      {300, 330, {GK_RIGHT}}, {335, 337, {GK_FIRE}}, {340, 342, {GK_WEAPON}}, {350, 380, {GK_FIRE}},
      {380, 430, {GK_RIGHT}}, {430, 433, {GK_FIRE}},
  };
  const std::vector<std::string> trace = Replay(rig, 480, script);
  ExpectTrace("replay_hall", trace);
}

// A pit with bouncers: the hero, shielded, pops them with the harpoon until
// the level is clear and celebrates; then the same pit unshielded, where the
// bouncers win.
void BuildPit(PlayRig& rig) {
  rig.SetLevelSize(20, 15);
  rig.Tiles(FLOOR, 0, 13, 20);
  rig.Tiles(FLOOR, 0, 0, 20);
  rig.Tiles(FLOOR, 0, 1, 1, 12);
  rig.Tiles(FLOOR, 19, 1, 1, 12);
  rig.Make(125, 80, 60, 1, PICKUP_HARPOONS, 100);
  rig.Make(128, 240, 80, 0);
  rig.PutHero(160, 208);
  rig.level->restart = {160, 188, 32, 0, kHeroType, 0, 1, 1, {0, 0}};
  rig.level->header.goalKind = GOAL_BOUNCERS;
  rig.player.harpoonPower = 2;
}

std::vector<HOLD> PitScript() {
  std::vector<HOLD> script;
  for (uint32_t f = 20; f < 1000; f += 25) script.push_back({f, f + 2, {GK_FIRE}});
  for (uint32_t f = 100; f < 1000; f += 200) {
    script.push_back({f, f + 40, {GK_LEFT}});
    script.push_back({f + 100, f + 150, {GK_RIGHT}});
  }
  return script;
}

TEST(Replay, PitClearedByAShieldedHero) {
  PlayRig rig(2024);
  BuildPit(rig);
  rig.player.protectTimer = 100000;
  const std::vector<std::string> trace = Replay(rig, 600, PitScript());
  EXPECT_EQ(PLAY_COMPLETE, rig.level->playState);
  EXPECT_EQ(HERO_CHEER, rig.HeroEntity().param);
  ExpectTrace("replay_pit_cleared", trace);
}

TEST(Replay, PitLost) {
  PlayRig rig(2024);
  BuildPit(rig);
  const std::vector<std::string> trace = Replay(rig, 720, PitScript());
  EXPECT_EQ(0, rig.player.lives);
  ExpectTrace("replay_pit", trace);
}

// The endurance test on a narrow level: bouncers sent at random with their
// items, blocks in the cells, the hero firing and dodging.
TEST(Replay, EnduranceTest) {
  PlayRig rig(99);
  rig.player.gameType = GAME_INSTANT;
  rig.player.letter = INSTANT_ENDURANCE;
  rig.SetLevelSize(15, 20);
  rig.Type(1).script = 1;
  rig.Tiles(FLOOR, 0, 18, 15);
  rig.Tiles(FLOOR, 0, 0, 1, 18);
  rig.Tiles(FLOOR, 14, 0, 1, 18);
  rig.PutHero(120, 288);
  rig.level->restart = {120, 268, 32, 0, kHeroType, 0, 1, 1, {0, 0}};
  rig.player.lives = 3;
  rig.player.timeLeft = 180000;
  std::vector<HOLD> script;
  for (uint32_t f = 10; f < 600; f += 17) script.push_back({f, f + 2, {GK_FIRE}});
  for (uint32_t f = 30; f < 600; f += 90) script.push_back({f, f + 25, {f % 180 == 30 ? GK_LEFT : GK_RIGHT}});
  const std::vector<std::string> trace = Replay(rig, 600, script);
  ExpectTrace("replay_endurance", trace);
}

}  // namespace
