// Scripts 40 and 41: the head creature, whose defeat ends its level, and
// the spike it calls up out of the ground. Both wrappers forward the
// message's low byte; both answer 0. e is the elapsed ms of the step.
//
// Head words: the phase = param; the phase clock = work1; the particle
// clock = work2; the step counter = value2 (particles of the rain and storm
// phases; the ms of dying); the cooldown = targetX; the pose = value1; the
// base position = homeX/homeY; the hero's slot = value3. Its hit points,
// their maximum, the defeat and the hit cooldown live in the player.
//
// Spike words: the state = param; the wait timer = value1; the rises so far
// = value2; the base y = homeY; the hero's slot = value3.
//
// A stored slot word is checked before it is used: it may hold anything the
// entity record gave it at creation.
#include "game/behave_motion.h"
#include "game/entity_scripts.h"

using behave::Math;
using behave::Player;
using behave::Wrap;

namespace {

enum : int32_t {
  HEAD_IDLE = 0,
  HEAD_SPIT_LEFT = 1,
  HEAD_SPIT_RIGHT = 2,
  HEAD_VOLLEY_LEFT = 3,
  HEAD_VOLLEY_RIGHT = 4,
  HEAD_HURT = 5,
  HEAD_SUMMON = 6,
  HEAD_GLANCE_LEFT = 7,
  HEAD_GLANCE_RIGHT = 8,
  HEAD_RAIN_CALL = 9,
  HEAD_RAIN = 10,
  HEAD_STORM = 11,
  HEAD_DYING = 12,
  HEAD_BEATEN = 13,
};

// Entity types the head makes or moves.
enum : uint16_t {
  T_FIRESTREAM = 14,
  T_SPIKE = 121,
  T_WING = 123,
  T_BODY = 124,
  T_BIG_BOUNCER = 143,
  T_SMALL_BOUNCER = 145,
  T_FLOOR_FIRST = 191,
  T_FLOOR_LAST = 193,
  T_SMOKE = 243,
  T_EMBER = 245,
  T_FLASH = 247,
  T_STORM_FLASH = 248,
  T_HARPOON = 75,
  T_ROPE = 76,
  T_SWORD = 78,
  T_SEED = 79,
};

// Sound effects.
enum : uint32_t {
  SFX_SNORT = 16,
  SFX_SUMMON = 17,
  SFX_SPIT = 18,
  SFX_STORM = 19,
  SFX_RAIN = 20,
  SFX_HIT = 21,
  SFX_ROAR = 22,
};

constexpr uint32_t kIdleMs = 1500;
constexpr uint32_t kHitCooldownMs = 6000;
constexpr uint32_t kDyingMs = 10000;
constexpr uint32_t kRetracting = 3;  // harpoon state word: let go

// The pose of each phase (13 keeps what it had).
constexpr int32_t kPose[HEAD_BEATEN] = {0, 2, 3, 2, 3, 1, 0, 2, 3, 0, 1, 1, 1};

// How far the dying head and its parts sit below their base, 24.8: a shake
// of 0 or 2 pixels every 64 ms, then sinking at 4 and from 4000 ms 8 units
// a ms.
int64_t DyingDrop(uint32_t t) {
  if (t < 1280) return (t / 64) % 2 != 0 ? 512 : 0;
  if (t < 4000) return 4 * static_cast<int64_t>(t - 1280);
  return 4 * 2720 + 8 * static_cast<int64_t>(t - 4000);
}

// True when the clock passes mark in this step.
bool Passes(uint32_t before, uint32_t after, uint32_t mark) { return before < mark && after >= mark; }

class Head {
 public:
  explicit Head(ClassEntity* e) : e_(e), player_(Player(e)) {}

