// Scripts 20 to 24 frame by frame: items flying into place and collected
// once, floating scores, bouncing power-ups, the show spawner and the
// particle streams.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/entity_rig.h"

namespace behave_items_test {

// Entity type numbers the fixture gives scripts and flags to. SPARKLE and AFTER get no setup and
// are only checked as results: collecting an item spawns one SPARKLE, and the item's type becomes
// AFTER.
enum : uint16_t {
  ITEM = 52,
  PUP = 40,  // no creation rule: 57-65 keep a param only by chance
  SCORE = 229,
  SPARKLE = 252,
  HERO = 100,
  SOLID = 42,
  CARRIER = 173,
  AFTER = 232,
};

// Item type 23 counts with value0 1 and turns into AFTER. The power-up type 22 uses value0 2,
// which means it is dropped and expires. The seed drives the random outcomes tested below: hidden
// states, rocket volleys, spark angles and stream timing.
struct Items : EntityRig {
  explicit Items(uint32_t seed = 11) : EntityRig(seed) {
    Type(ITEM).script = 23;
    Type(ITEM).value0 = 1;
    Type(ITEM).transformType = AFTER;
    Type(PUP).script = 22;
    Type(PUP).value0 = 2;
    Type(SCORE).script = 21;
    Type(SOLID).flags = ENTITY_SOLID;
    Type(CARRIER).flags = ENTITY_SOLID;
    player.levelWidth = 40;
    player.levelHeight = 30;
  }
};

// The script table holds the five item scripts in slots 20 to 24, and slot 25 is empty.
TEST(ItemScripts, EveryRegisteredScriptHasItsNumber) {
  EntityRig rig;
  EXPECT_EQ(WAEntitySpawnSpecial, rig.data->entityScripts[20]);
  EXPECT_EQ(WAEntityScore, rig.data->entityScripts[21]);
  EXPECT_EQ(WAEntityPupBounce, rig.data->entityScripts[22]);
  EXPECT_EQ(WAEntityItemIntro, rig.data->entityScripts[23]);
  EXPECT_EQ(WAEntityStreamFire, rig.data->entityScripts[24]);
  EXPECT_EQ(nullptr, rig.data->entityScripts[25]);
}

// An item of state 4 enters from the right of the view and slows as it
// nears its place: speed 40 far away, 1 close by.
TEST(ItemIntro, EntersFromItsSideAndSlowsDownNearItsPlace) {
  Items rig;
  // The view starts 16 pixels in, so the item should appear at (16 + 320) x 256 = 86016 units.
  rig.player.scrollX = 16 * 256;
  const uint16_t s = rig.Make(ITEM, 100, 100, 4);
  const int32_t homeX = rig[s].x, homeY = rig[s].y;
  EXPECT_NE(0, rig[s].flags & ENTITY_BLINK);  // hidden until it flies
  // The first frame turns state 4 into state 8 (state + 4) and moves the item just outside the
  // view.
  rig.Frame(s, 16);
  EXPECT_EQ(8, rig[s].param);
  EXPECT_EQ((16 + 320) * 256, rig[s].x);  // just right of the view
  EXPECT_EQ(homeY, rig[s].y);
  EXPECT_EQ(0, rig[s].flags & ENTITY_BLINK);  // states 6 and on are shown
  // Settle commits the frame's newX and newY, so each Frame measures one step from the committed
  // x.
  rig.Settle();
  rig.Frame(s, 10);
  // Speed 40 over 10 ms at 4 units a ms per speed point gives 40 x 10 x 4 = 1600 units.
  EXPECT_EQ(rig[s].x - 40 * 10 * 4, rig[s].newX) << "far away: speed 40";
  uint32_t frames = 0;
  // State 10 means the item has reached its place. The 1000-frame cap makes an item that never
  // arrives fail the test instead of hanging it.
  while (rig[s].param != 10 && frames < 1000) {
    rig.Settle();
    const int32_t before = rig[s].x;
    rig.Frame(s, 10);
    const int32_t step = before - rig[s].newX;
    const int32_t distance = before - homeX;
    // Within 1024 units (4 pixels) of home, a 10 ms step may be at most 40 units, which is speed
    // 1.
    if (distance > 0 && distance < 512 * 2) {
      EXPECT_LE(step, 1 * 10 * 4) << "close by: speed 1";
    }
    EXPECT_GE(rig[s].newX, homeX) << "it never passes its place";
    ++frames;
  }
  EXPECT_EQ(10, rig[s].param);
  // It lands exactly on its place, not merely near it.
  EXPECT_EQ(homeX, rig[s].x);
}

TEST(ItemIntro, EachSideStartsJustOutsideTheView) {
  struct Case {
    int32_t state;
    int32_t x, y;  // expected start, pixels of the top left
  } cases[] = {{1, 92, 40 - 16}, {2, 92, 40 + 240}, {3, 16 - 16, 92}, {4, 16 + 320, 92}};
  for (const Case& c : cases) {
    Items rig;
    rig.player.scrollX = 16 * 256;
    rig.player.scrollY = 40 * 256;
    const uint16_t s = rig.Make(ITEM, 100, 100, c.state);
    rig.Frame(s, 16);
    EXPECT_EQ(c.x * 256, rig[s].x) << c.state;
    EXPECT_EQ(c.y * 256, rig[s].y) << c.state;
    EXPECT_EQ(c.state + 4, rig[s].param);
    // After the first frame only state 1 (now 5) is still hidden. States 6 to 8 are shown.
    EXPECT_EQ(c.state == 1, (rig[s].flags & ENTITY_BLINK) != 0) << "state 5 flies in hidden";
  }
}

TEST(ItemIntro, AHiddenItemWaitsUntilTheLevelRaisesIt) {
  // With seed 3 and state 0, the item draws a hidden state from -4 to -1. Frames leave it
  // unchanged for as long as nothing raises it.
  Items rig(3);
  const uint16_t s = rig.Make(ITEM, 100, 100, 0);
  EXPECT_LE(rig[s].param, -1);
  EXPECT_GE(rig[s].param, -4);
  const int32_t state = rig[s].param;
  for (int i = 0; i < 50; ++i) rig.Frame(s, 32);
  EXPECT_EQ(state, rig[s].param);
  EXPECT_EQ(100 - 8, rig[s].x / 256);
  // Adding 5 turns a hidden state from -4 to -1 into a side state from 1 to 4. For example, -2
  // becomes 3, the left side, and the next frame makes it 7.
  rig[s].param += 5;  // what the collect-after-clear goal does
  rig.Frame(s, 16);
  EXPECT_EQ(state + 5 + 4, rig[s].param);
}

TEST(ItemIntro, OnlyThePlacedItemCountsAndOnlyForTheHero) {
  Items rig;
  const uint16_t hero = rig.Make(HERO, 50, 50, 32);
  const uint16_t other = rig.Make(SOLID, 60, 60);
  const uint16_t flying = rig.Make(ITEM, 100, 100, 4);
  // This frame puts the item in state 8, so it is still flying in when touched.
  rig.Frame(flying, 16);
  rig[flying].Send(EMSG_TOUCH, hero, nullptr, 0);
  EXPECT_EQ(ITEM, rig[flying].type) << "touched while flying in: not collected";
  EXPECT_EQ(0, rig.player.collected);

  const uint16_t placed = rig.Make(ITEM, 100, 100, 10);
  rig[placed].Send(EMSG_TOUCH, other, nullptr, 0);
  // Slot 999 stands for a toucher that does not exist. Neither it nor a non-hero type collects the
  // item.
  rig[placed].Send(EMSG_TOUCH, 999, nullptr, 0);
  EXPECT_EQ(ITEM, rig[placed].type);
  rig[hero].param = 36;  // hurt, falling off
  rig[placed].Send(EMSG_TOUCH, hero, nullptr, 0);
  EXPECT_EQ(ITEM, rig[placed].type);

  rig[hero].param = 32;
  const int32_t cx = rig[placed].CentreX(), cy = rig[placed].CentreY();
  rig[placed].Send(EMSG_TOUCH, hero, nullptr, 0);
  EXPECT_EQ(1, rig.player.collected);
  EXPECT_EQ(AFTER, rig[placed].type);
  // Collection spawns one 2 x 2 tile sparkle whose centre is 8 pixels up and left of the item's
  // centre.
  ASSERT_EQ(1u, rig.Holding(SPARKLE).size());
  const ClassEntity& sparkle = rig[rig.Holding(SPARKLE)[0]];
  EXPECT_EQ(2, sparkle.tilesX);
  EXPECT_EQ(2, sparkle.tilesY);
  EXPECT_EQ(cx - 8, sparkle.CentreX());
  EXPECT_EQ(cy - 8, sparkle.CentreY());

  rig.Type(ITEM).value0 = 0;  // w 0: taken away without counting
  const uint16_t plain = rig.Make(ITEM, 100, 100, 10);
  rig[plain].Send(EMSG_TOUCH, hero, nullptr, 0);
  EXPECT_EQ(AFTER, rig[plain].type);
  EXPECT_EQ(1, rig.player.collected);
}

// A flying-in item that also carries the pick-up flag is touched once: the
// sprite pass tells both slots, lower slot first, and the count must not
// depend on which of the two is lower.
TEST(ItemIntro, OneTouchIsCountedOnceWhicheverSlotIsAskedFirst) {
  for (bool heroFirst : {true, false}) {
    Items rig;
    // The hero gets script 30 so that the hero's own touch handling runs as well. Clearing
    // protectTimer keeps the timer from masking a second count.
    rig.Type(HERO).script = 30;
    rig.Type(ITEM).flags = ENTITY_PICKUP;
    uint16_t hero, item;
    if (heroFirst) {
      hero = rig.Make(HERO, 100, 100, 32);
      item = rig.Make(ITEM, 100, 100, 10);
    } else {
      item = rig.Make(ITEM, 100, 100, 10);
      hero = rig.Make(HERO, 100, 100, 32);
    }
    rig.player.protectTimer = 0;
    const uint16_t first = std::min(hero, item), second = std::max(hero, item);
    // This mimics the sprite pass: the lower slot hears of the touch first, then the higher one.
    rig[first].Send(EMSG_TOUCH, second, nullptr, 0);
    rig[second].Send(EMSG_TOUCH, first, nullptr, 0);
    EXPECT_EQ(1, rig.player.collected) << (heroFirst ? "hero in the lower slot" : "item in the lower slot");
    EXPECT_EQ(AFTER, rig[item].type);
    EXPECT_EQ(1u, rig.Holding(SPARKLE).size());
  }
}

TEST(FloatingScore, BouncesFourTimesThenLeavesSidewaysSpeedingUp) {
  Items rig(5);
  const uint16_t s = rig.Make(SCORE, 100, 100);
  // The score must never go lower than 8 pixels below where it was made.
  const int32_t floor = rig[s].homeY + 8 * 256;
  rig.Frame(s, 16);
  // The first 16 ms move it down 4 units a ms, so 64 units in all.
  EXPECT_EQ(rig[s].y + 4 * 16, rig[s].newY);
  uint32_t frames = 0;
  // param stays 0 while the score bounces. A nonzero value means it has started to leave, and the
  // 2000-frame cap guards against it never leaving.
  while (rig[s].param == 0 && frames < 2000) {
    rig.Settle();
    rig.Frame(s, 16);
    EXPECT_LE(rig[s].newY, floor);
    ++frames;
  }
  ASSERT_NE(0, rig[s].param);
  // value2 counts bounces, and it leaves after the fourth.
  EXPECT_EQ(4u, rig[s].value2);
  // param 1 means it leaves to the left; any other nonzero value means to the right.
  const int32_t direction = rig[s].param == 1 ? -1 : 1;
  std::vector<int32_t> steps;
  for (int i = 0; i < 3; ++i) {
    rig.Settle();
    rig.Frame(s, 16);
    steps.push_back((rig[s].newX - rig[s].x) * direction);
  }
  // Each 16 ms frame raises the sideways speed by 4 units a ms, giving steps of 64, 128 and 192.
  EXPECT_EQ((std::vector<int32_t>{4 * 16, 4 * 32, 4 * 48}), steps);
}

TEST(PowerUp, ADroppedOneBlinksAndIsGoneAfter7680Ms) {
  Items rig;
  rig.player.levelHeight = 255;  // deep enough not to fall out meanwhile
  const uint16_t s = rig.Make(PUP, 100, 100, 0);
  // Since value0 is 2, this power-up times out. Up to 6527 ms of age it does not blink.
  rig.Frame(s, 6527);
  EXPECT_EQ(0, rig[s].effectFlags & EFFECT_OPACITY);
  std::vector<bool> blinks;
  for (uint32_t t = 6528; t < 6528 + 4 * 96; t += 96) {
    // value3 is the age reached so far, so the elapsed time sent brings the age to exactly t.
    rig[s].Send(EMSG_FRAME, 0, nullptr, t - rig[s].value3);
    blinks.push_back((rig[s].effectFlags & EFFECT_OPACITY) != 0);
  }
  // The opacity flag flips every 96 ms from 6528 on: off, on, off, on.
  EXPECT_EQ((std::vector<bool>{false, true, false, true}), blinks);  // 6528 = 68 x 96
  rig.Frame(s, 7679 - rig[s].value3);
  EXPECT_EQ(PUP, rig[s].type);
  // The step from 7679 to 7680 ms frees the slot, and its type becomes 0.
  rig.Frame(s, 1);
  EXPECT_EQ(0, rig[s].type);

  rig.Type(PUP).value0 = 1;  // placed by a level: stays
  const uint16_t kept = rig.Make(PUP, 100, 100, 0);
  rig.Frame(kept, 7700);
  EXPECT_EQ(PUP, rig[kept].type);
}

TEST(PowerUp, FallsFasterEachMsUpTo800) {
  Items rig;
  const uint16_t s = rig.Make(PUP, 100, 100, 0);
  // Each ms v + 1, then y + (v / 32) x 4: the first 31 ms do not move it.
  rig.Frame(s, 31);
  EXPECT_EQ(rig[s].y, rig[s].newY);
  rig.Frame(s, 1);
  EXPECT_EQ(rig[s].y + 4, rig[s].newY);
  EXPECT_EQ(32, rig[s].work1);
  // A long step is the same as many short ones, and the speed stops at 800.
  Items a, b;
  const uint16_t sa = a.Make(PUP, 100, 100, 0), sb = b.Make(PUP, 100, 100, 0);
  a[sa].work1 = b[sb].work1 = -300;  // rising after a bounce
  // One 1500 ms frame must end at the same y as 1500 settled 1 ms frames. Starting from -300, the
  // speed needs 1100 of those ms to reach its cap of 800.
  a.Frame(sa, 1500);
  for (int i = 0; i < 1500; ++i) {
    b.Frame(sb, 1);
    b.Settle();
  }
  EXPECT_EQ(800, a[sa].work1);
  EXPECT_EQ(b[sb].y, a[sa].newY);
}

TEST(PowerUp, SidewaysSpeedDoesNotDependOnTheFrameLength) {
  Items a, b;
  // The state 1024 gives the throw direction, and both power-ups get the same one.
  const uint16_t sa = a.Make(PUP, 100, 100, 1024), sb = b.Make(PUP, 100, 100, 1024);  // thrown right
  a.Frame(sa, 32);
  a.Settle();
  for (int i = 0; i < 4; ++i) {
    b.Frame(sb, 8);
    b.Settle();
  }
  EXPECT_EQ(a[sa].x, b[sb].x);
  // 32 ms add 32 x 33 x 65536 / 32768 = 2112 units to the starting top left of 92 x 256 = 23552.
  EXPECT_EQ((100 - 8) * 256 + 32 * 33 * 65536 / 32768, a[sa].x);  // 16.5 x sin / 16384 a ms
}

TEST(PowerUp, BouncesOnASolidThenRestsAndRidesACarrier) {
  Items rig;
  const uint16_t pup = rig.Make(PUP, 100, 80, 0);
  const uint16_t ground = rig.Make(SOLID, 100, 120);
  // Both bounding rects are set so the bounce handler can place the power-up against the solid.
  rig[pup].SetBoundingRect();
  rig[ground].SetBoundingRect();
  rig[pup].work1 = 600;
  rig[pup].Send(EMSG_BOTTOM, ground, nullptr, 0);
  // The power-up is 16 pixels tall, so its newY is set to the solid's top minus 16 x 256.
  EXPECT_EQ(rig[ground].newY - 16 * 256, rig[pup].newY) << "its bottom on the solid's top";
  // A bounce halves the fall speed and reverses it: 600 becomes -300. value1 counts the bounces.
  EXPECT_EQ(-300, rig[pup].work1);
  EXPECT_EQ(1u, rig[pup].value1);
  rig[pup].work1 = 150;  // too slow: the count jumps to 7, one more bounce
  rig[pup].Send(EMSG_BOTTOM, ground, nullptr, 0);
  EXPECT_EQ(8u, rig[pup].value1);
  // The bounce count went from 1 to 7, then this bounce added one more to make 8. The speed 150
  // halved and reversed is -75.
  EXPECT_EQ(-75, rig[pup].work1);
  rig[pup].work1 = 100;
  rig[pup].Send(EMSG_BOTTOM, ground, nullptr, 0);  // eighth bounce done: it rests
  EXPECT_EQ(0, rig[pup].work1);

  // Resting, it probes 4 pixels down each frame and rides what holds it.
  rig.Settle();
  const int32_t restY = rig[pup].y;
  rig.Frame(pup, 16);
  // At rest, each frame moves newY down 1024 units (4 pixels) as a probe for support.
  EXPECT_EQ(restY + 1024, rig[pup].newY);
  rig[ground].type = CARRIER;
  // Moving the ground 300 units right, then answering the probe, shows that the power-up is
  // carried by the same amount.
  rig[ground].newX = rig[ground].x + 300;
  rig[pup].Send(EMSG_BOTTOM, ground, nullptr, 0);
  EXPECT_EQ(restY, rig[pup].newY);
  EXPECT_EQ(rig[pup].x + 300, rig[pup].newX);
  rig.Settle();
  // The solid gone: the unanswered probe lets it fall again.
  rig.Frame(pup, 16);
  rig.Settle();
  rig.Frame(pup, 16);
  // Two frames without an answer put it in flight again. Its speed grows from 0 by 1 a ms, so 16
  // ms give 16.
  EXPECT_EQ(16, rig[pup].work1) << "flying again, from rest";
  // Not a solid, or no slot: nothing.
  rig[pup].work1 = 500;
  // Type 43 is not solid, and slot 4000 does not exist. Neither changes the speed.
  rig[pup].Send(EMSG_BOTTOM, rig.Make(43, 0, 0), nullptr, 0);
  rig[pup].Send(EMSG_BOTTOM, 4000, nullptr, 0);
  EXPECT_EQ(500, rig[pup].work1);
}

TEST(PowerUp, FreedWhenItFallsBelowTheLevel) {
  Items rig;
  rig.player.levelHeight = 10;
  // value0 1 keeps it from timing out, so only falling out of the level can free it.
  rig.Type(PUP).value0 = 1;
  const uint16_t s = rig.Make(PUP, 100, 160, 0);
  uint32_t frames = 0;
  while (rig[s].type == PUP && frames < 1000) {
    rig.Frame(s, 32);
    // While it is alive, its top never passes 176 pixels, so it is freed within that fall.
    EXPECT_TRUE(rig[s].type != PUP || rig[s].newY <= (160 + 16) * 256);
    rig.Settle();
    ++frames;
  }
  EXPECT_EQ(0, rig[s].type);
}

TEST(ShowSpawner, LightColumnsOnEvenStepsThenOnOddOnes) {
  Items rig;
  rig.Type(2).script = 20;
  // Show state -2 lights columns: type 226 beams, each paired with a type 227 rain.
  const uint16_t s = rig.Make(2, 160, 20, -2);
  std::vector<uint32_t> made;
  for (int step = 1; step <= 8; ++step) {
    const uint32_t before = rig.Holding(226).size();
    // Each 60 ms frame is one step. The counts show which steps spawned a column.
    rig.Frame(s, 60);
    made.push_back(rig.Holding(226).size() - before);
  }
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 0, 0, 1, 0, 1, 1}), made);  // steps 0, 2, 5, 7 of 8
  // Every beam gets param 2304.
  for (uint16_t beam : rig.Holding(226)) EXPECT_EQ(2304, rig[beam].param);
  EXPECT_EQ(rig.Holding(226).size(), rig.Holding(227).size());
  // Step 2: the beam 2 x 60 pixels below the centre, the rain 3 x 60 + 28.
  EXPECT_EQ(20 + 120, rig[rig.Holding(226)[0]].CentreY());
  EXPECT_EQ(20 + 208, rig[rig.Holding(227)[0]].CentreY());
}

