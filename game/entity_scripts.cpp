#include "game/entity_scripts.h"

namespace {

struct ScriptEntry {
  uint32_t number;
  EntityScript wrapper;
};

constexpr ScriptEntry kScripts[] = {
#define ENTITY_SCRIPT(number, wrapper) {number, wrapper},
#include "game/entity_scripts.def"
#undef ENTITY_SCRIPT
};

// A number outside the table or given twice would be a build mistake:
// refuse to compile it.
constexpr bool NumbersFit() {
  for (const ScriptEntry& e : kScripts) {
    if (e.number == 0 || e.number >= kEntityScriptCount) return false;
    uint32_t times = 0;
    for (const ScriptEntry& other : kScripts) times += other.number == e.number ? 1 : 0;
    if (times != 1) return false;
  }
  return true;
}
static_assert(NumbersFit(), "entity script numbers run from 1 to 63, each once");

}  // namespace

void EntityScripts_Attach(EntityScript table[kEntityScriptCount]) {
  for (uint32_t i = 0; i < kEntityScriptCount; ++i) table[i] = nullptr;
  for (const ScriptEntry& e : kScripts) table[e.number] = e.wrapper;
}
