// The key-script reader of the level replays: any text is parsed or refused
// with a line number, and what it accepts writes back to the same keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/replay/level_replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ReplayScript script;
  std::string error;
  if (!Replay_Parse(text, script, error)) {
    if (error.rfind("line ", 0) != 0) std::abort();
    return 0;
  }
  ReplayScript again;
  if (!Replay_Parse(Replay_Write(script.start, script.expect, script.held), again, error)) std::abort();
  const size_t frames = script.held.size() > again.held.size() ? script.held.size() : again.held.size();
  for (uint32_t f = 0; f <= frames; ++f)
    if (Replay_HeldAt(script.held, f) != Replay_HeldAt(again.held, f)) std::abort();
  return 0;
}
