// The drawing half of Y2DSurface::Render, apart from the model's render
// preparation: tests draw screen records they wrote themselves through it.
#pragma once
#include <cstdint>

class Y2DSurface;
class Y3DSurface;

namespace ysurf2d_render {

// Draws the first count draw-list entries of the model's prepared screen
// records into target about its centre moved by (x, y), in the layout and
// mode the flags select (Render's flags and property). Nothing when the
// model has no records. Render holds the surface's lock around it, so that
// the triangles find the pixels locked; without it each locks on its own.
void DrawPrepared(Y2DSurface& target, int32_t x, int32_t y, const Y3DSurface& model, uint32_t count, uint32_t flags,
                  uint32_t property);

}  // namespace ysurf2d_render
