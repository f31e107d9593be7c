// The hero's behaviour (script 30) and the player's resets, weapon choice
// and cell draw. The play loop calls the behaviour once a step with the
// step's game ms e (message 1); the collision passes send it touches
// (message 3) and box contacts (4-7). The words it keeps are listed in
// game/behave_hero.h.
#include "game/behave_hero.h"

#include <cstring>

#include "game/behave_util.h"
#include "game/behave_weapons.h"
#include "game/entity_scripts.h"
#include "game/level.h"
#include "game/player.h"

using behave::BoxBottom;
using behave::BoxCentreX;
using behave::BoxTop;
using behave::CheatOn;
using behave::Key;
using behave::Linked;
using behave::PlaySfx;
using behave::Wrap;

// --- The player -------------------------------------------------------------

namespace {

constexpr uint16_t kItemIntroScript = 23;

constexpr uint32_t kLevels = 50;
constexpr uint32_t kLocations = 5;
constexpr uint32_t kLevelsPerLocation = 10;
constexpr uint8_t kOpen = 250;  // progress: open; above it, gold
constexpr uint8_t kCheatHarpoonPower = 4;
constexpr uint8_t kAdventureSeeds = 3;
constexpr uint8_t kInstantSeeds = 20;
constexpr uint8_t kStartLives = 2;

enum : uint8_t { WEAPON_CHOICE_HARPOON = 0, WEAPON_CHOICE_GUN = 1, WEAPON_CHOICE_SWORD = 2 };

void RaiseTo(uint8_t& byte, uint8_t least) {
  if (byte < least) byte = least;
}

}  // namespace

void ClassPlayer::InitReset(MAINDATA* data) {
  uint8_t* cfg = data->config;
  cheater = 0;
  for (uint32_t i = 0; i < kCards; ++i) cards[i] = cfg[CFG_CHEAT_UNLOCKED + i] != 0 ? kCardDone : 0;
  if (cards[behave::CHEAT_SPECIAL] == 0) {
    uint32_t gold = 0;
    for (uint32_t i = 0; i < kLevels; ++i) gold += cfg[CFG_LEVEL_PROGRESS + i] > kOpen ? 1 : 0;
    cards[behave::CHEAT_SPECIAL] = gold == kLevels ? 1 : 0;
  }
  bool anyCheat = false;
  for (uint32_t i = 0; i < behave::kCheats; ++i) anyCheat = anyCheat || CheatOn(data, i);
  if (anyCheat) {
    cheater = 1;
    for (uint8_t& card : cards) card = kCardDone;
  }
  // The first location and the first level of every location are always open.
  RaiseTo(cfg[CFG_LOCATION_PROGRESS], kOpen);
  for (uint32_t l = 0; l < kLocations; ++l) RaiseTo(cfg[CFG_LEVEL_PROGRESS + l * kLevelsPerLocation], kOpen);

  hasSword = powerHarpoon = weapon = 0;
  harpoonPower = 1;
  protectTimer = carryScore = score = levelDone = instantCounter = 0;
  seeds = gameType == GAME_INSTANT ? kInstantSeeds : kAdventureSeeds;
  lives = kStartLives;
  if (CheatOn(data, behave::CHEAT_POWERHARPOON)) {
    harpoonPower = kCheatHarpoonPower;
    powerHarpoon = 1;
  }
  if (CheatOn(data, behave::CHEAT_SWORD)) hasSword = 1;
  special = CheatOn(data, behave::CHEAT_SPECIAL) ? 1 : 0;
}

void ClassPlayer::DeathReset(MAINDATA* data) {
  std::memset(powerUps, 0, sizeof powerUps);
  heroLost = 0;
  protectTimer = kProtectMs;
  std::memset(powerTimers, 0, sizeof powerTimers);
  noFireTimer = 0;
  if (!CheatOn(data, behave::CHEAT_POWERHARPOON)) {
    harpoonPower = 1;
    powerHarpoon = 0;
  }
  if (!CheatOn(data, behave::CHEAT_SWORD)) hasSword = 0;
  // The loop takes a life only while one is left; a call with none must not
  // wrap the count to 255.
  if (!CheatOn(data, behave::CHEAT_LIVES) && lives > 0) --lives;
  if (CheatOn(data, behave::CHEAT_SPECIAL))
    protectTimer *= 2;
  else
    special = 0;
  if (weapon == WEAPON_CHOICE_SWORD && hasSword == 0) weapon = WEAPON_CHOICE_HARPOON;
}

