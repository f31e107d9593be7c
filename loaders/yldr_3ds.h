// YLoader_3DS: the reader of 3DS model files. The main chunk (0x4D4D) holds
// the editor chunk (0x3D3D) with named objects (0x4000) whose triangle
// meshes (0x4100) carry vertex lists (0x4110), face lists (0x4120) with
// their material groups (0x4130) and texture coordinates (0x4140), and
// materials (0xAFFF) with a name and colours. Every chunk is read within
// its parent; the objects are joined into one model, each object's faces
// and material groups moved by the vertices and faces before it. Normals
// are not read: the model computes them.
#pragma once
#include <cstdint>

#include "loaders/yldr_base.h"

class YLoader_3DS : public ClassYLoaderBase {
 public:
  // 0 loaded; 1 a chunk shorter than its header or longer than its
  // parent, or a list longer than its chunk; 3 not a 3DS file; 4 no
  // surface, no faces or vertices, or a model too large for the surface;
  // or the failing callback's result. At most 32 objects, 16 materials and
  // 16 material groups an object are read. Positions end with 6 +
  // scaleShift fraction bits (1.0 in the file is 64 at scaleShift 0).
  uint32_t Start(Y3DSurface* surface, void* data, uint32_t size, int8_t scaleShift, uint32_t flags) override;
  using ClassYLoaderBase::Start;
};

// Makes a 3DS reader and registers it with the display, which then owns it:
// 1, or 0 for no display or no free slot (the reader is deleted again).
uint32_t YLoader_Register3DS(ClassYDisplay* display);
