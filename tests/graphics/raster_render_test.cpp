// Drawing a 3D model: a small fake model (screen records and a draw list
// written by hand) drawn by Render's drawing half, against the same
// triangles drawn by the polygon and line calls at the positions worked out
// here. The model's own preparation is tested with the model.
#include <cstring>
#include <vector>

#include "graphics/ymod_dsp.h"
#include "loaders/ysurf_2d_render_detail.h"
#include "loaders/ysurf_3d.h"
#include "raster_rig.h"

namespace {

// Screen records of one layout (7, 9 or 12 words) and a draw list.
struct FakeModel {
  std::vector<int32_t> records;
  std::vector<uint8_t> list;
  Y3DSurface model;

  FakeModel(const FakeModel&) = delete;
  FakeModel& operator=(const FakeModel&) = delete;
  // The buffers belong to the fake, not to the model.
  ~FakeModel() {
    model.screenPolygons = nullptr;
    model.drawList = nullptr;
  }
  explicit FakeModel(uint32_t capacity = 8) {
    records.assign(size_t{capacity} * 12, 0);
    model.polygonCapacity = capacity;
    model.vertexCapacity = 3 * capacity;
    model.texCoordOffset = -1;
    model.normalOffset = -1;
    model.screenPolygons = records.data();
  }
  // Positions in pixels from the centre, y up; then the attribute words.
  void Record(size_t index, size_t words, const int32_t* xy, std::vector<int32_t> attributes) {
    for (int k = 0; k < 6; ++k) records[index * words + k] = xy[k] * (1 << 20);
    for (size_t k = 0; k < attributes.size(); ++k) records[index * words + 6 + k] = attributes[k];
  }
  void Draw(std::vector<uint16_t> order) {
    list.clear();
    for (uint16_t index : order) {
      const int16_t depth = static_cast<int16_t>(list.size());
      const size_t at = list.size();
      list.resize(at + 4);
      std::memcpy(list.data() + at, &index, 2);
      std::memcpy(list.data() + at + 2, &depth, 2);
    }
    model.drawList = list.data();
    model.polygonsInUse = static_cast<uint32_t>(order.size());
  }
  // What Render draws once the model has prepared polygonsInUse entries.
  void Render(Y2DSurface& s, int32_t x, int32_t y, uint32_t flags, uint32_t property) {
    ysurf2d_render::DrawPrepared(s, x, y, model, model.polygonsInUse, flags, property);
  }
};

const int32_t kBig[6] = {-9, 8, 10, 6, -2, -9};
const int32_t kSmall[6] = {-4, 4, 6, 4, 1, -3};

class RenderTest : public RasterTest {
 protected:
  static constexpr uint32_t kW = 40, kH = 30;

  // The 22.10 surface position of a record position, as the drawing wants it.
  static int32_t X(int32_t x, int32_t px) { return x * 1024 + int32_t(kW) * 512 + px * 1024; }
  static int32_t Y(int32_t y, int32_t py) { return y * 1024 + int32_t(kH) * 512 - py * 1024; }
};

TEST_F(RenderTest, FlatTrianglesAreDrawnInListOrderWithYUp) {
  for (auto order : {std::vector<uint16_t>{0, 1}, std::vector<uint16_t>{1, 0}}) {
    FakeModel m;
    m.Record(0, 7, kBig, {0x0000FF});
    m.Record(1, 7, kSmall, {0x00FF00});
    m.Draw(order);
    Y2DSurface s, expected;
    Make(s, kW, kH, YVT_XRGB8888);
    Make(expected, kW, kH, YVT_XRGB8888);
    m.Render(s, 3, -2, 0, 0);
    for (uint16_t i : order) {
      const int32_t* p = i == 0 ? kBig : kSmall;
      expected.FillPolyV(X(3, p[0]), Y(-2, p[1]), X(3, p[2]), Y(-2, p[3]), X(3, p[4]), Y(-2, p[5]),
                         i == 0 ? 0x0000FF : 0x00FF00, 0, 0);
    }
    EXPECT_EQ(Picture(expected), Picture(s));
    // The centre of the small triangle, (1, 2) up from the moved centre,
    // shows the colour of the one drawn last.
    EXPECT_EQ(order.back() == 0 ? 0xFF0000u : 0x00FF00u, At(s, 20 + 3 + 1, 15 - 2 - 2));
    EXPECT_EQ(0u, s.lockCount);
  }
}

TEST_F(RenderTest, ModesPickTheirRecordsAndTheirDrawing) {
  Y2DSurface texture;
  Make(texture, 16, 16, YVT_RGB565);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) SetStored(texture, x, y, uint32_t(0x1000 + x * 16 + y));
  struct Case {
    uint32_t flags;
    bool texCoords;
    size_t words;  // the layout that Render must read
  } cases[] = {{0, false, 7},     {0x100, false, 7},  {0x400, false, 9},  {0x500, false, 9},
               {0x800, true, 12}, {0xD00, true, 12},  {0x800, false, 7},  {0x900, false, 7},
               {0xC00, false, 9}, {0x200, false, 7},  {0x110, false, 7}};
  for (const Case& c : cases) {
    rig.display.texture = &texture;
    FakeModel m;
    m.model.texCoordOffset = c.texCoords ? 12 : -1;
    m.model.normalOffset = 16;
    const int32_t* shapes[2] = {kBig, kSmall};
    for (size_t i = 0; i < 2; ++i) {
      std::vector<int32_t> attributes;
      if (c.words == 7) attributes = {i == 0 ? 0x3050F0 : 0xF05030};
      if (c.words == 9) attributes = {0x0000F8, 0x00F800, 0xF80000};
      if (c.words == 12) attributes = {0, 0, 16 << 10, 0, 0, 16 << 10};
      m.Record(i, c.words, shapes[i], attributes);
    }
    m.Draw({0, 1});
    Y2DSurface s, expected;
    Make(s, kW, kH, YVT_RGB565);
    Make(expected, kW, kH, YVT_RGB565);
    m.Render(s, -1, 1, c.flags, 0);
    for (size_t i = 0; i < 2; ++i) {
      const int32_t* p = shapes[i];
      const int32_t* a = m.records.data() + i * c.words + 6;
      int32_t x[3], y[3];
      for (int k = 0; k < 3; ++k) {
        x[k] = X(-1, p[2 * k]);
        y[k] = Y(1, p[2 * k + 1]);
      }
      const int32_t flags = static_cast<int32_t>(c.flags);
      if (c.words == 12) {
        expected.TexturePolyV(x[0], y[0], a[0], a[1], x[1], y[1], a[2], a[3], x[2], y[2], a[4], a[5], &texture, flags, 0);
      } else if (c.words == 9) {
        expected.GradientPolyV(x[0], y[0], a[0], x[1], y[1], a[1], x[2], y[2], a[2], flags);
      } else if (c.flags & 0x100) {
        for (int k = 0; k < 3; ++k)
          expected.DrawLine(x[k] >> 10, y[k] >> 10, x[(k + 1) % 3] >> 10, y[(k + 1) % 3] >> 10, a[0], flags, 0);
      } else {
        expected.FillPolyV(x[0], y[0], x[1], y[1], x[2], y[2], a[0], flags, 0);
      }
    }
    const std::vector<uint32_t> picture = Picture(s);
    EXPECT_EQ(Picture(expected), picture) << std::hex << c.flags << " " << c.texCoords;
    EXPECT_NE(std::vector<uint32_t>(kW * kH, 0u), picture) << std::hex << c.flags;
  }
  rig.display.texture = nullptr;
}

