// The player's resets and weapon choice, the cell draw, and the hero in play:
// the jump's height, walking speed, pick-ups, the time-stop rules, firing,
// harm and protection, ladders, the air jump, falling off, the map walk and
// the celebration, each through the play loop on a scene built in code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "game/behave_util.h"
#include "tests/game/play_rig.h"

namespace {

// --- The player ---------------------------------------------------------------

TEST(PlayerReset, NewGame) {
  struct Case {
    const char* what;
    std::vector<uint32_t> unlocked, on;
    bool allGold;
    uint8_t gameType;
    uint8_t cards[6];
    uint8_t cheater, harpoonPower, powerHarpoon, hasSword, special, seeds;
  } cases[] = {
      {"plain adventure", {}, {}, false, GAME_ADVENTURE, {0, 0, 0, 0, 0, 0}, 0, 1, 0, 0, 0, 3},
      {"plain instant", {}, {}, false, GAME_INSTANT, {0, 0, 0, 0, 0, 0}, 0, 1, 0, 0, 0, 20},
      {"unlocked cards are done", {1, 4}, {}, false, GAME_ADVENTURE, {0, 16, 0, 0, 16, 0}, 0, 1, 0, 0, 0, 3},
      {"all gold offers the special card", {}, {}, true, GAME_ADVENTURE, {0, 0, 0, 0, 0, 1}, 0, 1, 0, 0, 0, 3},
      {"a cheat on: every card done", {3}, {3}, false, GAME_ADVENTURE, {16, 16, 16, 16, 16, 16}, 1, 4, 1, 0, 0, 3},
      {"sword and special cheats", {}, {4, 5}, false, GAME_ADVENTURE, {16, 16, 16, 16, 16, 16}, 1, 1, 0, 1, 1, 3},
  };
  for (const Case& c : cases) {
    PlayRig rig;
    for (uint32_t i : c.unlocked) rig.config[CFG_CHEAT_UNLOCKED + i] = 1;
    for (uint32_t i : c.on) rig.config[CFG_CHEAT_ON + i] = 1;
    for (uint32_t i = 0; i < 50; ++i) rig.config[CFG_LEVEL_PROGRESS + i] = c.allGold || i == 7 ? 251 : 0;
    if (!c.allGold) rig.config[CFG_LEVEL_PROGRESS + 12] = 120;
    rig.player.gameType = c.gameType;
    rig.player.weapon = 2;
    rig.player.score = rig.player.carryScore = rig.player.instantCounter = 77;
    rig.player.InitReset(rig.data);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(c.cards[i], rig.player.cards[i]) << c.what << " card " << i;
    EXPECT_EQ(c.cheater, rig.player.cheater) << c.what;
    EXPECT_EQ(c.harpoonPower, rig.player.harpoonPower) << c.what;
    EXPECT_EQ(c.powerHarpoon, rig.player.powerHarpoon) << c.what;
    EXPECT_EQ(c.hasSword, rig.player.hasSword) << c.what;
    EXPECT_EQ(c.special, rig.player.special) << c.what;
    EXPECT_EQ(c.seeds, rig.player.seeds) << c.what;
    EXPECT_EQ(2, rig.player.lives) << c.what;
    EXPECT_EQ(0, rig.player.weapon) << c.what;
    EXPECT_EQ(0u, rig.player.score + rig.player.carryScore + rig.player.instantCounter) << c.what;
    // The first location and the first level of each location always open.
    EXPECT_EQ(250, rig.config[CFG_LOCATION_PROGRESS]) << c.what;
    for (uint32_t l = 0; l < 5; ++l)
      EXPECT_EQ(c.allGold ? 251 : 250, rig.config[CFG_LEVEL_PROGRESS + 10 * l]) << c.what;
    EXPECT_EQ(c.allGold ? 251 : 120, rig.config[CFG_LEVEL_PROGRESS + 12]) << c.what;
  }
}

TEST(PlayerReset, LostLife) {
  struct Case {
    std::vector<uint32_t> on;
    uint8_t lives, weapon;
    uint8_t livesAfter, weaponAfter, harpoonPower, hasSword, special;
    uint32_t protect;
  } cases[] = {
      {{}, 2, 2, 1, 0, 1, 0, 0, 2000},         // the sword goes with the life
      {{1}, 2, 1, 2, 1, 1, 0, 0, 2000},        // unlimited lives
      {{3, 4}, 3, 2, 2, 2, 3, 1, 0, 2000},     // the cheats keep the weapons
      {{5}, 1, 0, 0, 0, 1, 0, 1, 4000},        // Vo-Special: twice the protection
      {{}, 0, 0, 0, 0, 1, 0, 0, 2000},         // no life to lose: none taken
  };
  for (const Case& c : cases) {
    PlayRig rig;
    for (uint32_t i : c.on) rig.config[CFG_CHEAT_ON + i] = 1;
    ClassPlayer& p = rig.player;
    p.lives = c.lives;
    p.weapon = c.weapon;
    p.hasSword = 1;
    p.harpoonPower = 3;
    p.powerHarpoon = 1;
    p.special = 1;
    p.heroLost = 1;
    p.powerUps[1] = 2;
    p.powerTimers[2] = 50;
    p.noFireTimer = 900;
    p.DeathReset(rig.data);
    EXPECT_EQ(c.livesAfter, p.lives);
    EXPECT_EQ(c.weaponAfter, p.weapon);
    EXPECT_EQ(c.harpoonPower, p.harpoonPower);
    EXPECT_EQ(c.hasSword, p.hasSword);
    EXPECT_EQ(c.special, p.special);
    EXPECT_EQ(c.protect, p.protectTimer);
    EXPECT_EQ(0, p.heroLost + p.powerUps[1]);
    EXPECT_EQ(0u, p.powerTimers[2] + p.noFireTimer);
  }
}

TEST(PlayerWeapons, TheSwordOnlyWhenOwned) {
  struct Case {
    uint8_t from, sword, next, previous;
  } cases[] = {{0, 0, 1, 1}, {1, 0, 0, 0}, {2, 0, 0, 1}, {0, 1, 1, 2}, {1, 1, 2, 0}, {2, 1, 0, 1}, {7, 0, 0, 0}};
  for (const Case& c : cases) {
    ClassPlayer p;
    p.hasSword = c.sword;
    p.weapon = c.from;
    p.NextWeapon();
    EXPECT_EQ(c.next, p.weapon) << int(c.from) << " " << int(c.sword);
    p.weapon = c.from;
    p.PreviousWeapon();
    EXPECT_EQ(c.previous, p.weapon) << int(c.from) << " " << int(c.sword);
  }
}

TEST(PlayerCells, ARandomEmptyCellOrNone) {
  PlayRig rig;
  ClassPlayer& p = rig.player;
  for (uint32_t i = 0; i < 60; ++i) p.cells[i] = i % 7 == 3 ? 0 : 1;  // 9 empty cells
  std::set<uint8_t> seen;
  for (int n = 0; n < 400; ++n) {
    const uint8_t i = p.GetRowPup(rig.data);
    ASSERT_LT(i, 60);
    EXPECT_EQ(0, p.cells[i]);
    seen.insert(i);
  }
  EXPECT_EQ(9u, seen.size());  // every empty cell comes up
  for (uint8_t& c : p.cells) c = 1;
  const uint32_t seed = rig.math.GetRandSeed();
  EXPECT_EQ(ClassPlayer::kNoCell, p.GetRowPup(rig.data));
  EXPECT_EQ(seed, rig.math.GetRandSeed()) << "nothing to draw among";
}

// --- The hero in play -----------------------------------------------------------

// A floor across the level at row 12 (its top at y 192) and the hero on it.
struct Ground : PlayRig {
  uint16_t hero;
  explicit Ground(int32_t x = 100) {
    Tiles(FLOOR, 0, 12, 20);
    hero = PutHero(x, 192);
    Step(16);  // first frame of the ground state
    Step(16);
  }
  ClassEntity& H() { return (*this)[hero]; }
};

TEST(Hero, StandsOnTheFloor) {
  Ground g;
  g.Step(16);
  EXPECT_EQ(HERO_GROUND, g.H().param);
  EXPECT_EQ(192, (g.H().y >> 8) + 40);
  EXPECT_EQ(31u, g.H().frameBase) << "standing, facing right";
}

TEST(Hero, AJumpTopsOut45PixelsAboveThePoint4PixelsOverItsStart) {
  for (uint32_t ms : {8u, 16u, 25u}) {
    Ground g;
    const int32_t start = g.H().y;
    g.Press(GK_C_JUMP);
    g.Step(ms);
    g.ClearKeys();
    EXPECT_EQ(HERO_AIR, g.H().param);
    const int32_t r = start - 1024;
    int32_t top = g.H().y;
    for (int i = 0; i < 200 && g.H().param == HERO_AIR; ++i) {
      g.Step(ms);
      if (g.H().y < top) top = g.H().y;
    }
    EXPECT_EQ(45, (r - top) / 256) << ms << " ms steps";
    EXPECT_EQ(HERO_GROUND, g.H().param) << "landed again";
    EXPECT_EQ(start, g.H().y);
  }
}

TEST(Hero, FullSpeedAfter240MsAndBrakingAtTwiceTheRate) {
  Ground g(60);
  g.keys[GK_C_RIGHT] = 3;
  for (int i = 0; i < 30; ++i) g.Step(8);
  EXPECT_EQ(240, g.H().work1);
  g.Step(8);
  EXPECT_EQ(240, g.H().work1) << "no faster";
  const int32_t x = g.H().x;
  for (int i = 0; i < 125; ++i) g.Step(8);  // one second
  EXPECT_EQ(117, (g.H().x - x) / 256) << "117 pixels a second";
  g.keys[GK_C_RIGHT] = 0;
  g.keys[GK_C_LEFT] = 3;
  for (int i = 0; i < 15; ++i) g.Step(8);
  EXPECT_EQ(0, g.H().work1) << "120 ms to stop";
  g.Step(8);
  EXPECT_EQ(-8, g.H().work1);
  EXPECT_EQ(0u, g.H().value1) << "facing left";
  g.keys[GK_C_LEFT] = 0;
  g.Step(5);
  EXPECT_EQ(-3, g.H().work1);
  g.Step(5);
  EXPECT_EQ(0, g.H().work1) << "coasts to a stop";
}

TEST(Hero, PickUps) {
  struct Case {
    uint16_t type;
    std::function<void(ClassPlayer&)> before;
    std::function<void(const ClassPlayer&)> check;
  } cases[] = {
      {57, [](ClassPlayer& p) { p.harpoonPower = 2; }, [](const ClassPlayer& p) { EXPECT_EQ(3, p.harpoonPower); }},
      {57, [](ClassPlayer& p) { p.harpoonPower = 3; }, [](const ClassPlayer& p) { EXPECT_EQ(3, p.harpoonPower); }},
      {58, [](ClassPlayer&) {}, [](const ClassPlayer& p) { EXPECT_EQ(1, p.powerHarpoon); }},
      {59, [](ClassPlayer&) {}, [](const ClassPlayer& p) { EXPECT_EQ(1, p.hasSword); }},
      {60, [](ClassPlayer&) {}, [](const ClassPlayer& p) { EXPECT_GT(p.protectTimer, 4900u); }},
      {61, [](ClassPlayer& p) { p.lives = 9; }, [](const ClassPlayer& p) { EXPECT_EQ(9, p.lives); }},
      {61, [](ClassPlayer& p) { p.lives = 4; }, [](const ClassPlayer& p) { EXPECT_EQ(5, p.lives); }},
      {62, [](ClassPlayer& p) { p.timeLeft = 1000; }, [](const ClassPlayer& p) { EXPECT_GT(p.timeLeft, 40000u); }},
      {64, [](ClassPlayer&) {}, [](const ClassPlayer& p) { EXPECT_EQ(1, p.special); }},
      {65, [](ClassPlayer&) {}, [](const ClassPlayer& p) { EXPECT_GT(p.noFireTimer, 3900u); }},
      {APPLE, [](ClassPlayer& p) { p.score = 0; }, [](const ClassPlayer& p) { EXPECT_EQ(50u, p.score); }},
  };
  for (const Case& c : cases) {
    Ground g;
    c.before(g.player);
    g.Make(c.type, 100, 180, c.type == APPLE ? 0 : 100);  // a power-up of param 100 always shows
    g.Step(16);  // the sprite pass finds the two touching
    c.check(g.player);
    EXPECT_TRUE(g.Holding(c.type).empty()) << c.type << " is taken";
  }
}

// Deliberately saturated, as the level clock is: a time pick-up on a clock
// within 40 s of the top keeps it at the top rather than wrapping it.
TEST(Hero, DeliberateATimePickUpNearTheTopOfTheClockSaturates) {
  const struct {
    uint32_t before, after;
  } cases[] = {{0xFFFFFFFFu - 40001, 0xFFFFFFFFu - 1}, {0xFFFFFFFFu - 40000, 0xFFFFFFFFu},
               {0xFFFFFFFFu - 1, 0xFFFFFFFFu}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    Ground g;
    g.config[CFG_CHEAT_ON + behave::CHEAT_TIME] = 1;  // the clock stands: only the pick-up moves it
    g.player.timeLeft = c.before;
    g.Make(62, 100, 180, 100);  // a time power-up of param 100 always shows
    g.Step(16);
    EXPECT_TRUE(g.Holding(62).empty());
    EXPECT_EQ(c.after, g.player.timeLeft) << c.before;
  }
}

TEST(Hero, TimeStopPickUps) {
  struct Case {
    uint32_t running, after;
  } cases[] = {{0, 8000}, {1500, 6500}, {1999, 6001}, {2000, 6000}, {4000, 6000}, {5999, 6000}, {6000, 6000},
               {7300, 7300}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.after, Hero_TimeStopAfterPickup(c.running)) << c.running;
    if (c.running > 0 && c.running < 2000) {  // the speed-up goes on at the same rate (to the rounding)
      EXPECT_NEAR(Play_TimeRate(c.running), Play_TimeRate(c.after), 1) << c.running;
    }
  }
  Ground g;
  g.Make(PICKUP_TIMESTOP, 100, 180, 100);
  g.Step(10);
  EXPECT_EQ(8000u, g.player.timeStop);
}

