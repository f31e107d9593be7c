// The weapons in play: the harpoon's stay in a ceiling with its rope, the
// power harpoon's longer stay, a harmful touch, a level without a ceiling,
// a harpoon made without a rope slot, the rope's segment count and a rope of
// no height, the sword's swing and frames, and the seed gun's shots.
#include <gtest/gtest.h>

#include "tests/game/play_rig.h"

namespace {

// A floor at row 12, a ceiling at row 2 (its bottom at y 48) unless asked
// not to, and the hero at x 100.
struct Range : PlayRig {
  uint16_t hero;
  explicit Range(bool ceiling = true, uint8_t height = 15) {
    SetLevelSize(20, height);
    Tiles(FLOOR, 0, height - 3, 20);
    if (ceiling) Tiles(FLOOR, 0, 2, 20);
    hero = PutHero(100, (height - 3) * 16);
    Step(16);
    Step(16);
  }
  ClassEntity& H() { return (*this)[hero]; }
  void Fire() {
    Press(GK_C_FIRE);
    Step(16);
    keys[GK_C_FIRE] = 3;
  }
  ClassEntity* One(uint16_t type) {
    const std::vector<uint16_t> s = Holding(type);
    return s.size() == 1 ? &(*this)[s[0]] : nullptr;
  }
  // Steps until the predicate holds; the ms it took, or -1.
  template <typename F>
  int32_t Until(F done, uint32_t ms = 16, int32_t limit = 2000) {
    for (int32_t n = 0; n < limit; ++n) {
      if (done()) return n * static_cast<int32_t>(ms);
      Step(ms);
    }
    return -1;
  }
};

TEST(Harpoon, StaysInTheCeilingForTheRopesStayThenFalls) {
  for (uint8_t power : {0, 1}) {
    Range r;
    r.player.powerHarpoon = power;
    r.Fire();
    ClassEntity* harpoon = r.One(WEAPON_HARPOON);
    ClassEntity* rope = r.One(WEAPON_ROPE);
    ASSERT_TRUE(harpoon != nullptr && rope != nullptr);
    EXPECT_EQ(power != 0 ? 1u : 0u, rope->frameBase);
    EXPECT_EQ(power != 0 ? 6000u : 500u, rope->value2);
    EXPECT_EQ(power != 0 ? 78u : 26u, rope->value0);
    ASSERT_GE(r.Until([&] { return harpoon->param == HARPOON_STUCK; }), 0);
    EXPECT_EQ(48, harpoon->y / 256 + harpoon->Info().insetTop) << "its top at the ceiling's bottom";
    EXPECT_EQ(ROPE_STAYING, rope->param);
    EXPECT_GT(rope->tilesY, 10) << "hanging down to the hero";
    // Shaking for 128 ms to the right of its place, then still.
    bool shook = false;
    for (int i = 0; i < 8; ++i) {
      r.Step(16);
      EXPECT_GE(harpoon->x, harpoon->homeX - 1);
      EXPECT_LE(harpoon->x, harpoon->homeX + 510);
      shook = shook || harpoon->x != harpoon->homeX;
    }
    EXPECT_TRUE(shook);
    r.Step(16);
    EXPECT_EQ(harpoon->homeX, harpoon->x);
    // Stays while the rope's clock runs, then the rope shrinks away.
    const uint8_t segments = rope->tilesY;
    const int32_t stay = r.Until([&] { return rope->tilesY < segments; });
    EXPECT_NEAR(power != 0 ? 6000 : 500, stay + 144, 48);
    EXPECT_EQ(HARPOON_STUCK, harpoon->param);
    const int32_t shrink = r.Until([&] { return rope->type != WEAPON_ROPE; });
    EXPECT_NEAR(32 * (segments - 1), shrink, 48);
    r.Step(16);
    EXPECT_EQ(HARPOON_FALLING, harpoon->param) << "its rope gone, it lets go";
    EXPECT_EQ(0, harpoon->flags & ENTITY_WEAPON);
    EXPECT_NE(0, harpoon->flags & ENTITY_OFFVIEW);
    EXPECT_NE(0, harpoon->effectFlags & EFFECT_OPACITY);
    EXPECT_EQ(0, harpoon->collision);
    const int32_t y = harpoon->y, x = harpoon->x;
    r.Step(16);
    EXPECT_GT(harpoon->y, y);
    EXPECT_EQ(x - 16 * 16, harpoon->x) << "drifting left";
  }
}

TEST(Harpoon, AHarmfulTouchDropsItAndItsRope) {
  Range r;
  r.Fire();
  ClassEntity* harpoon = r.One(WEAPON_HARPOON);
  ClassEntity* rope = r.One(WEAPON_ROPE);
  ASSERT_TRUE(harpoon != nullptr && rope != nullptr);
  r.Make(SPIKES, harpoon->CentreX(), harpoon->CentreY() - 30);
  ASSERT_GE(r.Until([&] { return harpoon->param >= HARPOON_RELEASE; }, 16, 20), 0);
  r.Step(16);
  r.Step(16);
  EXPECT_EQ(HARPOON_FALLING, harpoon->param);
  EXPECT_EQ(ROPE_FALLING, rope->param);
  const int32_t x = rope->x;
  r.Step(16);
  EXPECT_EQ(x + 16 * 16, rope->x) << "the rope drifts right";
}

// Deliberate: past the level's top a harpoon lets go. Without that end it
// would fly up for ever, still counted as out, so a hero with one harpoon
// could never fire again.
TEST(Harpoon, DeliberateWithoutACeilingItEndsAboveTheLevel) {
  Range r(false);
  // Only its end above the level frees the weapon for the next shot.
  r.Fire();
  ClassEntity* harpoon = r.One(WEAPON_HARPOON);
  ASSERT_NE(nullptr, harpoon);
  ASSERT_GE(r.Until([&] { return harpoon->param >= HARPOON_RELEASE; }), 0);
  EXPECT_LT(harpoon->y / 256 + harpoon->height, 16) << "near the level's top";
  r.Release();
  r.ClearKeys();
  r.Step(16);
  r.Fire();
  EXPECT_EQ(HERO_FIRE, r.H().param) << "the weapon is free again";
  EXPECT_EQ(2u, r.Holding(WEAPON_HARPOON).size());
  // Both fall out of the level and are freed there.
  r.ClearKeys();
  r.Until([&] { return r.Holding(WEAPON_HARPOON).size() == 1; }, 16, 400);
  EXPECT_EQ(1u, r.Holding(WEAPON_HARPOON).size());
}

TEST(Harpoon, MadeWithoutARopeSlot) {
  Range r;
  // Every slot taken but one: the harpoon gets it, its rope none (0xFFFF).
  while (r.Make(LADDER, 10, 10) != kNoSlot) {
  }
  r[200].Destroy();
  const uint16_t s = r.Make(WEAPON_HARPOON, 150, 150);
  ASSERT_EQ(200, s);
  EXPECT_EQ(kNoSlot, r[s].value3);
  r.Step(16);
  EXPECT_EQ(HARPOON_FALLING, r[s].param) << "a missing rope lets it go";
  r.Step(16);
}

// Deliberate: a detached rope is freed once it has risen past the level's
// top; without that end it would rise for ever, holding its slot.
TEST(Rope, DeliberateADetachedRopeEndsAboveTheLevel) {
  Range r(false);
  r.Fire();
  ClassEntity* rope = r.One(WEAPON_ROPE);
  ASSERT_NE(nullptr, rope);
  for (int i = 0; i < 10; ++i) r.Step(16);
  r.One(WEAPON_HARPOON)->Destroy();  // taken away while it rises
  ASSERT_GE(r.Until([&] { return rope->param == ROPE_DETACHED; }, 16, 5), 0);
  EXPECT_GT(rope->work2, 0) << "rising at the harpoon's speed";
  const int32_t ms = r.Until([&] { return rope->type != WEAPON_ROPE; }, 16, 500);
  EXPECT_GE(ms, 0) << "freed, not rising for ever";
  EXPECT_LT(rope->y, 0);
}

TEST(Rope, RisesThroughATimeStop) {
  Range r;
  r.Fire();
  ClassEntity* rope = r.One(WEAPON_ROPE);
  ASSERT_NE(nullptr, rope);
  r.Step(16);
  const int32_t speed = rope->work2, y = rope->y;
  r.player.timeStop = 4000;  // standing still: the rope gets 0 ms, and no speed from them
  r.Step(16);
  r.Step(16);
  EXPECT_EQ(ROPE_RISING, rope->param);
  EXPECT_EQ(speed, rope->work2);
  EXPECT_EQ(y, rope->y);
}

// Deliberate: a detached rope with no rise speed falls away; otherwise it
// would stand where it was, holding its slot for good.
TEST(Rope, DeliberateADetachedRopeThatDoesNotRiseFallsAway) {
  Range r;
  r.Fire();
  ClassEntity* rope = r.One(WEAPON_ROPE);
  ASSERT_NE(nullptr, rope);
  r.One(WEAPON_HARPOON)->Destroy();
  rope->work2 = 0;
  for (int i = 0; i < 3; ++i) r.Step(16);  // detached, let go, falling
  EXPECT_EQ(ROPE_FALLING, rope->param) << "not standing in its slot for ever";
}

TEST(Rope, SegmentCountSaturates) {
  Range r(false, 60);  // 960 pixels high
  r.Type(WEAPON_ROPE).height = 2;
  r.Type(WEAPON_ROPE).value0 = 1000;
  r.Fire();
  ClassEntity* rope = r.One(WEAPON_ROPE);
  ASSERT_NE(nullptr, rope);
  uint8_t most = 0;
  bool wrapped = false;
  for (int i = 0; i < 200 && rope->type == WEAPON_ROPE && rope->param == ROPE_RISING; ++i) {
    r.Step(16);
    if (rope->tilesY < most) wrapped = true;
    if (rope->tilesY > most) most = rope->tilesY;
  }
  EXPECT_EQ(255, most);
  EXPECT_FALSE(wrapped) << "the count never wraps back";
}

TEST(Rope, ARecordOfNoHeightIsRefused) {
  Range r;
  r.Type(WEAPON_ROPE).height = 0;
  r.Fire();
  ClassEntity* harpoon = r.One(WEAPON_HARPOON);
  ASSERT_NE(nullptr, harpoon);
  EXPECT_TRUE(r.Holding(WEAPON_ROPE).empty()) << "freed on its first frame";
  r.Step(16);
  EXPECT_EQ(HARPOON_FALLING, harpoon->param);
}

TEST(Sword, SwingsRoundTheHeroShowingFacingTimes12PlusItsFrame) {
  for (uint32_t facing : {0u, 1u}) {
    Range r;
    r.player.hasSword = 1;
    r.player.weapon = 2;
    r.H().value1 = facing;
    r.Fire();
    ClassEntity* sword = r.One(WEAPON_SWORD);
    ASSERT_NE(nullptr, sword);
    EXPECT_EQ(static_cast<int32_t>(facing), sword->param);
    static const int32_t offsets[5][2] = {{28, -16}, {4, -28}, {-12, -28}, {-24, -12}, {-28, 0}};
    for (int step = 0; step < 20 && sword->type == WEAPON_SWORD; ++step) {
      const uint32_t index = sword->aniClock / 64;
      ASSERT_LT(index, 5u);
      // Shown: frame facing x 12 + index, counted once.
      EXPECT_EQ(sword->sheetX + 32 * (facing * 12 + index), sword->GetAniSheetX()) << step;
      const int32_t dx = facing != 0 ? -offsets[index][0] : offsets[index][0];
      EXPECT_EQ(r.H().CentreX() + dx, sword->CentreX()) << step;
      EXPECT_EQ(r.H().CentreY() - 4 + offsets[index][1], sword->CentreY()) << step;
      EXPECT_EQ(HERO_FIRE, r.H().param);
      r.Step(16);
    }
    EXPECT_TRUE(r.Holding(WEAPON_SWORD).empty()) << "gone at the end of the swing";
    EXPECT_EQ(HERO_GROUND, r.H().param);
    EXPECT_EQ(facing * 8 + 39, r.H().frameBase);
  }
}

TEST(Sword, GoneAsSoonAsTheHeroStopsFiring) {
  Range r;
  r.player.hasSword = 1;
  r.player.weapon = 2;
  r.Fire();
  ASSERT_NE(nullptr, r.One(WEAPON_SWORD));
  r.H().param = HERO_HURT;
  r.Step(16);
  EXPECT_TRUE(r.Holding(WEAPON_SWORD).empty());
}

TEST(Gun, ASeedEvery256MsWhileFireIsHeld) {
  Range r;
  r.player.weapon = 1;
  r.player.seeds = 10;
  r.Fire();
  ClassEntity* gun = r.One(WEAPON_GUN);
  ASSERT_NE(nullptr, gun);
  EXPECT_EQ(9, r.player.seeds) << "the first at once";
  EXPECT_EQ(r.H().CentreX(), gun->CentreX());
  EXPECT_EQ(r.H().CentreY() - 24, gun->CentreY());
  for (int i = 0; i < 14; ++i) r.Step(16);
  EXPECT_EQ(9, r.player.seeds);
  r.Step(16);
  EXPECT_EQ(8, r.player.seeds) << "256 ms after the first";
  for (int i = 0; i < 32; ++i) r.Step(16);
  EXPECT_EQ(6, r.player.seeds);
  r.keys[GK_C_FIRE] = 0;
  r.Step(16);
  EXPECT_TRUE(r.Holding(WEAPON_GUN).empty());
  EXPECT_EQ(HERO_GROUND, r.H().param);
}

TEST(Gun, WithoutSeedsOnePuffThenNothing) {
  Range r;
  r.player.weapon = 1;
  r.player.seeds = 0;
  r.Fire();
  EXPECT_FALSE(r.Holding(256).empty()) << "the puff's fan";
  const size_t puffs = r.Holding(256).size();
  for (int i = 0; i < 40; ++i) r.Step(16);
  EXPECT_LE(r.Holding(256).size(), puffs);
  EXPECT_TRUE(r.Holding(WEAPON_SEED).empty());
  EXPECT_NE(nullptr, r.One(WEAPON_GUN)) << "still out while fire is held";
}

TEST(Gun, ASkullWhileFiringStopsIt) {
  Range r;
  r.player.weapon = 1;
  r.Fire();
  ASSERT_NE(nullptr, r.One(WEAPON_GUN));
  r.player.noFireTimer = 4000;
  r.Step(16);
  EXPECT_TRUE(r.Holding(WEAPON_GUN).empty());
  EXPECT_EQ(HERO_GROUND, r.H().param);
}

}  // namespace