TEST_F(RenderTest, ModelsWithoutAnythingToDrawLeaveTheSurface) {
  std::vector<FakeModel> models(6);
  for (FakeModel& m : models) {
    m.Record(0, 7, kBig, {0xFFFFFF});
    m.Record(1, 7, kSmall, {0xFFFFFF});
    m.Draw({0, 1});
  }
  models[0].model.polygonCapacity = 0;
  models[1].model.vertexCapacity = 0;
  models[2].model.screenPolygons = nullptr;
  models[3].model.drawList = nullptr;
  models[4].model.texCoordOffset = 0;  // textured, but the display has no texture
  models[5].Draw({});                   // nothing prepared
  for (size_t i = 0; i < models.size(); ++i) {
    Y2DSurface s;
    Make(s, kW, kH, YVT_XRGB8888);
    models[i].Render(s, 0, 0, 0x800, 0);
    EXPECT_EQ(std::vector<uint32_t>(kW * kH, 0u), Picture(s)) << i;
    EXPECT_EQ(0u, s.lockCount);
  }
  Y2DSurface s;
  Make(s, kW, kH, YVT_XRGB8888);
  s.Render(0, 0, nullptr, 0, 0);
  Y2DSurface none;
  none.LinkYCD(&rig.ycd);
  models[5].Render(none, 0, 0, 0, 0);
}

TEST_F(RenderTest, DrawListEntriesPastTheModelsRecordsAreSkipped) {
  FakeModel m(2);
  m.Record(0, 7, kBig, {0x0000FF});
  m.Record(1, 7, kSmall, {0x00FF00});
  m.Draw({0, 7, 1, 65535});
  m.model.polygonsInUse = 40;  // more than the list and the records hold: cut to the capacity
  Y2DSurface s, expected;
  Make(s, kW, kH, YVT_XRGB8888);
  Make(expected, kW, kH, YVT_XRGB8888);
  m.Render(s, 0, 0, 0, 0);
  expected.FillPolyV(X(0, kBig[0]), Y(0, kBig[1]), X(0, kBig[2]), Y(0, kBig[3]), X(0, kBig[4]), Y(0, kBig[5]),
                     0x0000FF, 0, 0);
  EXPECT_EQ(Picture(expected), Picture(s));
}

TEST_F(RenderTest, EffectFlagsApplyToEveryTriangle) {
  FakeModel m;
  m.Record(0, 7, kBig, {0x000040});
  m.Record(1, 7, kSmall, {0x000020});
  m.Draw({0, 1});
  Y2DSurface s;
  Make(s, kW, kH, YVT_XRGB8888);
  m.Render(s, 0, 0, 0x10, 0);  // add
  EXPECT_EQ(0x600000u, At(s, 21, 13));  // inside both
  EXPECT_EQ(0x400000u, At(s, 20 + 8, 15 - 6));  // near the big one's right corner only
}

}  // namespace