TEST(Hero, HarmAndProtection) {
  {  // hurt: hops and falls, once
    Ground g;
    g.WithSound();
    g.player.protectTimer = 0;
    g.Make(SPIKES, 100, 180, 0);
    g.Step(16);
    EXPECT_EQ(HERO_HURT, g.H().param);
    EXPECT_EQ(kHeroHopSpeed, g.H().work1);
    EXPECT_TRUE(g.Played(SFX_HURT));
    g.Step(16);
    EXPECT_FALSE(g.Played(SFX_HURT)) << "a hurt hero is not hurt again";
    EXPECT_EQ(0, g.H().flags & ENTITY_HERO);
  }
  {  // protected: not hurt, but collects
    Ground g;
    g.player.protectTimer = 1500;
    g.Make(SPIKES, 100, 180, 0);
    g.Make(61, 100, 180, 100);
    const uint8_t lives = g.player.lives;
    g.Step(16);
    EXPECT_EQ(HERO_GROUND, g.H().param);
    EXPECT_EQ(lives + 1, g.player.lives);
  }
}

TEST(Hero, BlinksWhileProtected) {
  struct Case {
    uint32_t protect;
    bool halfOpacity;
  } cases[] = {{0, false}, {1800, true}, {520, true}, {450, false}, {400, false}, {300, true}, {200, false},
               {100, true}};
  for (const Case& c : cases) {
    Ground g;
    g.player.protectTimer = c.protect + 1;  // the step counts 1 ms down before the hero moves
    g.Step(1);
    EXPECT_EQ(c.halfOpacity, (g.H().effectFlags & EFFECT_OPACITY) != 0) << c.protect;
  }
}

