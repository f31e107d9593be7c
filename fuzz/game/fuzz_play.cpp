// The play loop on a level entry and keys from arbitrary bytes: byte 0 picks
// the game (adventure or an instant game, and a counter), byte 1 the number
// n of steps, the next n bytes the keys held in each step (up, down, left,
// right, fire, jump, weapon, a touch) and the elapsed ms, then the entry.
// The table gives the hero, the weapons and the bouncers their behaviours
// and every other type one of all the registered ones; touches between
// slots the bytes name stand in for the sprite pass, which needs a sheet.
#include "fuzz/game/fuzz_game_common.h"
#include "game/behave_bouncers.h"
#include "game/behave_weapons.h"

namespace {

const uint16_t kScripts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 30, 38, 44, 45, 46, 47};

void Table(MAINDATA* data) {
  for (uint32_t t = 1; t < kEntityInfoCount; ++t) {
    ENTITYINFO& r = data->entityInfo[t];
    r.script = kScripts[t % (sizeof kScripts / sizeof kScripts[0])];
    r.width = static_cast<uint16_t>(8 + (t % 4) * 8);
    r.height = static_cast<uint16_t>(8 + (t % 3) * 8);
    r.frameCount = static_cast<uint16_t>(t % 5);
    r.frameTime = static_cast<uint16_t>((t % 4) * 30);
    r.flags = static_cast<uint16_t>((t * 0x1357) & 0x7F1D);
    r.collision = static_cast<uint8_t>(t % 32);
    r.transformType = static_cast<uint16_t>((t * 7) % kEntityInfoCount);
    r.value0 = t * 13;
    r.value1 = t % 3 == 0 ? t + 200 : 0;
    r.value2 = t % 50;
    r.insetTop = static_cast<uint8_t>(t % 4);
    r.insetBottom = static_cast<uint8_t>(t % 5);
  }
  auto set = [data](uint16_t t, uint16_t script, uint16_t flags, uint8_t collision) {
    data->entityInfo[t].script = script;
    data->entityInfo[t].flags = flags;
    data->entityInfo[t].collision = collision;
  };
  set(kHeroType, 30, 0x2040, 31);
  data->entityInfo[kHeroType].transformType = 4;
  data->entityInfo[kHeroType].height = 40;
  set(WEAPON_HARPOON, 47, ENTITY_WEAPON, COLLIDE_TOP | COLLIDE_SPRITE);
  set(WEAPON_ROPE, 44, ENTITY_WEAPON, COLLIDE_SPRITE);
  set(WEAPON_SWORD, 45, ENTITY_WEAPON, COLLIDE_SPRITE);
  set(WEAPON_GUN, 46, 0, 0);
  for (uint16_t t = kFirstBouncer; t <= kGhost; ++t) set(t, 38, ENTITY_HARMFUL, 31);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 16)) return 0;
  const uint8_t kind = data[0];
  const uint32_t steps = data[1] % 64;
  if (size < 2 + steps) return 0;
  const uint8_t* keys = data + 2;
  FuzzGame game;
  Table(game.data);
  game.player.gameType = kind & 1;
  game.player.letter = static_cast<uint8_t>('@' + (kind >> 1) % 5);
  game.player.instantCounter = kind;
  game.player.lives = kind & 3;
  game.player.weapon = (kind >> 2) % 3;
  game.player.hasSword = kind >> 7;
  game.player.special = (kind >> 6) & 1;
  game.player.timeLeft = 20000u * (kind % 4);
  game.player.timeStop = kind & 0x40 ? 8000 : 0;
  ClassLevel& level = *game.level;
  level.LinkSlots();
  for (ClassEntity& e : level.slots) e.Destroy();
  level.ReadRecord(data + 2 + steps, static_cast<uint32_t>(size - 2 - steps));
  game.player.levelWidth = level.header.width;
  game.player.levelHeight = level.header.height;

  int32_t k[GK_COUNT] = {};
  for (uint32_t s = 0; s < steps; ++s) {
    const uint8_t b = keys[s];
    for (uint32_t i = 0; i < 7; ++i) {
      const uint32_t entry = i < 6 ? GK_C_UP + (i == 4 ? 5 : i == 5 ? 4 : i) : GK_C_WEAPON;
      k[entry] = (b >> i) & 1 ? (k[entry] == 0 ? 1 : 3) : 0;
    }
    k[GK_STYLUS] = b >> 7 ? (k[GK_STYLUS] == 0 ? 1 : 2) : 0;
    k[GK_STYLUSX] = b * 3 - 100;
    k[GK_STYLUSY] = b * 2 - 60;
    k[GK_WHEEL] = static_cast<int8_t>(b) >> 6;
    level.ProcessEntities(k, b % 40, s == 0);
    // A touch between two slots the bytes name, both ways.
    const uint32_t i = b, j = (b * 37u + s) & 255;
    if (i != j) {
      level.slots[i].Send(EMSG_TOUCH, j);
      level.slots[j].Send(EMSG_TOUCH, i);
    }
    level.CheckInputRates(k, b % 40);
  }
  return 0;
}
