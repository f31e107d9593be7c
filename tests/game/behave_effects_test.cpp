// Scripts 1 to 12 frame by frame: timed effects, projectiles, debris and
// spawners, with their edge cases and the bounds on damaged words.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "tests/game/entity_rig.h"

namespace {

// Type numbers for the rig. EFFECT carries the script under test and MADE is the transform or
// spawn type the tests look for. SOLID is marked solid, WEAPON is marked a weapon in the block
// test, and FRAGMENT is the type a broken block is expected to leave.
enum : uint16_t { EFFECT = 40, MADE = 41, SOLID = 42, WEAPON = 75, FRAGMENT = 251 };

// Gives EFFECT the script under test and SOLID its solid flag. The seed goes on to EntityRig;
// StarSpawn passes 31 so that a ClassYMath seeded the same way can predict each random offset.
struct Effects : EntityRig {
  explicit Effects(uint16_t script, uint32_t seed = 7) : EntityRig(seed) {
    Type(EFFECT).script = script;
    Type(SOLID).flags = ENTITY_SOLID;
  }
};

// Slots 1 to 12 must be filled and slots 0 and 13 empty. Two of the slots are also pinned to the
// exact function they must hold.
TEST(EffectScripts, EveryRegisteredScriptHasItsNumber) {
  EntityRig rig;
  EXPECT_EQ(nullptr, rig.data->entityScripts[0]);
  for (uint32_t n = 1; n <= 12; ++n) EXPECT_NE(nullptr, rig.data->entityScripts[n]) << n;
  EXPECT_EQ(nullptr, rig.data->entityScripts[13]);
  EXPECT_EQ(WREntityStarSpawn, rig.data->entityScripts[6]);
  EXPECT_EQ(WREntityFireworks, rig.data->entityScripts[12]);
}

TEST(TimeOut, ADelayedSpawnerBecomesItsTransformTypeAfterItsDelay) {
  // Delay 0 ends on the first 16 ms step. Delay 40 needs three steps, since 16 and 32 fall short
  // and 48 is the first total to reach it. The 100 ms cap stops the loop if the spawner never
  // changes type.
  for (int32_t delay : {0, 40}) {
    Effects rig(1);
    rig.Type(1).script = 1;
    const uint16_t s = rig.Make(1, 50, 60, delay, MADE, 9);
    EXPECT_EQ(-1, rig[s].param);  // hidden
    uint32_t elapsed = 0;
    while (rig[s].type == 1 && elapsed < 100) {
      rig.Frame(s, 16);
      elapsed += 16;
    }
    EXPECT_EQ(delay == 0 ? 16u : 48u, elapsed) << delay;
    // The spawner's own slot is freed (type 0) and one MADE appears. It carries the last Make
    // argument, 9, as its param and sits at the spawner's centre x of 50.
    EXPECT_EQ(0, rig[s].type);
    ASSERT_EQ(1u, rig.Holding(MADE).size());
    EXPECT_EQ(9, rig[rig.Holding(MADE)[0]].param);
    EXPECT_EQ(50, rig[rig.Holding(MADE)[0]].CentreX());
  }
}

TEST(TimeOut, AnimationTimeOutEndsAfterItsPasses) {
  // One pass is frameCount × frameTime = 4 × 50 = 200 ms, and param 1 asks for param + 1 = 2
  // passes. So 399 ms keeps the effect and the 400th ms ends it; value0 decides between freeing
  // and transforming.
  for (uint32_t limit : {0u, 1u}) {
    Effects rig(2);
    rig.Type(EFFECT).frameCount = 4;
    rig.Type(EFFECT).frameTime = 50;
    rig.Type(EFFECT).value0 = limit;
    rig.Type(EFFECT).transformType = MADE;
    const uint16_t s = rig.Make(EFFECT, 0, 0, 1);  // two passes: 400 ms
    rig.Frame(s, 399);
    EXPECT_EQ(EFFECT, rig[s].type);
    rig.Frame(s, 1);
    EXPECT_EQ(limit != 0 ? 0 : MADE, rig[s].type) << "freed with a limit word, else transformed";
  }
  // With param -1 the pass count is 0, so even a zero-length step ends it. An EMSG_TOP sent first
  // leaves its type alone.
  Effects odd(2);  // other messages are ignored
  const uint16_t s = odd.Make(EFFECT, 0, 0, -1);
  odd[s].Send(EMSG_TOP, 3, nullptr, 1000);
  EXPECT_EQ(EFFECT, odd[s].type);
  odd.Frame(s, 0);  // (-1 + 1) passes: at once
  EXPECT_EQ(0, odd[s].type);
}

TEST(Projectiles, FlyAlongTheirAngleAndLeaveATrail) {
  // value0 is the speed; angle 1024 points right and 0 points up. A step moves elapsed × speed ×
  // (sin or cos / 256) / 2048 units, so 20 ms at 1024 gives 20 × 1024 × 256 / 2048 = 2560 = 20 ×
  // 128.
  Effects rig(3);
  rig.Type(EFFECT).value0 = 1024;  // speed
  rig.Type(EFFECT).value1 = MADE;  // trail type
  rig.Type(EFFECT).value2 = 30;    // trail period
  const uint16_t s = rig.Make(EFFECT, 100, 100, 1024);  // angle 1024: right
  const int32_t x0 = rig[s].x, y0 = rig[s].y;
  rig.Frame(s, 20);
  const int32_t sine = rig.math.Sin(1024), cosine = rig.math.Cos(1024);
  EXPECT_EQ(x0 + int64_t{20} * 1024 * (sine / 256) / 2048, rig[s].newX);
  EXPECT_EQ(y0 - int64_t{20} * 1024 * (cosine / 256) / 2048, rig[s].newY);
  EXPECT_EQ(x0 + 20 * 128, rig[s].newX);
  EXPECT_TRUE(rig.Holding(MADE).empty());
  // Settle applies newX/newY before the next step. The trail clock now holds 20 + 20 = 40 ms
  // against a period of 30. One trail of MADE is made with the projectile's angle as param, and 40
  // − 30 = 10 ms stays in value3.
  rig.Settle();
  rig.Frame(s, 20);  // the trail clock reaches 40: one trail, 10 kept
  ASSERT_EQ(1u, rig.Holding(MADE).size());
  EXPECT_EQ(1024, rig[rig.Holding(MADE)[0]].param);
  EXPECT_EQ(10u, rig[s].value3);

  Effects up(3);
  up.Type(EFFECT).value0 = 512;
  const uint16_t u = up.Make(EFFECT, 100, 100, 0);  // angle 0: straight up
  // At speed 512 a 10 ms step is 10 × 512 × 256 / 2048 = 640 units. All of it is upward, since
  // angle 0 has no x part.
  up.Frame(u, 10);
  EXPECT_EQ(up[u].y - 10 * 64, up[u].newY);
  EXPECT_EQ(up[u].x, up[u].newX);
}

TEST(Projectiles, ASolidHitMovesOnceMoreThenTransforms) {
  // EMSG_RIGHT counts only from a solid sender in a valid slot. The non-solid type 43 and slot 300
  // leave work2 unmarked; the wall, touched after a step, sets it to 16777215.
  Effects rig(3);
  rig.Type(EFFECT).value0 = 1024;
  rig.Type(EFFECT).transformType = MADE;
  const uint16_t s = rig.Make(EFFECT, 100, 100, 1024);
  const uint16_t wall = rig.Make(SOLID, 120, 100);
  const uint16_t soft = rig.Make(43, 120, 100);
  rig[s].Send(EMSG_RIGHT, soft, nullptr, 0);  // not solid: nothing
  EXPECT_NE(16777215, rig[s].work2);
  rig[s].Send(EMSG_RIGHT, 300, nullptr, 0);  // no such slot
  EXPECT_NE(16777215, rig[s].work2);
  rig.Frame(s, 10);
  rig[s].Send(EMSG_RIGHT, wall, nullptr, 0);  // the contact of this frame's move
  EXPECT_EQ(16777215, rig[s].work2);
  rig.Settle();
  // The hit does not undo the step already taken: 10 ms at speed 1024 adds 10 × 1024 × 256 / 2048
  // = 1280 units to the starting x of (100 − 8) × 256. Only the following step turns it into MADE.
  EXPECT_EQ((100 - 8) * 256 + 1280, rig[s].x);  // the move was kept
  rig.Frame(s, 10);
  EXPECT_EQ(MADE, rig[s].type);
}

TEST(Projectiles, TheOuterKindEndsAfterOnePassOfItsAnimation) {
  Effects rig(4);
  rig.Type(EFFECT).frameCount = 3;
  rig.Type(EFFECT).frameTime = 40;  // (0 + 4) x 3 x 40 / 4 = 120 ms
  rig.Type(EFFECT).transformType = MADE;
  const uint16_t s = rig.Make(EFFECT, 0, 0, 0);
  // 119 ms is one short of the 120 ms lifetime; the next 1 ms completes it.
  rig.Frame(s, 119);
  EXPECT_EQ(EFFECT, rig[s].type);
  rig.Frame(s, 1);
  EXPECT_EQ(MADE, rig[s].type);
}

TEST(BreakBlock, AWeaponBreaksItIntoThreeFragments) {
  // A touch from a non-weapon changes nothing, even after a step. A weapon touching from below
  // sets the harpoon's param to 3 and turns the block into MADE. It also leaves three FRAGMENT
  // entities with params 0, 1 and 2, centred at x 96, 100 and 104.
  Effects rig(5);
  rig.Type(EFFECT).transformType = MADE;
  rig.Type(WEAPON).flags = ENTITY_WEAPON;
  rig.Type(79).flags = ENTITY_WEAPON;
  rig.Type(79).transformType = 0;
  rig.player.seeds = 9;
  const uint16_t block = rig.Make(EFFECT, 100, 100);
  const uint16_t bystander = rig.Make(43, 0, 0);
  rig[block].Send(EMSG_TOUCH, bystander, nullptr, 0);  // not a weapon
  rig.Frame(block, 16);
  EXPECT_EQ(EFFECT, rig[block].type);
  const uint16_t harpoon = rig.Make(WEAPON, 100, 80, 1);
  rig[block].Send(EMSG_BOTTOM, harpoon, nullptr, 0);
  EXPECT_EQ(3, rig[harpoon].param);
  EXPECT_EQ(MADE, rig[block].type);
  const std::vector<uint16_t> parts = rig.Holding(FRAGMENT);
  ASSERT_EQ(3u, parts.size());
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(i, rig[parts[i]].param);
    EXPECT_EQ(100 - 4 + 4 * i, rig[parts[i]].CentreX());
  }
  // A second block hit from the left by type 79, whose transformType is 0, still breaks. The seed
  // itself becomes type 0, so nothing of type 79 is left.
  const uint16_t second = rig.Make(EFFECT, 60, 60);
  const uint16_t seed = rig.Make(79, 60, 60, 5);
  rig[second].Send(EMSG_LEFT, seed, nullptr, 0);
  EXPECT_TRUE(rig.Holding(79).empty());  // the seed is transformed (into nothing)
  EXPECT_EQ(MADE, rig[second].type);
}