  void Frame(uint32_t elapsed) {
    hero_ = behave::KeepHero(e_, e_->value3);
    e_->value3 = hero_;
    e_->targetX = e_->targetX > static_cast<int32_t>(elapsed) ? e_->targetX - static_cast<int32_t>(elapsed) : 0;
    player_.bossCooldown = player_.bossCooldown > elapsed ? player_.bossCooldown - elapsed : 0;
    if (e_->param == HEAD_BEATEN || e_->param < 0 || e_->param > HEAD_BEATEN) return;  // at rest for good
    const uint32_t before = static_cast<uint32_t>(e_->work1);
    const uint32_t after = before + elapsed;
    e_->work1 = static_cast<int32_t>(after);
    Step(before, after);
    if (e_->param == HEAD_BEATEN) return;
    if (e_->param == HEAD_DYING) e_->value2 += elapsed;
    Pose();
    if (e_->param == HEAD_DYING) SinkParts();
    Particles(elapsed);
  }

  void Touched(uint32_t other) {
    ClassEntity* weapon = behave::Linked(e_, other);
    const int32_t phase = e_->param;
    if (player_.bossCooldown != 0 || phase == HEAD_HURT || phase == HEAD_RAIN_CALL || phase == HEAD_RAIN ||
        phase == HEAD_DYING || phase == HEAD_BEATEN || weapon == nullptr || (weapon->flags & ENTITY_WEAPON) == 0 ||
        weapon->type == T_ROPE)
      return;
    if (player_.bossHealth > 2) behave::PlaySfx(e_->mainData, SFX_HIT);
    if (player_.bossHealth == 0) {
      behave::PlaySfx(e_->mainData, SFX_HIT);
      Enter(HEAD_DYING);
      e_->work2 = 0;
      e_->value2 = 0;
    } else {
      Enter(HEAD_HURT);
      e_->work2 = 0;
      --player_.bossHealth;
      player_.bossCooldown = kHitCooldownMs;
    }
    if (weapon->type == T_SEED) {
      weapon->TransForm();
    } else if (weapon->type == T_HARPOON && weapon->param < static_cast<int32_t>(kRetracting)) {
      weapon->param = kRetracting;
    }
  }

 private:
  void Enter(int32_t phase) {
    e_->param = phase;
    e_->work1 = 0;
  }
  bool HalfBeaten() const { return 2u * player_.bossHealth <= player_.bossHealthMax; }

  // The head's box now, pixels.
  int32_t Left() const { return e_->newX >> 8; }
  int32_t Right() const { return Left() + e_->width; }
  int32_t Bottom() const { return (e_->newY >> 8) + e_->height; }
  int32_t CentreX() const { return Left() + e_->width / 2; }
  int32_t HeroCentreX() const { return e_->slots[hero_].CentreX(); }

  uint16_t Make(int32_t cx, int32_t cy, uint16_t type, int32_t param) { return e_->CreateAt(cx, cy, type, param); }
  int32_t Height(uint16_t type) const { return e_->mainData->entityInfo[type].height; }
  int32_t Above(uint16_t type) const { return -Height(type); }