TEST(Hero, FallsOffALedgeAndLands) {
  PlayRig rig;
  rig.Tiles(FLOOR, 0, 12, 20);
  rig.Tiles(LEDGE, 2, 6, 4);  // top at 96, x 32..96
  const uint16_t hero = rig.PutHero(80, 96);
  rig.Step(16);
  rig.Step(16);
  EXPECT_EQ(HERO_GROUND, rig[hero].param);
  rig.keys[GK_C_RIGHT] = 3;
  int frames = 0;
  while (rig[hero].param != HERO_AIR && frames++ < 100) rig.Step(16);
  rig.keys[GK_C_RIGHT] = 0;
  ASSERT_EQ(HERO_AIR, rig[hero].param);
  while (rig[hero].param == HERO_AIR && frames++ < 300) rig.Step(16);
  EXPECT_EQ(HERO_GROUND, rig[hero].param);
  EXPECT_EQ(192, rig.HeroFeet());
}

TEST(Hero, AirJumpWithTheSpecial) {
  for (uint8_t special : {0, 1}) {
    Ground g;
    g.player.special = special;
    g.Press(GK_C_JUMP);
    g.Step(16);
    g.ClearKeys();
    for (int i = 0; i < 40 && g.H().work2 < 0; ++i) g.Step(16);  // up to the top
    ASSERT_EQ(HERO_AIR, g.H().param);
    const int32_t before = g.H().y;
    g.Press(GK_C_JUMP);
    g.Step(16);
    g.ClearKeys();
    EXPECT_EQ(special, g.player.doubleJumped);
    int32_t top = g.H().y;
    for (int i = 0; i < 60; ++i) {
      g.Step(16);
      if (g.H().y < top) top = g.H().y;
    }
    if (special != 0)
      EXPECT_LT(top, before - 40 * 256) << "a second jump from the air";
    else
      EXPECT_GE(top, before);
  }
}

