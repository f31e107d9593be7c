// Scripts 54 and 55 frame by frame: platforms along lines, circles, arcs and
// squares, crumbling platforms, switch blocks that fall, land, ride and flip
// the level's switched blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/entity_rig.h"

namespace behave_platforms_test {

enum : uint16_t {
  PLATFORM = 173,
  BLOCK_ON = 182,
  BLOCK_OFF = 183,
  SWITCH_SETS = 184,
  SWITCH_CLEARS = 185,
  GROUND = 42,
  HERO = 100,
  WALKER = 43,
};
constexpr uint16_t kStanding = 0x2000;

struct Platforms : EntityRig {
  Platforms() {
    Type(PLATFORM).script = 54;
    Type(PLATFORM).flags = ENTITY_SOLID;
    Type(PLATFORM).collision = COLLIDE_SIDES;
    for (uint16_t t : {SWITCH_SETS, SWITCH_CLEARS}) {
      Type(t).script = 55;
      Type(t).flags = ENTITY_SOLID;
      Type(t).collision = COLLIDE_SIDES;
    }
    Type(SWITCH_CLEARS).value0 = 1;
    for (uint16_t t : {BLOCK_ON, BLOCK_OFF, GROUND}) {
      Type(t).flags = ENTITY_SOLID;
      Type(t).collision = COLLIDE_SIDES;
    }
    Type(HERO).flags = kStanding;
    Type(HERO).collision = COLLIDE_SIDES;
    player.levelWidth = 40;
    player.levelHeight = 20;
  }
  // The platform's travel over a run of frames: (min, max) of x and y.
  struct Span {
    int32_t minX, maxX, minY, maxY;
  };
  Span Run(uint16_t s, uint32_t frames, uint32_t elapsed) {
    Span span{(*this)[s].x, (*this)[s].x, (*this)[s].y, (*this)[s].y};
    for (uint32_t i = 0; i < frames; ++i) {
      Frame(s, elapsed);
      Settle();
      span.minX = std::min(span.minX, (*this)[s].x);
      span.maxX = std::max(span.maxX, (*this)[s].x);
      span.minY = std::min(span.minY, (*this)[s].y);
      span.maxY = std::max(span.maxY, (*this)[s].y);
    }
    return span;
  }
};

TEST(PlatformScripts, EveryRegisteredScriptHasItsNumber) {
  EntityRig rig;
  EXPECT_EQ(WOEntityPlatform, rig.data->entityScripts[54]);
  EXPECT_EQ(WOEntitySwitch, rig.data->entityScripts[55]);
}

// q = 64: R = 64 x 128 + 64 = 8256 units, 32.25 pixels; 8 units a ms is
// 31.25 pixels a second.
TEST(Platform, Mode1WithQ64Moves32AndAQuarterPixelsAt31AndAQuarterPixelsASecond) {
  Platforms rig;
  const uint16_t s = rig.Make(PLATFORM, 160, 100, 1, 0, 64);
  const int32_t base = rig[s].y;
  rig.Frame(s, 32);
  EXPECT_EQ(8256u, rig[s].value3);
  EXPECT_EQ(base - 256, rig[s].newY) << "32 ms at 31.25 pixels a second: one pixel";
  rig.Settle();
  // 8256 / 8 = 1032 ms up: 32 slices of 32 ms and one of 8.
  uint32_t ms = 32;
  while (rig[s].param == 1 && ms < 5000) {
    rig.Frame(s, 8);
    rig.Settle();
    ms += 8;
  }
  EXPECT_EQ(1032u, ms);
  EXPECT_EQ(base - 8256, rig[s].y) << "stops exactly on its limit and turns";
  EXPECT_EQ(2, rig[s].param);
  const Platforms::Span span = rig.Run(s, 200, 32);
  EXPECT_EQ(base - 8256, span.minY);
  EXPECT_EQ(base + 8256, span.maxY);
  EXPECT_EQ(rig[s].x, span.minX);
  EXPECT_EQ(rig[s].x, span.maxX);
}

TEST(Platform, StraightModesTurnOnTheirLimits) {
  struct Case {
    int32_t mode;
    int32_t dx, dy;  // direction of the first leg
    int32_t next;
  } cases[] = {{1, 0, -1, 2}, {2, 0, 1, 1}, {3, -1, 0, 4}, {4, 1, 0, 3},
               {5, -1, -1, 6}, {6, 1, 1, 5}, {7, 1, -1, 8}, {8, -1, 1, 7}};
  for (const Case& c : cases) {
    Platforms rig;
    const uint16_t s = rig.Make(PLATFORM, 160, 100, c.mode, 0, 2);  // R = 320 units
    const int32_t bx = rig[s].x, by = rig[s].y;
    rig.Frame(s, 30);
    EXPECT_EQ(bx + c.dx * 240, rig[s].newX) << c.mode;
    EXPECT_EQ(by + c.dy * 240, rig[s].newY) << c.mode;
    rig.Settle();
    rig.Frame(s, 30);  // 80 units left to the limit: stops on it
    EXPECT_EQ(bx + c.dx * 320, rig[s].newX) << c.mode;
    EXPECT_EQ(by + c.dy * 320, rig[s].newY) << c.mode;
    EXPECT_EQ(c.next, rig[s].param) << c.mode;
  }
}

TEST(Platform, CirclesKeepTheirRadiusAndArcsStayBelowTheBase) {
  for (int32_t mode : {9, 10, 11, 12}) {
    Platforms rig;
    const uint16_t s = rig.Make(PLATFORM, 160, 100, mode, 0, 40);  // R = 5184 units
    const int32_t bx = rig[s].x, by = rig[s].y;
    double minR = 1e9, maxR = 0;
    uint32_t lastAngle = 0;
    int32_t turned = 0;
    for (int i = 0; i < 200; ++i) {
      rig.Frame(s, 32);
      rig.Settle();
      const double dx = rig[s].x - bx, dy = rig[s].y - by;
      minR = std::min(minR, std::hypot(dx, dy));
      maxR = std::max(maxR, std::hypot(dx, dy));
      if (mode >= 11) {
        EXPECT_GE(rig[s].y, by) << "the arc lies below the base";
      }
      const int32_t d = static_cast<int32_t>((rig[s].value1 - lastAngle) & 4095);
      turned += d > 2048 ? d - 4096 : d;
      lastAngle = rig[s].value1;
    }
    EXPECT_GT(minR, 5184 - 300) << mode;
    EXPECT_LT(maxR, 5184 + 10) << mode;
    // remainder + 160 x 32 a slice over (5184 / 32 + 1): 31 steps a slice
    EXPECT_EQ(mode % 2 == 1 ? 1 : -1, turned > 0 ? 1 : -1) << mode;
    EXPECT_NEAR(200 * 160 * 32 / 163, std::abs(turned), 1) << mode;
  }
}

TEST(Platform, SquaresGoRoundTheirBase) {
  for (int32_t mode : {20, 24}) {
    Platforms rig;
    const uint16_t s = rig.Make(PLATFORM, 160, 100, mode, 0, 2);  // half side 320 units
    const int32_t bx = rig[s].x, by = rig[s].y;
    std::vector<std::pair<int32_t, int32_t>> corners;
    std::vector<int32_t> modes;
    for (int i = 0; i < 400 && corners.size() < 6; ++i) {
      const int32_t before = rig[s].param;
      rig.Frame(s, 10);
      rig.Settle();
      if (rig[s].param != before) {
        corners.emplace_back((rig[s].x - bx) / 320, (rig[s].y - by) / 320);
        modes.push_back(rig[s].param);
      }
    }
    using P = std::vector<std::pair<int32_t, int32_t>>;
    if (mode == 20) {
      EXPECT_EQ((P{{1, 0}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}}), corners);
      EXPECT_EQ((std::vector<int32_t>{21, 22, 23, 20, 21, 22}), modes);
    } else {
      EXPECT_EQ((P{{-1, 0}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}}), corners);
      EXPECT_EQ((std::vector<int32_t>{25, 26, 27, 24, 25, 26}), modes);
    }
  }
}