TEST(ShowSpawner, FireworksComeInVolleysOf32Rockets) {
  Items rig(21);
  rig.Type(2).script = 20;
  rig.Type(1).script = 1;
  // Show state -4 launches fireworks as type 1 rockets.
  const uint16_t s = rig.Make(2, 160, 20, -4);
  rig.Frame(s, 0);
  std::vector<uint16_t> rockets = rig.Holding(1);
  ASSERT_EQ(32u, rockets.size()) << "the first volley at once";
  // param2 runs through 32 consecutive values per volley. Dividing by 32 gives the volley index k.
  const uint32_t first = rig[rockets[0]].param2;
  EXPECT_EQ(0u, first % 32);
  EXPECT_LT(first / 32, 5u) << "even volleys: k below 5";
  for (uint32_t i = 0; i < 32; ++i) {
    const ClassEntity& r = rig[rockets[i]];
    EXPECT_EQ(first + i, r.param2);
    EXPECT_EQ(259, r.transformType);
    EXPECT_LE(r.value0, 127u);
    // All rockets in a volley share one centre, with y 240 and x from 90 to 269.
    EXPECT_EQ(240, r.CentreY());
    EXPECT_EQ(rig[rockets[0]].CentreX(), r.CentreX());
    EXPECT_GE(r.CentreX(), 90);
    EXPECT_LT(r.CentreX(), 270);
  }
  // The rockets are destroyed so that the next count includes only the new volley.
  for (uint16_t r : rockets) rig[r].Destroy();
  // The next volley waits 768 + 80k ms. For example, k 2 means 928 ms.
  const uint32_t wait = 768 + 80 * (first / 32);
  rig.Frame(s, wait - 1);
  EXPECT_EQ(0u, rig.Holding(1).size());
  rig.Frame(s, 1);
  ASSERT_EQ(32u, rig.Holding(1).size());
  const uint32_t k = rig[rig.Holding(1)[0]].param2 / 32;
  EXPECT_GE(k, 5u) << "odd volleys: k from 5 to 7";
  EXPECT_LE(k, 7u);
}

