// A display and the engine modules a model reaches, without opening
// anything: the math tables built, eight lights (all off), a perspective,
// and the three model readers registered in the loader order; and a test
// fixture with a model on it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/ymod_memory.h"
#include "loaders/yldr_3ds.h"
#include "loaders/yldr_ms3d.h"
#include "loaders/yldr_y3d.h"
#include "loaders/ysurf_3d.h"
#include "tests/graphics/surface_rig.h"

struct ModelRig : SurfaceRig {
  ModelRig() {
    math.Init();
    // The display frees its lights when it closes.
    display.lights = static_cast<YLIGHTSOURCE*>(ClassYMemory::Alloc(8 * sizeof(YLIGHTSOURCE)));
    for (int i = 0; i < 8; ++i) display.lights[i] = YLIGHTSOURCE{0, 0, 0, -131072, 0, 0};
    display.perspective = 240;
    YLoader_Register3DS(&display);
    YLoader_RegisterMS3D(&display);
    YLoader_RegisterY3D(&display);
  }
  // A model linked to the rig.
  void Link(Y3DSurface& model) { model.LinkYCD(&ycd); }
  uint32_t Load(Y3DSurface& model, const std::string& bytes, int8_t scaleShift = 0, uint32_t flags = 0) {
    model.LinkYCD(&ycd);
    std::string copy = bytes;  // the loaders take a writable block
    return model.LoadModel(copy.empty() ? nullptr : &copy[0], uint32_t(copy.size()), 0, scaleShift, flags);
  }
};

// A test with a rig and one model linked to it.
class ModelTest : public ::testing::Test {
 protected:
  ModelRig rig;
  Y3DSurface model;
  void SetUp() override { rig.Link(model); }
  YVERTEX3D Vertex(uint32_t i) {
    YVERTEX3D v;
    model.GetVertex(i, &v);
    return v;
  }
};
