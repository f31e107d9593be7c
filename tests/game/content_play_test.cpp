// The hero and the play loop on the game's own packs: the entity table of
// res/misc.ypk, the levels of res/levels.ypk and the sprite sheet of
// res/gfx.ypk (its mask decides the touches). The hero stands on each
// location's first level; on the docks a harpoon reaches the ceiling above
// the view; one thrown under the throne's dragon reaches its head; every
// ladder with a floor at its top is climbed down from there to its foot; a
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

// --- Every ladder climbed down from its top ----------------------------------

// A stage of the game: an adventure level, or an entry of the instant pack
// with the game it belongs to (1 the gold mine, 2 the skyscraper, 3-8 the
// marathon, 9-14 the hot tour).
struct Stage {
  uint8_t gameType, letter, entry;
};

std::vector<Stage> AllStages() {
  std::vector<Stage> stages;
  for (uint8_t n = 1; n <= 50; ++n) stages.push_back({GAME_ADVENTURE, 0, n});
  for (uint8_t n = 1; n <= 14; ++n)
    stages.push_back({GAME_INSTANT,
                      static_cast<uint8_t>(n == 1 ? INSTANT_GOLDMINE : n == 2 ? INSTANT_SKYSCRAPER
                                                                : n <= 8 ? INSTANT_MARATHON : INSTANT_HOTTOUR),
                      n});
  return stages;
}

std::string StageName(const Stage& s) {
  return (s.gameType == GAME_ADVENTURE ? "level " : "instant entry ") + std::to_string(s.entry);
}

// A collision box in pixels where the entity stands, from its fields and its
// type's insets.
struct Box {
  int32_t left, top, right, bottom;
  bool Across(const Box& o) const { return left < o.right && o.left < right; }
  bool Overlaps(const Box& o) const { return Across(o) && top < o.bottom && o.top < bottom; }
};

Box BoxOf(const ClassEntity& e) {
  const ENTITYINFO& info = e.Info();
  const int32_t x = e.x >> 8, y = e.y >> 8;
  return {x + info.insetLeft, y + info.insetTop, x + static_cast<int32_t>(e.width) * e.tilesX - info.insetRight,
          y + static_cast<int32_t>(e.height) * e.tilesY - info.insetBottom};
}

bool Solid(const ClassEntity& e) { return e.type != 0 && (e.flags & ENTITY_SOLID) != 0; }
bool StoodOn(const ClassEntity& e) { return Solid(e) && (e.collision & COLLIDE_TOP) != 0; }

