// The weapon behaviours, scripts 44 to 47: the harpoon flies up until it
// sticks in a ceiling, its rope grows under it, stays and shrinks away; the
// sword swings round the hero while it fires; the seed gun shoots seeds while
// fire is held. Every link (rope, harpoon, owner, anchor) is a stored slot
// and is checked before it is read: a slot freed since, or none (0xFFFF),
// reads as missing. The words are listed in game/behave_weapons.h.
#include "game/behave_weapons.h"

#include "game/behave_hero.h"
#include "game/behave_util.h"
#include "game/entity_scripts.h"
#include "game/level.h"
#include "game/player.h"

using behave::BoxBottom;
using behave::BoxCentreX;
using behave::Linked;
using behave::Wrap;

namespace {

// Released: no longer a weapon, drawn at half opacity, freed off view, and
// it starts falling.
void Release(ClassEntity& e) {
  e.flags = static_cast<uint16_t>((e.flags & ~ENTITY_WEAPON) | ENTITY_OFFVIEW);
  e.effectFlags |= EFFECT_OPACITY;
  e.collision = 0;
  e.work1 = 0;
  e.param = HARPOON_FALLING;
}

// Falls away drifting sideways; the speed word grows by 1 a ms.
void FallAway(ClassEntity& e, uint32_t ms, int32_t drift, int32_t divisor) {
  e.newX = Wrap(e.x + static_cast<int64_t>(drift) * ms);
  int64_t y = e.newY;
  int32_t speed = e.work1;
  for (uint32_t i = 0; i < ms; ++i) {
    speed = Wrap(static_cast<int64_t>(speed) + 1);
    y += static_cast<int64_t>(speed / divisor) * 4;
  }
  e.work1 = speed;
  e.newY = Wrap(y);
}

// Puts the entity's centre at a point in pixels.
void CentreAt(ClassEntity& e, int32_t cx, int32_t cy) {
  e.newX = Wrap((static_cast<int64_t>(cx) - e.width / 2) * 256);
  e.newY = Wrap((static_cast<int64_t>(cy) - e.height / 2) * 256);
}

// Where an entity moves to this frame, pixels.
int32_t NewCentreX(const ClassEntity& e) { return (e.newX >> 8) + e.width / 2; }
int32_t NewCentreY(const ClassEntity& e) { return (e.newY >> 8) + e.height / 2; }

// The hero that owns a sword or a gun, while it is firing.
ClassEntity* FiringOwner(ClassEntity* e) {
  ClassEntity* owner = Linked(e, e->value3, kHeroType);
  return owner != nullptr && owner->param == HERO_FIRE ? owner : nullptr;
}

}  // namespace

