// Rectangle fills against per-pixel formulas written from the channel
// fields, and the two-pixels-a-word paths against the one-pixel arithmetic.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "surface_rig.h"

namespace {

// Position of one colour channel inside a stored pixel: its lowest bit and its width in bits.
struct Field {
  int shift, bits;
};
struct Fields {
  Field r, g, b;
};

// Gives the reference channel layout for each surface type: 2 is 4:4:4, 3 is 5:5:5, 4 is 5:6:5,
// and every other type, including 5 and 6, has three 8-bit fields.
Fields FieldsOf(uint8_t type) {
  switch (type) {
    case 2: return {{8, 4}, {4, 4}, {0, 4}};
    case 3: return {{10, 5}, {5, 5}, {0, 5}};
    case 4: return {{11, 5}, {5, 6}, {0, 5}};
    default: return {{16, 8}, {8, 8}, {0, 8}};
  }
}

// Extracts one channel; for example, 5:6:5 green is (p >> 5) & 0x3F.
uint32_t Get(uint32_t p, Field f) { return (p >> f.shift) & ((1u << f.bits) - 1); }
// Does not mask v, so any op passed to PerChannel must keep its result within the field's width.
uint32_t Put(uint32_t v, Field f) { return v << f.shift; }

// Applies op(destination channel, colour channel, field) to each channel.
template <class Op>
uint32_t PerChannel(uint8_t type, uint32_t d, uint32_t c, Op op) {
  Fields f = FieldsOf(type);
  // The result holds only the three fields, so any bits outside them in d are dropped, such as the
  // top byte of a 32-bit pixel.
  return Put(op(Get(d, f.r), Get(c, f.r), f.r), f.r) | Put(op(Get(d, f.g), Get(c, f.g), f.g), f.g) |
         Put(op(Get(d, f.b), Get(c, f.b), f.b), f.b);
}

// The colour a fill with opacity o adds: each channel premultiplied, then packed.
uint32_t Premultiplied(uint8_t type, uint32_t colour, uint32_t o) {
  // Each colour byte is scaled by o/256 and truncated; at o = 9, 255 becomes 2295 >> 8 = 8, while
  // at o = 8 it becomes 7.
  uint32_t r = ((colour & 0xFF) * o) >> 8, g = (((colour >> 8) & 0xFF) * o) >> 8, b = (((colour >> 16) & 0xFF) * o) >> 8;
  return YPix_Pack(type, r | g << 8 | b << 16);
}

// One pixel of an opacity fill, as the single-pixel form computes it.
uint32_t OpacityPixel(uint8_t type, uint32_t p, uint32_t c, uint32_t o) {
  // Picks the shift form only when 256 - o is a power-of-two fraction of 256: o = 128 gives s = 1,
  // and o = 64 or 192 gives s = 2.
  int s = 0;
  switch (256 - o) {
    case 128: s = 1; break;
    case 64: case 192: s = 2; break;
    case 32: case 224: s = 3; break;
    case 16: case 240: s = 4; break;
    default: break;
  }
  if (s != 0) {
    // Shifts: the destination keeps 1/2^s of each channel, or loses it.
    // (A pixel's bits outside the channels stay when it loses a part.)
    const uint32_t pixel = type >= 5 ? p & 0xFFFFFF : p;
    uint32_t part = PerChannel(type, pixel, 0, [&](uint32_t d, uint32_t, Field) { return d >> s; });
    // With o >= 128, the destination's weight 256 - o is at most half, so it keeps only the
    // shifted part; with o = 64, it keeps pixel - pixel/4, three quarters.
    uint32_t kept = o >= 128 ? part : pixel - part;
    return (kept + c) & (type >= 5 ? 0xFFFFFF : 0xFFFF);
  }
  // Other opacities scale each channel by a weight of k bits; for o = 100, type 2 uses 156 >> 4 =
  // 9 over 16, types 3 and 4 use 156 >> 3 = 19 over 32, and the 8-bit types use 156 over 256.
  const uint32_t w = type == 2 ? (256 - o) >> 4 : type <= 4 ? (256 - o) >> 3 : 256 - o;
  const int k = type == 2 ? 4 : type <= 4 ? 5 : 8;
  // Unlike the shift form, this product holds no bits outside the channels; for type 2 at o = 250,
  // the weight is 6 >> 4 = 0, so only the colour remains.
  uint32_t scaled = PerChannel(type, p, 0, [&](uint32_t d, uint32_t, Field) { return (d * w) >> k; });
  return (scaled + c) & (type >= 5 ? 0xFFFFFF : 0xFFFF);
}

// The rng seed is fixed, so every run draws the same random pixels and colours.
class FillTest : public ::testing::Test {
 protected:
  SurfaceRig rig;
  Y2DSurface surface;
  std::mt19937 rng{77};
  // Links the rig's display data before any test calls Create.
  void SetUp() override { surface.LinkYCD(&rig.ycd); }

