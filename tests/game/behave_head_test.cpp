// Scripts 40 and 41: the head creature's hit points, attacks, poses and
// death, and the spike it calls up; stored slot words and a narrow level
// are bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/game/entity_rig.h"

namespace behave_head_test {

// Type numbers: HEAD runs script 40 and SPIKE script 41. The four weapon types are flagged in Lair
// and ROCK is an ordinary type. BIG and SMALL are the head's shots, and FIRE is the summoned type
// the tests count.
enum : uint16_t {
  HEAD = 122,
  WING = 123,
  BODY = 124,
  SPIKE = 121,
  HERO = 100,
  HARPOON = 75,
  ROPE = 76,
  SWORD = 78,
  SEED = 79,
  ROCK = 43,
  BIG = 143,
  SMALL = 145,
  FIRE = 14,
};

// A 64 × 64 head with 4 hit points in a 20 × 20 tile level, 320 pixels each way. SEED transforms
// into type 0, so a seed that hits simply disappears.
struct Lair : EntityRig {
  explicit Lair(uint32_t seed = 5) : EntityRig(seed) {
    Type(HEAD).script = 40;
    Type(HEAD).value0 = 4;  // hit points: it dies on one more
    Type(HEAD).width = 64;
    Type(HEAD).height = 64;
    Type(HEAD).sheetX = 100;
    Type(SPIKE).script = 41;
    Type(SPIKE).height = 32;
    Type(SPIKE).createSound = 0;
    for (uint16_t t : {HARPOON, ROPE, SWORD, SEED}) Type(t).flags = ENTITY_WEAPON;
    Type(SEED).transformType = 0;
    player.levelWidth = 20;
    player.levelHeight = 20;
  }
  // Steps in slices of 32 ms, the last one shorter, with Settle after each so the moves land; 0 ms
  // runs nothing.
  void Run(uint16_t slot, uint32_t ms, uint32_t slice = 32) {
    for (uint32_t t = 0; t < ms; t += slice) {
      Frame(slot, std::min(slice, ms - t));
      Settle();
    }
  }
  // The phase is the head's param. With 160, 100 as its centre, its 64-pixel box starts at 128,
  // 68.
  uint16_t MakeHead(int32_t phase = 0) {
    return Make(HEAD, 160, 100, phase);
  }
};

TEST(HeadScripts, EveryRegisteredScriptHasItsNumber) {
  EntityRig rig;
  EXPECT_EQ(WDEntityHead, rig.data->entityScripts[40]);
  EXPECT_EQ(WDEntityTail, rig.data->entityScripts[41]);
}

// Four hit points: hits 1-4 take one each, the fifth kills it; no two hits
// within 6000 ms; then it dies for 10 s and the level is won.
TEST(Head, WithFourHitPointsItDiesOnTheFifthHit) {
  // Every 32 ms the harpoon touches again with its param reset, so a param of 3 afterwards shows
  // that this touch was the hit. A hit counts when health drops or the phase turns to 12, the
  // dying phase.
  Lair rig;
  const uint16_t head = rig.MakeHead();
  const uint16_t harpoon = rig.Make(HARPOON, 150, 200);
  EXPECT_EQ(4, rig.player.bossHealth);
  EXPECT_EQ(4, rig.player.bossHealthMax);
  std::vector<uint32_t> hitAt;
  uint32_t now = 0;
  while (rig[head].param != 12 && now < 200000) {
    rig[harpoon].param = 0;
    const uint8_t health = rig.player.bossHealth;
    rig[head].Send(EMSG_TOUCH, harpoon, nullptr, 0);
    if (rig[head].param == 12 || rig.player.bossHealth != health) {
      hitAt.push_back(now);
      EXPECT_EQ(3, rig[harpoon].param) << "the harpoon lets go";
      if (rig[head].param != 12) {
        EXPECT_EQ(5, rig[head].param);
        EXPECT_EQ(6000u, rig.player.bossCooldown);
      }
    }
    rig.Run(head, 32);
    rig.player.bouncerCount = 2;  // keeps it glancing, out of the way of the count
    now += 32;
  }
  // Five hits in all, each at least the 6000 ms cooldown apart.
  ASSERT_EQ(5u, hitAt.size());
  EXPECT_EQ(0, rig.player.bossHealth);
  for (size_t i = 1; i < hitAt.size(); ++i) EXPECT_GE(hitAt[i] - hitAt[i - 1], 6000u);
  EXPECT_EQ(0, rig.player.bossDefeated);
  // Dying runs 10000 ms. Stopping 32 ms short leaves the level unwon, and the next slice crosses
  // the line.
  rig.Run(head, 10000 - 32 - 32);  // the loop ran the first 32 ms of dying
  EXPECT_EQ(0, rig.player.bossDefeated);
  rig.Run(head, 32);
  EXPECT_EQ(1, rig.player.bossDefeated);
  EXPECT_EQ(13, rig[head].param);
  // Beaten for good: more hits change nothing.
  rig[head].Send(EMSG_TOUCH, harpoon, nullptr, 0);
  EXPECT_EQ(13, rig[head].param);
  // In phase 13 the head no longer moves: y stays put for 5000 ms.
  const int32_t y = rig[head].y;
  rig.Run(head, 5000);
  EXPECT_EQ(y, rig[head].y);
  EXPECT_EQ(13, rig[head].param);
}

TEST(Head, OnlyWeaponsHitAndNotTheRopeNorDuringItsGuardedPhases) {
  // The rope, a non-weapon and slot 400 do no damage. Nor does the sword in phases 5, 9, 10 and
  // 12, which also keep their phase. Phase 7 takes a hit only once bossCooldown is 0.
  Lair rig;
  const uint16_t head = rig.MakeHead();
  const uint16_t rope = rig.Make(ROPE, 150, 200);
  const uint16_t rock = rig.Make(ROCK, 150, 200);
  const uint16_t sword = rig.Make(SWORD, 150, 200);
  rig[head].Send(EMSG_TOUCH, rope, nullptr, 0);
  rig[head].Send(EMSG_TOUCH, rock, nullptr, 0);
  rig[head].Send(EMSG_TOUCH, 400, nullptr, 0);
  EXPECT_EQ(4, rig.player.bossHealth);
  for (int32_t guarded : {5, 9, 10, 12}) {
    rig[head].param = guarded;
    rig[head].Send(EMSG_TOUCH, sword, nullptr, 0);
    EXPECT_EQ(4, rig.player.bossHealth) << guarded;
    EXPECT_EQ(guarded, rig[head].param);
  }
  rig[head].param = 7;
  rig.player.bossCooldown = 1;
  rig[head].Send(EMSG_TOUCH, sword, nullptr, 0);
  EXPECT_EQ(4, rig.player.bossHealth) << "the cooldown still runs";
  rig.player.bossCooldown = 0;
  rig[head].Send(EMSG_TOUCH, sword, nullptr, 0);
  EXPECT_EQ(3, rig.player.bossHealth);
  // A seed that hits is transformed (here into nothing).
  rig.player.bossCooldown = 0;
  rig[head].param = 0;
  rig.player.seeds = 5;  // a seed is made only while there are seeds
  const uint16_t seed = rig.Make(SEED, 150, 200);
  rig[head].Send(EMSG_TOUCH, seed, nullptr, 0);
  EXPECT_EQ(2, rig.player.bossHealth);
  EXPECT_EQ(0, rig[seed].type);
}

// Deliberate: a beaten head (phase 13) takes no more hits. With only phases
// 5, 9, 10 and 12 guarded, a weapon touching the sunken head
// would send it to phase 12 again, to die a second time in a level already
// won.
TEST(Head, DeliberateABeatenHeadTakesNoMoreHits) {
  Lair rig;
  const uint16_t head = rig.MakeHead();
  const uint16_t sword = rig.Make(SWORD, 150, 200);
  // Health 0 and phase 13 stand for a head already beaten, and the touch must leave both as they
  // are.
  rig.player.bossHealth = 0;
  rig[head].param = 13;
  rig[head].Send(EMSG_TOUCH, sword, nullptr, 0);
  EXPECT_EQ(13, rig[head].param);
  EXPECT_EQ(0, rig.player.bossHealth);
}

TEST(Head, SummonAndRainCallWaitForTheCooldownAndHalfItsHitPoints) {
  // targetX serves as the attack cooldown. Phase 6 makes FIRE and phase 9 makes SPIKE, but only
  // with health at most 2 (half of 4) and a cooldown of 0. Health 4 or 3, or 1000 ms of cooldown
  // left, means nothing is made within 2400 ms.
  for (int32_t phase : {6, 9}) {
    const uint16_t made = phase == 6 ? FIRE : SPIKE;
    struct Case {
      uint8_t health;
      int32_t cooldown;
      bool acts;
    } cases[] = {{4, 0, false}, {3, 0, false}, {2, 1000, false}, {2, 0, true}, {0, 0, true}};
    for (const Case& c : cases) {
      Lair rig;
      const uint16_t head = rig.MakeHead(phase);
      rig.player.bossHealth = c.health;
      rig[head].targetX = c.cooldown;
      rig.Run(head, 0);
      rig.Frame(head, 0);
      EXPECT_EQ(0u, rig.Holding(made).size()) << "no time has passed yet";
      rig.Run(head, 2400);
      EXPECT_EQ(c.acts ? 1u : 0u, rig.Holding(made).size()) << phase << " " << int(c.health);
      if (!c.acts) continue;
      const ClassEntity& e = rig[rig.Holding(made)[0]];
      if (phase == 6) {
        // The fire appears at the level's middle, 20 × 8 = 160, and 64 pixels below its 320-pixel
        // bottom. The cooldown restarts near 6000 ms.
        EXPECT_EQ(20 * 8, e.CentreX());
        EXPECT_EQ(20 * 16 + 64, e.CentreY());
        EXPECT_GT(rig[head].targetX, 6000 - 2400 - 32);
      } else {
        // The spike lands anywhere from 32 up to the level's 320-pixel width, 16 pixels below the
        // bottom. The cooldown restarts near 16000 ms.
        EXPECT_GE(e.CentreX(), 32);
        EXPECT_LT(e.CentreX(), 20 * 16);
        EXPECT_EQ(20 * 16 + 16, e.CentreY());
        EXPECT_GT(rig[head].targetX, 16000 - 2400 - 32);
      }
      // 2400 + 200 ms passes the phase's 2500 ms end, so the head is back in phase 0.
      rig.Run(head, 200);
      EXPECT_EQ(0, rig[head].param) << "the phase ends at 2500 ms";
    }
  }
}

TEST(Head, ARainCallInALevelNarrowerThanThreeTilesStaysInside) {
  // Levels 0 to 3 tiles wide still get exactly one spike, never left of x 32. At 3 tiles (48
  // pixels) it also stays inside the level.
  for (uint8_t width : {0, 1, 2, 3}) {
    Lair rig;
    rig.player.levelWidth = width;
    const uint16_t head = rig.MakeHead(9);
    rig.player.bossHealth = 0;
    rig.Run(head, 64);
    ASSERT_EQ(1u, rig.Holding(SPIKE).size()) << int(width);
    const int32_t x = rig[rig.Holding(SPIKE)[0]].CentreX();
    EXPECT_GE(x, 32);
    if (width == 3) {
      EXPECT_LT(x, 48);
    }
  }
}

TEST(Head, StoredSlotWordsAreCheckedBeforeUse) {
  Lair rig;
  const uint16_t head = rig.MakeHead();
  rig[head].value3 = 70000;  // what a damaged record could give it
  rig.Frame(head, 16);
  // With no hero, an out-of-range stored slot is dropped to kNoSlot. Once a HERO exists, even
  // 0xFFFFFFFF is replaced by the hero's slot.
  EXPECT_EQ(kNoSlot, rig[head].value3);
  const uint16_t hero = rig.Make(HERO, 40, 300, 32);
  rig[head].value3 = 0xFFFFFFFFu;
  rig.Frame(head, 16);
  EXPECT_EQ(hero, rig[head].value3);

  // The spike checks its own value3 the same way, then aims so that its newX / 256 + 8 matches the
  // hero's centre.
  const uint16_t spike = rig.Make(SPIKE, 200, 336);
  rig[spike].value3 = 123456;
  rig.Frame(spike, 16);
  EXPECT_EQ(hero, rig[spike].value3);
  EXPECT_EQ(rig[hero].CentreX(), rig[spike].newX / 256 + 8) << "aims under the hero";
}

TEST(Head, SpitsOnceAt750MsAndVolleysFourShots) {
  // Phases 1 and 2 spit one BIG and phases 3 and 4 fire a volley of four SMALL. The first shot
  // leaves between 736 and 768 ms.
  for (int32_t phase : {1, 2, 3, 4}) {
    Lair rig;
    const uint16_t head = rig.MakeHead(phase);
    const uint16_t shot = phase <= 2 ? BIG : SMALL;
    rig.Run(head, 736);
    EXPECT_EQ(0u, rig.Holding(shot).size());
    rig.Run(head, 32);
    ASSERT_EQ(1u, rig.Holding(shot).size()) << phase;
    const ClassEntity& first = rig[rig.Holding(shot)[0]];
    // Pose 2 or 3: 56 pixels wide, 56 high, shifted 16 left or 24 right.
    const int32_t left = (160 - 32) + (phase % 2 == 1 ? -16 : 24), bottom = (100 - 32) + 56;
    // The shot's centre x is 12 (BIG) or 8 (SMALL) pixels in from the left side for odd phases and
    // from the right side for even ones. Its centre y is the pose's bottom, 68 + 56 = 124.
    const int32_t in = phase <= 2 ? 12 : 8;
    EXPECT_EQ(phase % 2 == 1 ? left + in : left + 56 - in, first.CentreX()) << phase;
    EXPECT_EQ(bottom, first.CentreY());
    // 736 + 32 + 1700 = 2468 ms: a spit is already over, while a volley still runs until the next
    // slice.
    rig.Run(head, 2500 - 768 - 32);
    EXPECT_EQ(phase <= 2 ? 1u : 4u, rig.Holding(shot).size()) << phase;
    EXPECT_EQ(phase <= 2 ? 0 : phase, rig[head].param) << "a spit ends at 2200 ms, a volley at 2500";
    rig.Run(head, 32);
    EXPECT_EQ(0, rig[head].param);
    // Smoke rose while it spat, from the side it spat from.
    EXPECT_GE(rig.Holding(243).size(), 10u);
  }
}

TEST(Head, PosesShiftResizeAndPickTheCell) {
  // A single 1 ms step sets the pose: the offset from home in pixels, the box size, the sheet
  // column and the frame. Phases 5 and 11 share a pose, as do 3 and 7.
  struct Case {
    int32_t phase;
    int32_t dx, dy, width, height, sheetX;
    uint32_t frame;
  } cases[] = {{0, 0, 0, 64, 64, 100, 0},    {5, -14, -40, 64, 56, 100, 1},  {7, -16, 0, 56, 56, 228, 0},
               {8, 24, 0, 56, 56, 228, 1},   {11, -14, -40, 64, 56, 100, 1}, {3, -16, 0, 56, 56, 228, 0}};
  for (const Case& c : cases) {
    Lair rig;
    const uint16_t head = rig.MakeHead(c.phase);
    rig.player.bossHealth = 4;
    rig.Frame(head, 1);
    const ClassEntity& h = rig[head];
    EXPECT_EQ(h.homeX + c.dx * 256, h.newX) << c.phase;
    EXPECT_EQ(h.homeY + c.dy * 256, h.newY) << c.phase;
    EXPECT_EQ(c.width, h.width) << c.phase;
    EXPECT_EQ(c.height, h.height) << c.phase;
    EXPECT_EQ(c.sheetX, h.sheetX) << c.phase;
    EXPECT_EQ(c.frame, h.frameBase) << c.phase;
  }
}

TEST(Head, GlancesTowardTheHeroAndStormsOnlyWithFewBouncers) {
  // The head's centre is at x 160. After the 1504 ms idle spell with two bouncers alive, a hero
  // within 64 pixels gives phase 6, one further left gives 7 and one further right gives 8.
  struct Case {
    int32_t heroX;
    int32_t phase;
  } cases[] = {{20, 7}, {300, 8}, {160 + 64, 6}, {160 - 64, 6}, {160 + 65, 8}};
  for (const Case& c : cases) {
    Lair rig;
    const uint16_t hero = rig.Make(HERO, c.heroX, 300, 32);
    const uint16_t head = rig.MakeHead();
    (void)hero;
    rig.player.bouncerCount = 2;  // no spit: a glance
    rig.Run(head, 1504);
    EXPECT_EQ(c.phase, rig[head].param) << c.heroX;
  }
  // Low on hit points with few bouncers, some idle spells end in a storm;
  // with two bouncers alive never, and then only glances follow.
  std::set<int32_t> few, many;
  // Forty seeds at 1 hit point: without bouncers, phase 11 (the storm) and some spits turn up;
  // with two bouncers, only phases 6 to 8.
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    for (uint16_t bouncers : {0, 2}) {
      Lair rig(seed);
      const uint16_t head = rig.MakeHead();
      rig.player.bossHealth = 1;
      rig.player.bouncerCount = bouncers;
      rig.Run(head, 1504);
      (bouncers == 0 ? few : many).insert(rig[head].param);
    }
  }
  EXPECT_EQ(1u, few.count(11));
  EXPECT_TRUE(few.count(1) + few.count(2) + few.count(3) + few.count(4) > 0) << "spits";
  for (int32_t p : many) EXPECT_TRUE(p >= 6 && p <= 8) << p;
}

