// The hero (entity type 100, script 30) and what the rest of the game needs
// of it: its states, the sound effects it plays, the pick-ups it collects.
// The behaviour is ClassEntity::PMoveVostrel (game/behave_hero.cpp), which
// also holds ClassPlayer's resets, weapon choice and cell draw.
//
// The hero's words (ClassEntity fields): state = param; h = work1 (the
// horizontal speed, per 8 ms; in state 36 the vertical speed); v = work2
// (vertical speed; on the ground 1 after the 4-pixel probe into the floor,
// 0 once a floor answered); facing = value1 (0 left, 1 right); frame =
// frameBase; clock = value2; a = value3 (first-frame flag of a state, or
// the ladder's or the gun's slot); f = targetX (fire remembered in the air;
// in states below 32 the walk target x, with targetY); r = homeY (the jump's
// reference height). In states below 32 homeX/homeY are the walk's start and
// work1/work2 its time so far and its duration in ms.
#pragma once
#include <cstdint>

enum : int32_t {
  HERO_STAND = 0,   // map: standing at the walk target
  HERO_WALK = 1,    // map: walking to it
  HERO_GROUND = 32,
  HERO_AIR = 33,
  HERO_LADDER = 34,
  HERO_FIRE = 35,
  HERO_HURT = 36,   // hurt, falling off the screen
  HERO_CHEER = 37,  // celebrating a completed level
};

// Sound effects (1-based ids of the effect pack).
enum : uint32_t {
  SFX_JUMP = 1,  // 1 or 2, drawn at random
  SFX_HURT = 3,
  SFX_COMPLETE = 9,
  SFX_NOFIRE = 11,
  SFX_WARNING = 14,  // 14 and 15 by turns
};

// Speeds and sizes of the hero's moves, 24.8 units.
constexpr int32_t kHeroMaxSpeed = 240;   // h, per 8 ms
constexpr int32_t kHeroHopSpeed = -280;  // the hop of a hurt hero
constexpr int32_t kHeroHurtMaxFall = 320;
constexpr int32_t kHeroProbe = 1024;    // 4 pixels into the floor
constexpr int32_t kHeroJumpSpeed = -40;

// Entity flag that marks the hero for the platforms and switches.
constexpr uint16_t ENTITY_HERO = 0x2000;
// The moving platform: what stands on it moves with it.
constexpr uint16_t kCarrierType = 173;

// Pick-up types and what they give.
enum : uint16_t {
  PICKUP_HARPOONS = 57,
  PICKUP_POWERHARPOON = 58,
  PICKUP_SWORD = 59,
  PICKUP_SHIELD = 60,
  PICKUP_LIFE = 61,
  PICKUP_TIME = 62,
  PICKUP_TIMESTOP = 63,
  PICKUP_AIRJUMP = 64,
  PICKUP_SKULL = 65,
};
constexpr uint8_t kMaxLives = 9;
constexpr uint8_t kMaxHarpoonPower = 3;
constexpr uint32_t kShieldMs = 5000;
constexpr uint32_t kExtraTimeMs = 40000;
constexpr uint32_t kNoFireMs = 4000;
constexpr uint32_t kProtectMs = 2000;

// The time stop a time-stop pick-up gives, from the running one: a full stop
// slows to a standstill over 2 s, stands 4 s and speeds up over 2 s; a second
// pick-up restarts the standstill, or continues the speed-up without a jump.
uint32_t Hero_TimeStopAfterPickup(uint32_t timeStop);
