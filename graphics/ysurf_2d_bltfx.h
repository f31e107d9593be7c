// Y2DBLTFX: what Y2DSurface::BltFx turns, scales and mirrors a blit by.
#pragma once
#include <cstdint>

struct Y2DBLTFX {
  uint32_t flags;     // effect flags in the low byte; bit 30 asks for a native blit, bit 31 forbids it
  uint32_t property;  // colour and opacity as for BltFast
  uint32_t xScale;    // 16.16, 0x10000 unscaled
  uint32_t yScale;
  uint32_t rotation;  // 4096 a turn; only the low 12 bits turn, but 0 alone is "not turned"
  uint8_t flip;       // 1 mirrors in x, 2 in y, both before the turn
};
