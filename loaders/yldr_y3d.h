// YLoader_Y3D: the reader of the engine's own model format. A 12-byte
// header ("Y3D_", "QXVR", a word not read) and tagged chunks (u32 tag, u32
// size, the data) that carry ready fixed-point data, all per vertex:
//   "YMDL" 44 bytes, the vertex count at 36 and the triangle count at 40;
//   "YVTX" i32 x, y, z; "YTRI" u16 a, b, c; "yTXC" i32 u, v (16.16);
//   "yNRM" i8 nx, ny, nz; "yCOL" u32 0xAABBGGRR; "_END" ends the model.
// Other tags are skipped; a second "YMDL" also ends the model.
#pragma once
#include <cstdint>

#include "loaders/yldr_base.h"

class YLoader_Y3D : public ClassYLoaderBase {
 public:
  // 0 loaded (also for a header without chunks: no model is made); 1 the
  // header cannot be read or a model header is cut short; 3 not a Y3D
  // file; 4 no surface; or the failing callback's result. Chunks before the
  // model header are skipped. Positions are shifted left by scaleShift
  // (right when negative).
  uint32_t Start(Y3DSurface* surface, void* data, uint32_t size, int8_t scaleShift, uint32_t flags) override;
  using ClassYLoaderBase::Start;
};

// Makes a Y3D reader and registers it with the display, which then owns it:
// 1, or 0 for no display or no free slot (the reader is deleted again).
uint32_t YLoader_RegisterY3D(ClassYDisplay* display);