TEST(Hero, FiringTheHarpoon) {
  Ground g;
  g.WithSound();
  g.Press(GK_C_FIRE);
  g.Step(16);
  g.ClearKeys();
  EXPECT_EQ(HERO_FIRE, g.H().param);
  ASSERT_EQ(1u, g.Holding(WEAPON_HARPOON).size());
  ClassEntity& harpoon = g[g.Holding(WEAPON_HARPOON)[0]];
  EXPECT_EQ(g.H().CentreX() + 8 - 4, harpoon.CentreX()) << "facing right";
  EXPECT_EQ(1u, g.Holding(WEAPON_ROPE).size());
  for (int i = 0; i < 6; ++i) g.Step(16);
  EXPECT_EQ(HERO_GROUND, g.H().param) << "back after 95 ms";
  // With a harpoon power of 1 the one harpoon out blocks the next.
  g.Press(GK_C_FIRE);
  g.Step(16);
  g.ClearKeys();
  EXPECT_EQ(HERO_GROUND, g.H().param);
  EXPECT_EQ(1u, g.Holding(WEAPON_HARPOON).size());
  g.player.harpoonPower = 2;
  g.Press(GK_C_FIRE);
  g.Step(16);
  g.ClearKeys();
  EXPECT_EQ(2u, g.Holding(WEAPON_HARPOON).size());
}

TEST(Hero, NoFireTimerOnlyPlaysTheRefusal) {
  Ground g;
  g.WithSound();
  g.player.noFireTimer = 3000;
  g.Press(GK_C_FIRE);
  g.Step(16);
  EXPECT_EQ(HERO_GROUND, g.H().param);
  EXPECT_TRUE(g.Played(SFX_NOFIRE));
  EXPECT_TRUE(g.Holding(WEAPON_HARPOON).empty()) << "nothing made";
}

TEST(Hero, FireInTheAirFiresOnLanding) {
  Ground g;
  g.Press(GK_C_JUMP);
  g.Step(16);
  g.ClearKeys();
  g.Step(16);
  g.Press(GK_C_FIRE);
  g.Step(16);
  g.keys[GK_C_FIRE] = 3;  // still held: remembered
  for (int i = 0; i < 100 && g.H().param == HERO_AIR; ++i) g.Step(16);
  g.Step(16);
  EXPECT_EQ(HERO_FIRE, g.H().param);
  EXPECT_EQ(1u, g.Holding(WEAPON_HARPOON).size());
}

TEST(Hero, ClimbsALadderAndStepsOffItsTop) {
  PlayRig rig;
  rig.Tiles(FLOOR, 0, 12, 20);
  rig.Tiles(LEDGE, 6, 6, 4);                          // top at 96
  const uint16_t ladder = rig.Tiles(LADDER, 6, 6, 1, 6, 1);  // x 96..112, y 96..192, climbed to the top
  const uint16_t hero = rig.PutHero(106, 192);
  rig.Step(16);
  rig.Step(16);
  rig.keys[GK_C_UP] = 3;
  rig.Step(16);
  EXPECT_EQ(HERO_LADDER, rig[hero].param);
  EXPECT_EQ(ladder, rig[hero].value3);
  EXPECT_EQ(104, rig[hero].CentreX()) << "centred on the ladder";
  int frames = 0;
  while (rig[hero].param == HERO_LADDER && frames++ < 200) rig.Step(16);  // 1.25 pixels a step
  rig.keys[GK_C_UP] = 0;
  EXPECT_EQ(HERO_AIR, rig[hero].param) << "stepped off the top";
  for (int i = 0; i < 20; ++i) rig.Step(16);
  EXPECT_EQ(HERO_GROUND, rig[hero].param);
  EXPECT_EQ(96, rig.HeroFeet()) << "on the ledge beside the ladder's top";
}

// Deliberate: Down at a ladder's top takes the ladder and the hero climbs
// down it, through the ledge it stood on. Taken going down, the ladder puts
// the hero's feet 4 pixels into that ledge, and the box pass reports the
// ledge at the hero's feet in the same frame; unchanged, a hero on a ladder
// that meets a floor lands on it, so the hero was back on the ledge at once,
// every frame Down was held, and no ladder could be climbed down from its
// top. A floor the ladder goes on below no longer stops a hero climbing down.
TEST(Hero, DeliberateDownAtALaddersTopClimbsDownThroughTheLedge) {
  PlayRig rig;
  rig.Tiles(FLOOR, 0, 12, 20);                                // top at 192
  rig.Tiles(LEDGE, 4, 6, 6);                                  // y 96..112
  const uint16_t ladder = rig.Tiles(LADDER, 6, 6, 1, 6, 1);  // x 96..112, y 96..192
  const uint16_t hero = rig.PutHero(104, 96);
  rig.Step(16);
  rig.Step(16);
  ASSERT_EQ(HERO_GROUND, rig[hero].param);
  ASSERT_EQ(96, rig.HeroFeet()) << "on the ledge over the ladder";
  rig.keys[GK_C_DOWN] = 3;
  rig.Step(16);
  EXPECT_EQ(HERO_LADDER, rig[hero].param) << "took the ladder";
  EXPECT_EQ(ladder, rig[hero].value3);
  EXPECT_EQ(100, rig.HeroFeet()) << "4 pixels below the ladder's top";
  int32_t feet = rig.HeroFeet(), frames = 1;
  while (rig[hero].param == HERO_LADDER && frames < 200) {
    rig.Step(16);
    ++frames;
    if (rig[hero].param != HERO_LADDER) break;
    EXPECT_GT(rig.HeroFeet(), feet) << "lower each frame, frame " << frames;
    feet = rig.HeroFeet();
  }
  EXPECT_GT(frames, 60) << "climbed, not put back on the ledge";
  EXPECT_EQ(HERO_GROUND, rig[hero].param) << "landed at the ladder's foot";
  EXPECT_EQ(192, rig.HeroFeet());
  EXPECT_EQ(104, rig[hero].CentreX());
}

