// Y2DSurface::BltFast: the decision path (fill shortcut, opacity
// quantisation, kernel, row copy, conversion, per-pixel fallback), checked
// against per-channel formulas and against the dispatchers called directly.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/render/yrender.h"
#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "surface_rig.h"

namespace {

// Each test gets its own SurfaceRig, which every surface is linked to, and a generator with a
// fixed seed, so the random pixels are the same on every run.
class BltTest : public ::testing::Test {
 protected:
  SurfaceRig rig;
  std::mt19937 rng{1234};

  void Make(Y2DSurface& s, uint32_t w, uint32_t h, uint8_t type) {
    s.LinkYCD(&rig.ycd);
    ASSERT_EQ(0u, s.Create(w, h, type, 1));
  }
  // Random stored pixels (every bit of the layout, nothing outside it).
  void Randomise(Y2DSurface& s) {
    uint8_t* p = s.Lock(nullptr);
    const uint32_t bytes = s.bitsPerPixel / 8;
    // The mask keeps random values inside the stored bits: 12 for RGB444, 15 for RGB555 and 24 for
    // XRGB8888, which leaves the unused top byte at zero. Every other format takes all 32 bits of
    // the random value.
    const uint32_t mask = s.videoType == YVT_RGB444 ? 0x0FFF : s.videoType == YVT_RGB555 ? 0x7FFF
                          : s.videoType == YVT_XRGB8888 ? 0xFFFFFF : 0xFFFFFFFF;
    // pitch counts pixels here, and the loop runs over pitch times realHeight of them, so the
    // padding past realWidth in each row is filled as well.
    for (uint32_t i = 0; i < s.pitch * s.realHeight; ++i) YPix_Store(p + i * bytes, bytes, rng() & mask);
    s.Unlock();
  }
  // Reads the raw stored value at memory coordinates, without GetPixel's orientation mapping. The
  // lock is released before returning.
  static uint32_t Stored(Y2DSurface& s, int32_t x, int32_t y) {
    uint8_t* p = s.Lock(nullptr);
    uint32_t v = YPix_Load(p + (static_cast<size_t>(y) * s.pitch + x) * (s.bitsPerPixel / 8), s.bitsPerPixel / 8);
    s.Unlock();
    return v;
  }
  static void SetStored(Y2DSurface& s, int32_t x, int32_t y, uint32_t v) {
    uint8_t* p = s.Lock(nullptr);
    YPix_Store(p + (static_cast<size_t>(y) * s.pitch + x) * (s.bitsPerPixel / 8), s.bitsPerPixel / 8, v);
    s.Unlock();
  }
  // Lists every pixel row by row, leaving out the pitch padding, so two surfaces can be compared
  // in one expectation.
  static std::vector<uint32_t> All(Y2DSurface& s) {
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < s.realHeight; ++y)
      for (uint32_t x = 0; x < s.realWidth; ++x) out.push_back(Stored(s, x, y));
    return out;
  }
};

// Each case pairs a format with an opacity under flag 8. The low opacities on the 12-, 15- and
// 16-bit formats must give result 10 without drawing. The higher ones, and 32-bit, must give 0.
TEST_F(BltTest, OpacityQuantisationDecidesBeforeAnythingIsDrawn) {
  struct Case {
    uint8_t type;
    uint32_t property;
    int32_t result;
  } cases[] = {{YVT_RGB555, 5, 10}, {YVT_RGB565, 5, 10}, {YVT_RGB444, 12, 10},
               {YVT_XRGB8888, 12, 0}, {YVT_RGB565, 8, 0}, {YVT_RGB444, 16, 0}};
  for (const Case& c : cases) {
    Y2DSurface src, dst;
    Make(src, 8, 8, c.type);
    Make(dst, 8, 8, c.type);
    Randomise(src);
    EXPECT_EQ(c.result, dst.BltFast(0, 0, &src, nullptr, 8, c.property)) << int(c.type) << " " << c.property;
  }
  // The fill shortcut comes after the test too.
  Y2DSurface src, dst;
  Make(src, 4, 4, YVT_RGB565);
  Make(dst, 4, 4, YVT_RGB565);
  // With flags 2 | 8 the top byte of the property, 5, is the opacity. So a 565 fill at that
  // opacity also returns 10 before it fills anything.
  EXPECT_EQ(10, dst.BltFast(0, 0, &src, nullptr, 2 | 8, 0x05FF0000));
}

