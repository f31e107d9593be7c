// The game's own packs as fixtures: the entity table of res/misc.ypk, every
// adventure level and instant stage loaded through it, the wave level's
// chooser, and a level's first seconds twice on one seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/entity_rig.h"

namespace {

const std::string kPacks = VOSTREL_PACK_DIR;

// An EntityRig with the game's entity table loaded from misc.ypk; the pack names are members, so
// the c_str pointers handed to the level stay valid for as long as the rig lives.
struct ContentRig : EntityRig {
  std::string levels = kPacks + "/levels.ypk", instant = kPacks + "/instant.ypk";
  // The count EntityInfo_Load returns, checked against 263 below.
  uint32_t records;
  explicit ContentRig(uint32_t seed = 1) : EntityRig(seed) {
    records = EntityInfo_Load(data->entityInfo, (kPacks + "/misc.ypk").c_str());
    level->levelPackName = levels.c_str();
    level->instantPackName = instant.c_str();
  }
  // Empty slots have type 0, so they pass too; any type or transform type at or past
  // kEntityInfoCount would index beyond the table.
  void ExpectSane(const char* what) {
    for (const ClassEntity& e : level->slots) {
      EXPECT_LT(e.type, kEntityInfoCount) << what;
      EXPECT_LT(e.transformType, kEntityInfoCount) << what;
    }
  }
};

TEST(ContentPacks, TheEntityTableHoldsEveryType) {
  ContentRig rig;
  EXPECT_EQ(263u, rig.records);
  EXPECT_EQ(1, rig.Type(1).script);  // the delayed spawner
  EXPECT_NE(0, rig.Type(100).width);
}

TEST(ContentPacks, EveryAdventureLevelLoadsWithItsHero) {
  ContentRig rig;
  rig.player.gameType = GAME_ADVENTURE;
  for (uint8_t n = 1; n <= 50; ++n) {
    rig.level->StartLevel(n);
    const std::string what = "level " + std::to_string(n);
    EXPECT_NE(kNoHero, rig.level->FindVostrel()) << what;
    EXPECT_EQ(kHeroType, rig.level->restart.type) << what;
    EXPECT_GE(rig.level->header.width, 15) << what;
    EXPECT_LE(rig.level->header.goalKind, GOAL_WAVES) << what;
    EXPECT_EQ(n, rig.level->levelNumber);
    // The level's timer comes from its header times 1000: a header time of 90 must leave timeLeft
    // at 90000.
    EXPECT_EQ(rig.level->header.time * 1000, rig.player.timeLeft) << what;
    // Only level 48 may have the head goal and exactly one entity of type 124; every other level
    // must have none.
    EXPECT_EQ(n == 48, rig.level->header.goalKind == GOAL_HEAD) << what << ": one dragon, the last exit's";
    EXPECT_EQ(n == 48 ? 1u : 0u, rig.Holding(124).size()) << what;
    rig.ExpectSane(what.c_str());
  }
}

TEST(ContentPacks, TheWaveLevelChoosesItsWave) {
  ContentRig rig;
  rig.player.gameType = GAME_ADVENTURE;
  rig.level->StartLevel(31);
  ASSERT_EQ(GOAL_WAVES, rig.level->header.goalKind);
  // Step(0) runs the level's first step without advancing any time.
  rig.Step(0);  // the first step of the level makes the chooser
  // The chooser leaves its pick in cells[0], and that pick must be one of the waves 1 to 3.
  EXPECT_GE(rig.player.cells[0], 1);
  EXPECT_LE(rig.player.cells[0], 3);
}

TEST(ContentPacks, InstantStagesSetUpTheirBouncers) {
  const struct {
    uint8_t first, last;
    uint8_t letter;
  } games[] = {{1, 1, INSTANT_GOLDMINE}, {2, 2, INSTANT_SKYSCRAPER}, {3, 8, INSTANT_MARATHON}, {9, 14, INSTANT_HOTTOUR}};
  for (const auto& g : games) {
    for (uint8_t stage = g.first; stage <= g.last; ++stage) {
      // Each counter gets its own rig and its own seed: stage 9 with counter 22 seeds 922.
      for (uint32_t counter : {0u, 22u, 45u}) {
        ContentRig rig(stage * 100 + counter);
        rig.player.gameType = GAME_INSTANT;
        rig.player.letter = g.letter;
        rig.player.instantCounter = counter;
        rig.level->StartLevel(stage);
        const std::string what = "stage " + std::to_string(stage) + " counter " + std::to_string(counter);
        EXPECT_NE(kNoHero, rig.level->FindVostrel()) << what;
        // The check for no marker-type entities applies only to the marathon and the hot tour.
        if (g.letter == INSTANT_MARATHON || g.letter == INSTANT_HOTTOUR) {
          EXPECT_TRUE(rig.Holding(kMarkerType).empty()) << what;
        }
        rig.ExpectSane(what.c_str());
      }
    }
  }
}

// One level played for 120 steps on seed 77: the first step takes 0 ms and the rest take 16 ms
// each, 1904 ms in all. The result is the checksum at the end.
uint32_t ContentReplay(uint8_t n) {
  ContentRig rig(77);
  rig.player.gameType = GAME_ADVENTURE;
  rig.level->StartLevel(n);
  rig.player.levelHeight = rig.level->header.height;
  for (uint32_t step = 0; step < 120; ++step) rig.Step(step == 0 ? 0 : 16);
  return rig.Checksum();
}

TEST(ContentPacks, ALevelsFirstSecondsReplay) {
  // The same seed and the same steps must give the same checksum on both runs.
  for (uint8_t n : {1, 11, 21, 31, 41}) EXPECT_EQ(ContentReplay(n), ContentReplay(n)) << static_cast<int>(n);
}

}  // namespace