TEST(Platform, ACrumblingPlatformShakesFor750MsAfterTheHeroLandsThenFallsForGood) {
  Platforms rig;
  const uint16_t s = rig.Make(PLATFORM, 160, 100, 13);
  const uint16_t walker = rig.Make(WALKER, 160, 80);
  const uint16_t hero = rig.Make(HERO, 160, 80);
  const int32_t base = rig[s].y;
  rig.Run(s, 10, 32);
  EXPECT_EQ(base, rig[s].y) << "waits";
  rig[s].Send(EMSG_TOP, walker, nullptr, 0);
  rig[s].Send(EMSG_TOP, 700, nullptr, 0);
  EXPECT_EQ(13, rig[s].param) << "only the hero standing on it";
  rig[s].Send(EMSG_TOP, hero, nullptr, 0);
  EXPECT_EQ(14, rig[s].param);
  std::vector<int32_t> shake;
  for (int i = 0; i < 4; ++i) {
    rig.Frame(s, 32);
    rig.Settle();
    shake.push_back((rig[s].y - base) / 256);
  }
  EXPECT_EQ((std::vector<int32_t>{-1, 1, 1, -1}), shake);  // 32, 64, 96, 128 ms
  rig.Run(s, 19, 32);  // 736 ms
  EXPECT_EQ(14, rig[s].param);
  rig.Frame(s, 14);
  EXPECT_EQ(15, rig[s].param);
  rig.Settle();
  const int32_t top = rig[s].y;
  rig.Frame(s, 14);
  EXPECT_EQ(top, rig[s].newY) << "each ms the speed grows, then y by ((speed + 1) / 16) x 4";
  rig.Frame(s, 2);
  EXPECT_EQ(top + 4 + 4, rig[s].newY);
  uint32_t frames = 0;
  while (rig[s].type == PLATFORM && frames < 1000) {
    rig.Frame(s, 32);
    rig.Settle();
    ++frames;
  }
  EXPECT_EQ(0, rig[s].type) << "below the level its slot is freed";
}

