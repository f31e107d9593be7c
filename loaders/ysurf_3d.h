// The 3D model as the 2D side sees it: the fields the display and the 2D
// surfaces read when they draw a model.
#pragma once
#include <cstdint>

struct YCD;

class Y3DSurface {
 public:
  YCD* coreData;
  int32_t* viewMatrix;     // 16 entries in 20.12 applied before the model matrix; the display points it at its world matrix
  void* drawList;          // per entry: u16 screen-record index, i16 depth, farthest first
  int32_t* screenPolygons; // screen records; null when none were made
  int32_t texCoordOffset;  // -1: the model has no texture coordinates
  int32_t normalOffset;    // -1: the model has no normals
  uint32_t polygonCapacity;  // polygons; 0 before creation
  uint32_t vertexCapacity;   // vertices
};
