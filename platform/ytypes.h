// Records shared by the platform layer and everything above it.
#pragma once
#include <cstddef>
#include <cstdint>

// Broken-down date and time, filled by the file status calls and the clock.
struct Y_DATETIME {
  uint32_t year;   // full year
  uint8_t month;   // 1-12
  uint8_t day;     // 1-31; 0 reads as 1
  uint8_t hour;    // 0-23
  uint8_t minute;  // 0-59
  uint8_t second;  // 0-59
};

// Rectangle (right and bottom exclusive) and point of every drawing and
// clipping interface; foundation/yrect.h has the functions over them.
struct tagRECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

struct tagPOINT {
  int32_t x;
  int32_t y;
};

// Every path buffer of the platform layer holds this many units, terminator included.
constexpr int YC_MAXPATH = 512;