TEST(Switch, TheHeroOnARaisedSwitchFlipsEveryBlockAtOnce) {
  Platforms rig;
  rig.player.switchState = 0;
  std::vector<uint16_t> on, off;
  for (int i = 0; i < 3; ++i) on.push_back(rig.Make(BLOCK_ON, 20 + 40 * i, 200));
  for (int i = 0; i < 3; ++i) off.push_back(rig.Make(BLOCK_OFF, 20 + 40 * i, 220));
  const uint16_t sets = rig.Make(SWITCH_SETS, 100, 100);
  const uint16_t clears = rig.Make(SWITCH_CLEARS, 140, 100);
  const uint16_t hero = rig.Make(HERO, 100, 84);
  const uint16_t walker = rig.Make(WALKER, 100, 84);
  // At creation with state 0: 182 see-through and open, 183 solid, 184 raised.
  EXPECT_EQ(0, rig[on[0]].flags & ENTITY_SOLID);
  EXPECT_NE(0, rig[off[0]].flags & ENTITY_SOLID);
  EXPECT_EQ(1u, rig[sets].frameBase);
  EXPECT_EQ(0u, rig[clears].frameBase);

  rig[sets].Send(EMSG_TOP, walker, nullptr, 0);
  EXPECT_EQ(0, rig.player.switchState) << "only the hero";
  rig[clears].Send(EMSG_TOP, hero, nullptr, 0);
  EXPECT_EQ(0, rig.player.switchState) << "a lowered switch does nothing";
  rig[sets].Send(EMSG_TOP, hero, nullptr, 0);
  EXPECT_EQ(1, rig.player.switchState);
  for (uint16_t b : on) {
    EXPECT_NE(0, rig[b].flags & ENTITY_SOLID);
    EXPECT_EQ(0, rig[b].effectFlags & EFFECT_OPACITY);
  }
  for (uint16_t b : off) {
    EXPECT_EQ(0, rig[b].flags & ENTITY_SOLID);
    EXPECT_NE(0, rig[b].effectFlags & EFFECT_OPACITY);
  }
  EXPECT_EQ(0u, rig[sets].frameBase);
  EXPECT_EQ(1u, rig[clears].frameBase);
  rig[clears].Send(EMSG_TOP, hero, nullptr, 0);  // the other switch clears it again
  EXPECT_EQ(0, rig.player.switchState);
  EXPECT_EQ(0, rig[on[2]].flags & ENTITY_SOLID);
  EXPECT_NE(0, rig[off[2]].flags & ENTITY_SOLID);
  // A bump from below (its bottom met something) is not a switch.
  rig[sets].Send(EMSG_BOTTOM, hero, nullptr, 0);
  EXPECT_EQ(0, rig.player.switchState);
}