TEST(ShowSpawner, SparksEvery100MsNearlyStraightUp) {
  for (int32_t state : {-1, -3}) {
    Items rig(9);
    rig.Type(2).script = 20;
    const uint16_t s = rig.Make(2, 160, 100, state);
    // No spark appears before 100 ms. After 400 ms in all there are four type 225 sparks.
    rig.Frame(s, 99);
    EXPECT_EQ(0u, rig.Holding(225).size());
    rig.Frame(s, 301);
    ASSERT_EQ(4u, rig.Holding(225).size());
    for (uint16_t spark : rig.Holding(225)) {
      const int32_t angle = rig[spark].param;
      // Spark angles run from 3840 up to 3840 + 512, so they point nearly straight up.
      EXPECT_GE(angle, 3840);
      EXPECT_LT(angle, 3840 + 512);
      const int32_t dx = rig[spark].CentreX() - 160;
      if (state == -1)
        EXPECT_EQ(0, dx);
      else
        EXPECT_TRUE(dx == -12 || dx == -6 || dx == 0 || dx == 6) << dx;
    }
  }
}

TEST(StreamFire, TwoStreamsFor6SecondsThenGone) {
  Items rig(4);
  rig.Type(14).script = 24;
  const uint16_t s = rig.Make(14, 160, 300, 0);
  // A stream in state 0 makes nothing in its first 127 ms. The first step comes at 128.
  rig.Frame(s, 127);
  EXPECT_EQ(0u, rig.Holding(243).size() + rig.Holding(245).size());
  rig.Frame(s, 1);
  // One step: an ember to each side.
  std::vector<uint16_t> embers = rig.Holding(245);
  ASSERT_EQ(2u, embers.size());
  EXPECT_LT(rig[embers[0]].CentreX(), 160);
  // The left ember's angle lies in the 64 just below 3816, and the right one's starts at 280.
  EXPECT_GT(rig[embers[0]].param, 3816 - 64);
  EXPECT_LE(rig[embers[0]].param, 3816);
  EXPECT_GT(rig[embers[1]].CentreX(), 160);
  EXPECT_GE(rig[embers[1]].param, 280);
  EXPECT_LT(rig[embers[1]].param, 280 + 64);
  // Steps 2 and 3 after 96 ms each, the fourth a puff of smoke after 128.
  rig.Frame(s, 96);
  rig.Frame(s, 96);
  EXPECT_EQ(6u, rig.Holding(245).size());
  rig.Frame(s, 128);
  EXPECT_EQ(2u, rig.Holding(243).size());
  // value3 is the age. The stream lives until 6000 ms of age, then its slot is freed.
  rig.Frame(s, 6000 - rig[s].value3 - 1);
  EXPECT_EQ(14, rig[s].type);
  rig.Frame(s, 1);
  EXPECT_EQ(0, rig[s].type);
}

