// One model reader on arbitrary bytes, then everything the model does with
// what it got: normals, a pose, render preparation in each mode and the
// drawing of the records into a small surface. The first byte picks the
// scale shift and the create flags; the reader must answer one of its codes
// and leave no lock open.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "loaders/ysurf_3d.h"
#include "tests/loaders/model_rig.h"

template <class Reader>
int FuzzModelReader(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  static ModelRig* rig = [] {
    auto* r = new ModelRig;
    r->display.SetLightSource(0, -2048, -4096, -4096, 0xFFFFFF, 0x202020, 0);
    r->display.UseLight(0, true);
    return r;
  }();
  static Y2DSurface* target = [] {
    auto* t = new Y2DSurface;
    t->LinkYCD(&rig->ycd);
    t->Create(64, 48, YVT_RGB565, 1);
    return t;
  }();
  const uint8_t control = data[0];
  const int8_t shift = static_cast<int8_t>((control & 15) - 8);
  const uint32_t flags = uint32_t(control >> 4) << 8;  // no normals, colours, texture coordinates; planar
  Y3DSurface model;
  rig->Link(model);
  Reader reader;
  const uint32_t result = reader.Start(&model, const_cast<uint8_t*>(data + 1), uint32_t(size - 1), shift, flags);
  if (result != 0 && result != 1 && result != 2 && result != 3 && result != 4 && result != 8) std::abort();
  if (model.lockCount != 0) std::abort();
  if (!model.IsCreated()) return 0;
  if (model.VerticesInUse() > model.vertexCapacity || model.PolygonsInUse() > model.polygonCapacity) std::abort();
  model.CalculateNormals();
  model.Animate(uint32_t(size) * 37);
  model.Rotate(control * 16, 300, 700);
  model.Translate(0, 0, -int32_t(control) * 64);
  for (uint32_t mode : {0x000u, 0x100u, 0x200u, 0x500u})
    if (model.PrepareRender((mode & 0x600) != 0 && model.normalOffset != -1, true, (mode & 0x400) != 0, false,
                            mode != 0x100) > model.PolygonsInUse())
      std::abort();
  for (uint32_t mode : {0x200u, 0x400u, 0x100u}) target->Render(int32_t(control) - 128, 0, &model, mode, 0);
  if (model.lockCount != 0 || target->lockCount != 0) std::abort();
  return 0;
}
