// The bouncers' behaviour, script 38: bouncing under gravity, turning at
// walls and at the level's ends, popping on a weapon's touch into two
// children, debris, a burst and the carried item. The words are listed in
// game/behave_bouncers.h.
#include "game/behave_bouncers.h"

#include "game/behave_util.h"
#include "game/behave_weapons.h"
#include "game/entity_scripts.h"
#include "game/player.h"

using behave::Linked;
using behave::Wrap;

namespace {

// Levels come from creation params 0-15 (0-3); a record's negative param
// makes the word wrap to billions, and the per-ms fall would then run for
// ever. Bounded here.
constexpr uint32_t kMaxLevel = 15;
// The fall runs one pass per pending ms. A step brings at most 122 (a 32 ms
// slice at level 15); a record's pending word may hold billions, which would
// hold the frame for seconds: the fall of one second is all it gets.
constexpr int64_t kMaxPendingMs = 1000;

constexpr uint16_t kSwordPopCard = 4;  // the card the fifth sword pop of a ghost hands out
constexpr uint8_t kCardDone = ClassPlayer::kCardDone;
constexpr uint16_t kCardType = 55;
constexpr uint16_t kWeaponBurstScore = 233, kChainScore = 3, kGhostScore = 234, kSwordScore = 231;

struct DEBRIS {
  uint16_t first, last;  // bouncer types
  uint16_t type;
  uint8_t count;
  int32_t params[4];
};
const DEBRIS kDebris[] = {
    {143, 145, 249, 4, {512, 1536, 2560, 3584}}, {140, 142, 258, 3, {0, 1, 2, 0}},
    {137, 139, 260, 2, {0, 2, 0, 0}},            {125, 133, 261, 2, {0, 2, 0, 0}},
    {134, 136, 262, 4, {340, 1700, 2380, 3740}}, {146, 146, 262, 4, {340, 1700, 2380, 3740}},
};

int32_t Magnitude(int32_t h) { return h < 0 ? Wrap(-static_cast<int64_t>(h)) : h; }

void Bounce(ClassEntity& e, uint32_t ms) {
  const ClassPlayer& player = *e.mainData->player;
  const uint32_t level = e.value1 < kMaxLevel ? e.value1 : kMaxLevel;
  // Level L runs L/6 faster: t ms of movement for e ms of time.
  const uint32_t sum = static_cast<uint32_t>(e.homeX) + ms;
  const int64_t t = ms + static_cast<int64_t>(level) * (sum / 6);
  e.homeX = static_cast<int32_t>(sum % 6);
  e.homeY = Wrap(static_cast<int64_t>(e.homeY) + ms);
  e.newX = Wrap(e.x + t * e.work1 * 16);
  int64_t y = e.newY;
  int32_t v = e.work2;
  int64_t pending = static_cast<int64_t>(e.value3) + t;
  if (pending > kMaxPendingMs) pending = kMaxPendingMs;
  for (; pending > 0; --pending) {
    v = Wrap(static_cast<int64_t>(v) + 1);
    y += static_cast<int64_t>(v / 50) * 4;
  }
  e.value3 = 0;
  e.work2 = v;
  e.newY = Wrap(y);

  if ((e.flags & ENTITY_HARMFUL) != 0) {  // the level's ends turn it
    const int64_t half = e.width / 2;
    const int64_t leftEnd = -half * 256, rightEnd = (static_cast<int64_t>(player.levelWidth) * 16 - half) * 256;
    if (e.newX < leftEnd && e.work1 < 0) {
      e.newX = Wrap(leftEnd);
      e.work1 = Magnitude(e.work1);
    } else if (e.newX > rightEnd && e.work1 > 0) {
      e.newX = Wrap(rightEnd);
      e.work1 = -Magnitude(e.work1);
    }
  }
  const int64_t bottom = (static_cast<int64_t>(player.levelHeight) * 16 + e.height / 2) * 256;
  if (e.newY > bottom) e.Destroy();  // fell out of the level
}

void Pop(ClassEntity& e) {
  ClassPlayer& player = *e.mainData->player;
  const int32_t cx = e.CentreX(), cy = e.CentreY();
  const bool slashed = e.param == BOUNCER_SLASHED;
  const int32_t level = static_cast<int32_t>(e.value1 < kMaxLevel ? e.value1 : kMaxLevel);

  for (const DEBRIS& d : kDebris)
    if (e.type >= d.first && e.type <= d.last)
      for (uint32_t i = 0; i < d.count; ++i) e.CreateAt(cx, cy, d.type, d.params[i]);

  const uint16_t child = e.Info().transformType;
  if (child == kGhost && !slashed) {
    e.CreateAt(cx, cy, WEAPON_BURST, 0);
  } else if (child == kGhost) {
    e.CreateAt(cx, cy, kGhost, level * 4 + 2);
    e.CreateAt(cx, cy, kGhost, level * 4 + 3);
    uint8_t& card = player.cards[kSwordPopCard];
    if (card < 5) {
      ++card;
      if (card == 5) {
        e.CreateAt(cx, cy, kCardType, kSwordPopCard);
        card = kCardDone;
      }
    }
  } else if (child != 0) {
    const int32_t d = slashed ? 2 : 0;
    const int32_t half = e.mainData->entityInfo[child < kEntityInfoCount ? child : 0].width / 2;
    const uint16_t first = e.CreateAt(cx - half, cy, child, level * 4 + d);
    const uint16_t second = e.CreateAt(cx + half, cy, child, level * 4 + d + 1);
    if (!slashed && e.value2 != 0) {  // the children know the floor it found
      for (uint16_t s : {first, second}) {
        if (s == kNoSlot) continue;
        e.slots[s].value2 = e.value2;
        e.slots[s].targetY = e.targetY;
      }
    }
  }

  behave::PlaySfx(e.mainData, e.Info().transformSound);
  uint16_t burst;
  if (!slashed)
    burst = child == WEAPON_BURST ? kWeaponBurstScore : kChainScore;
  else
    burst = child == kGhost ? kGhostScore : kSwordScore;
  e.CreateAt(cx, cy, burst, 0);
  if (e.transformType != 0) e.CreateAt(cx, cy, e.transformType, static_cast<int32_t>(e.param2));
  if (!slashed && player.gameType == GAME_INSTANT && player.letter == INSTANT_ENDURANCE && player.cards[0] == 0)
    player.cards[0] = 1;  // the time card (handed out under 10 s)
  e.Destroy();
}

void Hit(ClassEntity& e, uint32_t slot) {
  ClassEntity* weapon = Linked(&e, slot);
  if (weapon == nullptr || (weapon->flags & ENTITY_WEAPON) == 0) return;
  e.param = weapon->type == WEAPON_SWORD ? BOUNCER_SLASHED : BOUNCER_POPPED;
  weapon->flags &= static_cast<uint16_t>(~ENTITY_HARMFUL);
  if (weapon->type == WEAPON_SEED || weapon->type == WEAPON_BURST)
    weapon->TransForm();
  else if (weapon->type == WEAPON_ROPE && weapon->param <= ROPE_STAYING)
    weapon->param = ROPE_RELEASE;
}

void Contact(ClassEntity& e, uint8_t message, uint32_t slot) {
  ClassEntity* other = behave::SolidOther(&e, slot);
  if (other == nullptr) return;
  int32_t& v = e.work2;
  switch (message) {
    case EMSG_TOP:
      behave::PutTop(e, behave::BoxBottom(*other));
      if (v <= 0) v = Wrap(-static_cast<int64_t>(v) / 2);
      break;
    case EMSG_BOTTOM: {
      if (v < 0) break;
      const int32_t top = behave::BoxTop(*other);
      behave::PutBottom(e, top);
      const int32_t floor = Wrap(static_cast<int64_t>(top) * 256);
      if (e.value2 == 0 || floor > e.targetY) {  // the lowest floor so far
        e.value2 = 1;
        e.targetY = floor;
      }
      v = -Bouncer_BounceSpeed(v, Wrap(static_cast<int64_t>(e.targetY) - floor));
      break;
    }
    case EMSG_LEFT:
      behave::PutLeft(e, behave::BoxRight(*other));
      e.work1 = Magnitude(e.work1);
      break;
    case EMSG_RIGHT:
      behave::PutRight(e, behave::BoxLeft(*other));
      e.work1 = -Magnitude(e.work1);
      break;
    default:
      break;
  }
}

}  // namespace

