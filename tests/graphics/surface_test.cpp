// Creation, release, locking, single pixels, colour keys and clipping of
// Y2DSurface.
#include <gtest/gtest.h>

#include <random>

#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "surface_rig.h"

namespace {

class SurfaceTest : public ::testing::Test {
 protected:
  SurfaceRig rig;
  Y2DSurface surface;
  void SetUp() override { surface.LinkYCD(&rig.ycd); }
  uint32_t ListedCount() const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < rig.display.surfaceCapacity; ++i) n += rig.display.surfaces[i] != nullptr;
    return n;
  }
};

// Worked numbers: type 4 gives 16 bits per pixel, so the 100x50 surface holds 100*50*2 = 10000
// bytes, and each byte must read 0 after Create. A width of 101 gives pitch 104, so the pitch is
// the width in pixels rounded up to a multiple of 4.
TEST_F(SurfaceTest, CreateLaysOutRowsOfWholeWords) {
  ASSERT_EQ(surface.Create(100, 50, 4, 1), 0u);
  EXPECT_EQ(surface.state, 1);
  EXPECT_EQ(surface.pitch, 100u);
  EXPECT_EQ(surface.bitsPerPixel, 16);
  EXPECT_EQ(surface.GetWidth(), 100u);
  EXPECT_EQ(surface.GetHeight(), 50u);
  const uint8_t* p = surface.Lock(nullptr);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100 * 50 * 2; ++i) ASSERT_EQ(p[i], 0) << i;
  surface.Unlock();
  EXPECT_EQ(ListedCount(), 1u);

  ASSERT_EQ(surface.Create(101, 50, 4, 1), 0u);
  EXPECT_EQ(surface.pitch, 104u);
  surface.Free();
  EXPECT_EQ(surface.state, 0);
  EXPECT_EQ(surface.pixels, nullptr);
  EXPECT_EQ(ListedCount(), 0u);
}

// depth[0] is never read because the loop starts at type 1. Each type keeps width 9 and rounds it
// to pitch 12 whatever its depth, while types 7 and 0 are refused with 1.
TEST_F(SurfaceTest, EveryVideoTypeHasItsDepth) {
  const uint8_t depth[7] = {0, 8, 16, 16, 16, 24, 32};
  for (uint8_t type = 1; type <= 6; ++type) {
    ASSERT_EQ(surface.Create(9, 3, type, 1), 0u) << int(type);
    EXPECT_EQ(surface.videoType, type);
    EXPECT_EQ(surface.bitsPerPixel, depth[type]);
    EXPECT_EQ(surface.pitch, 12u);
  }
  EXPECT_EQ(surface.Create(9, 3, 7, 1), 1u);
  EXPECT_EQ(surface.Create(9, 3, 0, 1), 1u);
}

// Each refusal answers 4: zero width, zero height, flags 4, and a surface whose LinkYCD was never
// called.
TEST_F(SurfaceTest, CreateRefusals) {
  EXPECT_EQ(surface.Create(0, 5, 4, 1), 4u);
  EXPECT_EQ(surface.Create(5, 0, 4, 1), 4u);
  EXPECT_EQ(surface.Create(5, 5, 4, 4), 4u);
  Y2DSurface unlinked;
  EXPECT_EQ(unlinked.Create(5, 5, 4, 1), 4u);
}

// In flags 0x0301 the second byte, 3, is taken as the video type in place of the argument 6, and
// type 3 gives 16 bits per pixel.
TEST_F(SurfaceTest, FlagsVideoTypeOverridesTheArgument) {
  ASSERT_EQ(surface.Create(8, 8, 6, 0x0301), 0u);
  EXPECT_EQ(surface.videoType, 3);
  EXPECT_EQ(surface.bitsPerPixel, 16);
}

// After rig.Turn(1) the stored size is 240 wide by 320 high, while GetWidth and GetHeight still
// report the requested 320 by 240.
TEST_F(SurfaceTest, SwappedAxesStoreTheSurfaceTurned) {
  rig.Turn(1);
  ASSERT_EQ(surface.Create(320, 240, 4, 1), 0u);
  EXPECT_EQ(surface.realWidth, 240u);
  EXPECT_EQ(surface.realHeight, 320u);
  EXPECT_EQ(surface.GetWidth(), 320u);
  EXPECT_EQ(surface.GetHeight(), 240u);
}