// For every format, three blits must give a byte-for-byte copy of the source: opacity 255 under
// flag 8, flags 48 (add 16 together with 32) and no flags at all.
TEST_F(BltTest, OpacityOf255AndAddWithSubtractAreThePlainCopy) {
  for (uint8_t type : {YVT_INDEX8, YVT_RGB444, YVT_RGB555, YVT_RGB565, YVT_RGB888, YVT_XRGB8888}) {
    for (auto [flags, property] : {std::pair<int32_t, uint32_t>{8, 255}, {48, 0}, {0, 0}}) {
      Y2DSurface src, dst;
      Make(src, 13, 7, type);
      Make(dst, 13, 7, type);
      Randomise(src);
      Randomise(dst);
      ASSERT_EQ(0, dst.BltFast(0, 0, &src, nullptr, flags, property));
      EXPECT_EQ(All(src), All(dst)) << int(type) << " flags " << flags;
    }
  }
}

// Flag 2 takes its colour from the property, so the source is only linked and never created.
TEST_F(BltTest, FillShortcutNeverReadsTheSource) {
  Y2DSurface never, dst, expected;
  never.LinkYCD(&rig.ycd);  // not created: a fill does not need it
  Make(dst, 20, 10, YVT_RGB565);
  Make(expected, 20, 10, YVT_RGB565);
  Randomise(dst);
  uint8_t* a = dst.Lock(nullptr);
  uint8_t* b = expected.Lock(nullptr);
  // RGB565 stores 2 bytes per pixel, so pitch times 10 rows times 2 bytes copies the whole random
  // surface.
  std::copy(a, a + dst.pitch * 10 * 2, b);
  dst.Unlock();
  expected.Unlock();
  // The 6 by 4 area placed at (5, 1) covers {5, 1, 11, 5}, which is the rectangle that FillRect
  // paints in the reference below.
  tagRECT area{3, 2, 9, 6};
  // Property 0x80FF0000 splits into opacity 0x80 (128) and colour 0xFF0000. In 565 this colour
  // packs to 0x001F, the blue bits, so blue sits in the top of these 24-bit colours.
  EXPECT_EQ(0, dst.BltFast(5, 1, &never, &area, 2 | 8, 0x80FF0000));  // blue at opacity 128
  tagRECT fill{5, 1, 11, 5};
  // The reference is FillRect with flag 8 at opacity 128 on an identical copy. The fill shortcut
  // must match it exactly.
  expected.FillRect(&fill, 0xFF0000, 8, 128);
  EXPECT_EQ(All(expected), All(dst));
  // Without the opacity flag the top byte is no opacity: a solid fill.
  EXPECT_EQ(0, dst.BltFast(0, 0, &never, &area, 2, 0x80FF0000));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(0x001Fu, Stored(dst, x, y));
}

// Flags 3 combine the key (1) with the fill (2): the green fill is drawn only where the source
// pixel differs from the key.
TEST_F(BltTest, KeyedFillPaintsOnlyTheUnkeyedPixels) {
  Y2DSurface src, dst;
  Make(src, 16, 4, YVT_RGB565);
  Make(dst, 16, 4, YVT_RGB565);
  Randomise(src);
  Randomise(dst);
  src.SetColorKey(0xFF00FF);
  for (int x = 0; x < 16; x += 3) SetStored(src, x, 1, 0xF81F);
  const std::vector<uint32_t> before = All(dst);
  ASSERT_EQ(0, dst.BltFast(0, 0, &src, nullptr, 3, 0x0000FF00));  // fill green, key
  const std::vector<uint32_t> after = All(dst);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool keyed = Stored(src, x, y) == 0xF81F;
      EXPECT_EQ(keyed ? before[y * 16 + x] : 0x07E0u, after[y * 16 + x]) << x << "," << y;
    }
}