uint32_t ClassEntity::WMoveHarpoon(int32_t*, uint32_t elapsed, uint8_t message, uint32_t other) {
  ClassEntity* rope = Linked(this, value3, WEAPON_ROPE);
  switch (message) {
    case EMSG_FRAME:
      break;
    case EMSG_TOP: {  // the ceiling
      ClassEntity* ceiling = behave::SolidOther(this, other);
      if (param != HARPOON_FLYING || ceiling == nullptr) return 0;
      behave::PutTop(*this, BoxBottom(*ceiling));
      value2 = other;
      value1 = 0;
      param = HARPOON_STUCK;
      if (rope != nullptr && rope->param < ROPE_STAYING) {
        rope->value1 = 0;
        rope->param = ROPE_STAYING;
      } else if (rope != nullptr) {
        param = HARPOON_RELEASE;
      }
      return 0;
    }
    case EMSG_TOUCH: {
      ClassEntity* toucher = Linked(this, other);
      if (toucher != nullptr && (toucher->flags & ENTITY_HARMFUL) != 0 && param < HARPOON_RELEASE)
        param = HARPOON_RELEASE;
      return 0;
    }
    default:
      return 0;
  }

  if ((param == HARPOON_FLYING || param == HARPOON_STUCK) && rope == nullptr) param = HARPOON_RELEASE;
  switch (param) {
    case HARPOON_FLYING: {
      int64_t y = newY;
      int32_t speed = work1;
      for (uint32_t i = 0; i < elapsed; ++i) {
        if (speed < kHarpoonMaxSpeed) ++speed;
        y -= speed / 8;
      }
      work1 = speed;
      newY = Wrap(y);
      // Without a ceiling it would fly on for ever and, still counted as
      // out, lock the weapon: past the level's top it lets go.
      if (BoxBottom(*this) < 0) param = HARPOON_RELEASE;
      break;
    }
    case HARPOON_STUCK: {
      ClassEntity* anchor = Linked(this, value2);
      const bool held = anchor != nullptr && (anchor->flags & ENTITY_SOLID) != 0;
      if (held) {
        value1 += elapsed;
        if (value1 < kHarpoonShakeMs) {
          const uint32_t r = behave::Math(mainData).Rand();
          newX = Wrap(static_cast<int64_t>(homeX) + static_cast<int32_t>(r & 511) - 1);
        } else {
          newX = homeX;
        }
      }
      const int32_t drift = BoxCentreX(*rope) - BoxCentreX(*this);
      if (!held || drift > kRopeDriftPixels || drift < -kRopeDriftPixels) param = HARPOON_RELEASE;
      break;
    }
    case HARPOON_DONE:
      if (rope != nullptr) rope->Destroy();
      Destroy();
      break;
    case HARPOON_RELEASE:
      if (rope != nullptr && rope->param < ROPE_RELEASE) rope->param = ROPE_RELEASE;
      Release(*this);
      break;
    case HARPOON_FALLING:
      FallAway(*this, elapsed, -16, 10);
      break;
    default:
      break;
  }
  return 0;
}

uint32_t ClassEntity::WMoveRope(int32_t*, uint32_t elapsed, uint8_t message, uint32_t) {
  if (message != EMSG_FRAME) return 0;
  // Segments are counted by the rope's height: a record with none is refused.
  if (height == 0) {
    Destroy();
    return 0;
  }
  ClassEntity* harpoon = Linked(this, value3, WEAPON_HARPOON);
  switch (param) {
    case ROPE_RISING: {
      if (harpoon == nullptr) {
        param = ROPE_DETACHED;
        break;
      }
      // Its top at the harpoon's bottom, to the 1/256 pixel: the rise speed
      // is the harpoon's own. No time (a time stop) gives no speed.
      const int32_t before = newY;
      const int64_t bottom = harpoon->newY + (static_cast<int64_t>(harpoon->height) * harpoon->tilesY -
                                              harpoon->Info().insetBottom) * 256;
      newY = Wrap(bottom - static_cast<int64_t>(Info().insetTop) * 256);
      if (elapsed != 0) work2 = Wrap((static_cast<int64_t>(before) - newY) / elapsed);
      // Segments hanging down to the base, as many as fit, at most the
      // maximum and never more than the 8-bit count holds.
      int64_t count = (static_cast<int64_t>(homeY) - newY) / 256 / height + 1;
      if (count > static_cast<int64_t>(value0)) count = value0;
      if (count > 255) count = 255;
      if (count < 0) count = 0;
      tilesY = static_cast<uint8_t>(count);
      break;
    }
    case ROPE_DETACHED:
      // Rising for ever above the level, or standing where it was left
      // without rising, it would hold its slot for good: it ends above the
      // level's top, and one that does not rise falls away.
      if (work2 <= 0) {
        param = ROPE_RELEASE;
        break;
      }
      newY = Wrap(static_cast<int64_t>(y) - static_cast<int64_t>(work2) * elapsed);
      if (BoxBottom(*this) < 0) Destroy();
      break;
    case ROPE_STAYING:
      value1 += elapsed;
      if (value1 < value2 && harpoon != nullptr) {
        newX = Wrap((static_cast<int64_t>(BoxCentreX(*harpoon)) - static_cast<int64_t>(width) * tilesX / 2) * 256);
        break;
      }
      work1 = Wrap(static_cast<int64_t>(work1) + elapsed);
      while (work1 >= static_cast<int32_t>(kRopeSegmentMs)) {
        work1 -= kRopeSegmentMs;
        if (tilesY <= 1) {
          Destroy();
          return 0;
        }
        --tilesY;
      }
      break;
    case ROPE_RELEASE:
      if (harpoon != nullptr && harpoon->param < HARPOON_RELEASE) harpoon->param = HARPOON_RELEASE;
      Release(*this);
      break;
    case ROPE_FALLING:
      FallAway(*this, elapsed, 16, 20);
      break;
    default:
      break;
  }
  return 0;
}

