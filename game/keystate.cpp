/*
 * Applies the key-state rules that keystate.h declares to a caller's int32_t array: it maps a
 * configured device key to a held entry, derives the combined entries from both banks, counts
 * auto-repeat down and closes a frame. The functions share no state, so the array alone carries
 * everything from frame to frame.
 */
#include "game/keystate.h"

#include "game/gamecfg.h"
#include "game/maindata.h"

namespace {

// Configuration word per held-key entry 0-9.
const uint16_t kEntryKeys[10] = {CFG_KEY_UP,   CFG_KEY_DOWN,     CFG_KEY_LEFT,      CFG_KEY_RIGHT,  CFG_KEY_FIRE,
                                 CFG_KEY_JUMP, CFG_KEY_JUMPLEFT, CFG_KEY_JUMPRIGHT, CFG_KEY_WEAPON, CFG_KEY_PAUSE};

// Sources of the combined entries 32-39; -1 ends a list.
const int8_t kCombined[8][7] = {
    {GK_UP, GK_BANK2 + GK_UP, -1},
    {GK_DOWN, GK_BANK2 + GK_DOWN, -1},
    {GK_LEFT, GK_BANK2 + GK_LEFT, GK_JUMPLEFT, GK_BANK2 + GK_JUMPLEFT, -1},
    {GK_RIGHT, GK_BANK2 + GK_RIGHT, GK_JUMPRIGHT, GK_BANK2 + GK_JUMPRIGHT, -1},
    {GK_JUMP, GK_BANK2 + GK_JUMP, GK_JUMPLEFT, GK_BANK2 + GK_JUMPLEFT, GK_JUMPRIGHT, GK_BANK2 + GK_JUMPRIGHT, -1},
    {GK_FIRE, GK_BANK2 + GK_FIRE, -1},
    {GK_WEAPON, GK_BANK2 + GK_WEAPON, -1},
    {GK_PAUSE, GK_BANK2 + GK_PAUSE, -1},
};

constexpr int32_t kFirstRepeat = 350;
constexpr int32_t kNextRepeat = 110;

// Value 2 marks a repeat. A countdown never drops below 2, so the next call reloads it with 110.
// Starting from 20 with elapsed 16, the value goes to 4, then to 2.
void RepeatEntry(int32_t& value, uint32_t elapsed) {
  if (value == 1) {
    value = kFirstRepeat;
  } else if (value == 2) {
    value = kNextRepeat;
  } else if (value > 2) {
    value = static_cast<uint32_t>(value - 2) >= elapsed ? static_cast<int32_t>(static_cast<uint32_t>(value) - elapsed)
                                                        : 2;
  }
}

}  // namespace

// When two configured codes are equal, the key resolves to the earlier entry.
int32_t GameKeys_Entry(const uint8_t* cfg, uint32_t key) {
  for (int32_t i = 0; i < 10; ++i)
    if (GameCfg_Get32(cfg, kEntryKeys[i]) == key) return i;
  return -1;
}

void GameKeys_Combine(int32_t* keys) {
  for (uint32_t i = GK_C_UP; i < GK_COUNT; ++i) keys[i] = 0;
  for (uint32_t c = 0; c < 8; ++c) {
    bool one = false, two = false, any = false;
    for (const int8_t* s = kCombined[c]; *s >= 0; ++s) {
      one = one || keys[*s] == 1;
      two = two || keys[*s] == 2;
      any = any || keys[*s] != 0;
    }
    // Jump held (2) in bank one and jump left just pressed (1) in bank two give a combined jump of
    // 1.
    keys[GK_C_UP + c] = one ? 1 : two ? 2 : any ? 3 : 0;
  }
}

void GameKeys_Repeat(int32_t* keys, uint32_t elapsed) {
  for (uint32_t i = 0; i < 10; ++i) {
    RepeatEntry(keys[i], elapsed);
    RepeatEntry(keys[GK_BANK2 + i], elapsed);
  }
}

void GameKeys_EndFrame(int32_t* keys) {
  if (keys[GK_STYLUS] == 1) keys[GK_STYLUS] = 2;
  if (keys[GK_DOUBLETAP] == 1) keys[GK_DOUBLETAP] = 0;
  keys[GK_LASTKEY] = 0;
}

void GameKeys_CheckInputRates(int32_t* keys, uint32_t elapsed) {
  GameKeys_Repeat(keys, elapsed);
  GameKeys_EndFrame(keys);
}
