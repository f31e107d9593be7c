// Input records that the display shares with the framework's input module.
#pragma once
#include <cstdint>

// The device's key codes in fixed roles, passed with every key callback.
// 31 entries; unnamed entries are 0 on this console.
struct YBUTTONLIST {
  uint32_t keyA;      // 0
  uint32_t keyB;      // 1
  uint32_t keyX;      // 2
  uint32_t keyStart;  // 3
  uint32_t keyUp;     // 4
  uint32_t keyDown;   // 5
  uint32_t keyLeft;   // 6
  uint32_t keyRight;  // 7
  uint32_t key8;
  uint32_t key9;
  uint32_t keyL;       // 10
  uint32_t keyR;       // 11
  uint32_t more[19];   // entries 12 to 30
};
static_assert(sizeof(YBUTTONLIST) == 31 * 4, "31 key codes");