  void Step(uint32_t before, uint32_t after) {
    const int32_t w = player_.levelWidth, h = player_.levelHeight;
    switch (e_->param) {
      case HEAD_IDLE:
        if (after >= kIdleMs) Choose();
        break;
      case HEAD_SPIT_LEFT:
      case HEAD_SPIT_RIGHT:
        if (Passes(before, after, 750)) {
          const bool left = e_->param == HEAD_SPIT_LEFT;
          Make(left ? Left() + 12 : Right() - 12, Bottom(), T_BIG_BOUNCER, left ? 0 : 1);
        }
        if (after >= 2200) Enter(HEAD_IDLE);
        break;
      case HEAD_VOLLEY_LEFT:
      case HEAD_VOLLEY_RIGHT: {
        const bool left = e_->param == HEAD_VOLLEY_LEFT;
        for (uint32_t mark : {750u, 1050u, 1350u, 1650u})
          if (Passes(before, after, mark)) Make(left ? Left() + 8 : Right() - 8, Bottom(), T_SMALL_BOUNCER, left ? 0 : 1);
        if (after >= 2500) Enter(HEAD_IDLE);
        break;
      }
      case HEAD_HURT:
        if (player_.bossHealth < 2) {
          Enter(HEAD_RAIN);
          behave::PlaySfx(e_->mainData, SFX_RAIN);
        } else if (after >= 2500) {
          Enter(HEAD_RAIN_CALL);
          behave::PlaySfx(e_->mainData, SFX_ROAR);
        }
        break;
      case HEAD_SUMMON:
        if (before == 0 && after > 0) {  // once, as the phase's time begins
          if (e_->targetX == 0 && HalfBeaten()) {
            Make(w * 8, h * 16 + 64, T_FIRESTREAM, 0);
            e_->targetX = 6000;
            behave::PlaySfx(e_->mainData, SFX_SUMMON);
          } else {
            behave::PlaySfx(e_->mainData, SFX_SNORT);
          }
        }
        if (after >= 2500) Enter(HEAD_IDLE);
        break;
      case HEAD_GLANCE_LEFT:
      case HEAD_GLANCE_RIGHT:
        if (after >= 4000) Enter(HEAD_IDLE);
        break;
      case HEAD_RAIN_CALL:
        if (before == 0 && after > 0 && e_->targetX == 0 && HalfBeaten()) {
          // A level narrower than three tiles leaves no room to choose from.
          const int32_t span = w * 16 - 32;
          const uint32_t r = Math(e_).Rand();
          const int32_t x = 32 + (span > 0 ? static_cast<int32_t>(r % static_cast<uint32_t>(span)) : 0);
          Make(x, h * 16 + Height(T_SPIKE) / 2, T_SPIKE, 0);
          e_->targetX = 16000;
        }
        if (after >= 2500) Enter(HEAD_IDLE);
        break;
      case HEAD_RAIN:
        if (after >= 2500) {
          Make(w * 12, Above(T_BIG_BOUNCER), T_BIG_BOUNCER, 0);
          if (player_.bossHealth == 0) Make(w * 16, Above(T_BIG_BOUNCER), T_BIG_BOUNCER, 0);
          e_->targetX = 5000;
          Enter(HEAD_RAIN_CALL);
          behave::PlaySfx(e_->mainData, SFX_ROAR);
        }
        break;
      case HEAD_STORM:
        if (after >= 2500) {
          Make(w * 4, Above(T_SMALL_BOUNCER), T_SMALL_BOUNCER, 0);
          Make(w * 6, Above(T_SMALL_BOUNCER), T_SMALL_BOUNCER, 0);
          Make(w * 10, Above(T_SMALL_BOUNCER), T_SMALL_BOUNCER, 1);
          Make(w * 12, Above(T_SMALL_BOUNCER), T_SMALL_BOUNCER, 1);
          e_->targetX = 2000;
          Enter(HEAD_IDLE);
        }
        break;
      case HEAD_DYING:
        if (after >= kDyingMs) {
          player_.bossDefeated = 1;
          Enter(HEAD_BEATEN);
        }
        break;
      default:
        break;
    }
  }

  // The next attack after an idle spell; every draw of the generator in
  // the order the tests of the rules read.
  void Choose() {
    const uint32_t bouncers = player_.bouncerCount;
    bool stormTried = false;
    if (4u * player_.bossHealth <= player_.bossHealthMax) {
      const uint32_t r = Math(e_).Rand();
      if ((r & 3) == 0 && e_->targetX == 0) {
        if (bouncers <= 1) {
          Enter(HEAD_STORM);
          behave::PlaySfx(e_->mainData, SFX_STORM);
          return;
        }
        stormTried = true;  // too many bouncers: go on at the third rule
      }
    }
    if (!stormTried && bouncers < 2) {
      const uint32_t r = Math(e_).Rand();
      if ((r & 3) == 0) return Spit();
    }
    if (bouncers == 0) {
      const uint32_t r = Math(e_).Rand();
      if ((r & 1) == 0) return Spit();
    }
    Glance();
  }

  void Glance() {
    int32_t phase;
    if (hero_ != kNoSlot) {
      const int32_t dx = HeroCentreX() - CentreX();
      phase = (dx < 0 ? -dx : dx) <= 64 ? HEAD_SUMMON : dx < 0 ? HEAD_GLANCE_LEFT : HEAD_GLANCE_RIGHT;
    } else {
      phase = HEAD_SUMMON + static_cast<int32_t>(Math(e_).Rand() % 3);
    }
    Enter(phase);
    if (phase != HEAD_SUMMON) behave::PlaySfx(e_->mainData, SFX_SNORT);
  }