// In the full pass order: the switch probes, lands, falls off an edge, and
// rides a moving platform; the hero standing on it flips it.
TEST(Switch, FallsWhenUnsupportedLandsAndRidesAPlatform) {
  Platforms rig;
  const uint16_t sw = rig.Make(SWITCH_SETS, 100, 60);
  const uint16_t ground = rig.Make(GROUND, 100, 140);
  // Unsupported: the first frame probes, the second falls.
  rig.Step(16);
  EXPECT_EQ(0, rig[sw].param);
  rig.Step(16);
  EXPECT_EQ(2, rig[sw].param);
  for (int i = 0; i < 100 && rig[sw].param == 2; ++i) rig.Step(16);
  EXPECT_EQ(0, rig[sw].param) << "landed";
  EXPECT_EQ(rig[ground].y - 16 * 256, rig[sw].y) << "standing on the ground's top";
  for (int i = 0; i < 10; ++i) rig.Step(16);
  EXPECT_EQ(0, rig[sw].param) << "held up frame after frame";
  EXPECT_EQ(rig[ground].y - 16 * 256, rig[sw].y);

  Platforms ride;
  const uint16_t carrier = ride.Make(PLATFORM, 100, 140, 4, 0, 40);  // right, R = 5184
  const uint16_t block = ride.Make(SWITCH_SETS, 100, 100);
  for (int i = 0; i < 20; ++i) ride.Step(16);
  EXPECT_EQ(0, ride[block].param);
  EXPECT_EQ(ride[carrier].y - 16 * 256, ride[block].y);
  const int32_t offset = ride[block].x - ride[carrier].x;
  for (int i = 0; i < 30; ++i) ride.Step(16);
  EXPECT_GT(ride[carrier].x, (100 - 8) * 256 + 2000) << "the platform moved";
  EXPECT_EQ(offset, ride[block].x - ride[carrier].x) << "the block rode along";

  const uint16_t hero = ride.Make(HERO, ride[block].CentreX(), ride[block].CentreY() - 16);
  ride[hero].SetBoundingRect();
  ride[hero].newY = ride[hero].y + 512;  // stepping down onto it
  ride.level->slots[0].BoxColission();
  EXPECT_EQ(1, ride.player.switchState);
}

// Deliberate: every fall of a switch block starts from rest. Were it to keep
// the fall speed it had when it landed, a block whose support goes
// (a switched block turned off) would drop at its old landing speed from
// the first step, however long it stood still.
TEST(Switch, DeliberateEveryFallStartsFromRest) {
  Platforms rig;
  const uint16_t sw = rig.Make(SWITCH_SETS, 100, 20);
  const uint16_t ledge = rig.Make(GROUND, 100, 180);  // taken away once the block stands on it
  rig.Make(GROUND, 100, 300);
  // The drops of a fall's first frames, once the block has begun to fall.
  auto firstDrops = [&] {
    for (int i = 0; i < 10 && rig[sw].param != 2; ++i) rig.Step(16);
    std::vector<int32_t> drops;
    for (int i = 0; i < 6; ++i) {
      const int32_t y = rig[sw].y;
      rig.Step(16);
      drops.push_back(rig[sw].y - y);
    }
    return drops;
  };
  const std::vector<int32_t> first = firstDrops();
  for (int i = 0; i < 200 && rig[sw].param == 2; ++i) rig.Step(16);
  ASSERT_EQ(0, rig[sw].param) << "landed on the ledge";
  ASSERT_EQ(rig[ledge].y - 16 * 256, rig[sw].y);
  for (int i = 0; i < 20; ++i) rig.Step(16);  // stands a while
  rig[ledge].Destroy();
  EXPECT_EQ(first, firstDrops());
}

TEST(Switch, AFallingBlockIsFreedBelowTheLevel) {
  Platforms rig;
  const uint16_t sw = rig.Make(SWITCH_SETS, 100, 60);
  for (int i = 0; i < 500 && rig[sw].type != 0; ++i) rig.Step(32);
  EXPECT_EQ(0, rig[sw].type);
}

}  // namespace
