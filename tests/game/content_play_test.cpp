// The hero and the play loop on the game's own packs: the entity table of
// res/misc.ypk, the levels of res/levels.ypk and the sprite sheet of
// res/gfx.ypk (its mask decides the touches). The hero stands on each
// location's first level; on the docks a harpoon reaches the ceiling above
// the view; one thrown under the throne's dragon reaches its head; a
// scripted run of the docks and of the built-in endurance level replays the
// same frame by frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "loaders/yldr_bmp.h"
#include "tests/game/play_rig.h"

namespace {

const std::string kPacks = VOSTREL_PACK_DIR;

// The rig with the game's entity table, levels and sprite sheet.
struct ContentPlay : PlayRig {
  std::string levels = kPacks + "/levels.ypk", instant = kPacks + "/instant.ypk", folder = kPacks + "/../";
  explicit ContentPlay(uint32_t seed) : PlayRig(seed) {
    EXPECT_GT(EntityInfo_Load(data->entityInfo, (kPacks + "/misc.ypk").c_str()), 200u);
    level->levelPackName = levels.c_str();
    level->instantPackName = instant.c_str();
    sheet.host.display.RegisterLoader(new YLoader_BMP());
    sheet.g.packFolder = folder.c_str();
    EXPECT_EQ(1u, sheet.g.ScriptLoad(1));
    EXPECT_EQ(1u, sheet.g.ScriptLoad(8));  // the sheet and its mask
    sheet.g.ScriptLoad(12);
    player.gameType = GAME_ADVENTURE;
    player.InitReset(data);
  }
  void Start(uint8_t n) {
    level->StartLevel(n);
    level->playState = PLAY_RUNNING;
    firstStep = true;
  }
};

TEST(ContentPlay, TheHeroStandsOnEachLocationsFirstLevel) {
  for (uint8_t n : {1, 11, 21, 31, 41}) {
    ContentPlay rig(n);
    rig.Start(n);
    rig.Frames(30);
    const uint16_t hero = rig.level->FindVostrel();
    ASSERT_NE(kNoHero, hero) << int(n);
    EXPECT_EQ(HERO_GROUND, rig[hero].param) << int(n);
    EXPECT_EQ(rig.level->restart.y + 20, rig.HeroFeet()) << int(n) << ": where the level put it";
  }
}

TEST(ContentPlay, AHarpoonReachesTheDocksCeilingAboveTheView) {
  ContentPlay rig(5);
  rig.Start(1);
  rig.Frames(10);
  ASSERT_GT(rig.level->header.height * 16, 240) << "a level taller than the screen";
  rig.Hold({GK_FIRE});
  rig.Frame(16);
  rig.Release();
  const std::vector<uint16_t> harpoons = rig.Holding(WEAPON_HARPOON);
  ASSERT_EQ(1u, harpoons.size());
  ClassEntity& harpoon = rig[harpoons[0]];
  bool stuck = false;
  for (int i = 0; i < 200 && harpoon.type == WEAPON_HARPOON && !stuck; ++i) {
    rig.Frame(16);
    stuck = harpoon.param == HARPOON_STUCK;
  }
  EXPECT_TRUE(stuck);
  EXPECT_LT(harpoon.y + harpoon.height * 256, rig.player.scrollY) << "above the view";
}

// The throne's dragon: a harpoon thrown from under its head rises past its
// body and wounds it.
TEST(ContentPlay, AHarpoonRisesPastTheDragonsBodyToItsHead) {
  ContentPlay rig(5);
  rig.Start(48);
  rig.Frames(10);
  const std::vector<uint16_t> heads = rig.Holding(122);
  ASSERT_EQ(1u, heads.size());
  const ClassEntity& head = rig[heads[0]];
  const int32_t headX = (head.x >> 8) + head.width / 2;
  auto heroX = [&] { return (rig.HeroEntity().x >> 8) + rig.HeroEntity().width / 2; };
  rig.Hold({headX > heroX() ? GK_RIGHT : GK_LEFT});
  for (int i = 0; i < 200 && std::abs(heroX() - headX) > 4; ++i) rig.Frame(16);
  ASSERT_LE(std::abs(heroX() - headX), 4) << "under the head";
  rig.Hold({GK_FIRE});
  rig.Frame(16);
  rig.Release();
  const uint8_t before = rig.player.bossHealth;
  ASSERT_EQ(1u, rig.Holding(WEAPON_HARPOON).size());
  for (int i = 0; i < 60 && rig.player.bossHealth == before; ++i) rig.Frame(16);
  EXPECT_EQ(before - 1, rig.player.bossHealth);
}

std::vector<uint32_t> ContentRun(uint8_t n, uint8_t gameType, uint8_t letter) {
  ContentPlay rig(31337);
  rig.player.gameType = gameType;
  rig.player.letter = letter;
  rig.Start(n);
  std::vector<uint32_t> sums;
  for (uint32_t f = 0; f < 200; ++f) {
    rig.Hold({});
    if (f % 40 < 15) rig.held.insert(f % 80 < 40 ? GK_RIGHT : GK_LEFT);
    if (f % 23 == 0) rig.held.insert(GK_FIRE);
    if (f % 57 == 5) rig.held.insert(GK_JUMP);
    if (f % 100 == 70) rig.held.insert(GK_WEAPON);
    rig.Frame(f % 3 == 0 ? 16 : 17);
    sums.push_back(rig.Checksum());
  }
  return sums;
}

TEST(ContentPlay, ScriptedRunsReplay) {
  EXPECT_EQ(ContentRun(1, GAME_ADVENTURE, 0), ContentRun(1, GAME_ADVENTURE, 0)) << "the docks";
  EXPECT_EQ(ContentRun(0, GAME_INSTANT, INSTANT_ENDURANCE), ContentRun(0, GAME_INSTANT, INSTANT_ENDURANCE))
      << "the endurance test";
}

}  // namespace
