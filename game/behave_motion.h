// Motion rules that the item, platform and head behaviours add to the shared
// helpers of game/behave_util.h: falls that grow their speed every
// millisecond (summed in closed form, so a long step costs no more than a
// short one), straight moves that stop on their limit, resting on a solid
// and riding a moving platform, the fall out of the level's bottom, and the
// hero's slot kept in a word. Internal to the behaviour files.
#pragma once
#include <cstdint>

#include "game/behave_hero.h"
#include "game/behave_util.h"
#include "game/entity.h"
#include "game/player.h"

namespace behave {

inline ClassYMath& Math(ClassEntity* e) { return Math(e->mainData); }
inline ClassPlayer& Player(ClassEntity* e) { return *e->mainData->player; }

// The distance of a fall over e ms in which, each ms, the speed v grows by 1
// (not above cap) and the position by ((v + bias) / d) x 4, the division
// truncating. v is updated. Negative quotients (a speed still rising after a
// bounce) are stepped one ms at a time; the rest is summed in closed form.
inline int64_t FallDistance(int32_t& speed, uint32_t e, int32_t bias, int32_t d, int32_t cap) {
  int64_t v = speed, left = e, sum = 0;
  if (v > cap) v = cap;
  while (left > 0 && v < cap && v + 1 + bias < 0) {
    ++v;
    sum += (v + bias) / d;
    --left;
  }
  // floor(j / d) summed over j = 0 .. m, m >= 0.
  auto upTo = [d](int64_t m) {
    const int64_t q = m / d, r = m % d;
    return d * q * (q - 1) / 2 + q * (r + 1);
  };
  if (left > 0 && v < cap) {
    const int64_t n = left < cap - v ? left : cap - v;
    sum += upTo(v + bias + n) - upTo(v + bias);
    v += n;
    left -= n;
  }
  if (left > 0) sum += left * ((v + bias) / d);
  speed = static_cast<int32_t>(v);
  return sum * 4;
}

// One axis from `from` toward `limit` by step units into out; true when it
// stands on the limit (a motion never passes it).
inline bool Toward(int32_t from, int64_t limit, int64_t step, int32_t& out) {
  const int64_t distance = limit - from;
  if ((distance < 0 ? -distance : distance) <= step) {
    out = Wrap(limit);
    return true;
  }
  out = Wrap(distance < 0 ? from - step : from + step);
  return false;
}

// Puts e's box bottom on the top of other's box, both where they move to
// this step.
inline void PutOnTop(ClassEntity* e, const ClassEntity& other) { PutBottom(*e, BoxTop(other)); }

// A moving platform carries what stands on it: x moves as the platform does.
inline void Ride(ClassEntity* e, const ClassEntity& other) {
  if (other.type == kCarrierType) e->newX = Wrap(static_cast<int64_t>(e->newX) + other.newX - other.x);
}

// Freed once its top passes scrollY plus the level's height and 16 pixels;
// true when it was.
inline bool FreeBelowLevel(ClassEntity* e) {
  const ClassPlayer& player = Player(e);
  const int64_t top = static_cast<int64_t>(e->newY) - static_cast<int64_t>(e->Info().insetTop) * 256;
  const int64_t limit =
      static_cast<int64_t>(player.scrollY) + (static_cast<int64_t>(player.levelHeight) * 16 + 16) * 256;
  if (top <= limit) return false;
  e->Destroy();
  return true;
}

// The first slot holding the hero, or kNoSlot.
inline uint16_t FindHero(ClassEntity* e) {
  for (uint32_t i = 0; i < kEntitySlots; ++i)
    if (e->slots[i].type == 100) return static_cast<uint16_t>(i);
  return kNoSlot;
}

// A stored hero slot kept while it still holds the hero, else searched
// afresh; a stored word that names no slot is searched too.
inline uint16_t KeepHero(ClassEntity* e, uint32_t stored) {
  if (stored < kEntitySlots && e->slots[stored].type == 100) return static_cast<uint16_t>(stored);
  return FindHero(e);
}

}  // namespace behave

// A wrapper of the script table: forwards the message's low byte to a member.
#define VOSTREL_BEHAVIOUR_WRAPPER(wrapper, member)                                                    \
  uint32_t wrapper(void* entity, int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param) { \
    return static_cast<ClassEntity*>(entity)->member(keys, elapsed, message & 255, param);           \
  }