TEST(StreamFire, StatesTwoAndThreeTakeTurns) {
  // Whether a stream is on at age t, sampled every 512 ms over 32 s.
  auto onAt = [](int32_t state) {
    std::vector<bool> on;
    Items rig(4);
    rig.Type(14).script = 24;
    const uint16_t s = rig.Make(14, 160, 300, state);
    for (int i = 0; i < 64; ++i) {
      const uint32_t before = rig.Live();
      rig.Frame(s, 512);
      on.push_back(rig.Live() > before);
      for (uint16_t p : rig.Holding(243)) rig[p].Destroy();
      for (uint16_t p : rig.Holding(245)) rig[p].Destroy();
    }
    return on;
  };
  const std::vector<bool> two = onAt(2), three = onAt(3), one = onAt(1);
  for (size_t i = 0; i < two.size(); ++i) {
    EXPECT_FALSE(two[i] && three[i]) << i;
    EXPECT_TRUE(one[i]) << "state 1 never stops";
  }
  // States 2 and 3 are on equally often, and each is on in more than 20 of the 64 samples.
  EXPECT_EQ(std::count(two.begin(), two.end(), true), std::count(three.begin(), three.end(), true));
  EXPECT_GT(std::count(two.begin(), two.end(), true), 20);
}

}  // namespace
