// Scripts 54 and 55: moving platforms and switch blocks. Each wrapper
// forwards the message's low byte to its member; both answer 0. e is the
// elapsed ms of the step.
//
// Platform words: the mode = param; the base position = homeX/homeY; the
// range R = value3 (param2 x 128 + 64 units: param2 half-pixels and a
// quarter pixel); the angle = value1 and its remainder = value2; the fall
// speed = work1; the shake clock = work2. Every straight motion runs at 8
// units (1/32 pixel) a ms and stops exactly on its limit, where it turns.
//
// Switch words: the state = param (0 resting, 2 falling); the probe word =
// work2; the shown frame = frameBase; value0 0 for a switch that sets the
// level's switch state, non-zero for one that clears it; the fall speed =
// work1. A switch flips when the hero stands on it (its top meets the hero's
// feet), and only while it shows its raised frame.
#include <limits>

#include "game/behave_motion.h"
#include "game/entity_scripts.h"

using behave::Math;
using behave::Player;
using behave::Wrap;

namespace {

constexpr int32_t kPlatformSpeed = 8;  // units a ms
constexpr int32_t kNoCap = std::numeric_limits<int32_t>::max();

// Platform modes.
enum : int32_t {
  PLAT_UP = 1,
  PLAT_DOWN = 2,
  PLAT_LEFT = 3,
  PLAT_RIGHT = 4,
  PLAT_UPLEFT = 5,
  PLAT_DOWNRIGHT = 6,
  PLAT_UPRIGHT = 7,
  PLAT_DOWNLEFT = 8,
  PLAT_CIRCLE_CW = 9,
  PLAT_CIRCLE_CCW = 10,
  PLAT_ARC_CW = 11,
  PLAT_ARC_CCW = 12,
  PLAT_CRUMBLE_WAIT = 13,
  PLAT_CRUMBLE_SHAKE = 14,
  PLAT_CRUMBLE_FALL = 15,
  PLAT_SQUARE_CW = 20,   // 20 to 23
  PLAT_SQUARE_CCW = 24,  // 24 to 27
};
constexpr uint32_t kShakeMs = 750;

enum : int32_t { SWITCH_RESTING = 0, SWITCH_FALLING = 2 };
// Types the switch state shows and hides.
enum : uint16_t { BLOCK_ON = 182, BLOCK_OFF = 183, SWITCH_ON = 184, SWITCH_OFF = 185 };

// Both axes toward their limits (the diagonal modes); true once both stand.
bool TowardBoth(ClassEntity* e, int64_t limitX, int64_t limitY, int64_t step) {
  const bool atX = behave::Toward(e->x, limitX, step, e->newX);
  const bool atY = behave::Toward(e->y, limitY, step, e->newY);
  return atX && atY;
}

// The square modes: which axis each side runs along, toward which corner
// (in units of R from the base), and the mode that follows.
struct SQUARESIDE {
  bool horizontal;
  int32_t sign;
  int32_t next;
};
const SQUARESIDE kSquareSides[8] = {
    {true, 1, 21},  {false, 1, 22}, {true, -1, 23}, {false, -1, 20},  // clockwise
    {true, -1, 25}, {false, 1, 26}, {true, 1, 27},  {false, -1, 24},  // anticlockwise
};

// Circles and arcs: the angle turns at about the same speed along the path
// whatever the radius; the remainder keeps what a step did not use.
void TurnAngle(ClassEntity* e, uint32_t elapsed, int64_t range, bool forward) {
  const int64_t divisor = range / 32 + 1;
  const int64_t remainder = static_cast<int64_t>(e->value2) + 160 * static_cast<int64_t>(elapsed);
  const int64_t turn = remainder / divisor;
  e->value2 = static_cast<uint32_t>(remainder % divisor);
  const int64_t angle = static_cast<int64_t>(e->value1) + (forward ? turn : -turn);
  e->value1 = static_cast<uint32_t>(angle & 4095);
}

// R x (trig / 64) / 1024: a 16.16 sine or cosine scaled to the range.
int64_t Scaled(int64_t range, int32_t trig) { return range * (trig / 64) / 1024; }

// Every switch and switched block of the level shows the switch state.
void ShowSwitchState(ClassEntity* slots, uint8_t state) {
  for (uint32_t i = 0; i < kEntitySlots; ++i) {
    ClassEntity& e = slots[i];
    bool solid = false;
    switch (e.type) {
      case SWITCH_ON:
        e.frameBase = state == 1 ? 0 : 1;
        continue;
      case SWITCH_OFF:
        e.frameBase = state == 1 ? 1 : 0;
        continue;
      case BLOCK_ON:
        solid = state == 1;
        break;
      case BLOCK_OFF:
        solid = state == 0;
        break;
      default:
        continue;
    }
    if (solid) {
      e.flags |= ENTITY_SOLID;
      e.effectFlags &= static_cast<uint8_t>(~EFFECT_OPACITY);
    } else {
      e.flags &= static_cast<uint16_t>(~ENTITY_SOLID);
      e.effectFlags |= EFFECT_OPACITY;
    }
  }
}

}  // namespace