TEST_F(SurfaceTest, SameFlagsAndSizeOnlyClearEveryPixel) {
  ASSERT_EQ(surface.Create(16, 8, 4, 1), 0u);
  surface.FillRect(nullptr, 0xFFFFFF, 0, 0);
  tagRECT inner = {4, 2, 8, 6};
  surface.SetClipper(&inner);
  // The block address is kept so the test can tell whether the second Create reused the block or
  // made a new one.
  uint8_t* before = surface.pixels;
  ASSERT_EQ(surface.Create(16, 8, 4, 1), 0u);
  EXPECT_EQ(surface.pixels, before);
  // The whole surface is cleared, not only the clip rectangle, which stays.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(surface.GetPixel(x, y), 0u) << x << "," << y;
  EXPECT_EQ(surface.clip.left, 4);
  EXPECT_EQ(surface.clip.right, 8);

  // A width of 17 no longer matches, so the surface is made anew, yet it still fills only one slot
  // of the display list.
  ASSERT_EQ(surface.Create(17, 8, 4, 1), 0u);
  EXPECT_EQ(surface.GetWidth(), 17u);
  EXPECT_EQ(ListedCount(), 1u);
}

// Fault: re-creating at the same size in another pixel format kept the old one.
TEST_F(SurfaceTest, SameSizeInAnotherFormatIsCreatedAnew) {
  ASSERT_EQ(surface.Create(16, 8, 4, 1), 0u);
  ASSERT_EQ(surface.Create(16, 8, 6, 1), 0u);
  EXPECT_EQ(surface.videoType, 6);
  EXPECT_EQ(surface.bitsPerPixel, 32);
  surface.FillRect(nullptr, 0x123456, 0, 0);
  EXPECT_EQ(surface.GetPixel(15, 7), 0x123456u);
}

// Fault: memory type 0 freed the old surface and created nothing.
TEST_F(SurfaceTest, NoMemoryTypeAnywhereMeansSystemMemory) {
  rig.config.surfaceMemory = 0;
  ASSERT_EQ(surface.Create(16, 8, 4, 1), 0u);
  // Neither the config nor the call names a memory type here, yet the surface is created, keeps
  // pixels and is listed once with createFlags 0. Once the config says 1, the same call stores
  // createFlags 1.
  ASSERT_EQ(surface.Create(16, 8, 4, 0), 0u);
  EXPECT_EQ(surface.state, 1);
  EXPECT_NE(surface.pixels, nullptr);
  EXPECT_EQ(surface.createFlags, 0u);
  EXPECT_EQ(ListedCount(), 1u);
  rig.config.surfaceMemory = 1;
  ASSERT_EQ(surface.Create(16, 8, 4, 0), 0u);
  EXPECT_EQ(surface.createFlags, 1u);
}

// Fault: the pixel block's size was computed in 32 bits.
TEST_F(SurfaceTest, SizesThatCannotBeAllocatedAreRefused) {
  struct Case {
    uint32_t width, height;
    uint8_t type;
  };
  // The last case needs 0x20000000 * 0x20000000 * 2 bytes, which is 2^59.
  const Case cases[] = {{65536, 65536, 6},     // 2^34 bytes: 0 in 32 bits
                        {0xFFFFFFFF, 1, 1},    // the pitch rounds past 32 bits
                        {0x40000000, 2, 1},    // 2^31 bytes
                        {0x20000000, 0x20000000, 4}};
  // InUse is sampled before the loop, so the final check shows that no refused Create, each
  // answering 2, kept any memory.
  const uint32_t used = rig.memory.InUse();
  for (const Case& c : cases) {
    EXPECT_EQ(surface.Create(c.width, c.height, c.type, 1), 2u) << c.width << "x" << c.height;
    EXPECT_EQ(surface.state, 0);
    EXPECT_EQ(surface.pixels, nullptr);
  }
  EXPECT_EQ(rig.memory.InUse(), used);
  EXPECT_EQ(ListedCount(), 0u);
}