void ClassPlayer::NextWeapon() {
  weapon = static_cast<uint8_t>((weapon + 1) % 3);
  if (weapon == WEAPON_CHOICE_SWORD && hasSword == 0) weapon = WEAPON_CHOICE_HARPOON;
}

void ClassPlayer::PreviousWeapon() {
  weapon = static_cast<uint8_t>((weapon + 2) % 3);
  if (weapon == WEAPON_CHOICE_SWORD && hasSword == 0) weapon = WEAPON_CHOICE_GUN;
}

uint8_t ClassPlayer::GetRowPup(MAINDATA* data) {
  uint32_t empty = 0;
  for (uint8_t cell : cells) empty += cell == 0 ? 1 : 0;
  if (empty == 0) return kNoCell;
  uint32_t k = behave::Math(data).Rand() % empty;
  for (uint32_t i = 0; i < kCells; ++i) {
    if (cells[i] != 0) continue;
    if (k == 0) return static_cast<uint8_t>(i);
    --k;
  }
  return kNoCell;
}

uint32_t Hero_TimeStopAfterPickup(uint32_t timeStop) {
  if (timeStop < 2000) return 8000 - timeStop;  // during the speed-up: the same rate on the slow-down
  if (timeStop < 6000) return 6000;             // during the standstill: from its start
  return timeStop;
}

// --- The hero ---------------------------------------------------------------

namespace {

// The hero's words, named.
struct Hero {
  ClassEntity& e;
  ClassPlayer& player;
  const int32_t* keys;
  int32_t& state;
  int32_t& h;
  int32_t& v;
  uint32_t& facing;
  uint32_t& clock;
  uint32_t& aux;
  int32_t& fire;
  int32_t& r;

  Hero(ClassEntity& entity, const int32_t* k)
      : e(entity),
        player(*entity.mainData->player),
        keys(k),
        state(entity.param),
        h(entity.work1),
        v(entity.work2),
        facing(entity.value1),
        clock(entity.value2),
        aux(entity.value3),
        fire(entity.targetX),
        r(entity.homeY) {}

  bool Held(uint32_t key) const { return Key(keys, key) != 0; }
  bool Pressed(uint32_t key) const { return Key(keys, key) == 1; }
  void Frame(uint32_t frame) { e.frameBase = frame; }
  void Sound(uint32_t id) { PlaySfx(e.mainData, id); }
  void JumpSound() {
    const uint32_t r2 = behave::Math(e.mainData).Rand();
    Sound(SFX_JUMP + (r2 & 1));
  }

  // Starts falling from where it is.
  void Fall() {
    state = HERO_AIR;
    v = 0;
    r = e.y;
    clock = 0;
  }
  void LetGo() {
    Fall();
    h = 0;
  }
  void Hurt() {
    h = kHeroHopSpeed;
    state = HERO_HURT;
    Sound(SFX_HURT);
  }

