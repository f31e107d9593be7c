// The hero's weapons: the harpoon (type 75, script 47) with its rope (type
// 76, script 44), the sword (type 78, script 45) and the seed gun (type 228,
// script 46), behaviours in game/behave_weapons.cpp. The hero makes them
// (game/behave_hero.cpp); bouncers, blocks and the head creature react to
// them by the weapon flag and by these types.
//
// Words (ClassEntity fields): state = param; link = value3 (the harpoon's
// rope, the rope's harpoon; the owner of the sword and the gun); clock =
// value1 (the gun's shot clock); harpoon: speed = work1, anchor slot =
// value2, anchor x = homeX; rope: rise speed = work2, segments = tilesY up
// to value0, stay time = value2, base y = homeY, the segment clock = work1.
// The sword's clock is its animation clock, and its frame index is that
// clock over its frame time; it shows frame facing x 12 + that index, its
// frame base being facing x 12 (the animation adds the index once).
#pragma once
#include <cstdint>

enum : uint16_t {
  WEAPON_HARPOON = 75,
  WEAPON_ROPE = 76,
  WEAPON_SWORD = 78,
  WEAPON_SEED = 79,
  WEAPON_BURST = 80,
  WEAPON_GUN = 228,
  WEAPON_PUFF = 16,  // what the gun makes without seeds
};

// Harpoon states, and the rope's (which share 3 and 4).
enum : int32_t {
  HARPOON_FLYING = 0,
  HARPOON_STUCK = 1,
  HARPOON_DONE = 2,  // frees its rope and itself
  HARPOON_RELEASE = 3,
  HARPOON_FALLING = 4,
  ROPE_RISING = 0,
  ROPE_DETACHED = 1,
  ROPE_STAYING = 2,
  ROPE_RELEASE = 3,
  ROPE_FALLING = 4,
};

constexpr int32_t kHarpoonMaxSpeed = 512;  // /8 per ms: a quarter pixel
constexpr uint32_t kHarpoonShakeMs = 128;
constexpr int32_t kRopeDriftPixels = 8;
constexpr uint32_t kRopeSegmentMs = 32;
constexpr uint32_t kGunShot = 1024;  // the shot clock of one seed; it grows by 4 a ms
