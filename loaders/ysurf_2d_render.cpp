// Y2DSurface::Render: a 3D model drawn into the surface in painter's order.
// The model prepares screen records and a draw list; each record becomes a
// textured, Gouraud, wire-frame or flat triangle through the polygon and
// line operations, all under one lock of the surface. A member of the 2D
// surface, built with the 3D model because it calls the model's preparation.
#include <cstddef>
#include <cstring>

#include "foundation/records/yarvrecords.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ysurf_2d.h"
#include "loaders/ysurf_2d_render_detail.h"
#include "loaders/ysurf_3d.h"

namespace {

enum : uint32_t {
  kWire = 0x100,     // wire frame; with kGouraud, dithered spans
  kLight = 0x200,
  kGouraud = 0x400,
  kTexture = 0x800,
};

// Words of one screen record: six position words, then one colour (flat and
// wire), three colours (Gouraud) or six texture positions.
constexpr size_t kFlatWords = 7, kGouraudWords = 9, kTextureWords = 12;

// A record position (12.20, relative to the centre, y up) to a 22.10
// surface position; false when it does not fit the 22.10 range.
bool ToSurface(int64_t origin, int32_t p, int32_t sign, int32_t& out) {
  const int64_t v = origin + sign * (static_cast<int64_t>(p) >> 10);
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// The same in whole pixels for the wire frame.
int32_t ToPixel(int64_t origin, int32_t p, int32_t sign) {
  const int64_t v = (origin >> 10) + sign * (static_cast<int64_t>(p) >> 20);
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

}  // namespace

void Y2DSurface::Render(int32_t x, int32_t y, Y3DSurface* model, uint32_t flags, uint32_t property) {
  if (model == nullptr || model->polygonCapacity == 0 || model->vertexCapacity == 0 ||
      model->screenPolygons == nullptr || model->drawList == nullptr)
    return;
  if (LockPixels() == nullptr) return;
  const bool hasNormals = model->normalOffset != -1;
  const bool textured = (flags & kTexture) != 0 && model->texCoordOffset != -1;
  const bool gouraud = (flags & kGouraud) != 0;
  const bool cull = (flags & (kWire | kGouraud | kTexture)) != kWire;  // a pure wire frame keeps back faces
  const uint32_t count =
      model->PrepareRender((flags & (kGouraud | kLight)) != 0 && hasNormals, !textured, gouraud, textured, cull);
  ysurf2d_render::DrawPrepared(*this, x, y, *model, count, flags, property);
  Unlock();
}

void ysurf2d_render::DrawPrepared(Y2DSurface& target, int32_t x, int32_t y, const Y3DSurface& model, uint32_t count,
                                  uint32_t flags, uint32_t property) {
  if (model.polygonCapacity == 0 || model.vertexCapacity == 0 || model.screenPolygons == nullptr ||
      model.drawList == nullptr)
    return;
  ClassYDisplay* display = target.coreData != nullptr ? target.coreData->display : nullptr;
  // An RGBA texture has no spans to sample: only 2D surfaces texture a model.
  Y2DSurface* texture = display != nullptr ? dynamic_cast<Y2DSurface*>(display->texture) : nullptr;

  const bool textured = (flags & kTexture) != 0 && model.texCoordOffset != -1;
  const bool gouraud = (flags & kGouraud) != 0;
  // Textured drawing needs the display's texture; the model prepares
  // nothing without one, and the records cannot be read past its buffers.
  if (textured && (texture == nullptr || texture->GetWidth() == 0 || texture->GetHeight() == 0)) count = 0;
  if (count > model.polygonCapacity) count = model.polygonCapacity;

  const size_t words = textured ? kTextureWords : gouraud ? kGouraudWords : kFlatWords;
  const int64_t ox = static_cast<int64_t>(x) * 1024 + static_cast<int64_t>(target.GetWidth()) * 512;
  const int64_t oy = static_cast<int64_t>(y) * 1024 + static_cast<int64_t>(target.GetHeight()) * 512;
  const auto* list = static_cast<const uint8_t*>(model.drawList);
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t index;
    std::memcpy(&index, list + static_cast<size_t>(i) * 4, sizeof index);
    if (index >= model.polygonCapacity) continue;  // past the records the model has room for
    const int32_t* rec = model.screenPolygons + static_cast<size_t>(index) * words;  // records packed without gaps
    if ((flags & kWire) != 0 && !textured && !gouraud) {
      int32_t px[3], py[3];
      for (int k = 0; k < 3; ++k) {
        px[k] = ToPixel(ox, rec[2 * k], 1);
        py[k] = ToPixel(oy, rec[2 * k + 1], -1);
      }
      for (int k = 0; k < 3; ++k)
        target.DrawLine(px[k], py[k], px[(k + 1) % 3], py[(k + 1) % 3], static_cast<uint32_t>(rec[6]),
                        static_cast<int32_t>(flags), property);
      continue;
    }
    int32_t px[3], py[3];
    bool fits = true;
    for (int k = 0; k < 3; ++k)
      fits = fits && ToSurface(ox, rec[2 * k], 1, px[k]) && ToSurface(oy, rec[2 * k + 1], -1, py[k]);
    if (!fits) continue;
    if (textured) {
      target.TexturePolyV(px[0], py[0], rec[6], rec[7], px[1], py[1], rec[8], rec[9], px[2], py[2], rec[10], rec[11],
                          texture, static_cast<int32_t>(flags), property);
    } else if (gouraud) {
      target.GradientPolyV(px[0], py[0], static_cast<uint32_t>(rec[6]), px[1], py[1], static_cast<uint32_t>(rec[7]),
                           px[2], py[2], static_cast<uint32_t>(rec[8]), static_cast<int32_t>(flags));
    } else {
      target.FillPolyV(px[0], py[0], px[1], py[1], px[2], py[2], static_cast<uint32_t>(rec[6]),
                       static_cast<int32_t>(flags), property);
    }
  }
}
