// The loading screen's logo, end to end: a 3DS model stored in a pack
// entry, loaded through the display's registered readers, lit by light 0 as
// the game sets it, turned through a full circle and drawn into the
// display's buffer frame by frame. Every frame is stable (the same when
// drawn again, the circle closes on the first) and its checksum is golden.
#include <gtest/gtest.h>

#include "foundation/ymod_file.h"
#include "graphics/ypixelformat.h"
#include "loaders/yldr_3ds.h"
#include "loaders/yldr_bmp.h"
#include "loaders/yldr_ms3d.h"
#include "loaders/yldr_y3d.h"
#include "loaders/ysurf_3d.h"
#include "tests/graphics/display_rig.h"
#include "tests/loaders/golden.h"
#include "tests/loaders/model_writer.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(LoadingScreenLogo, TurnsAFullCircleFromAPackEntry) {
  TempDir dir;
  const std::string pack = dir.file("gfx.ypk");
  {
    std::string logo;
    for (const auto& [name, bytes] : modelfile::Fixtures())
      if (name == "logo.3ds") logo = bytes;
    ClassYFile writer;
    ASSERT_EQ(0u, writer.PackNew(pack.c_str(), "TEST"));
    ASSERT_EQ(0u, writer.PackAddFileData("yarvlogo.3ds", reinterpret_cast<const uint8_t*>(logo.data()),
                                         uint32_t(logo.size()), false, YPK_ZLIB, 0, 0));
  }
  HostDisplay host;
  host.math.Init();
  ClassYDisplay& d = host.display;
  ASSERT_EQ(1u, YLoader_RegisterBMP(&d));
  ASSERT_EQ(1u, YLoader_Register3DS(&d));
  ASSERT_EQ(1u, YLoader_RegisterMS3D(&d));
  ASSERT_EQ(1u, YLoader_RegisterY3D(&d));
  ASSERT_EQ(0u, host.Open());
  ASSERT_EQ(YVT_RGB565, d.bufferType);

  ClassYFile file;
  ASSERT_NE(0u, file.Open(pack.c_str(), 1));
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(0u, file.PackGetFileData(bytes, size, "yarvlogo.3ds"));
  Y3DSurface logo;
  const uint32_t loaded = d.CreateSurface(&logo, bytes, size, -3, 0x400);  // as the game loads it
  ClassYMemory::DeAlloc(bytes);
  ASSERT_EQ(0u, loaded);
  EXPECT_EQ(16u, logo.VerticesInUse());
  EXPECT_EQ(24u, logo.PolygonsInUse());
  d.SetLightSource(0, -2048, -4096, -4096, 0xFFFFFF, 0x202020, 0);
  d.UseLight(0, true);

  // One frame: the background, then the logo turned about y (tilted about
  // x), grown to fill the screen, drawn lit 20 pixels above the centre.
  auto frame = [&](int32_t angle) {
    d.buffer.GradientRect(nullptr, 0xA47354, 0x8E5434, 0xEEDEC6, 0xEEDEC6, 256);
    logo.Reset();
    logo.Scale(0x30000, 0x30000, 0x30000);
    logo.Rotate(3512, angle, 0);
    d.buffer.Render(0, -20, &logo, 0x80000200, 0);
    return golden::FrameChecksum(d.buffer);
  };
  d.buffer.GradientRect(nullptr, 0xA47354, 0x8E5434, 0xEEDEC6, 0xEEDEC6, 256);
  const uint32_t background = golden::FrameChecksum(d.buffer);

  std::vector<uint32_t> frames;
  for (int32_t angle = 0; angle < 4096; angle += 128) {
    frames.push_back(frame(angle));
    EXPECT_NE(background, frames.back()) << angle << ": the logo is drawn";
    EXPECT_EQ(frames.back(), frame(angle)) << angle << ": drawn again, the same frame";
  }
  EXPECT_EQ(frames.front(), frame(4096)) << "a full circle ends where it began";
  EXPECT_NE(frames[0], frames[8]);
  EXPECT_NE(frames[8], frames[16]);

  // The display's own drawing: its world matrix and shading.
  d.WorldReset();
  d.WorldTranslate(0, 0, -500);
  logo.Reset();
  logo.Scale(0x30000, 0x30000, 0x30000);
  logo.Rotate(3512, 700, 0);
  d.buffer.Clear(0);
  d.Render(&logo);
  frames.push_back(golden::FrameChecksum(d.buffer));
  golden::Expect("loading_screen_logo", frames);

  // The last frame reaches the panel.
  d.Flip(false);
  uint32_t lit = 0;
  for (uint32_t y = 0; y < 240; y += 4)
    for (uint32_t x = 0; x < 320; x += 4) lit += HostDisplay::Panel(x, y) != 0 ? 1 : 0;
  EXPECT_GT(lit, 200u);
}

}  // namespace
