// The rules of the key-state array (game/maindata.h) that the screen driver
// applies every frame: which entry a device key sets, the combined actions
// and the auto-repeat countdown. ClassMain's OnButtonDown, OnButtonUp,
// HandleVirtualKeys and CheckInputRates are made of these.
#pragma once
#include <cstdint>

// The held-key entry (0-9) that key sets: the first of the ten configured
// key codes, in the order up, down, left, right, fire, jump, jump left,
// jump right, weapon, pause, that equals it; -1 when none does.
int32_t GameKeys_Entry(const uint8_t* cfg, uint32_t key);

// Clears entries 32-63, then builds each combined entry (32 up ... 39 pause)
// from its sources in both banks: 1 when any is 1, else 2 when any is 2,
// else 3 when any is non-zero, else 0.
void GameKeys_Combine(int32_t* keys);

// Auto-repeat over entries 0-9 and 20-29: 1 -> 350, 2 -> 110, above 2 ->
// value - elapsed while value - 2 >= elapsed, else 2 (a repeat fires); 0 and
// other values stay.
void GameKeys_Repeat(int32_t* keys, uint32_t elapsed);

// What ends a frame: stylus 1 -> 2 (pressed -> held), double tap 1 -> 0,
// last key 0.
void GameKeys_EndFrame(int32_t* keys);

// The repeat and the end of frame together.
void GameKeys_CheckInputRates(int32_t* keys, uint32_t elapsed);
