// Scripts 1 to 12: timed effects, projectiles, debris and spawners. Each
// wrapper has the behaviour signature and forwards the message's low byte to
// its member; all answer 0. They act on the frame message unless said
// otherwise; e is the elapsed ms of the step.
//
// Words used: s = param (an angle, a width, a period or a direction), q =
// param2, the clock c = value1 (scripts 1, 2, 6, 10, 11), the limit word =
// value0, the trail type, period and clock = value1, value2, value3 (scripts
// 3, 4), the hit marker = work2 (16777215 once a solid entity was hit).
#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_math.h"
#include "game/entity.h"
#include "game/entity_scripts.h"
#include "game/player.h"

namespace {

constexpr int32_t kHitMarker = 16777215;
// Spawner widths above this would overflow the spread 8 s; no level is wider.
constexpr int32_t kMaxStarWidth = 1 << 20;
// A spawner makes at most this many entities a frame: a clock word from a
// damaged record must not loop for ever (there are no more slots anyway).
constexpr uint32_t kMaxSpawnsPerFrame = kEntitySlots;

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

ClassYMath& Math(ClassEntity* e) { return *e->mainData->coreData->math; }

ClassEntity* Self(void* entity) { return static_cast<ClassEntity*>(entity); }

// Falls as debris does: the vertical speed (work1) grows by e up to 1000.
void Fall(ClassEntity* e, uint32_t elapsed) {
  int64_t v = static_cast<int64_t>(e->work1) + elapsed;
  if (v > 1000) v = 1000;
  e->work1 = static_cast<int32_t>(v);
  e->newY = Wrap(e->y + static_cast<int64_t>(elapsed) * e->work1 / 30 * 4);
}

// Freed once its top passes the level's height below the view.
bool FellOut(ClassEntity* e) {
  const ClassPlayer& player = *e->mainData->player;
  const int64_t top = static_cast<int64_t>(e->newY) - static_cast<int64_t>(e->Info().insetTop) * 256;
  const int64_t limit = static_cast<int64_t>(player.scrollY) + (static_cast<int64_t>(player.levelHeight) * 16 + 16) * 256;
  if (top <= limit) return false;
  e->Destroy();
  return true;
}

// Straight along angle s at the limit word's speed, leaving a trail.
void Fly(ClassEntity* e, uint32_t elapsed) {
  const int64_t speed = static_cast<int64_t>(e->value0) * elapsed;
  const uint32_t angle = static_cast<uint32_t>(e->param);
  e->newX = Wrap(e->x + speed * (Math(e).Sin(angle) / 256) / 2048);
  e->newY = Wrap(e->y - speed * (Math(e).Cos(angle) / 256) / 2048);
  if (e->value1 == 0) return;
  e->value3 += elapsed;
  if (e->value3 >= e->value2) {
    e->value3 -= e->value2;
    e->Spawn(static_cast<uint16_t>(e->value1 < 0x10000 ? e->value1 : 0xFFFF), e->param, 0, 0, 1, 1, 0, 0);
  }
}

// A contact with a solid slot marks the projectile hit.
void MarkHit(ClassEntity* e, uint8_t message, uint32_t other) {
  if (message >= EMSG_TOP && message <= EMSG_RIGHT && other < kEntitySlots &&
      (e->slots[other].flags & ENTITY_SOLID) != 0)
    e->work2 = kHitMarker;
}

// A projectile's message: contacts mark a hit, a frame after a hit
// transforms it, any other frame flies. True when it flew.
bool ProjectileStep(ClassEntity* e, uint32_t elapsed, uint8_t message, uint32_t other) {
  if (message != EMSG_FRAME) {
    MarkHit(e, message, other);
    return false;
  }
  if (e->work2 == kHitMarker) {
    e->TransForm();
    return false;
  }
  Fly(e, elapsed);
  return true;
}

// passes x frames x ms a frame, in 64 bits: a damaged word must not wrap.
int64_t AnimationSpan(const ClassEntity* e, int64_t passes) {
  return passes * e->frameCount * e->frameTime;
}

}  // namespace

uint32_t ClassEntity::RMoveTimeOut(int32_t*, uint32_t elapsed, uint8_t message, uint32_t) {
  if (message != EMSG_FRAME) return 0;
  value1 += elapsed;
  if (value1 >= value0) TransForm();
  return 0;
}