TEST(StarSpawn, MakesOneStarAPeriodAndKeepsTheRest) {
  // With period 300, a 1000 ms step makes 1000 / 300 = 3 stars of type 51 and keeps 1000 − 900 =
  // 100 in value1. Each star sits at the spawner's y, shifted in x by Rand() % 80 − 40, which
  // spans 8 × width around the centre for width 10.
  Effects rig(6, 31);
  ClassYMath expect;
  expect.SetRandSeed(31);
  const uint16_t s = rig.Make(EFFECT, 160, 20, 10, 0, 300);  // width 10, period 300
  rig.Frame(s, 1000);
  const std::vector<uint16_t> stars = rig.Holding(51);
  ASSERT_EQ(3u, stars.size());
  EXPECT_EQ(100u, rig[s].value1);
  for (uint16_t star : stars) {
    const int32_t dx = static_cast<int32_t>(expect.Rand() % 80) - 40;
    EXPECT_EQ(160 + dx, rig[star].CentreX());
    EXPECT_EQ(20, rig[star].CentreY());
  }
  // 100 + 199 = 299 stays below the period; one more ms reaches 300 and makes the fourth star.
  rig.Frame(s, 199);
  EXPECT_EQ(3u, rig.Holding(51).size());
  rig.Frame(s, 1);
  EXPECT_EQ(4u, rig.Holding(51).size());
}