// Lock on an uncreated surface answers null. Locks nest by count, and a third Unlock after two
// Locks leaves lockCount at 0. State 4 makes Lock refuse and GetPixel read 0, and Free clears a
// lock still held.
TEST_F(SurfaceTest, LockNestsAndRefusesSurfacesWithoutPixels) {
  EXPECT_EQ(surface.Lock(nullptr), nullptr);
  ASSERT_EQ(surface.Create(8, 8, 4, 1), 0u);
  EXPECT_NE(surface.Lock(nullptr), nullptr);
  EXPECT_NE(surface.Lock(nullptr), nullptr);
  EXPECT_EQ(surface.lockCount, 2u);
  surface.Unlock();
  surface.Unlock();
  surface.Unlock();
  EXPECT_EQ(surface.lockCount, 0u);
  surface.state = 4;
  EXPECT_EQ(surface.Lock(nullptr), nullptr);
  EXPECT_EQ(surface.GetPixel(0, 0), 0u);
  surface.state = 1;
  surface.Lock(nullptr);
  surface.Free();
  EXPECT_EQ(surface.lockCount, 0u);
}

// The steps GetInfo reports walk the virtual coordinates in every
// orientation: a pixel written through them reads back at the same place.
TEST_F(SurfaceTest, InfoStepsFollowTheOrientation) {
  // In each of the four turns the surface is 7x5 at 32 bits, so info.pitch is the pixel pitch
  // times 4 bytes. The written value for x 2, y 3 is 0x020307, and the added 7 keeps every value
  // non-zero.
  for (int turn = 0; turn < 4; ++turn) {
    rig.Turn(turn);
    ASSERT_EQ(surface.Create(7, 5, 6, 1), 0u);
    Y2DSURFACEINFO info{};
    uint8_t* p = surface.Lock(&info);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(info.width, 7u);
    EXPECT_EQ(info.height, 5u);
    EXPECT_EQ(info.pitch, surface.pitch * 4);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        uint32_t v = static_cast<uint32_t>(0x010000 * x + 0x000100 * y + 7);
        YPix_Store(p + info.origin + x * info.xStep + y * info.yStep, 4, v);
      }
    surface.Unlock();
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        int32_t px = x, py = y;
        // ToPhysical maps the virtual point into stored coordinates, so GetPixelV given those must
        // agree with GetPixel given virtual ones. GetPixel also shows red and blue swapped
        // relative to the stored word.
        rig.ToPhysical(px, py, static_cast<int32_t>(surface.realWidth), static_cast<int32_t>(surface.realHeight));
        ASSERT_EQ(surface.GetPixel(x, y), YPix_SwapRB(0x010000u * x + 0x000100u * y + 7)) << turn;
        ASSERT_EQ(surface.GetPixelV(px, py), surface.GetPixel(x, y)) << turn;
      }
    surface.Free();
  }
}

// Every pixel is filled, so a 0 from outside the 4x3 area comes from the bounds test and not from
// the contents. GetPixel leaves lockCount at 0.
TEST_F(SurfaceTest, PixelsOutsideReadAsZero) {
  ASSERT_EQ(surface.Create(4, 3, 6, 1), 0u);
  surface.FillRect(nullptr, 0xABCDEF, 0, 0);
  EXPECT_EQ(surface.GetPixel(-1, 0), 0u);
  EXPECT_EQ(surface.GetPixel(4, 0), 0u);
  EXPECT_EQ(surface.GetPixel(0, 3), 0u);
  EXPECT_EQ(surface.GetPixel(3, 2), 0xABCDEFu);
  EXPECT_EQ(surface.lockCount, 0u);
}