uint32_t ClassEntity::RMoveAniTimeOut(int32_t*, uint32_t elapsed, uint8_t message, uint32_t) {
  if (message != EMSG_FRAME) return 0;
  value1 += elapsed;
  if (static_cast<int64_t>(value1) >= AnimationSpan(this, static_cast<int64_t>(param) + 1)) {
    if (value0 != 0)
      Destroy();
    else
      TransForm();
  }
  return 0;
}

uint32_t ClassEntity::RMoveBullet(int32_t*, uint32_t elapsed, uint8_t message, uint32_t other) {
  ProjectileStep(this, elapsed, message, other);
  return 0;
}

uint32_t ClassEntity::RMoveBulletOut(int32_t*, uint32_t elapsed, uint8_t message, uint32_t other) {
  if (!ProjectileStep(this, elapsed, message, other)) return 0;
  work1 = Wrap(static_cast<int64_t>(work1) + elapsed);
  if (work1 >= AnimationSpan(this, static_cast<int64_t>(work2) + 4) / 4) TransForm();
  return 0;
}

uint32_t ClassEntity::RMoveBreakBlock(int32_t*, uint32_t, uint8_t message, uint32_t other) {
  if (message < EMSG_TOUCH || message > EMSG_RIGHT || other >= kEntitySlots) return 0;
  ClassEntity& weapon = slots[other];
  if ((weapon.flags & ENTITY_WEAPON) == 0) return 0;
  if (weapon.type == 75 || weapon.type == 76) {
    if (weapon.param < 3) weapon.param = 3;
  } else if (weapon.type == 79 || weapon.type == 80) {
    weapon.TransForm();
  }
  Spawn(251, 0, -4, 0, 1, 1, 0, 0);
  Spawn(251, 1, 0, 0, 1, 1, 0, 0);
  Spawn(251, 2, 4, 0, 1, 1, 0, 0);
  TransForm();
  return 0;
}

uint32_t ClassEntity::RMoveStarSpawn(int32_t*, uint32_t elapsed, uint8_t message, uint32_t) {
  if (message != EMSG_FRAME) return 0;
  const uint32_t period = param2 >= 1 ? param2 : 1;
  int32_t spread = param >= 1 ? param : 1;
  if (spread > kMaxStarWidth) spread = kMaxStarWidth;
  value1 += elapsed;
  for (uint32_t made = 0; value1 >= period; ++made) {
    if (made == kMaxSpawnsPerFrame) {
      value1 %= period;
      break;
    }
    const uint32_t r = Math(this).Rand();
    const int32_t dx = static_cast<int32_t>(r % (8u * static_cast<uint32_t>(spread))) - 4 * spread;
    Spawn(51, 0, dx, 0, 1, 1, 0, 0);
    value1 -= period;
  }
  return 0;
}

uint32_t ClassEntity::RMoveFallDrop(int32_t*, uint32_t elapsed, uint8_t message, uint32_t) {
  if (message != EMSG_FRAME) return 0;
  Fall(this, elapsed);
  FellOut(this);
  return 0;
}

uint32_t ClassEntity::RMoveBlockPart(int32_t*, uint32_t elapsed, uint8_t message, uint32_t) {
  if (message != EMSG_FRAME) return 0;
  Fall(this, elapsed);
  if (param == 0) newX = Wrap(x - 8 * static_cast<int64_t>(elapsed));
  if (param == 2) newX = Wrap(x + 8 * static_cast<int64_t>(elapsed));
  FellOut(this);
  return 0;
}

uint32_t ClassEntity::RMoveSeedPart(int32_t*, uint32_t elapsed, uint8_t message, uint32_t) {
  if (message != EMSG_FRAME) return 0;
  if (work2 == 0) work1 = static_cast<uint32_t>(param) % 4096 == 0 ? -300 : -200;  // first frame
  Fall(this, elapsed);
  newX = Wrap(x + Math(this).Sin(static_cast<uint32_t>(param)) / 256 * static_cast<int64_t>(elapsed) / 16);
  work2 = Wrap(static_cast<int64_t>(work2) + elapsed);
  if (static_cast<uint32_t>(work2) % 128 >= 64)
    flags |= ENTITY_BLINK;
  else
    flags &= static_cast<uint16_t>(~ENTITY_BLINK);
  if (work2 >= AnimationSpan(this, 1)) TransForm();
  return 0;
}