TEST(StarSpawn, DamagedWordsAreBounded) {
  const struct {
    int32_t width;
    int32_t period;
    uint32_t clock;  // the record's clock word
    uint32_t elapsed;
    size_t stars;
  } cases[] = {
      {0, 0, 0, 5, 5},                  // width and period below 1 count as 1
      {0x7FFFFFFF, 10, 0, 20, 2},       // 8 x width would overflow
      {-7, 3, 0, 3, 1},
      {4, 1, 0xFFFFFFF0u, 1, 255},      // a huge clock: one star a free slot, then it stops
  };
  // Each record clock is written into the type's value1 before Make, standing for a damaged word.
  // Width 0 and period 0 act as 1, so 5 ms gives 5 stars, and a negative width also acts as 1. A
  // huge clock with period 1 makes one star per free slot, 255 here, and stops there.
  for (const auto& c : cases) {
    Effects rig(6);
    rig.Type(EFFECT).value1 = c.clock;
    const uint16_t s = rig.Make(EFFECT, 1000, 20, c.width, 0, c.period);
    rig.Frame(s, c.elapsed);
    const std::vector<uint16_t> stars = rig.Holding(51);
    EXPECT_EQ(c.stars, stars.size()) << c.width << " " << c.period;
    for (uint16_t star : stars) {
      const int64_t dx = rig[star].CentreX() - 1000;
      // Offsets must stay within ±4 × width. Width is taken as 1 below 1 and capped at 1 << 20
      // here, so the bound for width 0x7FFFFFFF stays small.
      const int64_t w = c.width >= 1 ? std::min<int64_t>(c.width, 1 << 20) : 1;
      EXPECT_GE(dx, -4 * w);
      EXPECT_LT(dx, 4 * w);
    }
    // Whatever the step or stored clock, value1 ends below max(period, 1); with period 0 or less
    // it must be exactly 0.
    EXPECT_LT(rig[s].value1, static_cast<uint32_t>(std::max(c.period, 1)));
  }
}