// Climbed down from its top, a ladder (column 6, from y 96) takes the hero
// through every floor it reaches below and ends the climb at its foot: on
// the floor it stands on or ends in, or hanging with the hero's top at its
// bottom over open air.
TEST(Hero, ClimbingDownFromALaddersTopEndsAtItsFoot) {
  struct Block {
    uint16_t type;
    int32_t col, row, across;
  };
  struct Case {
    const char* what;
    int32_t tiles;              // the ladder's length from row 6
    std::vector<Block> blocks;  // besides the floor at row 12 (y 192)
    int32_t state, feet;
  } cases[] = {
      {"stands on the floor", 6, {{LEDGE, 4, 6, 6}}, HERO_GROUND, 192},
      {"ends in the floor", 7, {{LEDGE, 4, 6, 6}}, HERO_GROUND, 192},
      {"ends on a lower ledge", 4, {{LEDGE, 4, 6, 6}, {LEDGE, 5, 10, 3}}, HERO_GROUND, 160},
      {"ends in open air", 3, {{LEDGE, 4, 6, 6}}, HERO_LADDER, 176},
      {"ends a hero's height above the floor: hangs, feet on it", 4, {{LEDGE, 4, 6, 6}}, HERO_LADDER, 192},
      {"passes a ledge part-way down", 6, {{LEDGE, 4, 6, 6}, {LEDGE, 5, 9, 3}}, HERO_GROUND, 192},
      {"passes a block part-way down", 6, {{LEDGE, 4, 6, 6}, {FLOOR, 6, 9, 1}}, HERO_GROUND, 192},
      {"its top in a brick", 6, {{FLOOR, 4, 6, 6}}, HERO_GROUND, 192},
  };
  for (const Case& c : cases) {
    PlayRig rig;
    rig.Tiles(FLOOR, 0, 12, 20);
    for (const Block& b : c.blocks) rig.Tiles(b.type, b.col, b.row, static_cast<uint8_t>(b.across));
    const uint16_t ladder = rig.Tiles(LADDER, 6, 6, 1, static_cast<uint8_t>(c.tiles), 1);
    const uint16_t hero = rig.PutHero(104, 96);
    rig.Step(16);
    rig.Step(16);
    ASSERT_EQ(HERO_GROUND, rig[hero].param) << c.what;
    ASSERT_EQ(96, rig.HeroFeet()) << c.what;
    rig.keys[GK_C_DOWN] = 3;
    int32_t feet = 0, still = 0;
    for (int i = 0; i < 300 && still < 10; ++i) {
      rig.Step(16);
      if (rig[hero].param != HERO_LADDER) break;
      EXPECT_EQ(ladder, rig[hero].value3) << c.what;
      EXPECT_GE(rig.HeroFeet(), feet) << c.what << ": never back up";
      still = rig.HeroFeet() == feet ? still + 1 : 0;
      feet = rig.HeroFeet();
    }
    EXPECT_EQ(c.state, rig[hero].param) << c.what;
    EXPECT_EQ(c.feet, rig.HeroFeet()) << c.what;
    EXPECT_EQ(104, rig[hero].CentreX()) << c.what;
  }
}