  // Random stored values in every pixel (channel bits only).
  std::vector<uint32_t> Randomise() {
    std::vector<uint32_t> v;
    uint8_t* p = surface.Lock(nullptr);
    const uint8_t bytes = surface.bitsPerPixel / 8;
    // Columns run to the pitch, not the width, so the returned vector is indexed y * pitch + x and
    // also fills any padding columns.
    for (uint32_t y = 0; y < surface.realHeight; ++y)
      for (uint32_t x = 0; x < surface.pitch; ++x) {
        uint32_t value = rng() & (bytes == 2 ? 0xFFFF : 0xFFFFFFFF);
        if (bytes == 1) value &= 0xFF;
        YPix_Store(p + (y * surface.pitch + x) * bytes, bytes, value);
        // Keeps the value read back after storing it, so expectations start from the bits the
        // surface actually holds.
        v.push_back(YPix_Load(p + (y * surface.pitch + x) * bytes, bytes));
      }
    surface.Unlock();
    return v;
  }
  // Reads the stored bits directly from pixels at y * pitch + x, with no lock and no unpacking.
  uint32_t Raw(uint32_t x, uint32_t y) {
    const uint8_t bytes = surface.bitsPerPixel / 8;
    return YPix_Load(surface.pixels + (y * surface.pitch + x) * bytes, bytes);
  }
  // An opacity fill of r on random pixels: inside, the single-pixel
  // arithmetic on every pixel; outside, nothing changed.
  void CheckOpacityFill(uint8_t type, uint32_t o, tagRECT r) {
    const uint32_t colour = rng() & 0xFFFFFF;
    const std::vector<uint32_t> before = Randomise();
    // Flag 8 with property o requests an opacity fill.
    surface.FillRect(&r, colour, 8, o);
    // The expected colour is premultiplied with the same opacity the fill was given.
    const uint32_t c = Premultiplied(type, colour, o);
    const uint32_t w = surface.pitch;
    for (uint32_t y = 0; y < surface.realHeight; ++y)
      for (uint32_t x = 0; x < surface.realWidth; ++x) {
        const uint32_t old = before[y * w + x];
        // The rectangle is half-open: right and bottom are excluded.
        const bool inside = static_cast<int>(x) >= r.left && static_cast<int>(x) < r.right &&
                            static_cast<int>(y) >= r.top && static_cast<int>(y) < r.bottom;
        ASSERT_EQ(Raw(x, y), inside ? OpacityPixel(type, old, c, o) : old)
            << "type " << int(type) << " opacity " << o << " left " << r.left << " width " << r.right - r.left
            << " at " << x << "," << y;
      }
  }
};

// For every opacity and both alignments of the first and last pixel, the
// fill equals the single-pixel arithmetic on every pixel, and nothing
// outside the rectangle changes.
TEST_F(FillTest, OpacityWordPathsMatchTheSinglePixelForm) {
  for (uint8_t type : {2, 3, 4, 5, 6}) {
    ASSERT_EQ(surface.Create(12, 3, type, 1), 0u);
    // Opacities 0 and 255 are left out, and only 1 to 254 go through the blend arithmetic.
    for (uint32_t o = 1; o < 255; ++o) {
      // Skips opacities that quantise to zero for this type.
      if (YPix_QuantiseOpacity(type, o) == 0) continue;
      // Starting at columns 1 and 2 with widths 5 and 6 covers both parities of the first and last
      // pixel; row 2 stays outside as a check.
      for (int left : {1, 2})
        for (int width : {5, 6}) ASSERT_NO_FATAL_FAILURE(CheckOpacityFill(type, o, {left, 0, left + width, 2}));
    }
  }
}

// Rows long enough for the vectorised word loops and the ARM blocks of eight
// pixels (several words at once and the words left over), on the 16-bit
// types.
TEST_F(FillTest, OpacityOnLongRowsMatchesTheSinglePixelForm) {
  for (uint8_t type : {2, 3, 4}) {
    ASSERT_EQ(surface.Create(44, 2, type, 1), 0u);
    // Covers each shift opacity (16, 32, 64, 128, 192, 224, 240) and the weighted form at 9, 100
    // and 250.
    for (uint32_t o : {9u, 16u, 32u, 64u, 100u, 128u, 192u, 224u, 240u, 250u}) {
      if (YPix_QuantiseOpacity(type, o) == 0) continue;
      for (int left : {1, 2})
        for (int width : {37, 38, 41}) ASSERT_NO_FATAL_FAILURE(CheckOpacityFill(type, o, {left, 1, left + width, 2}));
    }
  }
}

TEST_F(FillTest, AddAndSubtractPerChannel) {
  for (uint8_t type : {2, 3, 4, 5, 6}) {
    ASSERT_EQ(surface.Create(9, 4, type, 1), 0u);
    // Flag 16 adds and flag 32 subtracts; property 0 means no opacity.
    for (int flags : {16, 32}) {
      for (int trial = 0; trial < 20; ++trial) {
        const uint32_t colour = rng() & 0xFFFFFF;
        const std::vector<uint32_t> before = Randomise();
        surface.FillRect(nullptr, colour, flags, 0);
        // Add and subtract use the packed colour without premultiplying it.
        const uint32_t c = YPix_Pack(type, colour);
        for (uint32_t y = 0; y < 4; ++y)
          for (uint32_t x = 0; x < 9; ++x) {
            const uint32_t expected =
                flags == 16 ? PerChannel(type, before[y * 12 + x], c,
                                         [](uint32_t d, uint32_t v, Field f) {
                                           // Adding saturates at the field's maximum; for example,
                                           // 5-bit 20 + 15 = 35 becomes 31.
                                           return d + v > (1u << f.bits) - 1 ? (1u << f.bits) - 1 : d + v;
                                         })
                            : PerChannel(type, before[y * 12 + x], c,
                                         [](uint32_t d, uint32_t v, Field) { return v > d ? 0 : d - v; });
            ASSERT_EQ(Raw(x, y), expected) << int(type) << " flags " << flags;
          }
      }
    }
  }
}

TEST_F(FillTest, EdgeCasesOnFiveSixFive) {
  ASSERT_EQ(surface.Create(8, 2, 4, 1), 0u);
  struct Case {
    const char* name;
    uint32_t before, colour;
    int32_t flags;
    uint32_t property, after;
  };
  // Worked for 5:6:5: halving 0xFFFF gives 15 << 11 | 31 << 5 | 15 = 0x7BEF; opacities at or above
  // 255 fill solid; colour 0x0000FF packs to 0xF800; and flags 48 (add with subtract) fill solid.
  const Case cases[] = {
      {"opacity 128 halves", 0xFFFF, 0, 8, 128, 0x7BEF},
      {"opacity 64 keeps three quarters", 0xFFFF, 0, 8, 64, 0xFFFF - ((0xFFFF >> 2) & 0x39E7)},
      {"opacity 5 draws nothing", 0x1234, 0xFFFFFF, 8, 5, 0x1234},
      {"opacity 255 is solid", 0x1234, 0xFFFFFF, 8, 255, 0xFFFF},
      {"opacity 300 is solid", 0x1234, 0x0000FF, 8, 300, 0xF800},
      {"add and subtract cancel into solid", 0x1234, 0xFF0000, 48, 0, 0x001F},
      // fill colour blue at opacity 128 over black
      {"fill colour with opacity", 0, 0x123456, 2 | 8, 0x80FF0000, YPix_Pack(4, (0xFF * 128) >> 8 << 16)},
  };
  for (const Case& c : cases) {
    // A solid fill of 0 resets the surface before each case.
    surface.FillRect(nullptr, 0, 0, 0);
    uint8_t* p = surface.Lock(nullptr);
    // Writes 16 two-byte pixels from the start of the buffer.
    for (int i = 0; i < 16; ++i) YPix_Store(p + i * 2, 2, c.before);
    surface.Unlock();
    surface.FillRect(nullptr, c.colour, c.flags, c.property);
    EXPECT_EQ(Raw(3, 1), c.after) << c.name;
  }
  // Opacity 9 blends with 9, not the quantised 8.
  surface.FillRect(nullptr, 0, 0, 0);
  // (255 * 9) >> 8 = 8 per channel, whereas opacity 8 would give 7.
  surface.FillRect(nullptr, 0xFFFFFF, 8, 9);
  EXPECT_EQ(Raw(0, 0), Premultiplied(4, 0xFFFFFF, 9));
  EXPECT_NE(Premultiplied(4, 0xFFFFFF, 9), Premultiplied(4, 0xFFFFFF, 8));
}

TEST_F(FillTest, TopByteOfThirtyTwoBitPixelsIsLostUnderEveryEffect) {
  ASSERT_EQ(surface.Create(4, 1, 6, 1), 0u);
  for (auto [flags, property] : {std::pair<int, uint32_t>{8, 100}, {8, 128}, {8, 64}, {16, 0}, {32, 0}}) {
    // Stores a nonzero top byte, which the effects must clear, as OpacityPixel does with its
    // 24-bit mask.
    YPix_Store(surface.pixels, 4, 0xAA102030);
    surface.FillRect(nullptr, 0x010101, flags, property);
    EXPECT_EQ(Raw(0, 0) >> 24, 0u) << flags << " " << property;
  }
}

TEST_F(FillTest, SolidFillsEveryDepthInsideTheClipOnly) {
  for (uint8_t type = 1; type <= 6; ++type) {
    // Checks an odd width next to an even one.
    for (uint32_t width : {8u, 7u}) {
      ASSERT_EQ(surface.Create(width, 5, type, 1), 0u);
      tagRECT clip = {1, 1, 5, 4};
      surface.SetClipper(&clip);
      surface.FillRect(nullptr, 0x345678, 0, 0);
      // The expectation is the colour after a pack and unpack round trip, so it matches the
      // format's precision.
      const uint32_t expected = YPix_Unpack(type, YPix_Pack(type, 0x345678));
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < static_cast<int>(width); ++x) {
          const bool inside = x >= 1 && x < 5 && y >= 1 && y < 4;
          ASSERT_EQ(surface.GetPixel(x, y), inside ? expected : 0u) << int(type) << " " << x << "," << y;
        }
      // Whole rows at once when the rectangle spans the pitch.
      surface.SetClipper(nullptr);
      // Without a clipper, a null rectangle fills the whole surface; the last column of the last
      // row checks the end of the span.
      surface.FillRect(nullptr, 0x0000FF, 0, 0);
      EXPECT_EQ(surface.GetPixel(static_cast<int32_t>(width) - 1, 4), YPix_Unpack(type, YPix_Pack(type, 0xFF)));
    }
  }
}

