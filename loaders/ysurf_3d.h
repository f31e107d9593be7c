// The 3D model as the 2D side sees it: the fields the display and the 2D
// surfaces read when they draw a model, creation and loading through the
// display's loader slots, and the two vector helpers the display uses. The
// model's own transform and animation are not built here.
#pragma once
#include <cstdint>

struct YCD;

class Y3DSurface {
 public:
  Y3DSurface();
  ~Y3DSurface();
  Y3DSurface(const Y3DSurface&) = delete;
  Y3DSurface& operator=(const Y3DSurface&) = delete;

  void LinkYCD(YCD* ycd) { coreData = ycd; }
  // An empty model with room for the given vertices and polygons: 0 made,
  // 4 a zero count, 1 no memory.
  uint32_t Create(uint32_t vertexCount, uint32_t polygonCount, uint32_t flags);
  // Through the display's loader slots: 0 loaded, 3 no loader took it, 4 no
  // component block or display, 7/8 the file did not open or is empty.
  uint32_t LoadModel(void* data, uint32_t size, uint8_t videoType, int8_t scaleShift, uint32_t flags);
  uint32_t LoadModel(const char16_t* name, uint8_t videoType, int8_t scaleShift, uint32_t flags);
  void Free();

  // Transforms, lights, projects and culls the model into screen records and
  // a draw list, farthest first, and answers the number of draw-list
  // entries. Stand-in until the model itself is built: the records and the
  // draw list are those the model's builder wrote, and all polygonsInUse of
  // them are drawn.
  uint32_t PrepareRender(bool light, bool colour, bool gouraud, bool texture, bool cull) {
    return polygonCapacity == 0 ? 0 : polygonsInUse;
  }

  YCD* coreData;
  int32_t* viewMatrix;     // 16 entries in 20.12 applied before the model matrix; the display points it at its world matrix
  void* drawList;          // per entry: u16 screen-record index, i16 depth, farthest first
  int32_t* screenPolygons; // screen records; null when none were made
  int32_t texCoordOffset;  // -1: the model has no texture coordinates
  int32_t normalOffset;    // -1: the model has no normals
  uint32_t polygonCapacity;  // polygons; 0 before creation
  uint32_t vertexCapacity;   // vertices
  uint32_t polygonsInUse;    // polygons stored (one past the highest index); what PrepareRender prepares
};

// Scales (x, y, z) to unit length in 2.14 (16384), the components first
// shifted right by shift when shift is not 0; a zero vector stays zero.
void Y3DSurface_Normalize_exp(int32_t& x, int32_t& y, int32_t& z, int32_t shift);
// d = 0x800000 / (32768 - z) (z = -32768 divides by 65537); out = (d x scale
// x coordinate) >> 1. Returns d; a z of 32768 or more projects nothing (0).
int32_t Y3DSurface_Perspective_exp(int32_t& outX, int32_t& outY, int32_t x, int32_t y, int32_t z, int32_t scale);