// Fixed opacities and tint reach the 16-bit dispatcher as the kernels expect
// them: flags 64 for opacity 192, and the tint colour halved and packed.
TEST_F(BltTest, SameFormatEffectsReachTheDispatcher) {
  // flags and property go to BltFast. kernelFlags, colour and opacity are what the dispatcher must
  // receive to give the same bytes.
  struct Case {
    int32_t flags;
    uint32_t property;
    uint32_t kernelFlags, colour, opacity;
  } cases[] = {
      {8, 192, 64, 0, 192},
      {8, 100, 8, 0, 96},
      {8, 32, 128, 0, 32},
      {4, 0x00FF8040, 4, (4u << 11) | (16u << 5) | 15u, 0},  // red 64, green 128, blue 255, halved
      {1 | 16, 0, 17, 0, 0},
      {6, 0x00FFFFFF, 6, 0xFFFF, 0},
  };
  // Worked tint case: red 64 is 8 in 5 bits and 4 halved; green 128 is 32 in 6 bits and 16 halved;
  // blue 255 is 31 in 5 bits and 15 halved. Opacity 100 reaches the kernel as 96 under flag 8. A
  // white fill with flags 6 keeps 0xFFFF unhalved.
  for (const Case& c : cases) {
    Y2DSurface src, dst;
    Make(src, 11, 5, YVT_RGB565);
    Make(dst, 11, 5, YVT_RGB565);
    Randomise(src);
    Randomise(dst);
    src.SetColorKey(0x123456);
    std::vector<uint8_t> want(dst.pitch * 5 * 2);
    const uint8_t* d = dst.Lock(nullptr);
    std::copy(d, d + want.size(), want.begin());
    dst.Unlock();
    // The dispatcher runs on a byte copy of the destination and is given pitches in bytes (pitch
    // times 2). Both results therefore cover the same bytes.
    YRdrBltFast16(11, 5, want.data(), src.Lock(nullptr), dst.pitch * 2, src.pitch * 2, src.colorKey, c.colour,
                  c.opacity, nullptr, c.kernelFlags);
    src.Unlock();
    ASSERT_EQ(0, dst.BltFast(0, 0, &src, nullptr, c.flags, c.property));
    const uint8_t* got = dst.Lock(nullptr);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got)) << "flags " << c.flags << " property " << c.property;
    dst.Unlock();
  }
}

// 15- and 24-bit surfaces have no dispatcher: their effect blits take the
// per-pixel path and draw, instead of drawing nothing.
TEST_F(BltTest, FifteenAndTwentyFourBitEffectsAreDrawn) {
  // Flag 16 adds each channel and caps it at the channel's top. For example, 5-bit values 20 and
  // 15 give 31, not 35.
  for (uint8_t type : {YVT_RGB555, YVT_RGB888}) {
    Y2DSurface src, dst;
    Make(src, 9, 3, type);
    Make(dst, 9, 3, type);
    Randomise(src);
    Randomise(dst);
    const std::vector<uint32_t> s = All(src), d = All(dst);
    ASSERT_EQ(0, dst.BltFast(0, 0, &src, nullptr, 16, 0));  // add
    const std::vector<uint32_t> out = All(dst);
    const int bits = type == YVT_RGB555 ? 5 : 8;
    const uint32_t top = (1u << bits) - 1;
    for (size_t i = 0; i < out.size(); ++i)
      for (int ch = 0; ch < 3; ++ch) {
        // Channel ch sits ch times bits up the stored value, so blue, green and red are each
        // checked separately.
        const uint32_t a = (s[i] >> (ch * bits)) & top, b = (d[i] >> (ch * bits)) & top;
        ASSERT_EQ(std::min(a + b, top), (out[i] >> (ch * bits)) & top) << int(type) << " pixel " << i;
      }
  }
}

// The display's kernel table holds the drawing buffer's depth: a blit of
// another depth must run its own loop, never a kernel of the wrong width.
TEST_F(BltTest, TheKernelTableServesOnlyTheBuffersDepth) {
  // The table holds only the 16-bit kernels, while both surfaces are XRGB8888. A correct result
  // shows that the blit ran its own 32-bit loop.
  YRDR_BLITTABLE table{};
  YRender_Get_BltFast16(table.fast);
  YRender_Get_BltFlip16(table.flip);
  rig.display.blitTable = &table;
  rig.display.bufferType = YVT_RGB565;
  Y2DSurface src, dst;
  Make(src, 12, 6, YVT_XRGB8888);
  Make(dst, 12, 6, YVT_XRGB8888);
  Randomise(src);
  Randomise(dst);
  // Key 0 is written at the even columns of row 2. Random pixels may be 0 elsewhere too, so the
  // check tests s[i] == 0 at every pixel.
  src.SetColorKey(0x000000);
  for (int x = 0; x < 12; x += 2) SetStored(src, x, 2, 0);
  const std::vector<uint32_t> s = All(src), d = All(dst);
  ASSERT_EQ(0, dst.BltFast(0, 0, &src, nullptr, 1, 0));
  const std::vector<uint32_t> out = All(dst);
  for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(s[i] == 0 ? d[i] : s[i], out[i]) << i;
  // Clears the rig's pointer to the local table before that table goes out of scope.
  rig.display.blitTable = nullptr;
}