// Part-way down a ladder taken at its top, the hero stays where Down is let
// go, climbs back up and off onto the ledge, lets go, jumps off or is hurt as
// on any ladder; and a floor that rises to a hero holding still on its ladder
// still takes it off, though the ladder goes on below that floor.
TEST(Hero, PartWayDownALadderTakenAtItsTop) {
  using Then = std::function<void(PlayRig&, uint16_t hero)>;
  struct Case {
    const char* what;
    Then then;
    int32_t state, feet;  // at the end; -1: the hero was lost
    uint8_t lives;
  } cases[] = {
      {"lets go of Down: stays there", [](PlayRig&, uint16_t) {}, HERO_LADDER, 136, 2},
      {"Up: back up and off onto the ledge", [](PlayRig& rig, uint16_t hero) {
         rig.keys[GK_C_UP] = 3;
         for (int i = 0; i < 100 && rig[hero].param == HERO_LADDER; ++i) rig.Step(16);
         rig.keys[GK_C_UP] = 0;
       }, HERO_GROUND, 96, 2},
      {"holds Left: lets go and drops to the floor", [](PlayRig& rig, uint16_t hero) {
         rig.keys[GK_C_LEFT] = 3;
         for (int i = 0; i < 10 && rig[hero].param == HERO_LADDER; ++i) rig.Step(16);
         rig.keys[GK_C_LEFT] = 0;
       }, HERO_GROUND, 192, 2},
      {"jumps: up off the ladder and onto the ledge", [](PlayRig& rig, uint16_t) {
         rig.keys[GK_C_JUMP] = 1;
         rig.Step(16);
         rig.keys[GK_C_JUMP] = 0;
       }, HERO_GROUND, 96, 2},
      {"is hurt: falls through the floor and off the level", [](PlayRig& rig, uint16_t) {
         rig.Make(SPIKES, 112, 120);  // a harmful thing at its side
       }, -1, -1, 1},
      {"a platform rises to its feet: lands on it", [](PlayRig& rig, uint16_t hero) {
         const uint16_t platform = rig.Make(kCarrierType, 104, 168);  // y 160..176, across the ladder
         for (int i = 0; i < 40 && rig[hero].param == HERO_LADDER; ++i) {
           rig[platform].newY = rig[platform].y - 256;
           rig.Step(16);
         }
       }, HERO_GROUND, 135, 2},
  };
  for (const Case& c : cases) {
    PlayRig rig;
    rig.SetLevelSize(20, 13);
    rig.Tiles(FLOOR, 0, 12, 20);                                // top at 192
    rig.Tiles(LEDGE, 4, 6, 6);                                  // y 96..112
    const uint16_t ladder = rig.Tiles(LADDER, 6, 6, 1, 6, 1);  // y 96..192
    const uint16_t hero = rig.PutHero(104, 96);
    rig.Step(16);
    rig.Step(16);
    rig.keys[GK_C_DOWN] = 3;
    for (int i = 0; i < 30; ++i) rig.Step(16);  // 4 pixels, then 1.25 a step
    rig.keys[GK_C_DOWN] = 0;
    ASSERT_EQ(HERO_LADDER, rig[hero].param) << c.what;
    ASSERT_EQ(ladder, rig[hero].value3) << c.what;
    ASSERT_EQ(136, rig.HeroFeet()) << c.what;
    c.then(rig, hero);
    for (int i = 0; i < 100; ++i) rig.Step(16);
    EXPECT_EQ(c.lives, rig.player.lives) << c.what;
    if (c.state < 0) continue;
    EXPECT_EQ(c.state, rig[hero].param) << c.what;
    EXPECT_EQ(c.feet, rig.HeroFeet()) << c.what;
  }
}

// Ladders whose state word is 0 lead on to the next one in their line when
// it joins them. Deliberate: the ladder taken at the top lies above this one.
// A ladder that only touches this one's bottom from below shares the line
// and the end, but taking it at the top would switch the climb between the
// two every step, rising on with nothing above.
TEST(Hero, DeliberateAtALaddersTopOnlyALadderAboveIsTaken) {
  PlayRig rig;
  rig.Tiles(FLOOR, 0, 12, 20);
  rig.Tiles(LADDER, 6, 9, 1, 3);                          // y 144..192, first in slot order
  const uint16_t middle = rig.Tiles(LADDER, 6, 6, 1, 3);  // y 96..144, touching it from above
  rig.Tiles(LADDER, 6, 1, 1, 3);                          // y 16..64, a gap below it
  const uint16_t hero = rig.PutHero(104, 192);
  rig.Step(16);
  rig.keys[GK_C_UP] = 3;
  for (int i = 0; i < 400 && !(rig[hero].value3 == middle && rig.HeroFeet() <= 116); ++i) rig.Step(16);
  EXPECT_EQ(middle, rig[hero].value3) << "on to the ladder above";
  for (int i = 0; i < 50; ++i) rig.Step(16);
  EXPECT_EQ(HERO_LADDER, rig[hero].param);
  EXPECT_EQ(middle, rig[hero].value3) << "not across the gap";
  EXPECT_EQ(116, rig.HeroFeet()) << "stopped 20 pixels below the top of the last ladder that joins";
  // And down again, on to the lower ladder, to the floor.
  rig.keys[GK_C_UP] = 0;
  rig.keys[GK_C_DOWN] = 3;
  for (int i = 0; i < 400 && rig[hero].param == HERO_LADDER; ++i) rig.Step(16);
  rig.keys[GK_C_DOWN] = 0;
  EXPECT_EQ(HERO_GROUND, rig[hero].param);
  EXPECT_EQ(192, rig.HeroFeet());
}