  void Spit() {
    int32_t side;
    if (hero_ != kNoSlot) {
      side = HeroCentreX() < CentreX() ? 1 : 2;
    } else {
      side = 1 + static_cast<int32_t>(Math(e_).Rand() & 1);
    }
    const uint32_t r = Math(e_).Rand();
    Enter(side + 2 * static_cast<int32_t>(r & 1));
    behave::PlaySfx(e_->mainData, SFX_SPIT);
  }

  // The pose picks the sheet cell, the size and where it sits from the base:
  // 1 roars 40 pixels up and 14 left, 2 looks left 16 pixels left, 3 looks
  // right 24 pixels right; 2 and 3 come from two cells right and are 8
  // pixels narrower; 1 to 3 are 8 pixels shorter; odd poses show frame 1.
  void Pose() {
    static const int32_t kShiftX[4] = {0, -14, -16, 24};
    static const int32_t kShiftY[4] = {0, -40, 0, 0};
    const int32_t pose = kPose[e_->param];
    const ENTITYINFO& info = e_->Info();
    e_->value1 = static_cast<uint32_t>(pose);
    const bool side = pose >= 2;
    e_->sheetX = static_cast<int16_t>(info.sheetX + (side ? 2 * info.width : 0));
    e_->width = static_cast<uint16_t>(info.width - (side ? 8 : 0));
    e_->height = static_cast<uint16_t>(info.height - (pose != 0 ? 8 : 0));
    e_->frameBase = static_cast<uint32_t>(pose % 2);
    int64_t drop = 0;
    if (e_->param == HEAD_DYING) drop = DyingDrop(e_->value2);
    e_->newX = Wrap(static_cast<int64_t>(e_->homeX) + kShiftX[pose] * 256);
    e_->newY = Wrap(static_cast<int64_t>(e_->homeY) + kShiftY[pose] * 256 + drop);
  }

  // The body, the wings and the raised floor under the head sink with it.
  void SinkParts() {
    const int64_t drop = DyingDrop(e_->value2);
    for (uint32_t i = 0; i < kEntitySlots; ++i) {
      ClassEntity& part = e_->slots[i];
      const bool floor = part.type >= T_FLOOR_FIRST && part.type <= T_FLOOR_LAST && part.param == 1;
      if (floor || part.type == T_WING || part.type == T_BODY) part.newY = Wrap(part.homeY + drop);
    }
  }

  void Emit(uint16_t type, int32_t cx, int32_t cy, int32_t angle) { Make(cx, cy, type, angle); }

  // Every period ms of the particle clock while on; true for each particle
  // due in this step, one call at a time.
  bool Due(uint32_t elapsed, uint32_t period, uint32_t& made) {
    if (made == 0) e_->work2 = Wrap(static_cast<int64_t>(e_->work2) + elapsed);
    if (e_->work2 < static_cast<int32_t>(period) || made >= kEntitySlots) return false;
    e_->work2 -= static_cast<int32_t>(period);
    ++made;
    return true;
  }