// The key is compared with the 32-bit source pixel before conversion. Unkeyed pixels are packed
// from their top 5, 6 and 5 bits: 0x123456 becomes 0x1000 | 0x01A0 | 0x0A = 0x11AA.
TEST_F(BltTest, KeyedBlitAcrossFormatsComparesTheExpandedKey) {
  Y2DSurface src, dst;
  Make(src, 10, 4, YVT_XRGB8888);
  Make(dst, 10, 4, YVT_RGB565);
  Randomise(src);
  Randomise(dst);
  src.SetColorKey(0x00FF00FF);
  for (int x = 0; x < 10; x += 4) SetStored(src, x, 0, 0xFF00FF);
  const std::vector<uint32_t> s = All(src), d = All(dst);
  ASSERT_EQ(0, dst.BltFast(0, 0, &src, nullptr, 1, 0));
  const std::vector<uint32_t> out = All(dst);
  for (size_t i = 0; i < out.size(); ++i) {
    const uint32_t p = s[i];
    const uint32_t packed = ((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p & 0xFF) >> 3);
    EXPECT_EQ(p == 0xFF00FF ? d[i] : packed, out[i]) << i;
  }
}

TEST_F(BltTest, IndexedSourceOntoTrueColour) {
  // Each palette index gets its own value. Index 7, for example, holds 0x070707 ^ 0xA05000 =
  // 0xA75707.
  for (uint32_t i = 0; i < 256; ++i) rig.display.palette[i] = i * 0x010101u ^ 0x00A05000u;
  rig.display.convertedPalette[256] = 0;
  Y2DSurface src, plain, keyed;
  Make(src, 16, 16, YVT_INDEX8);
  Make(plain, 16, 16, YVT_XRGB8888);
  Make(keyed, 16, 16, YVT_XRGB8888);
  uint8_t* p = src.Lock(nullptr);
  // Indices count up byte by byte and wrap at 256, so every index, 7 included, appears in the 16
  // rows.
  for (uint32_t i = 0; i < src.pitch * 16; ++i) p[i] = static_cast<uint8_t>(i);
  src.Unlock();
  src.SetColorKey(7);  // a palette index
  ASSERT_EQ(0, plain.BltFast(0, 0, &src, nullptr, 0, 0));
  ASSERT_EQ(0, keyed.BltFast(0, 0, &src, nullptr, 1, 0));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint32_t index = Stored(src, x, y);
      const uint32_t c = rig.display.palette[index];
      // A palette entry keeps red in its low byte, while the stored XRGB pixel keeps it in bits 16
      // to 23. The swap turns 0xA75707 into 0x0757A7.
      const uint32_t rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
      EXPECT_EQ(rgb, Stored(plain, x, y));
      // A keyed destination pixel is expected to keep 0, which is what the newly created surface
      // holds here.
      EXPECT_EQ(index == 7 ? 0u : rgb, Stored(keyed, x, y));
    }
}