int32_t Bouncer_BounceSpeed(int32_t v, int32_t rise) {
  int64_t s = static_cast<int64_t>(v) - 40;
  if (s > kBouncerMaxSpeed) s = kBouncerMaxSpeed;
  const int64_t fromFloor = kBouncerFloorSpeed - static_cast<int64_t>(rise) / 48;
  if (s < fromFloor) s = fromFloor;
  if (s < kBouncerMinSpeed) s = kBouncerMinSpeed;
  return static_cast<int32_t>(s);
}

uint32_t ClassEntity::BMoveBouncer(int32_t*, uint32_t elapsed, uint8_t message, uint32_t other) {
  switch (message) {
    case EMSG_FRAME:
      if (param == BOUNCER_BOUNCING)
        Bounce(*this, elapsed);
      else if (param == BOUNCER_POPPED || param == BOUNCER_SLASHED)
        Pop(*this);
      break;
    case EMSG_TOUCH:
      Hit(*this, other);
      break;
    case EMSG_TOP:
    case EMSG_BOTTOM:
    case EMSG_LEFT:
    case EMSG_RIGHT:
      Contact(*this, message, other);
      break;
    default:
      break;
  }
  return 0;
}

uint32_t WBEntityBouncer(void* entity, int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param) {
  static_cast<ClassEntity*>(entity)->BMoveBouncer(keys, elapsed, message & 255, param);
  return 0;
}
