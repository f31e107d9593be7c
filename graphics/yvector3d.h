// A 3D vector of three signed 32-bit values: the ground plane's camera
// points, the display's perspective projection and the models' joints.
#pragma once
#include <cstdint>

struct YVECTOR3D {
  int32_t x;
  int32_t y;
  int32_t z;
};