TEST(BncSpawn, MakesItsTransformTypeEveryPeriodAndAPeriodOf0CountsAs1) {
  // Period 0 counts as 1, so 16 ms makes 16 MADE entities, and the last one carries param 77 and
  // the spawner's centre x. Period 100 over 250 ms makes 2 and keeps 50. Without a transform type
  // the clock still runs (35 % 10 = 5) and only the spawner is live.
  Effects rig(11);
  const uint16_t s = rig.Make(EFFECT, 30, 40, 0, MADE, 77);
  rig.Frame(s, 16);
  const std::vector<uint16_t> made = rig.Holding(MADE);
  ASSERT_EQ(16u, made.size());
  EXPECT_EQ(77, rig[made[15]].param);
  EXPECT_EQ(30, rig[made[15]].CentreX());
  Effects slow(11);
  const uint16_t t = slow.Make(EFFECT, 0, 0, 100, MADE, 0);
  slow.Frame(t, 250);
  EXPECT_EQ(2u, slow.Holding(MADE).size());
  EXPECT_EQ(50u, slow[t].value1);
  Effects none(11);  // no transform type: the clock runs, nothing is made
  const uint16_t u = none.Make(EFFECT, 0, 0, 10);
  none.Frame(u, 35);
  EXPECT_EQ(1u, none.Live());
  EXPECT_EQ(5u, none[u].value1);
}

