// Small helpers the hero, weapon and bouncer behaviours and the play loop
// share: 32-bit results that wrap as the console's arithmetic does, the sound
// service that may be missing, the key array that may be null, slots named
// by a word that may hold anything, and the box sides of an entity where it
// moves to this frame.
#pragma once
#include <cstdint>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_math.h"
#include "game/entity.h"
#include "game/gamecfg.h"
#include "game/sound.h"

namespace behave {

// Wraps a 64-bit intermediate to 32 bits without signed overflow.
inline int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

inline ClassYMath& Math(const MAINDATA* data) { return *data->coreData->math; }

inline void PlaySfx(MAINDATA* data, uint32_t id) {
  if (id != 0 && data->sound != nullptr) data->sound->PlaySfx(id);
}

// Cheat indices of the configuration's unlocked and switched-on bytes.
enum : uint32_t {
  CHEAT_TIME = 0,
  CHEAT_LIVES = 1,
  CHEAT_SEEDS = 2,
  CHEAT_POWERHARPOON = 3,
  CHEAT_SWORD = 4,
  CHEAT_SPECIAL = 5,
  kCheats = 6,
};
inline bool CheatOn(const MAINDATA* data, uint32_t cheat) { return data->config[CFG_CHEAT_ON + cheat] != 0; }

// An entry of the key array; the collision passes hand no array.
inline int32_t Key(const int32_t* keys, uint32_t entry) { return keys != nullptr ? keys[entry] : 0; }

// The slot a stored word names, or null when the word is no slot or the
// slot is free: stored slots (links, owners, ladders) may hold 0xFFFF or a
// slot freed since.
inline ClassEntity* Linked(ClassEntity* e, uint32_t word) {
  if (word >= kEntitySlots || e->slots[word].type == 0) return nullptr;
  return &e->slots[word];
}
// The same when the slot must hold a given type.
inline ClassEntity* Linked(ClassEntity* e, uint32_t word, uint16_t type) {
  ClassEntity* other = Linked(e, word);
  return other != nullptr && other->type == type ? other : nullptr;
}

// Box sides in pixels at the position the entity moves to this frame. The
// box is worked out as SetBoundingRect does, so that a slot the pass has not
// reached yet this frame (a new one) is seen with its own box.
inline int32_t BoxLeft(const ClassEntity& e) { return (e.newX >> 8) + e.Info().insetLeft; }
inline int32_t BoxRight(const ClassEntity& e) {
  return (e.newX >> 8) + static_cast<int32_t>(e.width) * e.tilesX - e.Info().insetRight;
}
inline int32_t BoxTop(const ClassEntity& e) { return (e.newY >> 8) + e.Info().insetTop; }
inline int32_t BoxBottom(const ClassEntity& e) {
  return (e.newY >> 8) + static_cast<int32_t>(e.height) * e.tilesY - e.Info().insetBottom;
}
inline int32_t BoxCentreX(const ClassEntity& e) { return (BoxLeft(e) + BoxRight(e)) / 2; }

// Moves the entity so that one side of its box lies at a pixel line.
inline void PutTop(ClassEntity& e, int32_t line) {
  e.newY = Wrap((static_cast<int64_t>(line) - e.Info().insetTop) * 256);
}
inline void PutBottom(ClassEntity& e, int32_t line) {
  e.newY = Wrap((static_cast<int64_t>(line) - (static_cast<int64_t>(e.height) * e.tilesY - e.Info().insetBottom)) * 256);
}
inline void PutLeft(ClassEntity& e, int32_t line) {
  e.newX = Wrap((static_cast<int64_t>(line) - e.Info().insetLeft) * 256);
}
inline void PutRight(ClassEntity& e, int32_t line) {
  e.newX = Wrap((static_cast<int64_t>(line) - (static_cast<int64_t>(e.width) * e.tilesX - e.Info().insetRight)) * 256);
}

// The other party of a contact message when it is solid (entity flag 8).
inline ClassEntity* SolidOther(ClassEntity* e, uint32_t slot) {
  ClassEntity* other = Linked(e, slot);
  return other != nullptr && (other->flags & ENTITY_SOLID) != 0 ? other : nullptr;
}

}  // namespace behave