// The key 0xFF00FF is packed into each format, for example 0xF81F for type 4 and 0x7C1F for type
// 3. Reading it back keeps only the surviving top bits of each channel, so both give 0xF800F8 and
// type 2 gives 0xF000F0.
TEST_F(SurfaceTest, ColourKeyIsStoredInThePixelLayout) {
  struct Case {
    uint8_t type;
    uint32_t stored, readBack;
  };
  const Case cases[] = {{4, 0xF81F, 0xF800F8}, {3, 0x7C1F, 0xF800F8}, {2, 0x0F0F, 0xF000F0},
                        {6, 0xFF00FF, 0xFF00FF}, {5, 0xFF00FF, 0xFF00FF}};
  for (const Case& c : cases) {
    ASSERT_EQ(surface.Create(4, 4, c.type, 1), 0u);
    surface.SetColorKey(0xFF00FF);
    EXPECT_EQ(surface.colorKey, c.stored) << int(c.type);
    EXPECT_EQ(surface.GetColorKey(), c.readBack) << int(c.type);
  }
  // This runs on the last surface made, type 5. AutoSetColorKey takes the key from the pixel at
  // (1, 2).
  surface.PutPixelRaw(1, 2, 0x0000FF, 0, 0, surface.pixels);
  surface.AutoSetColorKey(1, 2);
  EXPECT_EQ(surface.GetColorKey(), 0x0000FFu);
}

// One pixel through PutPixelRaw against the per-channel formulas, on a
// true-colour surface where nothing is lost to packing.
TEST_F(SurfaceTest, SinglePixelEffects) {
  ASSERT_EQ(surface.Create(2, 1, 6, 1), 0u);
  const uint32_t d = 0x204080;  // blue 0x20, green 0x40, red 0x80
  struct Case {
    const char* name;
    int32_t flags;
    uint32_t colour, property, expected;
  };
  // Worked numbers on the base 0x204080: add 0x90F001 gives 0x80+0x01 = 0x81, 0x40+0xF0 clamped to
  // 0xFF, and 0x20+0x90 = 0xB0. Subtract 0x10FF90 gives 0, 0 and 0x10. Flags 24 with opacity 128
  // adds 0x80*128>>8 = 0x40 to each channel, giving 0x6080C0.
  const Case cases[] = {
      {"plain", 0, 0x112233, 0, 0x112233},
      {"fill", 2, 0x112233, 0x7F445566, 0x445566},
      {"tint", 4, 0x102030, 0x305070, (0x102030 >> 1 & 0x7F7F7F) + (0x305070 >> 1 & 0x7F7F7F)},
      // colorize: the property's channels scaled by the colour's brightest
      {"colorize", 6, 0x000080, 0x00FF4020, ((0x20 * 0x80) >> 8) | ((0x40 * 0x80) >> 8) << 8 | ((0xFF * 0x80) >> 8) << 16},
      {"opacity", 8, 0xFFFFFF, 64,
       (((0x80 * 192) >> 8) + ((0xFF * 64) >> 8)) | (((0x40 * 192) >> 8) + ((0xFF * 64) >> 8)) << 8 |
           (((0x20 * 192) >> 8) + ((0xFF * 64) >> 8)) << 16},
      {"opacity 255 is solid", 8, 0x010203, 255, 0x010203},
      {"add saturates", 16, 0x90F001, 0, 0xB0FF81},
      {"subtract stops at 0", 32, 0x10FF90, 0, 0x100000},
      {"add and subtract cancel", 48, 0x010203, 0, 0x010203},
      {"add weakened by opacity", 24, 0x808080, 128, 0x608000 | 0xC0},
  };
  // Each case first rewrites and checks the base pixel, so no case feeds the next.
  for (const Case& c : cases) {
    surface.PutPixelRaw(0, 0, 0x80 | 0x40 << 8 | 0x20 << 16, 0, 0, surface.pixels);
    ASSERT_EQ(surface.GetPixelRaw(0, 0, surface.pixels), d);
    surface.PutPixelRaw(0, 0, c.colour, c.flags, c.property, surface.pixels);
    EXPECT_EQ(surface.GetPixelRaw(0, 0, surface.pixels), c.expected) << c.name;
  }
}