// Every spawner makes at most a slot table's worth of entities in one step,
// whatever a long step or a damaged clock word from its record asks, and
// lets the time it could not use go: its clock is left below its period
// and the next ordinary step makes what such a step always makes.
TEST(Spawners, EachMakesAtMostASlotTableAStepAndLetsTheRestGo) {
  // Types the spawners below make; each case's made list names the ones that count for it.
  enum : uint16_t { ROCKET = 1, BEAM = 226, RAIN = 227, SPARK = 225, SMOKE = 243, EMBER = 245 };
  // A case either seeds a damaged record clock or asks for a long step, then reads the spawner's
  // own words through clock, period and count. A count of -1 skips the per-step bound, and
  // nextLeast..nextMost bound what the following step makes.
  const struct Case {
    const char* what;
    uint16_t script;
    int32_t param;
    uint32_t recordClock;  // value1 (script 11) or value3 (script 20) of the record
    uint32_t elapsed;
    std::vector<uint16_t> made;
    std::function<int64_t(const ClassEntity&)> clock, period, count;  // count: the steps taken, or -1
    uint32_t nextElapsed;  // 0: the rest of the period
    size_t nextLeast, nextMost;
  } cases[] = {
      {"bouncer spawner, damaged clock", 11, 10, 0xFFFFFF00u, 16, {MADE},
       [](const ClassEntity& e) { return int64_t{e.value1}; }, [](const ClassEntity&) { return int64_t{10}; },
       [](const ClassEntity&) { return int64_t{-1}; }, 10, 1, 1},
      {"bouncer spawner, long step", 11, 10, 0, 0xFFFFFF00u, {MADE},
       [](const ClassEntity& e) { return int64_t{e.value1}; }, [](const ClassEntity&) { return int64_t{10}; },
       [](const ClassEntity&) { return int64_t{-1}; }, 10, 1, 1},
      {"light columns, damaged clock", 20, -2, 0xFFFFFFF0u, 0, {BEAM, RAIN},
       [](const ClassEntity& e) { return int64_t{e.value3}; }, [](const ClassEntity&) { return int64_t{60}; },
       [](const ClassEntity& e) { return int64_t{e.work2}; }, 480, 8, 8},  // 4 steps of 8 make a beam and rain
      {"light columns, long step", 20, -2, 0, 0xFFFFFF00u, {BEAM, RAIN},
       [](const ClassEntity& e) { return int64_t{e.value3}; }, [](const ClassEntity&) { return int64_t{60}; },
       [](const ClassEntity& e) { return int64_t{e.work2}; }, 480, 8, 8},
      {"fireworks, long step", 20, -4, 0, 0xFFFFFF00u, {ROCKET},
       [](const ClassEntity& e) { return int64_t{e.value3}; }, [](const ClassEntity& e) { return int64_t{e.value2}; },
       [](const ClassEntity& e) { return int64_t{e.work2}; }, 0, 32, 32},  // one volley
      {"sparks, damaged clock", 20, -1, 0xFFFFFFF0u, 0, {SPARK},
       [](const ClassEntity& e) { return int64_t{e.value3}; }, [](const ClassEntity&) { return int64_t{100}; },
       [](const ClassEntity&) { return int64_t{-1}; }, 100, 1, 1},
      {"sparks, long step", 20, -3, 0, 0xFFFFFF00u, {SPARK},
       [](const ClassEntity& e) { return int64_t{e.value3}; }, [](const ClassEntity&) { return int64_t{100}; },
       [](const ClassEntity&) { return int64_t{-1}; }, 100, 1, 1},
      {"stream fire, long step", 24, 1, 0, 0x7FFFFF00u, {SMOKE, EMBER},  // its clock is signed
       [](const ClassEntity& e) { return int64_t{e.work2}; }, [](const ClassEntity&) { return int64_t{128}; },
       [](const ClassEntity& e) { return int64_t{e.value2}; }, 128, 1, 2},  // 96 or 128 ms a particle
  };
  // Scripts 11 and 20 keep their record clock in different fields, so it goes into value1 or
  // value3 by script. The script 24 case seeds no record clock.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Effects rig(c.script);
    if (c.script == 11) rig.Type(EFFECT).value1 = c.recordClock;
    if (c.script == 20) rig.Type(EFFECT).value3 = c.recordClock;
    const uint16_t s = rig.Make(EFFECT, 160, 100, c.param, MADE);
    ASSERT_NE(kNoSlot, s);
    if (c.script == 20 && c.param == -4) rig.Frame(s, 0);  // the first volley goes at once
    auto madeNow = [&] {
      size_t n = 0;
      for (uint16_t t : c.made) n += rig.Holding(t).size();
      return n;
    };
    // The count is taken after any first volley, so the step under test must add something of its
    // own.
    const size_t before = madeNow();
    const int64_t countBefore = c.count(rig[s]);
    rig.Frame(s, c.elapsed);
    // Each spawner must fill the whole slot table in this one step, yet its step counter may rise
    // by no more than kEntitySlots.
    EXPECT_EQ(kEntitySlots, rig.Live()) << "every free slot taken";
    EXPECT_GT(madeNow(), before);
    if (countBefore >= 0) {
      EXPECT_LE(c.count(rig[s]) - countBefore, int64_t{kEntitySlots});
    }
    EXPECT_GE(c.clock(rig[s]), 0);
    EXPECT_LT(c.clock(rig[s]), c.period(rig[s])) << "the time it could not use is let go";
    // Freeing every other slot gives the next step room, so it shows the ordinary rate rather than
    // a full table.
    for (uint16_t i = 0; i < kEntitySlots; ++i)
      if (i != s) rig[i].Destroy();
    // With nextElapsed 0 the step is exactly what remains of the period. For fireworks that is one
    // volley of 32 rockets.
    const uint32_t next = c.nextElapsed != 0 ? c.nextElapsed : uint32_t(c.period(rig[s]) - c.clock(rig[s]));
    rig.Frame(s, next);
    EXPECT_GE(madeNow(), c.nextLeast);
    EXPECT_LE(madeNow(), c.nextMost);
  }
}

