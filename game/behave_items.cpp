// Scripts 20 to 24: the items and shows of a level and of the island map.
// Each wrapper forwards the message's low byte to its member; all answer 0.
// e is the elapsed ms of the step.
//
// Words used: the state word s = param; v = work1 (scores, power-ups); the
// base and target positions = homeX/homeY, targetX/targetY; the bounce
// count = value2 (scores) or value1 (power-ups); the age = value3; the
// per-type word w = value0. The show spawner keeps its clock in value3, its
// step or volley count in work2 and the wait before its next volley in
// value2; the particle stream its age in value3, its particle clock in work2
// and its particle count in value2; a resting power-up its probe in work2.
#include "game/behave_motion.h"
#include "game/entity_scripts.h"

using behave::Math;
using behave::Player;
using behave::Wrap;

namespace {

// A spawner makes at most this many entities a step, whatever a long step
// or a damaged word asks (there are no more slots anyway).
constexpr uint32_t kMaxMadePerStep = kEntitySlots;

// Show states of the special spawner.
constexpr int32_t kShowColumns = -2;
constexpr int32_t kShowFireworks = -4;
constexpr int32_t kShowSparksFromCentre = -1;

// A resting power-up's probe word.
enum : int32_t { PUP_FLYING = 0, PUP_HELD = 1, PUP_PROBING = 2 };

// Item intro states.
constexpr int32_t kIntroFlying = 5;  // 5 to 8: on the way in
constexpr int32_t kIntroPlaced = 10;

void LightColumns(ClassEntity* e, uint32_t elapsed) {
  e->value3 += elapsed;
  for (uint32_t made = 0; e->value3 >= 60 && made < kMaxMadePerStep; ++made) {
    e->value3 -= 60;
    ++e->work2;
    const uint32_t n = static_cast<uint32_t>(e->work2);
    if ((n % 8 < 4) != (n % 2 == 0)) continue;  // even steps first, then odd ones
    e->Spawn(226, 2304, 0, static_cast<int32_t>(n % 4) * 60, 1, 1, 0, 0);
    e->Spawn(227, 2304, 0, static_cast<int32_t>((n + 1) % 4) * 60 + 28, 1, 1, 0, 0);
  }
  if (e->value3 >= 60) e->value3 %= 60;
}

void FireworksVolleys(ClassEntity* e, uint32_t elapsed) {
  e->value3 += elapsed;
  for (uint32_t made = 0; made < kMaxMadePerStep; ++made) {
    if (e->work2 != 0) {  // the first volley goes at once, the others after their wait
      if (e->value3 < e->value2) return;
      e->value3 -= e->value2;
    } else {
      e->value3 = 0;
    }
    const int32_t x = 90 + static_cast<int32_t>(Math(e).Rand() % 180);
    const uint32_t r = Math(e).Rand();
    const uint32_t k = e->work2 % 2 == 0 ? r % 5 : 5 + r % 3;
    for (uint32_t i = 0; i < 32; ++i) {
      const int32_t delay = static_cast<int32_t>(Math(e).Rand() & 127);
      e->CreateAt(x, 240, 1, delay, 259, static_cast<int32_t>(32 * k + i));
    }
    e->value2 = 768 + 80 * k;
    ++e->work2;
  }
  // At the limit the time owed is let go, as the other spawners do: a long
  // step must not make full volleys for many steps after it.
  if (e->value2 > 0) e->value3 %= e->value2;
}

void Sparks(ClassEntity* e, uint32_t elapsed) {
  e->value3 += elapsed;
  for (uint32_t made = 0; e->value3 >= 100 && made < kMaxMadePerStep; ++made) {
    e->value3 -= 100;
    const int32_t angle = 3840 + static_cast<int32_t>(Math(e).Rand() & 511);
    int32_t dx = 0;
    if (e->param != kShowSparksFromCentre) dx = static_cast<int32_t>(Math(e).Rand() & 3) * 6 - 12;
    e->Spawn(225, angle, dx, 0, 1, 1, 0, 0);
  }
  if (e->value3 >= 100) e->value3 %= 100;
}

// One particle of a stream: an ember on three steps of four, a puff of
// smoke on the fourth; both made by the caller at the given angle.
uint16_t StreamParticle(ClassEntity* e) {
  ++e->value2;
  return e->value2 % 4 == 0 ? 243 : 245;
}

// Stream states 2 and 3 take turns: each runs for the second half of its
// own 16384 ms, after a quiet 1025 ms of every 8192.
bool StreamOn(int32_t state, uint32_t age) {
  switch (state) {
    case 0:
    case 1:
      return true;
    case 2:
    case 3:
      return age % 8192 >= 1025 && (age + 8192u * static_cast<uint32_t>(state)) % 16384 < 8192;
    default:
      return false;
  }
}

// Power-ups fly sideways by sin(s) at a fixed speed: 16.5 x sin / 16384
// units a ms, the average of the frame-shaped rule over a 32 ms slice.
int32_t SidewaysStep(ClassEntity* e, uint32_t elapsed) {
  const int64_t sine = Math(e).Sin(static_cast<uint32_t>(e->param));
  return Wrap(static_cast<int64_t>(elapsed) * 33 * sine / 32768);
}

}  // namespace