TEST_F(SurfaceTest, SinglePixelOpacityIsQuantisedOnlyToDecide) {
  // Type 3 packs its channels, so the expected value goes through YPix_Pack and YPix_Unpack and
  // loses the same low bits.
  ASSERT_EQ(surface.Create(2, 1, 3, 1), 0u);
  const uint32_t before = surface.GetPixelRaw(0, 0, surface.pixels);
  surface.PutPixelRaw(0, 0, 0xFFFFFF, 8, 5, surface.pixels);  // 5 & ~7 is 0: nothing
  EXPECT_EQ(surface.GetPixelRaw(0, 0, surface.pixels), before);
  surface.PutPixelRaw(0, 0, 0xFFFFFF, 8, 10, surface.pixels);  // blended with 10, not 8
  const uint32_t c = (0xFF * 10) >> 8;                        // 9 per channel
  EXPECT_EQ(surface.GetPixelRaw(0, 0, surface.pixels), YPix_Unpack(3, YPix_Pack(3, c * 0x010101)));
}

// On type 1 the value is a palette index: 200 plus 100 under flags 16 stops at 255, and a value
// wider than 8 bits keeps only its low byte.
TEST_F(SurfaceTest, PaletteSurfacesTakeEffectsOnTheIndex) {
  ASSERT_EQ(surface.Create(4, 1, 1, 1), 0u);
  surface.PutPixelRaw(0, 0, 200, 0, 0, surface.pixels);
  EXPECT_EQ(surface.GetPixelV(0, 0), 200u);
  surface.PutPixelRaw(0, 0, 100, 16, 0, surface.pixels);
  EXPECT_EQ(surface.GetPixelV(0, 0), 255u);
  surface.PutPixelRaw(0, 0, 0x1F0, 0, 0, surface.pixels);  // the low byte is written
  EXPECT_EQ(surface.GetPixelV(0, 0), 0xF0u);
}

// In every turn, the clip from -5 to 50 is clamped to the virtual width 20, and GetClipper answers
// in virtual coordinates. A null clipper resets the clip to the full stored size.
TEST_F(SurfaceTest, ClipperIsClampedAndReadBackVirtually) {
  for (int turn = 0; turn < 4; ++turn) {
    rig.Turn(turn);
    ASSERT_EQ(surface.Create(20, 10, 4, 1), 0u);
    tagRECT r = {-5, 2, 50, 7};
    surface.SetClipper(&r);
    tagRECT back{};
    surface.GetClipper(&back);
    EXPECT_EQ(back.left, 0) << turn;
    EXPECT_EQ(back.top, 2) << turn;
    EXPECT_EQ(back.right, 20) << turn;
    EXPECT_EQ(back.bottom, 7) << turn;
    surface.SetClipper(nullptr);
    EXPECT_EQ(surface.clip.right, static_cast<int32_t>(surface.realWidth));
    EXPECT_EQ(surface.clip.bottom, static_cast<int32_t>(surface.realHeight));
    surface.Free();
  }
  // The last Free leaves the surface uncreated, so this clip is kept and compared afterwards.
  const tagRECT kept = surface.clip;
  tagRECT r = {1, 1, 2, 2};
  surface.SetClipper(&r);  // not created: ignored
  EXPECT_EQ(surface.clip.left, kept.left);
  EXPECT_EQ(surface.clip.right, kept.right);
}

// Asking 10 entries from 250 copies only 250 to 255, six in all. The 0xDEAD marker shows out[6]
// onward untouched.
TEST_F(SurfaceTest, BasePaletteCopyStopsAtTheLastEntry) {
  ASSERT_EQ(surface.Create(4, 4, 1, 1), 0u);
  for (uint32_t i = 0; i < 256; ++i) surface.palette[i] = i * 3;
  uint32_t out[10];
  for (uint32_t& v : out) v = 0xDEAD;
  surface.GetPalette(out, 250, 10);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], (250u + i) * 3);
  EXPECT_EQ(out[6], 0xDEADu);
}

// Type 9 is refused with 1, and state stays 0. The test then relies on the destructor of failed
// running at scope end.
TEST_F(SurfaceTest, DestroyingAfterAFailedCreateLeaksNothing) {
  Y2DSurface failed;
  failed.LinkYCD(&rig.ycd);
  EXPECT_EQ(failed.Create(4, 4, 9, 1), 1u);  // the palette was already made
  EXPECT_EQ(failed.state, 0);
}

}  // namespace