TEST(Debris, FallsFasterUpToItsLimitAndIsFreedBelowTheLevel) {
  // levelHeight counts 16-pixel tiles, so 10 gives 160 pixels. work1 is the fall speed and grows
  // by the step length, reaching 30 after one 30 ms step. The step then moves elapsed × speed / 30
  // × 4 = 30 × 30 / 30 × 4 = 120 units. After 41 steps the speed sits at its cap of 1000.
  Effects rig(7);
  rig.player.levelHeight = 10;  // 160 pixels
  rig.player.scrollY = 0;
  rig.Type(EFFECT).insetTop = 2;
  const uint16_t s = rig.Make(EFFECT, 50, 100);
  rig.Frame(s, 30);
  EXPECT_EQ(30, rig[s].work1);
  EXPECT_EQ(rig[s].y + 30 * 30 / 30 * 4, rig[s].newY);
  for (int i = 0; i < 40; ++i) rig.Frame(s, 30);
  EXPECT_EQ(1000, rig[s].work1);
  // Freed once its y less its top inset passes scrollY + (160 + 16) pixels.
  Effects edge(7);
  edge.player.levelHeight = 10;
  edge.Type(EFFECT).insetTop = 2;
  const uint16_t e = edge.Make(EFFECT, 8, 8);
  edge[e].y = (176 + 2) * 256 - 4;  // the move of 4 units reaches the line exactly
  edge[e].work1 = 29;
  edge.Frame(e, 1);  // v 30: 1 x 30 / 30 x 4 = 4 units
  // Reaching the line on this step does not free it yet; once Settle applies the move, the next
  // step frees it.
  EXPECT_EQ(EFFECT, edge[e].type);
  edge.Settle();
  edge.Frame(e, 1);
  EXPECT_EQ(0, edge[e].type);
}

TEST(Debris, BlockPartsDriftByTheirDirection) {
  // dir 0, 1 and 2 drift left, not at all and right: (dir − 1) × 80 units in 10 ms.
  for (int32_t dir : {0, 1, 2}) {
    Effects rig(8);
    rig.player.levelHeight = 100;
    const uint16_t s = rig.Make(EFFECT, 50, 50, dir);
    const int32_t x0 = rig[s].x;
    rig.Frame(s, 10);
    EXPECT_EQ(x0 + (dir - 1) * 80, rig[s].newX) << dir;
  }
}

