// Bouncers: entity types 125 to 146, script 38 (ClassEntity::BMoveBouncer,
// game/behave_bouncers.cpp). They bounce on solid floors, turn at walls and
// the level's ends, and a weapon pops them into two of their child type,
// debris, a burst and the item they carry.
//
// Words (ClassEntity fields): state = param; h = work1 (only its sign and
// size matter); v = work2 (1/50 of 4 units a ms); speed level L = value1;
// the sub-step remainder = homeX (0..5); age = homeY; pending ms = value3;
// floor seen = value2; the lowest floor's top F = targetY (24.8); the carried
// item = transformType with param2 as its param.
#pragma once
#include <cstdint>

constexpr uint16_t kFirstBouncer = 125;
constexpr uint16_t kLastBouncer = 146;  // 22 types
constexpr uint16_t kGhost = 149;        // the child that the sword splits in two

inline bool IsBouncer(uint16_t type) { return type >= kFirstBouncer && type <= kLastBouncer; }

enum : int32_t {
  BOUNCER_BOUNCING = 16,
  BOUNCER_POPPED = 17,   // by a weapon
  BOUNCER_SLASHED = 18,  // by the sword
};

constexpr int32_t kBouncerStartSpeed = -240;
constexpr int32_t kBouncerFloorSpeed = 700;  // off its lowest floor
constexpr int32_t kBouncerMinSpeed = 300;
constexpr int32_t kBouncerMaxSpeed = 1200;

// The bounce speed off a floor whose top lies `rise` units (24.8) above the
// lowest floor seen, landing with speed v.
int32_t Bouncer_BounceSpeed(int32_t v, int32_t rise);