uint32_t ClassEntity::OMovePlatform(int32_t*, uint32_t elapsed, uint8_t message, uint32_t other) {
  if (message == EMSG_TOP) {  // the hero stepped on a crumbling platform
    ClassEntity* rider = behave::Linked(this, other);
    if (param == PLAT_CRUMBLE_WAIT && rider != nullptr && (rider->flags & ENTITY_HERO) != 0) {
      param = PLAT_CRUMBLE_SHAKE;
      work2 = 0;
    }
    return 0;
  }
  if (message != EMSG_FRAME) return 0;
  value3 = param2 * 128u + 64u;
  const int64_t range = value3;
  const int64_t step = static_cast<int64_t>(kPlatformSpeed) * elapsed;
  const int64_t left = static_cast<int64_t>(homeX) - range, right = static_cast<int64_t>(homeX) + range;
  const int64_t top = static_cast<int64_t>(homeY) - range, bottom = static_cast<int64_t>(homeY) + range;
  switch (param) {
    case PLAT_UP:
      if (behave::Toward(y, top, step, newY)) param = PLAT_DOWN;
      break;
    case PLAT_DOWN:
      if (behave::Toward(y, bottom, step, newY)) param = PLAT_UP;
      break;
    case PLAT_LEFT:
      if (behave::Toward(x, left, step, newX)) param = PLAT_RIGHT;
      break;
    case PLAT_RIGHT:
      if (behave::Toward(x, right, step, newX)) param = PLAT_LEFT;
      break;
    case PLAT_UPLEFT:
      if (TowardBoth(this, left, top, step)) param = PLAT_DOWNRIGHT;
      break;
    case PLAT_DOWNRIGHT:
      if (TowardBoth(this, right, bottom, step)) param = PLAT_UPLEFT;
      break;
    case PLAT_UPRIGHT:
      if (TowardBoth(this, right, top, step)) param = PLAT_DOWNLEFT;
      break;
    case PLAT_DOWNLEFT:
      if (TowardBoth(this, left, bottom, step)) param = PLAT_UPRIGHT;
      break;
    case PLAT_CIRCLE_CW:
    case PLAT_CIRCLE_CCW:
    case PLAT_ARC_CW:
    case PLAT_ARC_CCW: {
      TurnAngle(this, elapsed, range, param == PLAT_CIRCLE_CW || param == PLAT_ARC_CW);
      const int32_t sine = Math(this).Sin(value1), cosine = Math(this).Cos(value1);
      newX = Wrap(homeX + Scaled(range, sine));
      if (param <= PLAT_CIRCLE_CCW)
        newY = Wrap(homeY - Scaled(range, cosine));
      else
        newY = Wrap(homeY + Scaled(range, cosine < 0 ? -cosine : cosine));
      break;
    }
    case PLAT_CRUMBLE_SHAKE:
      work2 = Wrap(static_cast<int64_t>(work2) + elapsed);
      newY = Wrap(static_cast<int64_t>(homeY) + ((work2 / 64) % 2 == 0 ? -256 : 256));
      if (static_cast<uint32_t>(work2) >= kShakeMs) {
        param = PLAT_CRUMBLE_FALL;
        work1 = 0;
      }
      break;
    case PLAT_CRUMBLE_FALL:
      newY = Wrap(static_cast<int64_t>(y) + behave::FallDistance(work1, elapsed, 1, 16, kNoCap));
      behave::FreeBelowLevel(this);  // fallen for good: its slot is free again
      break;
    default:
      if (param >= PLAT_SQUARE_CW && param < PLAT_SQUARE_CCW + 4) {
        const SQUARESIDE& side = kSquareSides[param - PLAT_SQUARE_CW];
        const bool reached = side.horizontal ? behave::Toward(x, homeX + side.sign * range, step, newX)
                                             : behave::Toward(y, homeY + side.sign * range, step, newY);
        if (reached) param = side.next;
      }
      break;  // 13 waits; other modes stand
  }
  return 0;
}

uint32_t ClassEntity::OMoveSwitch(int32_t*, uint32_t elapsed, uint8_t message, uint32_t other) {
  ClassEntity* party = behave::Linked(this, other);
  switch (message) {
    case EMSG_FRAME:
      if (param == SWITCH_RESTING) {
        if (work2 == 0) {  // probe 4 pixels down; a solid below answers with message 5
          newY = Wrap(static_cast<int64_t>(y) + 1024);
          work2 = 1;
        } else {
          param = SWITCH_FALLING;
          work1 = 0;  // every fall starts from rest
        }
      } else if (param == SWITCH_FALLING) {
        newY = Wrap(static_cast<int64_t>(y) + behave::FallDistance(work1, elapsed, 1, 20, kNoCap));
        behave::FreeBelowLevel(this);
      }
      break;
    case EMSG_BOTTOM:  // landed on, or still standing on, a solid
      if ((param != SWITCH_RESTING && param != SWITCH_FALLING) || party == nullptr ||
          (party->flags & ENTITY_SOLID) == 0)
        break;
      behave::PutOnTop(this, *party);
      work2 = 0;
      param = SWITCH_RESTING;
      behave::Ride(this, *party);
      break;
    case EMSG_TOP:  // the hero stands on it
      if (frameBase == 0 || party == nullptr || (party->flags & ENTITY_HERO) == 0) break;
      Player(this).switchState = value0 != 0 ? 0 : 1;
      ShowSwitchState(slots, Player(this).switchState);
      break;
    default:
      break;
  }
  return 0;
}

VOSTREL_BEHAVIOUR_WRAPPER(WOEntityPlatform, OMovePlatform)
VOSTREL_BEHAVIOUR_WRAPPER(WOEntitySwitch, OMoveSwitch)
