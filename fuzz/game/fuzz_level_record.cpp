// A level entry from arbitrary bytes: the first byte picks the game (adventure,
// or one of the instant games whose stages are generated), the rest is the
// entry, read as a level is loaded; then the level runs for a few steps.
#include "fuzz/game/fuzz_game_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  FuzzGame game;
  game.TableOfEveryScript();
  const uint8_t game_kind = data[0];
  game.player.gameType = game_kind & 1;
  game.player.letter = static_cast<uint8_t>('@' + (game_kind >> 1) % 5);
  game.player.instantCounter = game_kind;
  ClassLevel& level = *game.level;
  level.LinkSlots();
  for (ClassEntity& e : level.slots) e.Destroy();
  level.ReadRecord(data + 1, static_cast<uint32_t>(size - 1));
  level.levelNumber = static_cast<uint8_t>(size);
  if (game.player.gameType == GAME_INSTANT) {
    if (game.player.letter == INSTANT_MARATHON) level.PrepareMarathon();
    if (game.player.letter == INSTANT_HOTTOUR) level.PrepareMarathon2();
  }
  (void)Level_BackgroundY(level.header.height, level.header.parallax);
  game.Steps(6);
  return 0;
}