uint32_t ClassEntity::WMoveSword(int32_t*, uint32_t, uint8_t message, uint32_t) {
  if (message != EMSG_FRAME) return 0;
  ClassEntity* owner = FiringOwner(this);
  if (owner == nullptr) {
    Destroy();
    return 0;
  }
  // The swing round the owner's centre, 4 pixels up, for facing left; the
  // right is its mirror.
  static const int32_t kOffsets[][2] = {{28, -16}, {4, -28}, {-12, -28}, {-24, -12}, {-28, 0}};
  constexpr uint32_t kLast = sizeof kOffsets / sizeof kOffsets[0] - 1;
  const uint32_t facing = param != 0 ? 1 : 0;
  // The frame is facing x 12 plus the animation's index: the base holds the
  // first part, the animation clock the second, so the index counts once.
  frameBase = facing * 12;
  const uint32_t index = frameTime != 0 ? aniClock / frameTime : 0;
  if (index >= frameCount) {
    TransForm();
    return 0;
  }
  const int32_t* offset = kOffsets[index < kLast ? index : kLast];
  const int32_t dx = facing != 0 ? -offset[0] : offset[0];
  // Round where the owner stands: its move this frame is only the floor probe.
  CentreAt(*this, owner->CentreX() + dx, owner->CentreY() - 4 + offset[1]);
  return 0;
}

uint32_t ClassEntity::WMoveGun(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t) {
  if (message != EMSG_FRAME) return 0;
  ClassPlayer& player = *mainData->player;
  if (work2 == 0) {  // first frame: the first seed leaves at once
    work2 = 1;
    value1 = kGunShot;
  }
  ClassEntity* owner = FiringOwner(this);
  if (owner == nullptr) {
    Destroy();
    return 0;
  }
  if (player.noFireTimer != 0) {  // no firing now: the hero stops
    owner->param = HERO_GROUND;
    owner->value3 = 0;
    Destroy();
    return 0;
  }
  CentreAt(*this, owner->CentreX(), owner->CentreY() - 24);
  if (behave::Key(keys, GK_C_FIRE) == 0) {
    Destroy();
    return 0;
  }
  const bool unlimited = behave::CheatOn(mainData, behave::CHEAT_SEEDS);
  if (player.seeds != 0 || unlimited) value1 += 4 * elapsed;
  const int32_t cx = NewCentreX(*this), cy = NewCentreY(*this);
  while (value1 >= kGunShot) {
    value1 -= kGunShot;
    if (player.seeds != 0 || unlimited)
      CreateAt(cx + (frameBase != 0 ? 2 : -2), cy - 12, WEAPON_SEED, 0);
    else
      CreateAt(cx, cy, WEAPON_PUFF, 0);  // and the clock stands
  }
  return 0;
}

#define VOSTREL_WEAPON_WRAPPER(wrapper, member)                                                        \
  uint32_t wrapper(void* entity, int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param) { \
    return static_cast<ClassEntity*>(entity)->member(keys, elapsed, message & 255, param);            \
  }
VOSTREL_WEAPON_WRAPPER(WWEntityRope, WMoveRope)
VOSTREL_WEAPON_WRAPPER(WWEntitySword, WMoveSword)
VOSTREL_WEAPON_WRAPPER(WWEntityGun, WMoveGun)
VOSTREL_WEAPON_WRAPPER(WWEntityHarpoon, WMoveHarpoon)
#undef VOSTREL_WEAPON_WRAPPER