  void Blink();
  void MapWalk(uint32_t e);
  void Steer(uint32_t e, bool onGround);
  void Ground(uint32_t e);
  void Air(uint32_t e);
  void Ladder(uint32_t e);
  void Firing(uint32_t e);
  void Falling(uint32_t e);
  void Cheer(uint32_t e);
  void TakeLadder(int32_t began);
  void Jump();
  void Fire();
  void KeepInLevel();
  void WeaponKeys();
  void Touched(uint32_t slot);
  bool ClimbsDownThrough(const ClassEntity& floor);
  void Contact(uint8_t message, uint32_t slot);
};

void Hero::Blink() {
  const uint32_t t = player.protectTimer;
  const bool shown = t != 0 && !(t < 500 && t % 192 < 96);
  if (shown)
    e.effectFlags |= EFFECT_OPACITY;
  else
    e.effectFlags &= static_cast<uint8_t>(~EFFECT_OPACITY);
}

// States below 32, on the island map: walks in a straight line to the target.
void Hero::MapWalk(uint32_t ms) {
  int32_t& walked = e.work1;
  int32_t& duration = e.work2;
  if (aux != 0) {
    e.homeX = e.x;
    e.homeY = e.y;
    facing = e.targetX < e.x ? 0 : 1;
    walked = 0;
    const int64_t dx = static_cast<int64_t>(e.targetX) - e.homeX, dy = static_cast<int64_t>(e.targetY) - e.homeY;
    duration = Wrap(((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy)) / 64);
    aux = 0;
  }
  if (state > HERO_STAND) {
    walked = Wrap(static_cast<int64_t>(walked) + ms);
    if (duration > 0 && walked <= duration) {
      e.newX = Wrap(e.homeX + (static_cast<int64_t>(e.targetX) - e.homeX) * walked / duration);
      e.newY = Wrap(e.homeY + (static_cast<int64_t>(e.targetY) - e.homeY) * walked / duration);
    } else {  // arrived (a walk of no length arrives at once)
      e.newX = e.targetX;
      e.newY = e.targetY;
      state = HERO_STAND;
    }
  }
  clock += ms;
  Frame(state == HERO_STAND ? facing + 30 : ((clock / 64) & 7) + facing * 8);
}

// Left and right: speed up by e a ms, brake at twice that, coast to a stop.
void Hero::Steer(uint32_t ms, bool onGround) {
  const int32_t step = static_cast<int32_t>(ms);
  if (Held(GK_C_LEFT)) {
    if (h > 0) h -= step;
    h -= step;
  } else if (Held(GK_C_RIGHT)) {
    if (h < 0) h += step;
    h += step;
  } else if (h < step && h > -step) {
    h = 0;
  } else {
    h += h > 0 ? -step : step;
  }
  if (h > kHeroMaxSpeed) h = kHeroMaxSpeed;
  if (h < -kHeroMaxSpeed) h = -kHeroMaxSpeed;
  if (h < 0) facing = 0;
  if (h > 0) facing = 1;
  if (onGround) clock = h != 0 ? clock + ms : 0;
  e.newX = Wrap(e.x + static_cast<int64_t>(h) * ms / 8);
}

void Hero::Ground(uint32_t ms) {
  player.doubleJumped = 0;
  if (aux == 0) {
    aux = 1;
    v = h = 0;
    clock = 0;
  }
  if (v != 0) {  // last frame's probe found no floor
    Fall();
    return;
  }
  Steer(ms, true);
  Frame(h != 0 ? ((clock / 64) & 7) + facing * 8 : facing + 30);
  e.newY = Wrap(static_cast<int64_t>(e.y) + kHeroProbe);
  v = 1;
}

void Hero::Air(uint32_t ms) {
  if (player.special != 0 && player.doubleJumped == 0 && Pressed(GK_C_JUMP)) {
    player.doubleJumped = 1;
    clock = 0;
    r = Wrap(static_cast<int64_t>(e.y) - kHeroProbe);
    e.newY = e.y;
    v = kHeroJumpSpeed;
    JumpSound();
  }
  Steer(ms, false);
  if (v < 0) {  // rising: slower the nearer the top, 45 pixels above r
    v = Wrap((static_cast<int64_t>(r) - e.y) / 192 - 60);
    if (v >= 0) r = e.y;
    e.newY = Wrap(e.y + static_cast<int64_t>(v) * ms * 16 / 6);
    Frame((clock / 80 < 2 ? clock / 80 : 2) + facing * 3 + 24);
    clock += ms;
  } else {  // falling: faster the further below r, at most 100 units a ms
    if (v == 0) v = 1;
    if (e.y > r) v = Wrap((static_cast<int64_t>(e.y) - r) / 128);
    v += 20;
    if (v > 100) v = 100;
    e.newY = Wrap(e.y + static_cast<int64_t>(v) * ms);
    Frame(facing * 3 + 26);
  }
  if (Pressed(GK_C_FIRE)) fire = 1;
  if (!Held(GK_C_FIRE)) fire = 0;
}

// The climbable entity that carries the climb on past the ladder's top
// (bottom): on the same vertical line, joining the ladder (its bottom at or
// below the ladder's top, its top at or above the ladder's bottom: touching
// or overlapping) and reaching higher (lower). Of several, the nearest: the
// one whose bottom (top) lies nearest the end the hero is leaving by; slot
// order breaks a tie. A ladder further along the column across a gap is not
// taken, or the hero would climb through the air to it. A ladder that only
// touches this one's bottom from below is not above it: taken at the top,
// the climb would turn back and forth between the two and carry the hero up
// into the air.
ClassEntity* NextLadder(ClassEntity& e, const ClassEntity& ladder, bool above) {
  const int32_t top = BoxTop(ladder), bottom = BoxBottom(ladder);
  ClassEntity* nearest = nullptr;
  int32_t nearestOverlap = 0;
  for (uint32_t i = 0; i < kEntitySlots; ++i) {
    ClassEntity& o = e.slots[i];
    if (&o == &ladder || o.type == 0 || (o.flags & ENTITY_CLIMBABLE) == 0) continue;
    if (BoxCentreX(o) != BoxCentreX(ladder)) continue;
    // How far it reaches back past the end: 0 touching, negative a gap.
    int32_t overlap;
    if (above) {
      if (BoxTop(o) >= top) continue;
      overlap = BoxBottom(o) - top;
    } else {
      if (BoxBottom(o) <= bottom) continue;
      overlap = bottom - BoxTop(o);
    }
    if (overlap < 0) continue;
    if (nearest == nullptr || overlap < nearestOverlap) {
      nearest = &o;
      nearestOverlap = overlap;
    }
  }
  return nearest;
}

void Hero::Ladder(uint32_t ms) {
  player.doubleJumped = 0;
  if (CheatOn(e.mainData, behave::CHEAT_SPECIAL)) ms = ms * 3 / 2;
  // The ladder slot is a stored word: a ladder freed or replaced since lets
  // the hero go instead of being read.
  ClassEntity* ladder = Linked(&e, aux);
  if (ladder == nullptr || (ladder->flags & ENTITY_CLIMBABLE) == 0) {
    LetGo();
    return;
  }
  const int64_t step = 20 * static_cast<int64_t>(ms);
  if (Held(GK_C_UP)) {
    e.newY = Wrap(e.y - step);
    const int32_t top = BoxTop(*ladder), feet = BoxBottom(e);
    const bool open = ladder->param != 0;  // climbed to its very top
    if (top < feet - 20 || (open && top < feet)) {
      clock += ms;
    } else if ((ladder->flags & ENTITY_SOLID) == 0 && !open) {
      ClassEntity* above = NextLadder(e, *ladder, true);
      if (above != nullptr)
        aux = above->slot;
      else
        behave::PutBottom(e, top + 20);
    } else {  // steps off the top
      behave::PutBottom(e, top - 4);
      state = HERO_AIR;
      h = v = 0;
      clock = 0;
      r = e.newY;
    }
  } else if (Held(GK_C_DOWN)) {
    e.newY = Wrap(e.y + step);
    clock -= ms;
    if (BoxTop(e) > BoxBottom(*ladder)) {
      ClassEntity* below = NextLadder(e, *ladder, false);
      if (below != nullptr)
        aux = below->slot;
      else
        behave::PutTop(e, BoxBottom(*ladder));
    }
  } else if (!Held(GK_C_LEFT) && !Held(GK_C_RIGHT)) {
    v = 0;
  } else {
    v = Wrap(static_cast<int64_t>(v) + ms);
    if (v > 99) LetGo();
  }
  Frame(((clock / 64) & 7) + 16);
}

void Hero::Firing(uint32_t ms) {
  if (v != 0) {
    Fall();
    aux = 0;
    return;
  }
  bool done = false;
  switch (player.weapon) {
    case WEAPON_CHOICE_HARPOON:
      clock += ms;
      Frame(facing + 32);
      done = clock > 95;
      break;
    case WEAPON_CHOICE_GUN:
      Frame(facing + 32);
      done = !Held(GK_C_FIRE);
      break;
    case WEAPON_CHOICE_SWORD:
      clock += ms;
      if (clock <= 319) {
        Frame(clock / 64 + facing * 8 + 35);
      } else {
        Frame(facing * 8 + 39);
        done = true;
      }
      break;
    default:  // no such weapon: nothing to wait for
      done = true;
      break;
  }
  if (done) {
    state = HERO_GROUND;
    aux = 0;
  }
  e.newY = Wrap(static_cast<int64_t>(e.y) + kHeroProbe);
  v = 1;
}

void Hero::Falling(uint32_t ms) {
  e.flags &= static_cast<uint16_t>(~ENTITY_HERO);
  Frame(34);
  player.protectTimer = 0;
  int64_t y = e.newY;
  for (uint32_t i = 0; i < ms; ++i) {
    y += h / 2;
    if (h < kHeroHurtMaxFall) ++h;
  }
  e.newY = Wrap(y);
  if (static_cast<int64_t>(e.newY) - 256 * static_cast<int64_t>(e.Info().insetTop) >
      static_cast<int64_t>(player.scrollY) + 65536)
    e.TransForm();  // into its transform type: the loop sees the life lost
}

void Hero::Cheer(uint32_t ms) {
  if (aux == 0) {
    aux = 1;
    Sound(SFX_COMPLETE);
  }
  player.protectTimer = 0;
  player.levelDone += ms;
  clock += ms;
  Frame(clock < 128 ? facing * 2 + 40 : 41);
}

// On the ground or in the air since the frame began: a hero that has just
// stepped off or let go of a ladder does not take it again in that frame.
void Hero::TakeLadder(int32_t began) {
  // A finished level has made the hero let go of its ladder to celebrate: a
  // held Up must not take it again (the tally waits for the celebration).
  if (player.levelDone != 0) return;
  const bool free = (began == HERO_GROUND || began == HERO_AIR) && (state == HERO_GROUND || state == HERO_AIR);
  if (!free || Held(GK_C_LEFT) || Held(GK_C_RIGHT)) return;
  const bool up = Held(GK_C_UP);
  const bool down = !up && Held(GK_C_DOWN) && state == HERO_GROUND;
  if (!up && !down) return;
  // The hero's box where it stood when the frame began (not 4 pixels into
  // the floor, where the ground probe put it).
  const int32_t left = (e.x >> 8) + e.Info().insetLeft;
  const int32_t right = (e.x >> 8) + static_cast<int32_t>(e.width) * e.tilesX - e.Info().insetRight;
  const int32_t top = (e.y >> 8) + e.Info().insetTop;
  const int32_t feet = (e.y >> 8) + static_cast<int32_t>(e.height) * e.tilesY - e.Info().insetBottom;
  const int32_t centre = (left + right) / 2;
  for (uint32_t i = 0; i < kEntitySlots; ++i) {
    ClassEntity& o = e.slots[i];
    if (&o == &e || o.type == 0 || (o.flags & ENTITY_CLIMBABLE) == 0) continue;
    const int32_t dx = BoxCentreX(o) - centre;
    if (dx > 12 || dx < -12) continue;
    const int32_t otherTop = BoxTop(o);
    bool takes;
    if (up)
      takes = (o.param != 0 ? otherTop < feet : otherTop < feet - 16) && BoxBottom(o) >= top;
    else
      takes = (o.newY >> 8) + 4 >= top && otherTop < feet + 12;
    if (!takes) continue;
    e.newX = Wrap((static_cast<int64_t>(BoxCentreX(o)) - (centre - (e.x >> 8))) * 256);
    if (down)
      behave::PutBottom(e, otherTop + 4);
    else
      e.newY = e.y;  // where it stood: no floor probe, no fall on a ladder
    Frame(16);
    aux = o.slot;
    h = 0;
    facing = 0;
    clock = 0;
    state = HERO_LADDER;
    return;
  }
}

void Hero::Jump() {
  if ((state != HERO_GROUND && state != HERO_LADDER) || !Pressed(GK_C_JUMP)) return;
  e.newY = Wrap(static_cast<int64_t>(e.y) - kHeroProbe);
  r = e.newY;
  state = HERO_AIR;
  clock = 0;
  v = kHeroJumpSpeed;
  JumpSound();
}

void Hero::Fire() {
  if (state != HERO_GROUND || (!Pressed(GK_C_FIRE) && fire != 1)) return;
  if (player.noFireTimer != 0) {
    fire = 0;
    Sound(SFX_NOFIRE);
    return;
  }
  if (player.weapon == WEAPON_CHOICE_HARPOON) {
    uint32_t out = 0;
    for (uint32_t i = 0; i < kEntitySlots; ++i)
      out += e.slots[i].type == WEAPON_HARPOON && e.slots[i].param < HARPOON_DONE ? 1 : 0;
    if (out >= player.harpoonPower) return;
  }
  state = HERO_FIRE;
  fire = 0;
  v = 0;
  clock = player.weapon == WEAPON_CHOICE_GUN ? 256 : 0;
  const int32_t cx = e.CentreX(), cy = e.CentreY();
  switch (player.weapon) {
    case WEAPON_CHOICE_HARPOON:
      e.CreateAt(cx + static_cast<int32_t>(facing) * 8 - 4, cy - 20, WEAPON_HARPOON, 0);
      break;
    case WEAPON_CHOICE_GUN:
      aux = e.CreateAt(cx, cy - 24, WEAPON_GUN, e.slot);
      break;
    case WEAPON_CHOICE_SWORD:
      e.CreateAt(cx, cy, WEAPON_SWORD, e.slot);
      break;
    default:
      break;
  }
}

void Hero::KeepInLevel() {
  const int64_t half = e.width / 2;
  const int64_t minX = -half * 256, maxX = (static_cast<int64_t>(player.levelWidth) * 16 - half) * 256;
  if (e.newX < minX) e.newX = Wrap(minX);
  if (e.newX > maxX) e.newX = Wrap(maxX);
  if (e.newY / 256 > static_cast<int32_t>(player.levelHeight) * 16 && state != HERO_HURT) Hurt();
}

void Hero::WeaponKeys() {
  if (state < HERO_GROUND || state > HERO_LADDER) return;
  if (Pressed(GK_C_WEAPON)) player.NextWeapon();
  const int32_t wheel = Key(keys, GK_WHEEL);
  if (wheel < 0) player.PreviousWeapon();
  if (wheel > 0) player.NextWeapon();
}

void Hero::Touched(uint32_t slot) {
  if (state == HERO_HURT) return;
  ClassEntity* other = Linked(&e, slot);
  if (other == nullptr) return;
  if (player.protectTimer == 0 && state != HERO_CHEER && (other->flags & ENTITY_HARMFUL) != 0) Hurt();
  // An item that flies into place (script 23) handles its own touch: one
  // touch is counted once, whichever of the two slots the pass asks first.
  if ((other->flags & ENTITY_PICKUP) == 0 || other->Info().script == kItemIntroScript) return;
  switch (other->type) {
    case PICKUP_HARPOONS:
      if (player.harpoonPower < kMaxHarpoonPower) ++player.harpoonPower;
      break;
    case PICKUP_POWERHARPOON:
      player.powerHarpoon = 1;
      break;
    case PICKUP_SWORD:
      player.hasSword = 1;
      break;
    case PICKUP_SHIELD:
      player.protectTimer = kShieldMs;
      break;
    case PICKUP_LIFE:
      if (player.lives < kMaxLives) ++player.lives;
      break;
    case PICKUP_TIME:
      // Saturated, as the level clock is: a full clock must not wrap to nothing.
      player.timeLeft = player.timeLeft < 0xFFFFFFFFu - kExtraTimeMs ? player.timeLeft + kExtraTimeMs : 0xFFFFFFFFu;
      break;
    case PICKUP_TIMESTOP:
      player.timeStop = Hero_TimeStopAfterPickup(player.timeStop);
      break;
    case PICKUP_AIRJUMP:
      player.special = 1;
      break;
    case PICKUP_SKULL:
      player.noFireTimer = kNoFireMs;
      break;
    default:
      break;
  }
  other->TransForm();
}

// A hero climbing down its ladder goes on through a floor the ladder
// reaches below: the ledge it took the ladder from (taken going down, the
// ladder puts its feet 4 pixels into that ledge, and the box pass reports
// the ledge in the same frame) or a ledge or block part-way down. It lands
// on a floor the ladder ends on or in, and a floor that comes up to a hero
// not climbing down takes it off the ladder.
bool Hero::ClimbsDownThrough(const ClassEntity& floor) {
  if (e.newY <= e.y) return false;
  const ClassEntity* ladder = Linked(&e, aux);
  return ladder != nullptr && (ladder->flags & ENTITY_CLIMBABLE) != 0 && BoxBottom(floor) < BoxBottom(*ladder);
}

void Hero::Contact(uint8_t message, uint32_t slot) {
  ClassEntity* other = behave::SolidOther(&e, slot);
  if (other == nullptr) return;
  switch (message) {
    case EMSG_TOP:
      if (state == HERO_LADDER || state == HERO_HURT) break;
      behave::PutTop(e, BoxBottom(*other));
      if (state == HERO_AIR) {
        v = 0;
        r = e.y;
      }
      break;
    case EMSG_BOTTOM:
      if (state == HERO_GROUND || state == HERO_AIR || state == HERO_FIRE) {
        behave::PutBottom(e, BoxTop(*other));
        if (other->type == kCarrierType) e.newX = Wrap(e.newX + (static_cast<int64_t>(other->newX) - other->x));
        v = 0;
        if (state == HERO_AIR) state = HERO_GROUND;  // landed
      } else if (state == HERO_LADDER && !ClimbsDownThrough(*other)) {
        clock = 0;
        state = HERO_GROUND;
      }
      break;
    case EMSG_LEFT:
      behave::PutLeft(e, behave::BoxRight(*other));
      h = h > 0 ? 1 : h < 0 ? -1 : 0;
      break;
    case EMSG_RIGHT:
      behave::PutRight(e, behave::BoxLeft(*other));
      h = h > 0 ? 1 : h < 0 ? -1 : 0;
      break;
    default:
      break;
  }
}

}  // namespace

