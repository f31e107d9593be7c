// The behaviours of the entity-script table and the one call that fills it.
// A behaviour is registered by one line in game/entity_scripts.def; its
// wrapper is declared here from that line. ClassMain fills
// MAINDATA.entityScripts once at start-up (AttachEntityScripts).
#pragma once
#include <cstdint>

#include "game/maindata.h"

#define ENTITY_SCRIPT(number, wrapper) \
  uint32_t wrapper(void* entity, int32_t* keys, uint32_t elapsed, uint8_t message, uint32_t param);
#include "game/entity_scripts.def"
#undef ENTITY_SCRIPT

// Clears the 64 slots and puts every registered wrapper at its number.
void EntityScripts_Attach(EntityScript table[kEntityScriptCount]);
