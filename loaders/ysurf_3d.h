// The 3D model as the 2D side sees it: the fields the display and the 2D
// surfaces read when they draw a model.
#pragma once
#include <cstdint>

struct YCD;

class Y3DSurface {
 public:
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
