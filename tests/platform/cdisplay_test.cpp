/*
 * Tests the framebuffer display layer against the host's simulated panel. Each test resets the
 * host, creates a display object and opens it with descriptor 7 and a config record that the open
 * fills. The tests then check that record, the object's mapping, the host's count of mappings and
 * the pixels the panel holds. TearDown closes and destroys the object, so any test that leaves a
 * mapping behind fails there.
 */
#include "platform/cdisplay.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/host.h"

namespace {

class FramebufferTest : public ::testing::Test {
 protected:
  // Resetting before the create keeps a mode or failure injected by an earlier test out of this
  // one.
  void SetUp() override {
    ycHostDspReset();
    display = ycDspCreate();
    ASSERT_NE(display, nullptr);
  }
  // Close comes before destroy, and the mapping count must be back to zero.
  void TearDown() override {
    ycDspClose(display);
    ycDspDestroy(display);
    EXPECT_EQ(ycHostDspMappings(), 0u);
    ycHostDspReset();
  }
  uint32_t Open(uint8_t orientation = 0) {
    // Every field is first set to 0xCD bytes, so a field the open does not fill reads 0xCDCDCDCD.
    std::memset(&config, 0xCD, sizeof config);
    config.orientation = orientation;
    return ycDspOpen(display, 7, &config);
  }
  YC_DISPLAYOBJ* display = nullptr;
  YC_DISPLAYCONFIG config{};
};

TEST_F(FramebufferTest, DefaultPanelIs320x240At16BitsAndReadsBack) {
  ASSERT_EQ(Open(), 0u);
  EXPECT_EQ(config.width, 320u);
  EXPECT_EQ(config.height, 240u);
  EXPECT_EQ(config.bitsPerPixel, 16);
  EXPECT_EQ(config.bytesPerPixel, 2u);
  EXPECT_EQ(config.pitch, 640u);
  EXPECT_EQ(config.pixelFormat, 0x050605u);
  // The mapped length is 320 × 240 × 2 = 153600 bytes.
  EXPECT_EQ(display->length, 320u * 240u * 2u);
  EXPECT_EQ(display->descriptor, 7);
  EXPECT_EQ(ycHostDspMappings(), 1u);

  auto* screen = static_cast<uint8_t*>(ycDspLock(display, nullptr));
  ASSERT_NE(screen, nullptr);
  for (uint32_t y = 0; y < 240; ++y)
    for (uint32_t x = 0; x < 320; ++x) {
      // The pattern is x*7 + y*131 cut to 16 bits, so neighbouring pixels differ and a wrong pitch
      // or offset shows.
      uint16_t v = static_cast<uint16_t>(x * 7 + y * 131);
      std::memcpy(screen + y * config.pitch + x * 2, &v, 2);
    }
  ycDspUnlock(display);
  // The panel is read only after the unlock. Only every 17th row and 13th column is sampled.
  ASSERT_EQ(ycHostDspPitch(), 640u);
  const uint8_t* panel = ycHostDspPixels();
  for (uint32_t y = 0; y < 240; y += 17)
    for (uint32_t x = 0; x < 320; x += 13) {
      uint16_t v;
      std::memcpy(&v, panel + y * 640 + x * 2, 2);
      ASSERT_EQ(v, static_cast<uint16_t>(x * 7 + y * 131)) << x << "," << y;
    }
}

TEST_F(FramebufferTest, DepthsGiveTheirFormats) {
  struct Case {
    uint32_t depth;
    uint32_t result, bytesPerPixel, pixelFormat;
  };
  // Refused depths still report their bits and depth/8 bytes, for example 40 bits gives 5 bytes
  // and 12 bits gives 1.
  const Case cases[] = {{8, 0, 1, 0}, {16, 0, 2, 0x050605}, {24, 0, 3, 0x080808}, {32, 0, 4, 0x080808},
                        {12, 3, 1, 0}, {40, 3, 5, 0}, {0, 3, 0, 0}};
  for (const Case& c : cases) {
    ycHostDspSetMode(320, 240, c.depth);
    EXPECT_EQ(Open(), c.result) << c.depth;
    // bitsPerPixel holds only the low 8 bits of the depth.
    EXPECT_EQ(config.bitsPerPixel, c.depth & 0xFF) << c.depth;
    EXPECT_EQ(config.bytesPerPixel, c.bytesPerPixel) << c.depth;
    if (c.result == 0) {
      EXPECT_EQ(config.pixelFormat, c.pixelFormat) << c.depth;
      EXPECT_EQ(config.pitch, 320 * c.bytesPerPixel);
      EXPECT_NE(display->address, nullptr);
    } else {
      EXPECT_EQ(display->address, nullptr) << c.depth;
      EXPECT_EQ(ycHostDspMappings(), 0u) << c.depth;
    }
    // Closing each time lets the next mode start from an unmapped object.
    ycDspClose(display);
  }
}

TEST_F(FramebufferTest, PortraitPanel) {
  ycHostDspSetMode(240, 320, 16);
  ASSERT_EQ(Open(), 0u);
  EXPECT_EQ(config.width, 240u);
  EXPECT_EQ(config.height, 320u);
  EXPECT_EQ(config.pitch, 480u);
  int32_t size[2] = {-1, -1};
  EXPECT_EQ(ycDspInfNativeResolution(display, size), 0);
  EXPECT_EQ(size[0], 240);
  EXPECT_EQ(size[1], 320);
}

TEST_F(FramebufferTest, OrientationOtherThanZeroIsRefusedWithoutProbing) {
  // Orientation 1 returns 2 before the panel is probed or mapped.
  EXPECT_EQ(Open(1), 2u);
  EXPECT_EQ(config.width, 0xCDCDCDCDu);  // the record was not filled
  EXPECT_EQ(display->address, nullptr);
  EXPECT_EQ(ycHostDspMappings(), 0u);
}

TEST_F(FramebufferTest, InjectedFailures) {
  ycHostDspFail(YC_HOSTDSP_FAIL_MAP);
  EXPECT_EQ(Open(), 3u);
  EXPECT_EQ(display->address, nullptr);
  // After a failed probe the record holds zero bits. The native resolution answers -1 and zeroes
  // both sizes.
  ycHostDspFail(YC_HOSTDSP_FAIL_PROBE);
  EXPECT_EQ(Open(), 3u);
  EXPECT_EQ(config.bitsPerPixel, 0);
  int32_t size[2] = {5, 5};
  EXPECT_EQ(ycDspInfNativeResolution(display, size), -1);
  EXPECT_EQ(size[0], 0);
  EXPECT_EQ(size[1], 0);
  ycHostDspFail(YC_HOSTDSP_FAIL_CREATE);
  EXPECT_EQ(ycDspCreate(), nullptr);
  // Clearing the injected failure lets the same object open normally again.
  ycHostDspFail(0);
  EXPECT_EQ(Open(), 0u);
}

TEST_F(FramebufferTest, CloseTwiceUnmapsOnceAndReopenReleasesTheOldMapping) {
  ASSERT_EQ(Open(), 0u);
  // Opening an open handle again releases the old mapping, so one mapping remains.
  ASSERT_EQ(Open(), 0u);  // an open handle opened again
  EXPECT_EQ(ycHostDspMappings(), 1u);
  ycDspClose(display);
  EXPECT_EQ(ycHostDspMappings(), 0u);
  EXPECT_EQ(display->address, nullptr);
  // A second close neither unmaps nor fails, and a lock after it gives null.
  ycDspClose(display);
  EXPECT_EQ(ycHostDspMappings(), 0u);
  EXPECT_EQ(ycDspLock(display, nullptr), nullptr);
}

// These services answer fixed results and leave the values passed in untouched.
TEST_F(FramebufferTest, PlatformServicesThisConsoleLacks) {
  int32_t error = 0;
  EXPECT_EQ(ycDspCreateNativeSurface(display, error, true, false, 64, 64), nullptr);
  EXPECT_EQ(error, 2);
  uint32_t memoryInfo = 77;
  EXPECT_EQ(ycDspGetVideoMemory(display, &memoryInfo), 1u);
  EXPECT_EQ(memoryInfo, 77u);
  EXPECT_EQ(ycDspLockNativeSurface(display, nullptr, nullptr), nullptr);
  EXPECT_EQ(ycDspNativeFillRect(display, nullptr, nullptr, 0), 0u);
  EXPECT_EQ(ycDspNativeBltFast(display, nullptr, 0, 0, nullptr, nullptr, 0, 0), 0u);
  EXPECT_EQ(ycDspNativeBlt(display, nullptr, nullptr, nullptr, nullptr, 0, 0), 0u);
  EXPECT_EQ(ycDspInfHandleOrientation(display), 0u);
  EXPECT_EQ(ycDspInfGetOrientation(1), 0u);
  uint32_t word = 0x1234;
  EXPECT_EQ(ycDspNativeSurfaceType(&word), 0x1234u);
}

TEST_F(FramebufferTest, OtherBackEndOpenRoutines) {
  for (auto open : {yciDspOpenDDraw, yciDspOpenGapi, yciDspOpenExtEscape, yciDspOpenDirectScreenAccess,
                    yciDspOpenBitGc, yciDspOpenSymbianFramebuffer})
    EXPECT_EQ(open(display, 7, &config), 2u);
  EXPECT_EQ(yciDspGetSymbianFrameBufOffs(display), 0u);
  config.orientation = 3;  // not tested by the Linux routine
  display->descriptor = 99;
  // Called directly, the Linux routine accepts orientation 3 and keeps descriptor 99. Its pitch of
  // 640 comes from the default mode restored by SetUp.
  EXPECT_EQ(yciDspOpenLinuxFramebuffer(display, 7, &config), 0u);
  EXPECT_EQ(display->descriptor, 99);
  EXPECT_EQ(config.pitch, 640u);
  EXPECT_NE(display->address, nullptr);
}

}  // namespace
