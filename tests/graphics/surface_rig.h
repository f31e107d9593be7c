// A display and the engine modules a surface reaches through its component
// block, without opening anything: tests set the display's orientation state
// and native type directly.
#pragma once
#include <cstdint>

#include "foundation/ymod_math.h"
#include "foundation/ymod_memory.h"
#include "foundation/records/yarvrecords.h"
#include "graphics/ymod_dsp.h"

struct SurfaceRig {
  ClassYMemory memory;
  ClassYMath math;
  YFRAMEWORKCONFIG framework{};
  YDISPLAYCONFIG config{};
  ClassYDisplay display;
  YCD ycd{};

  explicit SurfaceRig(uint8_t nativeType = 4) {
    config.surfaceMemory = 1;
    config.nativeBlit = 1;
    config.rotateSurfaces = 1;
    ycd.display = &display;
    ycd.memory = &memory;
    ycd.math = &math;
    ycd.frameworkConfig = &framework;
    ycd.displayConfig = &config;
    display.coreData = &ycd;
    display.nativeType = nativeType;
  }

  // The mirror state that a turn by r quarter turns leaves with rotated
  // surfaces: 1 swaps the axes and mirrors x, 2 mirrors both, 3 swaps and
  // mirrors y.
  void Turn(int r) {
    static const int8_t kState[4][3] = {{0, 1, 1}, {1, -1, 1}, {0, -1, -1}, {1, 1, -1}};
    display.axesSwapped = static_cast<uint8_t>(kState[r & 3][0]);
    display.xSign = kState[r & 3][1];
    display.ySign = kState[r & 3][2];
  }

  // Virtual (x, y) of a surface stored w x h to its physical position, worked
  // out independently of the display's own mapping.
  void ToPhysical(int32_t& x, int32_t& y, int32_t w, int32_t h) const {
    if (display.axesSwapped) {
      int32_t t = x;
      x = y;
      y = t;
    }
    if (display.xSign < 0) x = w - 1 - x;
    if (display.ySign < 0) y = h - 1 - y;
  }
};