TEST_F(FillTest, RectangleOutsideTheClipChangesNothingAndLeavesTheLock) {
  ASSERT_EQ(surface.Create(8, 8, 4, 1), 0u);
  surface.Lock(nullptr);
  const tagRECT outside = {9, 0, 12, 3};
  surface.FillRect(&outside, 0xFFFFFF, 0, 0);
  // A fill that draws nothing leaves the caller's lock count where it was.
  EXPECT_EQ(surface.lockCount, 1u);
  surface.Unlock();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(surface.GetPixel(x, y), 0u);
  // The part inside the surface is [0,2) x [0,2); 0xFFFFFF reads back from 5:6:5 as 0xF8FCF8.
  const tagRECT caller = {-3, -3, 2, 2};
  tagRECT copy = caller;
  surface.FillRect(&copy, 0xFFFFFF, 0, 0);
  EXPECT_EQ(copy.left, -3);  // the caller's rectangle is not changed
  EXPECT_EQ(surface.GetPixel(1, 1), 0xF8FCF8u);
  EXPECT_EQ(surface.GetPixel(2, 2), 0u);
}

// Fault: a clip rectangle lying beyond the surface made a fill without a
// rectangle write a negative-length run.
TEST_F(FillTest, ClipBeyondTheSurfaceFillsNothing) {
  ASSERT_EQ(surface.Create(8, 8, 4, 1), 0u);
  const tagRECT beyond = {20, 2, 30, 6};
  surface.SetClipper(&beyond);
  // Clipping a rectangle beyond the surface leaves left greater than right.
  EXPECT_GT(surface.clip.left, surface.clip.right);
  surface.FillRect(nullptr, 0xFFFFFF, 0, 0);
  // Clear also writes nothing under this clip.
  surface.Clear(0xFFFFFF);
  surface.SetClipper(nullptr);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(surface.GetPixel(x, y), 0u);
}