TEST(Debris, SeedPartsHopBlinkAndEnd) {
  // The hop speed work1 starts at -300 and grows by the elapsed ms. frameCount 2 × frameTime 100
  // gives 200 ms of life. After 10 + 60 + 60 + 69 = 199 ms it is still EFFECT, and the 200th ms
  // turns it into MADE. The blink flag is set at 70 ms and clear again at 130.
  Effects rig(9);
  rig.player.levelHeight = 100;
  rig.Type(EFFECT).frameCount = 2;
  rig.Type(EFFECT).frameTime = 100;
  rig.Type(EFFECT).transformType = MADE;
  const uint16_t s = rig.Make(EFFECT, 50, 50, 4096);
  rig.Frame(s, 10);
  EXPECT_EQ(-290, rig[s].work1);  // -300 on the first frame, then + e
  EXPECT_EQ(0, rig[s].flags & ENTITY_BLINK);
  rig.Settle();
  rig.Frame(s, 60);
  EXPECT_EQ(ENTITY_BLINK, rig[s].flags & ENTITY_BLINK);  // 70 ms: second half
  rig.Frame(s, 60);
  EXPECT_EQ(0, rig[s].flags & ENTITY_BLINK);
  rig.Frame(s, 69);
  EXPECT_EQ(EFFECT, rig[s].type);
  rig.Frame(s, 1);  // 200 ms: frames x delay
  EXPECT_EQ(MADE, rig[s].type);

  Effects side(9);
  side.player.levelHeight = 100;
  side.Type(EFFECT).frameCount = 2;
  side.Type(EFFECT).frameTime = 100;
  const uint16_t t = side.Make(EFFECT, 50, 50, 1024);
  // Param 1024 gives a hop speed of -184 after 16 ms rather than -284. Its x drift is sin(1024) /
  // 256 × elapsed / 16.
  side.Frame(t, 16);
  EXPECT_EQ(-184, side[t].work1);
  EXPECT_EQ(side[t].x + (side.math.Sin(1024) / 256 * 16) / 16, side[t].newX);
}

TEST(FruitSlot, BlinksForItsFirst768Ms) {
  Effects rig(10);
  const uint16_t s = rig.Make(EFFECT, 0, 0);
  std::vector<int> shown;
  // The flag is read after each 64 ms step, so entry i holds the state at clock 64 × (i + 1).
  for (int i = 0; i < 14; ++i) {
    rig.Frame(s, 64);
    shown.push_back((rig[s].flags & ENTITY_BLINK) == 0 ? 1 : 0);
  }
  // Clocks 64, 128, ...: hidden in the first half of each 128 ms until 768.
  EXPECT_EQ(std::vector<int>({1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1}), shown);
}

TEST(Fireworks, RiseOnTheFuseThenBurst) {
  // work1 and work2 hold the x and y velocity, sin / 128 and −cos / 128 of the angle, which gives
  // −512 upward for 4096. value3 keeps the 200 ms fuse. value1 reads 1 after 116 ms and 2 after
  // 216 ms, once the fuse has burnt.
  Effects rig(12);
  rig.Type(EFFECT).transformType = MADE;
  const int32_t p = 2 * 32 + 16;  // fuse 200 ms, angle 16 x 8 + 3968 = 4096 (straight up)
  const uint16_t s = rig.Make(EFFECT, 100, 0, p);
  rig.Frame(s, 16);
  EXPECT_EQ(320 * 256, rig[s].newY);
  EXPECT_EQ(200u, rig[s].value3);
  EXPECT_EQ(rig.math.Sin(4096) / 128, rig[s].work1);
  EXPECT_EQ(-rig.math.Cos(4096) / 128, rig[s].work2);
  EXPECT_EQ(-512, rig[s].work2);
  rig.Settle();
  rig.Frame(s, 100);
  EXPECT_EQ(320 * 256 - 8000, rig[s].newY);
  EXPECT_EQ(1u, rig[s].value1);
  rig.Frame(s, 100);
  EXPECT_EQ(2u, rig[s].value1);  // the fuse burnt: bursting, clock 0
  EXPECT_EQ(0u, rig[s].value2);
  // The burst outlasts seven steps of 224 ms (1568 ms), and the eighth, ending at 1792 ms,
  // transforms it into MADE.
  for (uint32_t t = 0; t < 7 * 224; t += 224) {
    rig.Frame(s, 224);
    EXPECT_EQ(EFFECT, rig[s].type);
  }
  rig.Frame(s, 224);  // frame 8
  EXPECT_EQ(MADE, rig[s].type);
}

}  // namespace
