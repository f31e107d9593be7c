// "entinfo.dat" from arbitrary bytes: the table is read, then every type is
// created once into a slot array and run for a few frames, so that damaged
// records (types, scripts, transform types, sizes, clocks) meet the creation
// rules and the behaviours.
#include <cstring>

#include "fuzz/game/fuzz_game_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  FuzzGame game;
  EntityInfo_Parse(game.data->entityInfo, data, static_cast<uint32_t>(size));
  for (uint32_t t = 0; t < kEntityInfoCount; ++t) {
    const uint16_t slot = game.level->slots[0].SearchAvailable(static_cast<uint16_t>(t));
    if (slot != kNoSlot)
      game.level->slots[slot].OnCreate(static_cast<int32_t>(t % 20) * 16, static_cast<int32_t>(t / 20) * 16,
                                       static_cast<uint16_t>(t), static_cast<int32_t>(t % 7) - 1, 1, 1,
                                       static_cast<uint16_t>(t + 1), 0);
    if (t % 32 == 31) game.Steps(2);
  }
  game.Steps(4);
  return 0;
}
