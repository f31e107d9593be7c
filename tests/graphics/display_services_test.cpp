// The display's services: surfaces in the buffer's type, lights, the world
// matrix, perspective, drawing on the buffer and the getters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "display_rig.h"
#include "foundation/ymod_file.h"
#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2drgba.h"
#include "loaders/yldr_bmp.h"
#include "loaders/ysurf_3d.h"
#include "tests/support/temp_dir.h"

namespace {

class ServicesTest : public ::testing::Test {
 protected:
  HostDisplay host;
  ClassYDisplay& d = host.display;
  void SetUp() override {
    host.math.Init();
    ASSERT_EQ(0u, host.Open());
  }
};

TEST_F(ServicesTest, SurfacesAreMadeInTheBuffersType) {
  Y2DSurface s;
  ASSERT_EQ(0u, d.CreateSurface(&s, 17, 9, 0));
  EXPECT_EQ(d.bufferType, s.videoType);
  EXPECT_EQ(17u, s.GetWidth());
  EXPECT_EQ(&host.ycd, s.coreData);
  EXPECT_EQ(4u, d.CreateSurface(static_cast<Y2DSurface*>(nullptr), 1, 1, 0));
  // A name of 512 bytes does not fit the conversion buffer.
  std::string tooLong(600, 'a');
  EXPECT_EQ(4u, d.CreateSurface(&s, tooLong.c_str(), 0));
  // A missing file: the surface's own answer.
  EXPECT_EQ(7u, d.CreateSurface(&s, "/nonexistent/picture.bmp", 0));
  // No loader takes these bytes.
  uint8_t junk[64] = {1, 2, 3};
  EXPECT_EQ(3u, d.CreateSurface(&s, junk, sizeof junk, 0));
}

TEST_F(ServicesTest, ModelsAreCreatedAndLoadedThroughTheSlots) {
  Y3DSurface model;
  EXPECT_EQ(4u, d.CreateSurface(&model, 0u, 4u, 0));
  EXPECT_EQ(0u, d.CreateSurface(&model, 12u, 4u, 0));
  EXPECT_EQ(&host.ycd, model.coreData);
  EXPECT_EQ(4u, model.polygonCapacity);
  uint8_t junk[32] = {};
  EXPECT_EQ(3u, d.CreateSurface(&model, junk, sizeof junk, int8_t(0), 0));
  EXPECT_EQ(7u, d.CreateSurface(&model, "/nonexistent/model.3ds", int8_t(0), 0));
}

TEST_F(ServicesTest, LightsAreNormalisedAndSwitched) {
  d.SetLightSource(0, 0, 0, -1, 0xFFFFFFFF, 0, 0);
  EXPECT_EQ(0, d.lights[0].x);
  EXPECT_EQ(0, d.lights[0].y);
  EXPECT_EQ(-131072, d.lights[0].z);
  EXPECT_EQ(0xFFFFFFu, d.lights[0].colour2);
  EXPECT_EQ(0u, d.lights[0].colour1);
  d.SetLightSource(3, 300, 400, 0, 0x123456, 0xABCDEF, 0);
  EXPECT_EQ(16384 * 3 / 5 * 8, d.lights[3].x);
  EXPECT_EQ(16384 * 4 / 5 * 8, d.lights[3].y);
  EXPECT_EQ(0xABCDEFu, d.lights[3].colour1);
  d.UseLight(3, true);
  EXPECT_EQ(1u, d.lights[3].enabled & 0xFF);
  d.UseLight(3, false);
  EXPECT_EQ(0u, d.lights[3].enabled & 0xFF);
  d.UseLight(8, true);           // no such light
  d.SetLightSource(9, 1, 0, 0, 0, 0, 0);
}

TEST_F(ServicesTest, WorldTransforms) {
  d.WorldReset();
  d.WorldScale(65536, 65536, 65536);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(i % 5 == 0 ? 4096 : 0, d.worldMatrix[i]);
  d.WorldScale(131072, 65536, 65536);
  EXPECT_EQ(8192, d.worldMatrix[0]);
  EXPECT_EQ(4096, d.worldMatrix[5]);
  d.WorldReset();
  d.WorldTranslate(0, 0, 0);
  d.WorldRotate(0, 0, 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(i % 5 == 0 ? 4096 : 0, d.worldMatrix[i]);
  d.WorldTranslate(4096, -8192, 100);
  EXPECT_EQ(4096, d.worldMatrix[12]);
  EXPECT_EQ(-8192, d.worldMatrix[13]);
  EXPECT_EQ(100, d.worldMatrix[14]);
  d.WorldReset();
  d.WorldRotate(0, 0, 1024);  // a quarter turn about z
  EXPECT_EQ(0, d.worldMatrix[0]);
  EXPECT_EQ(4096, d.worldMatrix[1]);
  EXPECT_EQ(-4096, d.worldMatrix[4]);
}

TEST_F(ServicesTest, PerspectiveProjection) {
  d.SetRenderSize(240);
  // z = 0: d = 0x800000 / 32768 = 256; x = (256 x 240 x x) >> 1, then >> 20.
  YVECTOR3D p{8192, -4096, 0};
  tagPOINT out;
  EXPECT_EQ(256, d.CalculatePerspective(&p, &out));
  EXPECT_EQ(240, out.x);  // (256 x 240 x 8192) >> 1 >> 20
  EXPECT_EQ(-120, out.y);
  YVECTOR3D near{4096, 0, 30720};  // d = 4096: d x scale x x passes 2^31 before the halving
  EXPECT_EQ(4096, d.CalculatePerspective(&near, &out));
  EXPECT_EQ(1920, out.x);
  YVECTOR3D far{1000, 1000, -32768};
  EXPECT_EQ(0x800000 / 65537, d.CalculatePerspective(&far, &out));
  YVECTOR3D behind{1, 1, 32768};  // would divide by zero
  EXPECT_EQ(0, d.CalculatePerspective(&behind, &out));
}

// Deliberately 64-bit: d x scale x coordinate passes 2^31 for points near the
// eye, where 32-bit products would flip them to the other side of the screen.
TEST_F(ServicesTest, DeliberatePerspectiveProductsIn64BitsKeepNearPoints) {
  int32_t x, y;
  EXPECT_EQ(4096, Y3DSurface_Perspective_exp(x, y, 4096, -4096, 30720, 240));
  EXPECT_EQ(2013265920, x);  // (4096 x 240 x 4096) >> 1
  EXPECT_EQ(-2013265920, y);
}

TEST_F(ServicesTest, DrawingOnTheBuffer) {
  d.buffer.Clear(0);
  tagRECT r{10, 10, 20, 20};
  d.FillRect(&r, 0x80FFFFFF);  // white at opacity 128
  const uint32_t half = d.buffer.GetPixel(15, 15);
  EXPECT_NE(0u, half);
  EXPECT_NE(0xF8FCF8u, half) << "the top byte is an opacity, not a solid fill";
  EXPECT_EQ(0u, d.buffer.GetPixel(9, 9));

  // Numbers draw as decimal text with the key; the smallest one whole.
  Y2DSurface a, b;
  ASSERT_EQ(0u, d.CreateSurface(&a, 200, 20, 0));
  ASSERT_EQ(0u, d.CreateSurface(&b, 200, 20, 0));
  for (int32_t value : {-42, INT32_MIN, 0, 7}) {
    a.Clear(0);
    b.Clear(0);
    d.buffer.Clear(0);
    d.DrawFont(0, 0, &d.font, value, 0);
    a.BltFast(0, 0, &d.buffer, nullptr, 0, 0);
    b.DrawFont(0, 0, &d.font, std::to_string(value).c_str(), 1, 0);
    bool same = true, drawn = false;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 200; ++x) {
        same &= a.GetPixel(x, y) == b.GetPixel(x, y);
        drawn |= a.GetPixel(x, y) != 0;
      }
    EXPECT_TRUE(same && drawn) << value;
  }
  EXPECT_EQ(4, d.BltFast(400, 0, &a, nullptr));
  EXPECT_EQ(0, d.BltFast(0, 0, &a, nullptr));
}

TEST_F(ServicesTest, Getters) {
  EXPECT_EQ(320u, d.GetWidth());
  EXPECT_EQ(240u, d.GetHeight());
  EXPECT_EQ(0, d.GetSystemRotation());
  EXPECT_EQ(-1, d.QueryTextureHandle());
  uint32_t a = 5, b = 6;
  EXPECT_EQ(1u, d.GetVideoMemory(a, b));
  EXPECT_EQ(0u, a);
  EXPECT_EQ(0u, b);
  Y2DSurface t;
  d.BindTexture(&t);
  EXPECT_EQ(&t, d.texture);
  Y2DSurfaceRGBA rgba;
  d.BindTexture(&rgba);
  EXPECT_EQ(&rgba, d.texture);
  d.BindTexture(static_cast<Y2DSurface*>(nullptr));
}

TEST_F(ServicesTest, RgbaSurfacesAreMadeInTheBuffersType) {
  Y2DSurfaceRGBA s;
  ASSERT_EQ(0u, d.CreateSurface(&s, 12, 7, 0));
  EXPECT_EQ(d.bufferType, s.videoType);
  EXPECT_EQ(12u, s.GetWidth());
  EXPECT_EQ(&host.ycd, s.coreData);
  EXPECT_EQ(4u, d.CreateSurface(&s, 0u, 7u, 0u));
  EXPECT_EQ(7u, d.CreateSurface(&s, "/nonexistent/picture.bmp", 0));
  uint8_t junk[64] = {1, 2, 3};
  EXPECT_EQ(3u, d.CreateSurface(&s, junk, sizeof junk, 0));
  EXPECT_EQ(4u, d.CreateSurface(static_cast<Y2DSurfaceRGBA*>(nullptr), 1, 1, 0));
}

// The whole road of a picture: a BMP stored in a pack, found by name, loaded
// through the display's registered reader into a surface of the 16-bit
// buffer's type, keyed on black, blitted onto the drawing buffer, flipped,
// and found on the host panel, in every orientation.
TEST(PictureRoad, FromAPackToThePanel) {
  TempDir dir;
  const std::string data = std::string(VOSTREL_SOURCE_DIR) + "/tests/loaders/data/";
  const std::string pack = dir.file("gfx.ypk");
  {
    ClassYFile writer;
    ASSERT_EQ(0u, writer.PackNew(pack.c_str(), "TEST"));
    const std::string sprite = ReadFile(data + "bits4_w11.bmp");
    ASSERT_EQ(0u, writer.PackAddFileData("sprite.bmp", reinterpret_cast<const uint8_t*>(sprite.data()),
                                         uint32_t(sprite.size()), false, YPK_ZLIB, 0, 0));
  }
  // ImageMagick's own decoding of the fixture: 11 x 6 RGBA bytes.
  const std::string raw = ReadFile(data + "bits4_w11.rgba");
  ASSERT_EQ(11u * 6 * 4, raw.size());
  for (uint8_t orientation = 0; orientation < 4; ++orientation) {
    SCOPED_TRACE(int(orientation));
    HostDisplay host;
    host.config.orientation = orientation;
    host.math.Init();
    ASSERT_EQ(1u, YLoader_RegisterBMP(&host.display));
    ASSERT_EQ(0u, host.Open());
    ClassYDisplay& d = host.display;
    ASSERT_EQ(YVT_RGB565, d.bufferType);

    ClassYFile file;
    ASSERT_NE(0u, file.Open(pack.c_str(), 1));
    uint32_t index = 0;
    ASSERT_EQ(1u, file.PackSearchFile("sprite.bmp", index));
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(0u, file.PackGetFileData(bytes, size, index));
    Y2DSurface sprite;
    const uint32_t loaded = d.CreateSurface(&sprite, bytes, size, 0);
    ClassYMemory::DeAlloc(bytes);
    ASSERT_EQ(0u, loaded);
    sprite.SetColorKey(0x000000);

    const uint32_t background = 0x3060C0;
    d.buffer.FillRect(nullptr, background, 0, 0);
    ASSERT_EQ(0, d.buffer.BltFast(100, 50, &sprite, nullptr, 1, 0));
    d.Flip(false);

    const int32_t W = int32_t(ycHostDspWidth()), H = int32_t(ycHostDspHeight());
    for (int32_t y = 45; y < 62; ++y)
      for (int32_t x = 95; x < 116; ++x) {
        const bool inside = x >= 100 && x < 111 && y >= 50 && y < 56;
        uint32_t colour = background;
        if (inside) {
          const size_t k = (size_t(y - 50) * 11 + size_t(x - 100)) * 4;
          const uint32_t c = uint8_t(raw[k]) | uint8_t(raw[k + 1]) << 8 | uint8_t(raw[k + 2]) << 16;
          if (c != 0) colour = c;
        }
        int32_t px, py;
        HostDisplay::Reference(orientation, x, y, W, H, px, py);
        ASSERT_EQ(YPix_Pack(YVT_RGB565, colour), HostDisplay::Panel(px, py)) << x << "," << y;
      }
  }
}

}  // namespace
