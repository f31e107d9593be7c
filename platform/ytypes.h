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

// Every path buffer of the platform layer holds this many units, terminator included.
constexpr int YC_MAXPATH = 512;