uint32_t ClassEntity::PMoveVostrel(int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t other) {
  Hero hero(*this, keys);
  switch (message) {
    case EMSG_FRAME: {
      const int32_t began = param;
      hero.Blink();
      if (param < HERO_GROUND) {
        hero.MapWalk(elapsed);
        break;
      }
      switch (param) {
        case HERO_GROUND:
          hero.Ground(elapsed);
          break;
        case HERO_AIR:
          hero.Air(elapsed);
          break;
        case HERO_LADDER:
          hero.Ladder(elapsed);
          break;
        case HERO_FIRE:
          hero.Firing(elapsed);
          break;
        case HERO_HURT:
          hero.Falling(elapsed);
          break;
        case HERO_CHEER:
          hero.Cheer(elapsed);
          break;
        default:
          break;
      }
      if (type != kHeroType) break;  // fell off and became its transform type
      hero.TakeLadder(began);
      hero.Jump();
      hero.Fire();
      hero.KeepInLevel();
      hero.WeaponKeys();
      break;
    }
    case EMSG_TOUCH:
      hero.Touched(other);
      break;
    case EMSG_TOP:
    case EMSG_BOTTOM:
    case EMSG_LEFT:
    case EMSG_RIGHT:
      hero.Contact(message, other);
      break;
    default:
      break;
  }
  return 0;
}

uint32_t WPEntityVostrel(void* entity, int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param) {
  return static_cast<ClassEntity*>(entity)->PMoveVostrel(keys, elapsed, message & 255, param);
}
