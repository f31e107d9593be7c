// Pixel-shader blits: the logic shaders' identities in every format, grey
// against its formula, what a shader sees (colour form, positions, param),
// the colour key, palette surfaces and the results.
#include <random>
#include <vector>

#include "graphics/ypshader.h"
#include "raster_rig.h"

namespace {

// Seeding the generator with 5 makes every random surface, and so every failure, repeat from run
// to run.
class ShaderTest : public RasterTest {
 protected:
  std::mt19937 rng{5};
  void Randomise(Y2DSurface& s) {
    // Keeps random values within the stored width: 12, 15, 8 or 16 bits, and 24 bits for both 24-
    // and 32-bit formats. The XRGB top byte therefore stays 0.
    const uint32_t mask = s.videoType == YVT_RGB444 ? 0x0FFF : s.videoType == YVT_RGB555 ? 0x7FFF
                          : s.videoType == YVT_INDEX8 ? 0xFF : s.videoType == YVT_RGB565 ? 0xFFFF : 0xFFFFFF;
    for (uint32_t y = 0; y < s.realHeight; ++y)
      for (uint32_t x = 0; x < s.realWidth; ++x) SetStored(s, int32_t(x), int32_t(y), rng() & mask);
  }
  // Returns every stored value in virtual row order. Inside this class this name hides the base
  // class's per-pixel Stored.
  std::vector<uint32_t> Stored(Y2DSurface& s) { return Picture(s); }
};

// What the recording shader saw, call by call.
struct Call {
  uint32_t destination, source, x, y;
  int32_t param;
};
// Shared by every test that uses Record, so each such test clears it before its blit.
std::vector<Call> calls;
// Returning the source unchanged makes a blit with Record behave like a plain copy.
uint32_t Record(uint32_t destination, uint32_t source, uint32_t x, uint32_t y, int32_t param) {
  calls.push_back({destination, source, x, y, param});
  return source;
}

const uint8_t kTypes[] = {YVT_RGB444, YVT_RGB555, YVT_RGB565, YVT_RGB888, YVT_XRGB8888};

TEST_F(ShaderTest, XorWithItselfIsZeroAndAndOrAreTheIdentity) {
  for (int turn : {0, 1}) {
    // Runs in two orientations, so the shaders are checked through the rig's coordinate mapping
    // too.
    rig.Turn(turn);
    for (uint8_t type : kTypes) {
      Y2DSurface a, b;
      Make(a, 13, 9, type);
      Make(b, 13, 9, type);
      Randomise(a);
      ASSERT_EQ(0, b.BltFast(0, 0, &a, nullptr, 0, 0));
      const std::vector<uint32_t> original = Stored(a);
      EXPECT_EQ(0, b.BltPixelShader(0, 0, &a, nullptr, YPShader_AND, 0, 0));
      EXPECT_EQ(original, Stored(b)) << int(type);
      EXPECT_EQ(0, b.BltPixelShader(0, 0, &a, nullptr, YPShader_OR, 0, 0));
      EXPECT_EQ(original, Stored(b)) << int(type);
      EXPECT_EQ(0, b.BltPixelShader(0, 0, &a, nullptr, YPShader_XOR, 0, 0));
      EXPECT_EQ(std::vector<uint32_t>(13 * 9, 0u), Stored(b)) << int(type);
      // Each Lock made by the blits and the readers must have been matched by an Unlock.
      EXPECT_EQ(0u, a.lockCount + b.lockCount);
    }
  }
}

TEST_F(ShaderTest, GreyIsTheMeanOfTheSourceChannels) {
  for (uint8_t type : kTypes) {
    Y2DSurface src, dst;
    Make(src, 11, 7, type);
    Make(dst, 11, 7, type);
    Randomise(src);
    Randomise(dst);
    ASSERT_EQ(0, dst.BltPixelShader(0, 0, &src, nullptr, YPShader_Grayscale, 0, 0));
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 11; ++x) {
        const uint32_t c = src.GetPixel(x, y);  // 0x00BBGGRR, dropped bits zero
        // The grey level is the integer mean of the three channels, written back to all three.
        const uint32_t g = ((c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF)) / 3;
        EXPECT_EQ(YPix_Pack(type, g * 0x010101), At(dst, x, y)) << int(type) << " " << x << "," << y;
      }
  }
  // The grey comes only from the source argument: 0xFF0000 gives 255/3 = 85 in each channel, and
  // the destination argument 0x123456 plays no part.
  EXPECT_EQ(0x555555u, YPShader_Grayscale(0x123456, 0xFF0000, 0, 0, 0));
}

