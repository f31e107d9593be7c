// YLoader_MS3D: the reader of MilkShape 3D files ("MS3D000000", versions 3
// and 4): vertices with one joint each, triangles with normals and texture
// coordinates per corner, groups with a material each, materials, and a
// joint hierarchy with rotation and position key frames. The only reader
// that builds a skeleton.
#pragma once
#include <cstdint>

#include "loaders/yldr_base.h"

class YLoader_MS3D : public ClassYLoaderBase {
 public:
  // 0 loaded; 1 a section longer than the data; 3 not an MS3D file of
  // version 3 or 4; 4 no surface, no vertices or triangles, or a model too
  // large for the surface; or the failing callback's result. The first 32
  // groups, 64 materials and 128 joints are read; sections missing at the
  // end of the file count as empty. A joint's parent is the first earlier
  // joint of its parent name (else it is a root). Positions end with 6 +
  // scaleShift fraction bits, angles 4096 a turn, key times milliseconds.
  uint32_t Start(Y3DSurface* surface, void* data, uint32_t size, int8_t scaleShift, uint32_t flags) override;
  using ClassYLoaderBase::Start;
};

// Makes an MS3D reader and registers it with the display, which then owns
// it: 1, or 0 for no display or no free slot (the reader is deleted again).
uint32_t YLoader_RegisterMS3D(ClassYDisplay* display);