TEST(Head, TheStormRainsFourSmallBouncers) {
  // The storm drops four SMALL after 2496 + 32 ms, at x 80, 120, 200 and 240 from y −16. The two
  // on the left get param 0 and the two on the right param 1. The head then returns to phase 0
  // with 2000 in targetX.
  Lair rig;
  const uint16_t head = rig.MakeHead(11);
  rig.player.bossHealth = 1;
  rig.Run(head, 2496);
  EXPECT_EQ(0u, rig.Holding(SMALL).size());
  rig.Run(head, 32);
  const std::vector<uint16_t> made = rig.Holding(SMALL);
  ASSERT_EQ(4u, made.size());
  const int32_t xs[] = {80, 120, 200, 240};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(xs[i], rig[made[i]].CentreX());
    EXPECT_EQ(-16, rig[made[i]].CentreY());
    EXPECT_EQ(i < 2 ? 0 : 1, rig[made[i]].param);
  }
  EXPECT_EQ(0, rig[head].param);
  EXPECT_EQ(2000, rig[head].targetX);
}

TEST(Head, DyingItShakesThenSinksWithItsBodyWingsAndRaisedFloor) {
  // Type 192 with param 1 is floor raised for the head and sinks with it; param 0 does not. A hit
  // at health 0 sends the head into phase 12.
  Lair rig;
  const uint16_t head = rig.MakeHead();
  const uint16_t body = rig.Make(BODY, 160, 150);
  const uint16_t wing = rig.Make(WING, 120, 120);
  const uint16_t raised = rig.Make(192, 160, 168, 1);
  const uint16_t ground = rig.Make(192, 160, 300, 0);
  const uint16_t harpoon = rig.Make(HARPOON, 150, 200);
  rig.player.bossHealth = 0;
  rig[head].Send(EMSG_TOUCH, harpoon, nullptr, 0);
  ASSERT_EQ(12, rig[head].param);
  auto drop = [&](uint16_t s) { return rig[s].y - rig[s].homeY; };
  rig.Run(head, 64);
  // Shaking alternates: 512 units (2 pixels) down at 64 ms, and back up at 128.
  EXPECT_EQ(512, drop(body)) << "shaking: 2 pixels down between 64 and 127 ms";
  rig.Run(head, 64);
  EXPECT_EQ(0, drop(body));
  rig.Run(head, 2000 - 128);
  // By 2000 ms the body, wing and raised floor have all dropped 4 × 720 = 2880 units, and the head
  // has dropped the same below its −40 pixel pose offset. By 5000 ms the drop is 4 × 2720 + 8 ×
  // 1000 = 18880 units.
  EXPECT_EQ(4 * 720, drop(body));
  EXPECT_EQ(4 * 720, drop(wing));
  EXPECT_EQ(4 * 720, drop(raised));
  EXPECT_EQ(0, drop(ground)) << "only floor raised for the head sinks";
  EXPECT_EQ(rig[head].homeY - 40 * 256 + 4 * 720, rig[head].y);
  rig.Run(head, 3000);  // 5000 ms
  EXPECT_EQ(4 * 2720 + 8 * 1000, drop(body));
}

