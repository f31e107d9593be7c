// Bouncers in play: creation params, speed levels, the bounce off the lowest
// floor and off higher ones, walls and the level's ends, falling out, and
// the pop: children, debris, bursts, the carried item, the sword's ghosts
// and their card, two hits in one frame, a full slot table.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/game/play_rig.h"

namespace {

// A box of floor (row 12, top 192) and walls at columns 0 and 19.
struct Pit : PlayRig {
  Pit() {
    Tiles(FLOOR, 0, 12, 20);
    Tiles(FLOOR, 0, 0, 1, 12);
    Tiles(FLOOR, 19, 0, 1, 12);
  }
  uint16_t Bouncer(uint16_t type, int32_t x, int32_t y, int32_t param = 1, uint16_t item = 0, int32_t itemParam = 0) {
    return Make(type, x, y, param, item, itemParam);
  }
  // Pops slot s as a weapon touch would: by a seed or by the sword.
  void Hit(uint16_t s, uint16_t weaponType) {
    const uint16_t w = Make(FLOOR, 10, 10, 0);
    ASSERT_NE(kNoSlot, w);
    (*this)[w].type = weaponType;  // a weapon of that type, standing still
    (*this)[w].flags = ENTITY_WEAPON;
    (*this)[w].script = nullptr;
    (*this)[s].Send(EMSG_TOUCH, w);
    (*this)[w].Destroy();
  }
};

TEST(Bouncer, Param6MovesLeftAtLevel1HarmlessAtHalfOpacity) {
  Pit p;
  const uint16_t b = p.Bouncer(125, 160, 100, 6);
  ClassEntity& e = p[b];
  EXPECT_EQ(BOUNCER_BOUNCING, e.param);
  EXPECT_EQ(-1, e.work1);
  EXPECT_EQ(1u, e.value1);
  EXPECT_EQ(kBouncerStartSpeed, e.work2);
  EXPECT_EQ(0, e.flags & ENTITY_HARMFUL);
  EXPECT_EQ(0, e.collision);
  EXPECT_NE(0, e.effectFlags & EFFECT_OPACITY);
  const int32_t x = e.x;
  p.Step(60);
  EXPECT_EQ(x - 70 * 16, e.x) << "60 ms at 7/6 of normal speed";
  p.Step(5);
  p.Step(5);
  EXPECT_EQ(x - 81 * 16, e.x) << "the remainder carries: 10 ms give 11";
}

TEST(Bouncer, BounceSpeed) {
  struct Case {
    int32_t v, rise, speed;
  } cases[] = {{600, 0, 700},        {1000, 0, 960},      {2000, 0, 1200},     {100, 4800, 600},
               {100, 48 * 400, 300}, {900, 48 * 500, 860}, {0, 48 * 1000, 300}};
  for (const Case& c : cases) EXPECT_EQ(c.speed, Bouncer_BounceSpeed(c.v, c.rise)) << c.v << " " << c.rise;
}

TEST(Bouncer, Bounces700OffItsLowestFloorAndLessOffHigherOnes) {
  Pit p;
  p.Tiles(LEDGE, 12, 8, 4);  // a shelf 64 pixels above the floor
  const uint16_t b = p.Bouncer(127, 80, 150, 1);
  ClassEntity& e = p[b];
  int32_t bounce = 0;
  for (int i = 0; i < 200 && bounce == 0; ++i) {
    const int32_t v = e.work2;
    p.Step(16);
    if (e.work2 < 0 && v > 0) bounce = e.work2;
  }
  EXPECT_EQ(-kBouncerFloorSpeed, bounce);
  EXPECT_EQ(1u, e.value2);
  EXPECT_EQ(192 * 256, e.targetY) << "its lowest floor";
  EXPECT_EQ(192, (e.y >> 8) + e.height) << "standing on it as it turns";
  // Onto the shelf: 700 - 64 x 256 / 48.
  e.newX = e.x = 13 * 16 * 256;
  e.newY = e.y = 100 * 256;
  e.work2 = 10;
  int32_t shelf = 0;
  for (int i = 0; i < 200 && shelf == 0; ++i) {
    const int32_t v = e.work2;
    p.Step(16);
    if (e.work2 < 0 && v > 0) shelf = e.work2;
  }
  EXPECT_EQ(-(700 - 64 * 256 / 48), shelf);
  EXPECT_EQ(192 * 256, e.targetY) << "still the lowest floor";
}

TEST(Bouncer, TurnsAtWallsAndAtTheLevelsEnds) {
  Pit p;
  const uint16_t b = p.Bouncer(127, 40, 150, 0);  // moving left
  for (int i = 0; i < 50 && p[b].work1 < 0; ++i) p.Step(16);
  EXPECT_EQ(1, p[b].work1) << "a wall sent it back";
  EXPECT_GE(p[b].x >> 8, 16);
  PlayRig open;  // no walls: the level's right end turns a harmful one
  const uint16_t c = open.Make(127, 310, 100, 1);
  for (int i = 0; i < 50 && open[c].work1 > 0; ++i) open.Step(16);
  EXPECT_EQ(-1, open[c].work1);
  EXPECT_LE(open[c].x >> 8, 320 - 8);
}

TEST(Bouncer, FallsOutOfTheLevelWithoutPopping) {
  PlayRig open;
  open.WithSound();
  const uint16_t b = open.Make(125, 100, 200, 1, 61, 10);
  bool popped = false;
  for (int i = 0; i < 300 && open[b].type == 125; ++i) {
    open.Step(16);
    popped = popped || open.Played(kPopSound);
  }
  EXPECT_EQ(0, open[b].type);
  EXPECT_FALSE(popped);
  EXPECT_TRUE(open.Holding(61).empty()) << "no item";
  EXPECT_TRUE(open.Holding(126).empty()) << "no children";
}

TEST(Bouncer, PopByAWeapon) {
  Pit p;
  p.WithSound();
  const uint16_t b = p.Bouncer(128, 160, 120, 5, PICKUP_LIFE, 100);  // level 1, carrying a life
  p[b].value2 = 1;
  p[b].targetY = 192 * 256;
  const uint32_t score = p.player.score;
  p.Hit(b, WEAPON_SEED);
  EXPECT_EQ(BOUNCER_POPPED, p[b].param);
  p.Step(16);
  EXPECT_TRUE(p.Holding(128).empty());
  EXPECT_TRUE(p.Played(kPopSound));
  const std::vector<uint16_t> kids = p.Holding(129);
  ASSERT_EQ(2u, kids.size());
  EXPECT_EQ(160 - 12, p[kids[0]].targetX / 256 + 12) << "made half a child's width left";
  EXPECT_EQ(160 + 12, p[kids[1]].targetX / 256 + 12);
  EXPECT_EQ(-1, p[kids[0]].work1) << "param 4: left";
  EXPECT_EQ(1, p[kids[1]].work1) << "param 5: right";
  for (uint16_t k : kids) {
    EXPECT_EQ(1u, p[k].value1) << "its level";
    EXPECT_NE(0, p[k].flags & ENTITY_HARMFUL);
    EXPECT_EQ(1u, p[k].value2) << "knows the floor";
    EXPECT_EQ(192 * 256, p[k].targetY);
  }
  EXPECT_EQ(2u, p.Holding(261).size()) << "debris";
  EXPECT_EQ(1u, p.Holding(PICKUP_LIFE).size()) << "the item it carried";
  EXPECT_EQ(score + 10, p.player.score) << "the chain's first score";
}

TEST(Bouncer, PopByTheSword) {
  Pit p;
  const uint16_t b = p.Bouncer(131, 160, 120, 0);
  const uint32_t score = p.player.score;
  p.Hit(b, WEAPON_SWORD);
  EXPECT_EQ(BOUNCER_SLASHED, p[b].param);
  p.Step(16);
  const std::vector<uint16_t> kids = p.Holding(132);
  ASSERT_EQ(2u, kids.size());
  for (uint16_t k : kids) {
    EXPECT_EQ(0, p[k].flags & ENTITY_HARMFUL) << "params 2 and 3: harmless";
    EXPECT_EQ(0u, p[k].value2) << "no floor handed on";
  }
  EXPECT_EQ(score + 50, p.player.score) << "the sword's burst";
}

TEST(Bouncer, TheSwordSplitsGhostsAndTheFifthHandsOutACard) {
  Pit p;
  for (int n = 1; n <= 5; ++n) {
    const uint16_t b = p.Bouncer(148, 160, 120, 0);
    p.Hit(b, WEAPON_SWORD);
    p.Step(16);
    EXPECT_EQ(static_cast<size_t>(2 * n), p.Holding(kGhost).size());
    EXPECT_EQ(n < 5 ? n : 16, p.player.cards[4]) << n;
    EXPECT_EQ(n < 5 ? 0u : 1u, p.Holding(55).size()) << n;
  }
  const uint16_t b = p.Bouncer(148, 160, 120, 0);  // by a harpoon: eight bursts instead
  p.Hit(b, WEAPON_SEED);
  p.Step(16);
  EXPECT_EQ(8u, p.Holding(WEAPON_BURST).size());
}

TEST(Bouncer, TwoHitsInOneFramePopItOnce) {
  Pit p;
  const uint16_t b = p.Bouncer(125, 160, 120, 1);
  p.Hit(b, WEAPON_SEED);
  p.Hit(b, WEAPON_SWORD);
  EXPECT_EQ(BOUNCER_SLASHED, p[b].param) << "the second hit only changes the state";
  p.Step(16);
  EXPECT_EQ(2u, p.Holding(126).size());
}

TEST(Bouncer, WithNoFreeSlotItIsStillFreed) {
  Pit p;
  const uint16_t b = p.Bouncer(125, 160, 120, 1, PICKUP_LIFE, 100);
  p.Hit(b, WEAPON_SEED);
  while (p.Make(LADDER, 10, 10) != kNoSlot) {
  }
  p.Step(16);
  EXPECT_EQ(0, p[b].type);
  EXPECT_TRUE(p.Holding(126).empty());
  EXPECT_TRUE(p.Holding(PICKUP_LIFE).empty());
}

TEST(Bouncer, ALevelFromANegativeParamIsBounded) {
  Pit p;
  const uint16_t b = p.Bouncer(127, 160, 100, -5);  // the level word wraps to billions
  EXPECT_GT(p[b].value1, 1000000u);
  const int32_t x = p[b].x;
  p.Step(12);
  EXPECT_LE(std::abs(p[b].x - x), (12 + 15 * 2) * 16) << "at most level 15";
}

// Deliberately bounded: a bouncer made with a parameter of 16 or more keeps
// its record's pending word, and the fall runs once per pending ms. A
// damaged word of 4.3 x 10^9 would hold the game for seconds; the pending
// time of a step is held to 1000 ms, far more than a step brings.
TEST(Bouncer, DeliberateAPendingTimeFromARecordIsHeldToOneSecond) {
  const struct {
    uint32_t pending;
    int32_t speed;  // v after one step of 16 ms from v = 0
  } cases[] = {{0, 16}, {500, 516}, {984, 1000}, {985, 1000}, {200000000, 1000}, {0xFFFFFFFFu, 1000}};
  for (const auto& c : cases) {
    Pit p;
    p.Type(127).value3 = c.pending;
    const uint16_t b = p.Bouncer(127, 160, 20, BOUNCER_BOUNCING);
    ASSERT_EQ(c.pending, p[b].value3);
    ASSERT_EQ(0, p[b].work2);
    p.Step(16);
    EXPECT_EQ(c.speed, p[b].work2) << c.pending;
    EXPECT_EQ(0u, p[b].value3);
  }
}

TEST(Bouncer, AHarpoonInTheSpritePassPopsIt) {
  Pit p;
  p.PutHero(160, 192);
  p.player.protectTimer = 5000;
  p.Step(16);
  p.Step(16);
  const uint16_t b = p.Bouncer(127, 164, 60, 1);
  p[b].work1 = 0;  // straight down
  p[b].work2 = 0;
  p.Press(GK_C_FIRE);
  for (int i = 0; i < 40 && p[b].type == 127; ++i) {
    p.Step(16);
    p.ClearKeys();
  }
  EXPECT_NE(127, p[b].type) << "popped";
  ASSERT_EQ(1u, p.Holding(WEAPON_HARPOON).size());
  EXPECT_GE(p[p.Holding(WEAPON_HARPOON)[0]].param, HARPOON_RELEASE) << "the harmful touch lets the harpoon go";
}

}  // namespace
