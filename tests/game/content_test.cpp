// The game's own packs as fixtures: the entity table of res/misc.ypk, every
// adventure level and instant stage loaded through it, the wave level's
// chooser, and a level's first seconds twice on one seed.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/entity_rig.h"

namespace {

const std::string kPacks = VOSTREL_PACK_DIR;

struct ContentRig : EntityRig {
  std::string levels = kPacks + "/levels.ypk", instant = kPacks + "/instant.ypk";
  uint32_t records;
  explicit ContentRig(uint32_t seed = 1) : EntityRig(seed) {
    records = EntityInfo_Load(data->entityInfo, (kPacks + "/misc.ypk").c_str());
    level->levelPackName = levels.c_str();
    level->instantPackName = instant.c_str();
  }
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
    EXPECT_EQ(rig.level->header.time * 1000, rig.player.timeLeft) << what;
    rig.ExpectSane(what.c_str());
  }
}

TEST(ContentPacks, TheWaveLevelChoosesItsWave) {
  ContentRig rig;
  rig.player.gameType = GAME_ADVENTURE;
  rig.level->StartLevel(31);
  ASSERT_EQ(GOAL_WAVES, rig.level->header.goalKind);
  rig.Step(0);  // the first step of the level makes the chooser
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
      for (uint32_t counter : {0u, 22u, 45u}) {
        ContentRig rig(stage * 100 + counter);
        rig.player.gameType = GAME_INSTANT;
        rig.player.letter = g.letter;
        rig.player.instantCounter = counter;
        rig.level->StartLevel(stage);
        const std::string what = "stage " + std::to_string(stage) + " counter " + std::to_string(counter);
        EXPECT_NE(kNoHero, rig.level->FindVostrel()) << what;
        if (g.letter == INSTANT_MARATHON || g.letter == INSTANT_HOTTOUR) {
          EXPECT_TRUE(rig.Holding(kMarkerType).empty()) << what;
        }
        rig.ExpectSane(what.c_str());
      }
    }
  }
}

uint32_t ContentReplay(uint8_t n) {
  ContentRig rig(77);
  rig.player.gameType = GAME_ADVENTURE;
  rig.level->StartLevel(n);
  rig.player.levelHeight = rig.level->header.height;
  for (uint32_t step = 0; step < 120; ++step) rig.Step(step == 0 ? 0 : 16);
  return rig.Checksum();
}

TEST(ContentPacks, ALevelsFirstSecondsReplay) {
  for (uint8_t n : {1, 11, 21, 31, 41}) EXPECT_EQ(ContentReplay(n), ContentReplay(n)) << static_cast<int>(n);
}

}  // namespace