// The spike rises 80 pixels under the hero, waits a second, sinks back,
// three times, and is gone; a sword knocks it down, other weapons not.
TEST(Spike, RisesUnderTheHeroThreeTimes) {
  // Whenever the spike is in phase 0 the hero first moves 40 pixels right, so each rise aims at a
  // new spot: 140, 180, 220. top tracks the highest y, which is 80 pixels above the start.
  Lair rig;
  const uint16_t hero = rig.Make(HERO, 100, 300, 32);
  const uint16_t spike = rig.Make(SPIKE, 200, 336);
  const int32_t base = rig[spike].y;
  std::vector<int32_t> aims;
  int32_t top = base;
  uint32_t ms = 0;
  while (rig[spike].type == SPIKE && ms < 20000) {
    if (rig[spike].param == 0) {
      rig[hero].x = rig[hero].newX = (rig[hero].x + 40 * 256);
      rig.Frame(spike, 16);
      rig.Settle();
      aims.push_back(rig[spike].CentreX());
    } else {
      rig.Frame(spike, 16);
      rig.Settle();
    }
    if (rig[spike].type == SPIKE) top = std::min(top, rig[spike].y);
    ms += 16;
  }
  EXPECT_EQ(0, rig[spike].type);
  EXPECT_EQ((std::vector<int32_t>{140, 180, 220}), aims);
  EXPECT_EQ(base - 80 * 256, top);
  // 80 px up at 8 units a ms, 1000 ms, 80 px down at 16: 2560 + 1000 + 1280.
  EXPECT_NEAR(3 * 4840, static_cast<int32_t>(ms), 3 * 48);
}

// After 320 ms the spike is in phase 1. A harpoon or slot 999 leaves it there, while the sword
// sends it to phase 4, where it falls 24 units a ms: 2400 in 100 ms.
TEST(Spike, OnlyTheSwordKnocksItDown) {
  Lair rig;
  rig.Type(SPIKE).spare[0] = 0;
  const uint16_t spike = rig.Make(SPIKE, 200, 336);
  const uint16_t harpoon = rig.Make(HARPOON, 200, 300);
  const uint16_t sword = rig.Make(SWORD, 200, 300);
  rig.Run(spike, 320);
  rig[spike].Send(EMSG_TOUCH, harpoon, nullptr, 0);
  rig[spike].Send(EMSG_TOUCH, 999, nullptr, 0);
  EXPECT_EQ(1, rig[spike].param);
  rig[spike].Send(EMSG_TOUCH, sword, nullptr, 0);
  EXPECT_EQ(4, rig[spike].param);
  const int32_t y = rig[spike].y;
  rig.Run(spike, 100);
  EXPECT_EQ(y + 24 * 100, rig[spike].y);
}

}  // namespace