// Deliberate: past a ladder's end the climb goes on only onto a ladder that
// joins it (touching or overlapping), never onto one further along the same
// column. The glacier climb (level 33) has ladders in column 4 at rows 5-8
// and 24-27 with shelves between: taking the far one at the upper ladder's
// bottom lets the hero climb on down through the empty air below it, toward
// a ladder 15 tiles away (at the lower one's top, with a state word of 0,
// up as far). At an end with no ladder joining
// it the hero hangs with its top at the bottom, stops 20 pixels below the
// top, or steps off a ladder whose state word is set. The far ladder standing
// before a joining one in slot order changes nothing.
TEST(Hero, DeliberateALadderAcrossAGapIsNotTakenAtALaddersEnd) {
  enum Far { FAR_FIRST, FAR_LAST };
  struct Case {
    const char* what;
    bool up;
    int32_t stateWord;
    Far order;
    bool joining;     // a short ladder joins the end the hero climbs to
    int32_t state;    // the hero's state at the end
    bool onJoining;   // the climb ended on the joining ladder (else on the first)
    int32_t feet;
  } cases[] = {
      {"down, far ladder first (the level's order)", false, 1, FAR_FIRST, false, HERO_LADDER, false, 176},
      {"down, far ladder last", false, 1, FAR_LAST, false, HERO_LADDER, false, 176},
      {"down, state word 0", false, 0, FAR_FIRST, false, HERO_LADDER, false, 176},
      {"up, state word 0, far ladder first", true, 0, FAR_FIRST, false, HERO_LADDER, false, 404},
      {"up, state word 0, far ladder last", true, 0, FAR_LAST, false, HERO_LADDER, false, 404},
      {"up, state word 1: steps off onto the shelf", true, 1, FAR_FIRST, false, HERO_GROUND, false, 384},
      {"down, a joining ladder after the far one", false, 1, FAR_FIRST, true, HERO_LADDER, true, 208},
      {"up, state word 0, a joining ladder after the far one", true, 0, FAR_FIRST, true, HERO_LADDER, true, 356},
  };
  for (const Case& c : cases) {
    PlayRig rig;
    rig.SetLevelSize(24, 30);
    rig.Tiles(FLOOR, 0, 28, 24);
    rig.Tiles(LEDGE, 3, 5, 4);   // the shelves around column 4
    rig.Tiles(LEDGE, 2, 14, 5);  // y 224
    rig.Tiles(LEDGE, 3, 24, 5);  // y 384
    const int32_t upperRow = 5, lowerRow = 24;  // 4 tiles each: y 80..144 and 384..448
    const int32_t startRow = c.up ? lowerRow : upperRow, farRow = c.up ? upperRow : lowerRow;
    if (c.order == FAR_FIRST) rig.Tiles(LADDER, 4, farRow, 1, 4, c.stateWord);
    const uint16_t start = rig.Tiles(LADDER, 4, startRow, 1, 4, c.stateWord);
    if (c.order == FAR_LAST) rig.Tiles(LADDER, 4, farRow, 1, 4, c.stateWord);
    // Rows 9-10 below the upper ladder, rows 21-23 above the lower one.
    const uint16_t joining = c.joining ? (c.up ? rig.Tiles(LADDER, 4, 21, 1, 3, c.stateWord)
                                               : rig.Tiles(LADDER, 4, 9, 1, 2, c.stateWord))
                                       : kNoSlot;
    const uint16_t hero = rig.PutHero(72, c.up ? 440 : 130, HERO_LADDER);
    rig[hero].value3 = start;
    rig.Step(16);
    rig.keys[c.up ? GK_C_UP : GK_C_DOWN] = 3;
    for (int i = 0; i < 400; ++i) rig.Step(16);
    rig.keys[GK_C_UP] = rig.keys[GK_C_DOWN] = 0;
    for (int i = 0; i < 20; ++i) rig.Step(16);
    EXPECT_EQ(c.state, rig[hero].param) << c.what;
    if (c.state == HERO_LADDER) {
      EXPECT_EQ(c.onJoining ? joining : start, rig[hero].value3) << c.what;
    }
    EXPECT_EQ(c.feet, rig.HeroFeet()) << c.what;
    EXPECT_EQ(72, rig[hero].CentreX()) << c.what;
    if (c.up || c.joining) continue;
    // Hanging from the upper ladder's end: letting go drops the hero onto
    // the shelf below it.
    rig.keys[GK_C_LEFT] = 3;
    for (int i = 0; i < 10 && rig[hero].param == HERO_LADDER; ++i) rig.Step(16);
    rig.keys[GK_C_LEFT] = 0;
    for (int i = 0; i < 60; ++i) rig.Step(16);
    EXPECT_EQ(HERO_GROUND, rig[hero].param) << c.what;
    EXPECT_EQ(224, rig.HeroFeet()) << c.what << ": on the shelf at row 14";
  }
}

// Past a ladder's end the climb goes on onto a ladder in the same column
// that touches or overlaps it; of several, onto the one whose end lies
// nearest the end the hero leaves by, whatever their slot order.
TEST(Hero, AtALaddersEndTheClimbGoesOnOntoTheNearestLadderThatJoinsIt) {
  struct Run {
    int32_t row, tiles;
  };
  struct Case {
    const char* what;
    bool up;
    Run current;
    std::vector<Run> others;  // in slot order, after the current one
    size_t next;              // index in others of the ladder taken at the end
    int32_t handOver;         // the current ladder's end the hero has just passed (pixels)
    int32_t feet;             // where the climb ends
  } cases[] = {
      {"down, touching", false, {2, 3}, {{5, 3}}, 0, 80, 160},
      {"down, overlapping", false, {2, 3}, {{4, 4}}, 0, 80, 160},
      {"down, two join: the nearer is taken though second", false, {2, 3}, {{3, 6}, {5, 2}}, 1, 80, 176},
      {"down, two join, nearer first", false, {2, 3}, {{5, 2}, {3, 6}}, 0, 80, 176},
      {"up, touching", true, {8, 4}, {{5, 3}}, 0, 128, 100},
      {"up, overlapping", true, {8, 4}, {{4, 5}}, 0, 128, 84},
      {"up, two join: the nearer is taken though second", true, {8, 4}, {{2, 7}, {6, 2}}, 1, 128, 52},
      {"up, two join, nearer first", true, {8, 4}, {{6, 2}, {2, 7}}, 0, 128, 52},
  };
  for (const Case& c : cases) {
    PlayRig rig;
    const uint16_t current = rig.Tiles(LADDER, 6, c.current.row, 1, static_cast<uint8_t>(c.current.tiles));
    std::vector<uint16_t> others;
    for (const Run& o : c.others) others.push_back(rig.Tiles(LADDER, 6, o.row, 1, static_cast<uint8_t>(o.tiles)));
    const int32_t top = 16 * c.current.row, bottom = top + 16 * c.current.tiles;
    const uint16_t hero = rig.PutHero(104, c.up ? bottom - 4 : top + 36, HERO_LADDER);
    rig[hero].value3 = current;
    rig.Step(16);
    rig.keys[c.up ? GK_C_UP : GK_C_DOWN] = 3;
    for (int i = 0; i < 400 && rig[hero].value3 == current; ++i) rig.Step(16);
    EXPECT_EQ(others[c.next], rig[hero].value3) << c.what;
    // Handed over as the hero passed the end: its top past the bottom, its
    // feet 20 pixels below the top.
    const int32_t at = c.up ? rig.HeroFeet() - 20 : rig.HeroFeet() - 32;
    EXPECT_LE(std::abs(at - c.handOver), 2) << c.what;
    for (int i = 0; i < 400; ++i) rig.Step(16);
    EXPECT_EQ(HERO_LADDER, rig[hero].param) << c.what;
    EXPECT_EQ(c.feet, rig.HeroFeet()) << c.what << ": at the end of the last ladder joined";
  }
}