// Every ladder of the game's levels and instant stages whose top is a place
// the hero can stand (a floor whose top is the ladder's, across its column,
// with room for the hero over it): the hero put there, centred on the ladder,
// holding Down takes the ladder, climbs down lower each frame and ends the
// climb at its foot, on the floor it stands on or ends in (within a hero's
// height below its bottom), else hanging with its top at the ladder's bottom.
// Only the level's solid and climbable entities stay: bouncers, items and
// harmful tiles would end the climb for reasons of their own.
TEST(ContentPlay, EveryLadderIsClimbedDownFromItsTop) {
  ContentPlay rig(11);
  uint32_t ladders = 0, covered = 0;
  std::vector<std::string> excluded;
  for (const Stage& stage : AllStages()) {
    rig.player.gameType = stage.gameType;
    rig.player.letter = stage.letter;
    rig.Start(stage.entry);
    bool ladderAt[kEntitySlots];
    for (uint16_t i = 0; i < kEntitySlots; ++i) {
      ladderAt[i] = rig[i].type != 0 && (rig[i].flags & ENTITY_CLIMBABLE) != 0;
      ladders += ladderAt[i] ? 1 : 0;
    }
    for (uint16_t slot = 0; slot < kEntitySlots; ++slot) {
      if (!ladderAt[slot]) continue;
      rig.player.gameType = stage.gameType;
      rig.player.letter = stage.letter;
      rig.Start(stage.entry);
      rig.player.gameType = GAME_ADVENTURE;  // no instant game's own arrivals
      rig.level->header.goalKind = GOAL_NONE;
      for (ClassEntity& e : rig.level->slots)
        if (e.type != 0 && e.type != kHeroType && !Solid(e) && (e.flags & ENTITY_CLIMBABLE) == 0) e.Destroy();
      const std::string what = StageName(stage) + ", ladder in slot " + std::to_string(slot);
      const Box ladder = BoxOf(rig[slot]);
      const int32_t centre = (ladder.left + ladder.right) / 2;

      ClassEntity& hero = rig.HeroEntity();
      const ENTITYINFO& info = hero.Info();
      const int32_t heroLeft = info.insetLeft, heroRight = hero.width - info.insetRight;
      const int32_t heroHeight = hero.height - info.insetTop - info.insetBottom;
      const Box standing = {centre - (heroRight - heroLeft) / 2, ladder.top - heroHeight,
                            centre + (heroRight - heroLeft) / 2, ladder.top};
      bool floor = false, room = true, joined = false;
      int32_t foot = ladder.bottom + heroHeight;  // hanging, its top at the ladder's bottom
      bool lands = false;
      for (const ClassEntity& e : rig.level->slots) {
        if (&e == &hero || e.type == 0) continue;
        const Box b = BoxOf(e);
        if (StoodOn(e) && b.Across(ladder) && b.top == ladder.top) floor = true;
        if (Solid(e) && b.Overlaps(standing)) room = false;
        if (&e != &rig[slot] && (e.flags & ENTITY_CLIMBABLE) != 0 && b.Across(ladder) && b.top <= ladder.bottom &&
            b.bottom > ladder.bottom)
          joined = true;
        // A floor the ladder does not reach below, met before the hero hangs.
        if (StoodOn(e) && b.Across(ladder) && b.bottom >= ladder.bottom && b.top > ladder.top &&
            b.top < ladder.bottom + heroHeight && b.top < foot + (lands ? 0 : 1)) {
          foot = b.top;
          lands = true;
        }
      }
      if (!floor || !room || joined) {
        excluded.push_back(what + (!floor ? ": nothing to stand on at its top" : !room ? ": no room over its top"
                                                                                       : ": joined by a ladder below"));
        continue;
      }
      ++covered;

      hero.x = hero.newX = (centre - (heroLeft + heroRight) / 2) * 256;
      hero.y = hero.newY = (ladder.top - (hero.height - info.insetBottom)) * 256;
      hero.param = HERO_GROUND;
      hero.value3 = 0;  // a fresh state 32
      hero.work1 = hero.work2 = 0;
      ASSERT_EQ(centre, (BoxOf(hero).left + BoxOf(hero).right) / 2) << what;
      ASSERT_EQ(ladder.top, BoxOf(hero).bottom) << what;

      rig.Hold({GK_DOWN});
      rig.Frame(16);
      EXPECT_EQ(HERO_LADDER, hero.param) << what << ": took the ladder";
      EXPECT_EQ(slot, hero.value3) << what;
      int32_t feet = BoxOf(hero).bottom, still = 0;
      EXPECT_EQ(ladder.top + 4, feet) << what;
      for (int i = 0; i < 400 && hero.param == HERO_LADDER && still < 10; ++i) {
        rig.Frame(16);
        if (hero.param != HERO_LADDER) break;
        EXPECT_GE(BoxOf(hero).bottom, feet) << what << ": never back up";
        still = BoxOf(hero).bottom == feet ? still + 1 : 0;
        feet = BoxOf(hero).bottom;
      }
      rig.Release();
      EXPECT_EQ(lands ? HERO_GROUND : HERO_LADDER, hero.param) << what;
      EXPECT_EQ(foot, BoxOf(hero).bottom) << what;
      EXPECT_EQ(centre, (BoxOf(hero).left + BoxOf(hero).right) / 2) << what;
    }
  }
  for (const std::string& e : excluded) std::printf("not covered: %s\n", e.c_str());
  std::printf("%u ladders, %u climbed down from their tops\n", ladders, covered);
  EXPECT_GE(covered, 100u) << "the game's ladders were found";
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