uint32_t ClassEntity::AMoveSpawnSpecial(int32_t*, uint32_t elapsed, uint8_t message, uint32_t) {
  if (message != EMSG_FRAME) return 0;
  if (param == kShowColumns)
    LightColumns(this, elapsed);
  else if (param == kShowFireworks)
    FireworksVolleys(this, elapsed);
  else
    Sparks(this, elapsed);
  return 0;
}

uint32_t ClassEntity::AMoveScore(int32_t*, uint32_t elapsed, uint8_t message, uint32_t) {
  if (message != EMSG_FRAME) return 0;
  work1 = Wrap(static_cast<int64_t>(work1) + elapsed);
  if (param == 0) {
    newY = Wrap(static_cast<int64_t>(y) + 4 * static_cast<int64_t>(work1));
    const int32_t floor = Wrap(static_cast<int64_t>(homeY) + 8 * 256);
    if (newY > floor) {
      newY = floor;
      work1 = Wrap(-(static_cast<int64_t>(work1) + 1) / 2);
      ++value2;
      if (value2 >= 4) {  // off to one side, speeding up from rest
        param = 1 + static_cast<int32_t>(Math(this).Rand() & 1);
        work1 = 0;
      }
    }
  } else if (param == 1 || param == 2) {
    const int64_t step = 4 * static_cast<int64_t>(work1);
    newX = Wrap(static_cast<int64_t>(x) + (param == 1 ? -step : step));
  }
  return 0;
}

uint32_t ClassEntity::AMovePupBounce(int32_t*, uint32_t elapsed, uint8_t message, uint32_t other) {
  if (message == EMSG_FRAME) {
    value3 += elapsed;
    if (value0 == 2) {  // a dropped power-up lasts 7680 ms, blinking at the end
      if (value3 >= 7680) {
        Destroy();
        return 0;
      }
      if (value3 >= 6528) {
        if ((value3 / 96) % 2 != 0)
          effectFlags |= EFFECT_OPACITY;
        else
          effectFlags &= static_cast<uint8_t>(~EFFECT_OPACITY);
      }
    }
    if (work2 == PUP_HELD) {  // resting: probe 4 pixels down; a solid answers
      work2 = PUP_PROBING;
      newY = Wrap(static_cast<int64_t>(y) + 1024);
      return 0;
    }
    if (work2 == PUP_PROBING) work2 = PUP_FLYING;  // nothing held it: it falls again
    newY = Wrap(static_cast<int64_t>(y) + behave::FallDistance(work1, elapsed, 0, 32, 800));
    newX = Wrap(static_cast<int64_t>(x) + SidewaysStep(this, elapsed));
    behave::FreeBelowLevel(this);
    return 0;
  }
  if (message != EMSG_BOTTOM) return 0;
  ClassEntity* solid = behave::Linked(this, other);
  if (solid == nullptr || (solid->flags & ENTITY_SOLID) == 0) return 0;
  if (work2 == PUP_FLYING && work1 < 0) return 0;  // still rising
  behave::PutOnTop(this, *solid);
  behave::Ride(this, *solid);
  if (work2 != PUP_FLYING) {
    work2 = PUP_HELD;
    return 0;
  }
  const uint32_t bounces = value0 != 0 ? 8 : 1;
  if (value1 < bounces) {
    if (value0 != 0 && work1 < 160) value1 = 7;  // too slow to bounce on
    work1 = -work1 / 2;
    ++value1;
  } else {
    work1 = 0;
    work2 = PUP_HELD;
  }
  return 0;
}