uint32_t ClassEntity::RMoveFruitSlot(int32_t*, uint32_t elapsed, uint8_t message, uint32_t) {
  if (message != EMSG_FRAME) return 0;
  value1 += elapsed;
  if (value1 < 768 && value1 % 128 < 64)
    flags |= ENTITY_BLINK;
  else
    flags &= static_cast<uint16_t>(~ENTITY_BLINK);
  return 0;
}

uint32_t ClassEntity::RMoveBncSpawn(int32_t*, uint32_t elapsed, uint8_t message, uint32_t) {
  if (message != EMSG_FRAME) return 0;
  const uint32_t period = param >= 1 ? static_cast<uint32_t>(param) : 1;
  value1 += elapsed;
  for (uint32_t made = 0; value1 >= period; ++made) {
    if (made == kMaxSpawnsPerFrame) {
      value1 %= period;
      break;
    }
    if (transformType != 0) Spawn(transformType, static_cast<int32_t>(param2), 0, 0, 1, 1, 0, 0);
    value1 -= period;
  }
  return 0;
}

uint32_t ClassEntity::RMoveFireworks(int32_t*, uint32_t elapsed, uint8_t message, uint32_t) {
  if (message != EMSG_FRAME) return 0;
  // value1 stage, value2 clock, value3 fuse; work1 h, work2 v.
  switch (value1) {
    case 0: {
      newY = 320 * 256;
      value3 = static_cast<uint32_t>(param / 32) * 100u;
      const uint32_t angle = static_cast<uint32_t>(param % 32) * 8u + 3968u;
      work1 = Math(this).Sin(angle) / 128;
      work2 = -Math(this).Cos(angle) / 128;
      value1 = 1;
      break;
    }
    case 1:
      newY = Wrap(static_cast<int64_t>(newY) - 80 * static_cast<int64_t>(elapsed));
      newX = Wrap(newX + static_cast<int64_t>(elapsed) * work1 / 128 * 4);
      value2 += elapsed;
      if (value2 >= value3) {
        value1 = 2;
        value2 = 0;
      }
      break;
    default:
      if (work1 > 1000) work1 = 1000;
      work2 = Wrap(static_cast<int64_t>(work2) + elapsed);
      newX = Wrap(newX + static_cast<int64_t>(elapsed) * work1 / 30 * 4);
      newY = Wrap(newY + static_cast<int64_t>(elapsed) * work2 / 30 * 4);
      value2 += elapsed;
      frameBase = value2 / 224;
      if (frameBase > 7) TransForm();
      break;
  }
  return 0;
}

// The wrappers of the script table.
#define VOSTREL_EFFECT_WRAPPER(wrapper, member)                                                        \
  uint32_t wrapper(void* entity, int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param) { \
    return Self(entity)->member(keys, elapsed, message & 255, param);                                 \
  }
VOSTREL_EFFECT_WRAPPER(WREntityTimeOut, RMoveTimeOut)
VOSTREL_EFFECT_WRAPPER(WREntityAniTimeOut, RMoveAniTimeOut)
VOSTREL_EFFECT_WRAPPER(WREntityBullet, RMoveBullet)
VOSTREL_EFFECT_WRAPPER(WREntityBulletOut, RMoveBulletOut)
VOSTREL_EFFECT_WRAPPER(WREntityBreakBlock, RMoveBreakBlock)
VOSTREL_EFFECT_WRAPPER(WREntityStarSpawn, RMoveStarSpawn)
VOSTREL_EFFECT_WRAPPER(WREntityFallDrop, RMoveFallDrop)
VOSTREL_EFFECT_WRAPPER(WREntityBlockPart, RMoveBlockPart)
VOSTREL_EFFECT_WRAPPER(WREntitySeedPart, RMoveSeedPart)
VOSTREL_EFFECT_WRAPPER(WREntityFruitSlot, RMoveFruitSlot)
VOSTREL_EFFECT_WRAPPER(WREntityBncSpawn, RMoveBncSpawn)
VOSTREL_EFFECT_WRAPPER(WREntityFireworks, RMoveFireworks)
#undef VOSTREL_EFFECT_WRAPPER