TEST_F(FillTest, PixelRowStartsAtColumnZero) {
  ASSERT_EQ(surface.Create(16, 4, 6, 1), 0u);
  // The 10-pixel run from -5 covers -5 to 4, so only columns 0 to 4 are drawn.
  surface.PutPixelRow(-5, 2, 10, 0x00FF00, 0, 0);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(surface.GetPixel(x, 2), x < 5 ? 0x00FF00u : 0u) << x;
  EXPECT_EQ(surface.GetPixel(0, 1), 0u);
  EXPECT_EQ(surface.GetPixel(0, 3), 0u);
}

TEST_F(FillTest, VirtualRectanglesFollowTheOrientation) {
  for (int turn = 0; turn < 4; ++turn) {
    // Rectangles and GetPixel are in virtual coordinates, so one expectation holds for all four
    // turns.
    rig.Turn(turn);
    ASSERT_EQ(surface.Create(6, 4, 6, 1), 0u);
    const tagRECT r = {1, 0, 3, 1};
    surface.FillRect(&r, 0xFFFFFF, 0, 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        ASSERT_EQ(surface.GetPixel(x, y), (y == 0 && (x == 1 || x == 2)) ? 0xFFFFFFu : 0u) << turn;
    // Frees the surface before the next Create under a new turn.
    surface.Free();
  }
}

TEST_F(FillTest, ClearDropsTheFontAndTheMask) {
  ASSERT_EQ(surface.Create(4, 4, 4, 1), 0u);
  surface.glyphs = rig.memory.AllocList(64);
  surface.mask = static_cast<uint8_t*>(rig.memory.AllocList(8));
  // 0x0000FF round-trips through 5:6:5 as 0x0000F8.
  surface.Clear(0x0000FF);
  EXPECT_EQ(surface.glyphs, nullptr);
  EXPECT_EQ(surface.mask, nullptr);
  EXPECT_EQ(surface.GetPixel(3, 3), 0x0000F8u);
}

TEST_F(FillTest, EightBitSurfacesTakeTheIndexUnblended) {
  ASSERT_EQ(surface.Create(4, 1, 1, 1), 0u);
  // Keeps only the low byte 0xC8 as the index.
  surface.FillRect(nullptr, 0x1C8, 0, 0);
  EXPECT_EQ(surface.GetPixel(0, 0), 0xC8u);
  surface.FillRect(nullptr, 200, 8, 128);  // the index itself is scaled
  EXPECT_EQ(surface.GetPixel(0, 0), 100u);
  // Add stores the index as it is: 100 followed by adding 7 reads back 7.
  surface.FillRect(nullptr, 7, 16, 0);
  EXPECT_EQ(surface.GetPixel(0, 0), 7u);
}

}  // namespace