  void Particles(uint32_t elapsed) {
    const int32_t phase = e_->param;
    const uint32_t clock = static_cast<uint32_t>(e_->work1);
    uint32_t made = 0;
    switch (phase) {
      case HEAD_SPIT_LEFT:
      case HEAD_SPIT_RIGHT:
      case HEAD_VOLLEY_LEFT:
      case HEAD_VOLLEY_RIGHT: {
        if (clock >= 1500) break;
        const bool left = phase % 2 == 1;
        const int32_t in = e_->width / 4 + 8;
        while (Due(elapsed, 128, made)) {
          const uint32_t r = Math(e_).Rand() % 384;
          const int32_t angle = left ? 2368 + static_cast<int32_t>(r) : 1728 - static_cast<int32_t>(r);
          Emit(T_SMOKE, left ? Left() + in : Right() - in, Bottom() - 16, angle);
        }
        break;
      }
      case HEAD_SUMMON:
      case HEAD_RAIN_CALL:
        while (Due(elapsed, 128, made)) {
          const int32_t angle = 1792 + static_cast<int32_t>(Math(e_).Rand() & 511);
          const uint16_t type = Math(e_).Rand() % 3 != 0 ? T_SMOKE : T_EMBER;
          Emit(type, CentreX(), Bottom() - 8, angle);
        }
        break;
      case HEAD_HURT:
      case HEAD_DYING:
        if (phase == HEAD_HURT && clock >= 1500) break;
        while (Due(elapsed, 160, made)) Emit(T_SMOKE, CentreX() + 16, Bottom() - 32, RoarAngle());
        break;
      case HEAD_RAIN:
      case HEAD_STORM:
        if (clock >= 2000) break;
        while (Due(elapsed, 160, made)) {
          const uint32_t step = ++e_->value2;
          Emit(step % 4 == 0 ? T_SMOKE : T_EMBER, CentreX() + 16, Bottom() - 32, RoarAngle());
          const bool flash = phase == HEAD_RAIN && ((step == 10 && player_.bossHealth != 0) || step == 18);
          const bool storm = phase == HEAD_STORM && (step == 5 || step == 9 || step == 13 || step == 17);
          if (flash || storm) Emit(flash ? T_FLASH : T_STORM_FLASH, CentreX() + 16, Bottom() - 48, 0);
        }
        break;
      default:
        break;
    }
  }

  // Nearly straight up.
  int32_t RoarAngle() { return 3936 + static_cast<int32_t>(Math(e_).Rand() % 320); }

  ClassEntity* e_;
  ClassPlayer& player_;
  uint16_t hero_ = kNoSlot;
};

enum : int32_t { SPIKE_AIM = 0, SPIKE_RISE = 1, SPIKE_WAIT = 2, SPIKE_SINK = 3, SPIKE_FALL = 4 };
constexpr int64_t kSpikeHeight = 80 * 256;
constexpr uint32_t kSpikeRises = 3;

}  // namespace

uint32_t ClassEntity::DMoveHead(int32_t*, uint32_t elapsed, uint8_t message, uint32_t other) {
  Head head(this);
  if (message == EMSG_FRAME) head.Frame(elapsed);
  if (message == EMSG_TOUCH) head.Touched(other);
  return 0;
}

uint32_t ClassEntity::DMoveTail(int32_t*, uint32_t elapsed, uint8_t message, uint32_t other) {
  if (message == EMSG_TOUCH) {
    ClassEntity* weapon = behave::Linked(this, other);
    if (weapon != nullptr && weapon->type == T_SWORD && param >= SPIKE_AIM && param <= SPIKE_SINK) {
      behave::PlaySfx(this->mainData, Info().spare[0]);  // its hit sound
      param = SPIKE_FALL;
    }
    return 0;
  }
  if (message != EMSG_FRAME) return 0;
  switch (param) {
    case SPIKE_AIM: {
      const uint16_t hero = behave::KeepHero(this, value3);
      value3 = hero;
      if (hero != kNoSlot) newX = Wrap((static_cast<int64_t>(slots[hero].CentreX()) - width / 2) * 256);
      param = SPIKE_RISE;
      break;
    }
    case SPIKE_RISE:
      if (behave::Toward(y, static_cast<int64_t>(homeY) - kSpikeHeight, 8 * static_cast<int64_t>(elapsed), newY)) {
        param = SPIKE_WAIT;
        value1 = 0;
      }
      break;
    case SPIKE_WAIT:
      value1 += elapsed;
      if (value1 >= 1000) param = SPIKE_SINK;
      break;
    case SPIKE_SINK:
      if (behave::Toward(y, homeY, 16 * static_cast<int64_t>(elapsed), newY)) {
        if (++value2 >= kSpikeRises) {
          Destroy();
        } else {
          param = SPIKE_AIM;
        }
      }
      break;
    case SPIKE_FALL:
      newY = Wrap(static_cast<int64_t>(y) + 24 * static_cast<int64_t>(elapsed));
      break;
    default:
      break;
  }
  return 0;
}

VOSTREL_BEHAVIOUR_WRAPPER(WDEntityHead, DMoveHead)
VOSTREL_BEHAVIOUR_WRAPPER(WDEntityTail, DMoveTail)