// Clipping and orientation, plain and with the colour key, now and then the
// whole source: every visible destination pixel equals the source pixel that
// maps to it, read back in virtual coordinates. The unturned display takes
// the short path of system-memory surfaces, the turned ones the general
// path; both leave the lock counts as they were.
TEST_F(BltTest, ClippedBlitsMatchAPerPixelMapping) {
  // The first four runs blit without the key and the last four with it, each run covering the same
  // four orientations.
  for (int turn = 0; turn < 8; ++turn) {
    rig.Turn(turn);
    const int32_t flags = turn < 4 ? 0 : 1;
    Y2DSurface src, dst;
    Make(src, 17, 11, YVT_RGB565);
    Make(dst, 23, 19, YVT_RGB565);
    Randomise(src);
    // The stored value of virtual (3, 4) is copied into 40 scattered stored positions. This makes
    // keyed pixels common, wherever the orientation maps them.
    src.SetColorKey(src.GetPixel(3, 4));
    for (int i = 0; i < 40; ++i) SetStored(src, (i * 7) % 17, (i * 5) % 11, Stored(src, 3, 4));
    const uint32_t key = src.GetPixel(3, 4);
    // Positions from -20 to 25 put the blit partly, wholly or not at all outside the 23 by 19
    // destination and its clip.
    std::uniform_int_distribution<int> pos(-20, 25);
    for (int trial = 0; trial < 40; ++trial) {
      dst.Clear(0);
      tagRECT clip{2, 1, 21, 17};
      dst.SetClipper(&clip);
      const int x = pos(rng), y = pos(rng);
      // % keeps the sign in C++, so -17 % 10 is -7. The part may therefore begin left of or above
      // the source.
      tagRECT part{pos(rng) % 10, pos(rng) % 8, 0, 0};
      part.right = part.left + 12;
      part.bottom = part.top + 9;
      // Every fifth trial passes a null rectangle. part is set to the whole source so that the
      // reference maps it the same way.
      const bool whole = trial % 5 == 0;
      if (whole) part = {0, 0, 17, 11};
      const int32_t result = dst.BltFast(x, y, &src, whole ? nullptr : &part, flags, 0);
      EXPECT_EQ(0u, dst.lockCount);
      EXPECT_EQ(0u, src.lockCount);
      int inside = 0;
      for (int vy = 0; vy < 19; ++vy)
        for (int vx = 0; vx < 23; ++vx) {
          // The reference maps destination (vx, vy) back to the source. A pixel is drawn only
          // inside the clip, the part and the source bounds all at once.
          const int sx = part.left + vx - x, sy = part.top + vy - y;
          const bool in = vx >= clip.left && vx < clip.right && vy >= clip.top && vy < clip.bottom &&
                          sx >= std::max(part.left, 0) && sx < std::min<int>(part.right, 17) &&
                          sy >= std::max(part.top, 0) && sy < std::min<int>(part.bottom, 11);
          const uint32_t from = in ? src.GetPixel(sx, sy) : 0;
          inside += in;
          // The destination is cleared to 0 on every trial, so pixels outside the blit and keyed
          // pixels must both read 0.
          ASSERT_EQ(in && (flags == 0 || from != key) ? from : 0, dst.GetPixel(vx, vy))
              << "turn " << turn % 4 << " flags " << flags << " trial " << trial << " at " << vx << "," << vy;
        }
      // Result 4 is expected exactly when no pixel lands, and 0 otherwise.
      EXPECT_EQ(inside == 0 ? 4 : 0, result) << "turn " << turn << " trial " << trial;
    }
  }
}

// An uncreated or null surface on either side gives result 1. A 4-wide surface blitted onto itself
// at x 4 lands wholly outside and gives 4.
TEST_F(BltTest, SurfacesThatCannotBlit) {
  Y2DSurface created, uncreated;
  Make(created, 4, 4, YVT_RGB565);
  uncreated.LinkYCD(&rig.ycd);
  EXPECT_EQ(1, created.BltFast(0, 0, &uncreated, nullptr, 0, 0));
  EXPECT_EQ(1, uncreated.BltFast(0, 0, &created, nullptr, 0, 0));
  EXPECT_EQ(1, created.BltFast(0, 0, static_cast<Y2DSurface*>(nullptr), nullptr, 0, 0));
  EXPECT_EQ(4, created.BltFast(4, 0, &created, nullptr, 0, 0));
}

}  // namespace

namespace {

// Adding 0x010101 to 0x102030 gives 0x112131 with no channel overflow. The writes at (0, 0), (-1,
// 2) and (8, 4) fall outside the clip {1, 1, 8, 4} and leave 0.
TEST_F(BltTest, PutPixelMapsClipsAndAppliesEffects) {
  for (int turn = 0; turn < 4; ++turn) {
    rig.Turn(turn);
    Y2DSurface s;
    Make(s, 9, 5, YVT_XRGB8888);
    s.Clear(0);
    tagRECT clip{1, 1, 8, 4};
    s.SetClipper(&clip);
    s.PutPixel(3, 2, 0x102030, 0, 0);
    s.PutPixel(3, 2, 0x010101, 16, 0);  // add
    s.PutPixel(0, 0, 0xFFFFFF, 0, 0);   // outside the clip rectangle
    s.PutPixel(-1, 2, 0xFFFFFF, 0, 0);
    s.PutPixel(8, 4, 0xFFFFFF, 0, 0);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 9; ++x)
        EXPECT_EQ(x == 3 && y == 2 ? 0x112131u : 0u, s.GetPixel(x, y)) << "turn " << turn << " " << x << "," << y;
  }
}

}  // namespace