// The throne's dragon on the game's own table: the body makes its head and
// wings; the head takes its four hit points and one more, then sinks with
// its body and wings, and the level is won.
TEST(ContentPacks, TheThronesDragonIsBeatenOnItsFifthHit) {
  ContentRig rig(5);
  rig.player.gameType = GAME_ADVENTURE;
  rig.level->StartLevel(48);
  ASSERT_EQ(GOAL_HEAD, rig.level->header.goalKind);
  ASSERT_EQ(1u, rig.Holding(122).size());
  EXPECT_EQ(2u, rig.Holding(123).size());
  ASSERT_EQ(1u, rig.Holding(124).size());
  EXPECT_EQ(4, rig.player.bossHealthMax);
  const uint16_t head = rig.Holding(122)[0];
  const uint16_t wing = rig.Holding(123)[0];
  const uint16_t body = rig.Holding(124)[0];
  uint32_t hits = 0;
  // Up to 3750 steps of 32 ms, stopping early once the head's param reaches 12.
  for (uint32_t ms = 0; ms < 120000 && rig[head].param != 12; ms += 32) {
    const uint8_t health = rig.player.bossHealth;
    // The harpoon's touch is sent straight to the head, so no throw or flight is involved.
    const uint16_t harpoon = rig.Make(75, 20, 20);  // a fresh one each time, with its rope
    rig[head].Send(EMSG_TOUCH, harpoon, nullptr, 0);
    // A round counts as a hit when the boss health changes or when the head reaches param 12.
    if (rig[head].param == 12 || rig.player.bossHealth != health) ++hits;
    // Harpoons and ropes (types 75 and 76) are removed each round, so none linger into the next
    // touch.
    for (uint16_t s : rig.Holding(75)) rig[s].Destroy();
    for (uint16_t s : rig.Holding(76)) rig[s].Destroy();
    rig.Step(32);
  }
  EXPECT_EQ(5u, hits);
  // Positions taken after the last hit, so the sink is measured from there.
  const int32_t wingY = rig[wing].y, bodyY = rig[body].y;
  for (uint32_t ms = 0; ms < 10000 && rig.player.bossDefeated == 0; ms += 32) rig.Step(32);
  EXPECT_EQ(1, rig.player.bossDefeated);
  // Positions are in 1/256 pixel, so this requires a drop of more than 100 pixels; the wing and
  // the body must sink by the same amount.
  EXPECT_GT(rig[wing].y - wingY, 100 * 256) << "sunk out of the way";
  EXPECT_EQ(rig[wing].y - wingY, rig[body].y - bodyY);
}

// The temple's platform (mode 3, q 64) swings 32.25 pixels either side.
TEST(ContentPacks, TheTemplesPlatformSwingsItsRange) {
  ContentRig rig(3);
  rig.player.gameType = GAME_ADVENTURE;
  rig.level->StartLevel(21);
  ASSERT_EQ(1u, rig.Holding(173).size());
  const uint16_t p = rig.Holding(173)[0];
  // The swing is measured against the platform's home x.
  const int32_t base = rig[p].homeX;
  int32_t low = base, high = base;
  for (uint32_t i = 0; i < 300; ++i) {
    rig.Step(32);
    low = std::min(low, rig[p].x);
    high = std::max(high, rig[p].x);
  }
  // 8256 is 32.25 pixels times 256.
  EXPECT_EQ(base - 8256, low);
  EXPECT_EQ(base + 8256, high);
}