TEST(Hero, LetsGoOfALadderThatWentAway) {
  PlayRig rig;
  rig.Tiles(FLOOR, 0, 12, 20);
  const uint16_t ladder = rig.Tiles(LADDER, 6, 2, 1, 10, 0);
  const uint16_t hero = rig.PutHero(106, 192);
  rig.Step(16);
  rig.keys[GK_C_UP] = 3;
  rig.Step(16);
  rig.Step(16);
  ASSERT_EQ(HERO_LADDER, rig[hero].param);
  rig[ladder].Destroy();
  rig.Step(16);
  EXPECT_EQ(HERO_AIR, rig[hero].param);
  rig[hero].value3 = kNoSlot;  // and a word that names no slot at all
  rig[hero].param = HERO_LADDER;
  rig.Step(16);
  EXPECT_EQ(HERO_AIR, rig[hero].param);
}

// Deliberate: once the level is finished the hero takes no ladder. The plain
// rule lets the finished level take the hero off its ladder and the hero,
// Up still held, take it again in its next frame, over and over: it never
// celebrates, and the tally that waits for the celebration never starts.
TEST(Hero, DeliberateAFinishedLevelTakesTheHeroOffItsLadderForGoodThoughUpIsHeld) {
  PlayRig rig;
  rig.Tiles(FLOOR, 0, 12, 20);
  rig.Tiles(LADDER, 6, 2, 1, 10, 0);
  const uint16_t hero = rig.PutHero(106, 192);
  rig.Step(16);
  rig.keys[GK_C_UP] = 3;
  for (int i = 0; i < 8; ++i) rig.Step(16);
  ASSERT_EQ(HERO_LADDER, rig[hero].param);
  rig.level->header.goalKind = GOAL_BOUNCERS;  // none left: the level is won
  for (int i = 0; i < 150 && rig.player.levelDone < 1000; ++i) {
    rig.keys[GK_C_UP] = 3;
    rig.Step(16);
  }
  EXPECT_GE(rig.player.levelDone, 1000u) << "the hero celebrates, so the tally can start";
  EXPECT_EQ(HERO_CHEER, rig[hero].param);
}

TEST(Hero, FallingOffTheLevelCostsALife) {
  PlayRig rig;
  rig.SetLevelSize(20, 10);
  rig.Tiles(FLOOR, 0, 9, 4);
  rig.level->restart.x = 24;
  rig.level->restart.y = 124;
  rig.level->restart.param = 32;
  rig.level->restart.type = kHeroType;
  rig.level->restart.tilesX = rig.level->restart.tilesY = 1;
  rig.WithSound();
  rig.PutHero(24, 144);
  rig.player.lives = 2;
  rig.keys[GK_C_RIGHT] = 3;
  bool hurt = false;
  for (int i = 0; i < 300 && rig.player.lives == 2; ++i) {
    rig.Step(16);
    hurt = hurt || rig.Played(SFX_HURT);
  }
  EXPECT_TRUE(hurt);
  EXPECT_EQ(1, rig.player.lives);
  ASSERT_EQ(1u, rig.Holding(kHeroType).size()) << "a new hero from the restart record";
  EXPECT_EQ(2000u, rig.player.protectTimer);
  EXPECT_EQ(HERO_GROUND, rig.HeroEntity().param);
}

TEST(Hero, WalksOnTheMap) {
  PlayRig rig;
  const uint16_t hero = rig.Make(kHeroType, 50, 50, 0);
  EXPECT_EQ(31u, rig[hero].frameBase) << "the map's standing frame";
  ClassEntity& h = rig[hero];
  h.targetX = h.x - 64 * 256;  // 64 pixels left, 16 down: 80 pixels, 320 ms
  h.targetY = h.y + 16 * 256;
  h.param = HERO_WALK;
  h.value3 = 1;
  const int32_t x0 = h.x, y0 = h.y;
  rig.Step(160);
  EXPECT_EQ(x0 - 32 * 256, h.x);
  EXPECT_EQ(y0 + 8 * 256, h.y);
  EXPECT_EQ(0u, h.value1) << "facing left";
  EXPECT_EQ(HERO_WALK, h.param);
  rig.Step(200);
  EXPECT_EQ(HERO_STAND, h.param);
  EXPECT_EQ(x0 - 64 * 256, h.x);
  EXPECT_EQ(30u, h.frameBase);
}

TEST(Hero, AWalkOfNoLengthArrivesAtOnce) {
  PlayRig rig;
  const uint16_t hero = rig.Make(kHeroType, 50, 50, 0);
  ClassEntity& h = rig[hero];
  h.targetX = h.x;
  h.targetY = h.y;
  h.param = HERO_WALK;
  h.value3 = 1;
  rig.Step(0);  // no time at all: no division by the walk's length
  EXPECT_EQ(HERO_STAND, h.param);
}

TEST(Hero, CelebratesACompletedLevel) {
  Ground g;
  g.WithSound();
  g.level->header.goalKind = GOAL_BOUNCERS;
  g.Step(16);
  EXPECT_EQ(PLAY_COMPLETE, g.level->playState);
  EXPECT_EQ(HERO_CHEER, g.H().param);
  EXPECT_TRUE(g.Played(SFX_COMPLETE));
  EXPECT_EQ(42u, g.H().frameBase) << "facing right";
  const uint32_t done = g.player.levelDone;
  for (int i = 0; i < 10; ++i) g.Step(16);
  EXPECT_EQ(done + 160, g.player.levelDone);
  EXPECT_EQ(41u, g.H().frameBase);
}

}  // namespace
