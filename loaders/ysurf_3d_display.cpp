// ClassYDisplay's operations on 3D models: creation through the display,
// lights, the perspective of one point and drawing a model onto the drawing
// buffer. They are the display's members but call the model, which reads the
// display and so sits above it; they are built here, with the model.
#include "graphics/ymod_dsp.h"
#include "graphics/ymod_dsp_detail.h"
#include "loaders/ysurf_3d.h"

uint32_t ClassYDisplay::CreateSurface(Y3DSurface* surface, uint32_t vertexCount, uint32_t polygonCount,
                                      uint32_t flags) {
  if (surface == nullptr) return YDSP_BADARGUMENT;
  surface->LinkYCD(coreData);
  return surface->Create(vertexCount, polygonCount, flags);
}

uint32_t ClassYDisplay::CreateSurface(Y3DSurface* surface, void* data, uint32_t size, int8_t scaleShift,
                                      uint32_t flags) {
  if (surface == nullptr) return YDSP_BADARGUMENT;
  surface->LinkYCD(coreData);
  return surface->LoadModel(data, size, bufferType, scaleShift, flags);
}

uint32_t ClassYDisplay::CreateSurface(Y3DSurface* surface, const char* name, int8_t scaleShift, uint32_t flags) {
  char16_t wide[YC_MAXPATH];
  if (surface == nullptr || !ydsp_detail::WidenName(name, wide)) return YDSP_BADARGUMENT;
  return CreateSurface(surface, static_cast<const char16_t*>(wide), scaleShift, flags);
}

uint32_t ClassYDisplay::CreateSurface(Y3DSurface* surface, const char16_t* name, int8_t scaleShift,
                                      uint32_t flags) {
  if (surface == nullptr) return YDSP_BADARGUMENT;
  surface->LinkYCD(coreData);
  return surface->LoadModel(name, bufferType, scaleShift, flags);
}

void ClassYDisplay::SetLightSource(uint8_t index, int32_t x, int32_t y, int32_t z, uint32_t a, uint32_t b, uint32_t) {
  Y3DSurface_Normalize_exp(x, y, z, 0);
  if (index >= 8 || lights == nullptr) return;
  YLIGHTSOURCE& light = lights[index];
  light.x = x * 8;
  light.y = y * 8;
  light.z = z * 8;
  light.colour1 = b & 0xFFFFFF;
  light.colour2 = a & 0xFFFFFF;
}

int32_t ClassYDisplay::CalculatePerspective(const YVECTOR3D* point, tagPOINT* out) const {
  if (point == nullptr || out == nullptr) return 0;
  int32_t x, y;
  const int32_t d = Y3DSurface_Perspective_exp(x, y, point->x, point->y, point->z, static_cast<int32_t>(perspective));
  out->x = x >> 20;
  out->y = y >> 20;
  return d;
}

void ClassYDisplay::Render(Y3DSurface* model) {
  if (model == nullptr) return;
  model->viewMatrix = worldMatrix;
  buffer.Render(0, 0, model, shading, 0);
}