TEST_F(ShaderTest, ShadersSeeExpandedColoursRectanglePositionsAndTheirParam) {
  Y2DSurface src, dst;
  Make(src, 6, 5, YVT_RGB565);
  Make(dst, 20, 20, YVT_RGB565);
  src.FillRect(nullptr, 0xFFFFFF, 0, 0);  // 0xFFFF
  dst.FillRect(nullptr, 0x0000FF, 0, 0);  // red 0xF800
  tagRECT r = {1, 2, 4, 5};
  calls.clear();
  // The 3x3 rectangle gives 9 calls in row order with positions relative to the rectangle. The
  // param 0xFFFFFFFE arrives as int32 -2.
  EXPECT_EQ(0, dst.BltPixelShader(7, 3, &src, &r, Record, 0, 0xFFFFFFFE));
  ASSERT_EQ(9u, calls.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(0xF8FCF8u, calls[i].source);  // red 248, green 252, blue 248
    EXPECT_EQ(0xF80000u, calls[i].destination);
    EXPECT_EQ(i % 3, calls[i].x);
    EXPECT_EQ(i / 3, calls[i].y);
    EXPECT_EQ(-2, calls[i].param);
  }
  // Record returned the source, so the 3x3 area from (7,3) to (9,5) holds white again. The pixels
  // just beyond it stay red.
  EXPECT_EQ(0xFFFFu, At(dst, 7, 3));  // back to the stored form
  EXPECT_EQ(0xFFFFu, At(dst, 9, 5));
  EXPECT_EQ(0xF800u, At(dst, 10, 5));
  EXPECT_EQ(0xF800u, At(dst, 7, 6));
}

TEST_F(ShaderTest, KeyedSourcePixelsAreSkippedAndPaletteIndicesCopied) {
  for (uint8_t type : {YVT_INDEX8, YVT_RGB565, YVT_RGB888}) {
    Y2DSurface src, dst;
    Make(src, 4, 4, type);
    Make(dst, 4, 4, type);
    src.FillRect(nullptr, 0x000020, 0, 0);
    tagRECT keyed = {0, 0, 4, 2};
    src.FillRect(&keyed, 0x0000F8, 0, 0);
    src.SetColorKey(0x0000F8);
    dst.FillRect(nullptr, 0x400000, 0, 0);
    calls.clear();
    // The top two rows match the key, so only the 8 pixels below them reach the shader at the
    // colour depths. At 8 bits the shader is never called.
    EXPECT_EQ(0, dst.BltPixelShader(0, 0, &src, nullptr, Record, 1, 0));
    EXPECT_EQ(type == YVT_INDEX8 ? 0u : 8u, calls.size()) << int(type);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(y < 2 ? YPix_Pack(type, 0x400000) : YPix_Pack(type, 0x000020), At(dst, x, y));
  }
  // Without the flag the key means nothing; palette indices are copied.
  Y2DSurface src, dst;
  Make(src, 4, 4, YVT_INDEX8);
  Make(dst, 4, 4, YVT_INDEX8);
  Randomise(src);
  // With the key flag clear and no shader, the palette surface is still copied index by index.
  EXPECT_EQ(0, dst.BltPixelShader(0, 0, &src, nullptr, nullptr, 0, 0));
  EXPECT_EQ(Stored(src), Stored(dst));
}

TEST_F(ShaderTest, PositionsMatchTheBlitInEveryOrientation) {
  for (int turn = 0; turn < 4; ++turn) {
    rig.Turn(turn);
    Y2DSurface src, shaded, blitted;
    Make(src, 7, 5, YVT_XRGB8888);
    Make(shaded, 16, 12, YVT_XRGB8888);
    Make(blitted, 16, 12, YVT_XRGB8888);
    Randomise(src);
    tagRECT r = {1, 1, 6, 4};
    // A negative x forces clipping. Because Record returns the source, each orientation's result
    // must equal the plain blit.
    EXPECT_EQ(0, shaded.BltPixelShader(-2, 9, &src, &r, Record, 0, 0));
    EXPECT_EQ(0, blitted.BltFast(-2, 9, &src, &r, 0, 0));
    EXPECT_EQ(Stored(blitted), Stored(shaded)) << turn;
  }
}

TEST_F(ShaderTest, Results) {
  Y2DSurface a, b, c, none;
  Make(a, 8, 8, YVT_RGB565);
  Make(b, 8, 8, YVT_XRGB8888);
  Make(c, 8, 8, YVT_RGB565);
  none.LinkYCD(&rig.ycd);
  // Mixing two pixel formats gives 11.
  EXPECT_EQ(11, a.BltPixelShader(0, 0, &b, nullptr, YPShader_XOR, 0, 0));
  EXPECT_EQ(4, a.BltPixelShader(8, 0, &c, nullptr, YPShader_XOR, 0, 0));  // clipped away
  // A null shader on a colour surface gives 4, the same result as a blit clipped away entirely.
  EXPECT_EQ(4, a.BltPixelShader(0, 0, &c, nullptr, nullptr, 0, 0));
  // A missing source, or one with no created storage, gives 1.
  EXPECT_EQ(1, a.BltPixelShader(0, 0, nullptr, nullptr, YPShader_XOR, 0, 0));
  none.videoType = YVT_RGB565;
  EXPECT_EQ(1, a.BltPixelShader(0, 0, &none, nullptr, YPShader_XOR, 0, 0));
  EXPECT_EQ(0u, a.lockCount + c.lockCount);
}

}  // namespace