uint32_t ClassEntity::AMoveItemIntro(int32_t*, uint32_t elapsed, uint8_t message, uint32_t other) {
  if (message == EMSG_TOUCH) {
    ClassEntity* toucher = behave::Linked(this, other);
    if (param != kIntroPlaced || toucher == nullptr || toucher->type != 100 || toucher->param == 36) return 0;
    if (value0 == 1) {
      ClassPlayer& player = Player(this);
      if (player.collected < 255) ++player.collected;
      Spawn(252, 0, -8, -8, 2, 2, 0, 0);
    }
    TransForm();
    return 0;
  }
  if (message != EMSG_FRAME) return 0;
  if (param >= 1 && param <= 4) {  // first frame: start just outside the view
    const ClassPlayer& player = Player(this);
    targetX = homeX;
    targetY = homeY;
    if (param == 1) y = Wrap(static_cast<int64_t>(player.scrollY) - static_cast<int64_t>(height) * 256);
    if (param == 2) y = Wrap(static_cast<int64_t>(player.scrollY) + 240 * 256);
    if (param == 3) x = Wrap(static_cast<int64_t>(player.scrollX) - static_cast<int64_t>(width) * 256);
    if (param == 4) x = Wrap(static_cast<int64_t>(player.scrollX) + 320 * 256);
    newX = x;
    newY = y;
    param += 4;
  } else if (param >= kIntroFlying && param <= 8) {
    if (x == targetX && y == targetY) {
      param = kIntroPlaced;
    } else {
      const int64_t dx = static_cast<int64_t>(targetX) - x, dy = static_cast<int64_t>(targetY) - y;
      int64_t speed = ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy)) / 512;
      if (speed < 1) speed = 1;
      if (speed > 40) speed = 40;
      const int64_t step = speed * elapsed * 4;
      behave::Toward(x, targetX, step, newX);
      behave::Toward(y, targetY, step, newY);
    }
  }
  if (param >= 6) flags &= static_cast<uint16_t>(~ENTITY_BLINK);
  return 0;
}

uint32_t ClassEntity::AMoveStreamFire(int32_t*, uint32_t elapsed, uint8_t message, uint32_t) {
  if (message != EMSG_FRAME) return 0;
  value3 += elapsed;
  if (param == 0 && value3 >= 6000) {
    Destroy();
    return 0;
  }
  if (!StreamOn(param, value3)) return 0;
  work2 = Wrap(static_cast<int64_t>(work2) + elapsed);
  for (uint32_t made = 0; work2 >= 128 && made < kMaxMadePerStep; ++made) {
    const uint16_t type = StreamParticle(this);
    work2 -= type == 243 ? 128 : 96;
    if (param != 0) {
      const int32_t angle = 4128 - static_cast<int32_t>(Math(this).Rand() & 63);
      Spawn(type, angle, 0, 0, 1, 1, 0, 0);
    } else {  // two streams, leaning apart from either side of the centre
      const int32_t left = 3816 - static_cast<int32_t>(Math(this).Rand() & 63);
      Spawn(type, left, -8, 0, 1, 1, 0, 0);
      const int32_t right = 280 + static_cast<int32_t>(Math(this).Rand() & 63);
      Spawn(type, right, 8, 0, 1, 1, 0, 0);
    }
  }
  if (work2 >= 128) work2 %= 128;
  return 0;
}

VOSTREL_BEHAVIOUR_WRAPPER(WAEntitySpawnSpecial, AMoveSpawnSpecial)
VOSTREL_BEHAVIOUR_WRAPPER(WAEntityScore, AMoveScore)
VOSTREL_BEHAVIOUR_WRAPPER(WAEntityPupBounce, AMovePupBounce)
VOSTREL_BEHAVIOUR_WRAPPER(WAEntityItemIntro, AMoveItemIntro)
VOSTREL_BEHAVIOUR_WRAPPER(WAEntityStreamFire, AMoveStreamFire)
