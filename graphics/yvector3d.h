// YVECTOR3D: a 3D vector of three signed 32-bit values. The ground plane
// answers screen positions in it (Y2DSurface::GetLandscapePoint); the
// display's perspective projection and the 3D model's joints use it too.
#pragma once
#include <cstdint>

struct YVECTOR3D {
  int32_t x;
  int32_t y;
  int32_t z;
};
