// Y2DSurface::BltFast with an RGBA source: straight and premultiplied twins,
// the kernel route against the per-pixel route, the blends worked by hand,
// the flag rules and results, and the edge cases of alpha 0 and 255.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "rgba_rig.h"

namespace {

// Colours that every layout of `type` holds exactly (the dropped low bits 0).
uint32_t Exact(uint8_t type, uint32_t colour) {
  return type == YVT_INDEX8 ? colour : YPix_Unpack(type, YPix_Pack(type, colour));
}

struct Effect {
  const char* name;
  int32_t flags;
  uint32_t property;
};

const Effect kEffects[] = {
    {"plain", 0, 0},
    {"key", 1, 0},
    {"opacity", 8, 160},
    {"fill", 2, 0x00336699},
    {"fill at opacity", 2 | 8, 0xC0336699},
    {"tint", 4, 0x00204080},
    {"colorize", 6, 0x0080C0FF},
    {"add", 16, 0},
    {"subtract", 32, 0},
    {"add at opacity", 16 | 8, 100},
};

class RgbaBlt : public ::testing::Test {
 protected:
  RgbaRig rig;

  // A destination of `type` with colours from seed.
  void Destination(Y2DSurface& d, uint8_t type, uint32_t seed, uint32_t w = 24, uint32_t h = 9) {
    rig.Make(d, w, h, type);
    FillRandom(d, seed);
  }
  // A source of target type `type` whose straight colours are exact in
  // `exactIn`, with alphas from seed (low bits cleared by alphaMask).
  void Source(Y2DSurfaceRGBA& s, uint8_t type, uint32_t flags, uint8_t exactIn, uint32_t seed,
              uint32_t alphaMask = 0xFF, uint32_t w = 24, uint32_t h = 9) {
    rig.Make(s, w, h, type, flags);
    std::mt19937 random(seed);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t colour = Exact(exactIn, random() & 0xFFFFFF);
        uint8_t alpha = static_cast<uint8_t>(random() & alphaMask);
        if (x == 0) alpha = 0;  // every picture has transparent, opaque and
        if (x == 1) alpha = 255;  // middling pixels
        const YRgbaStoredForTest st = Stored(s.IsPremultiplied(), colour, alpha);
        s.PutPixel(x, y, st.colour, st.alpha);
      }
  }
  struct YRgbaStoredForTest {
    uint32_t colour;
    uint8_t alpha;
  };
  static YRgbaStoredForTest Stored(bool premultiplied, uint32_t colour, uint8_t alpha) {
    if (!premultiplied) return {colour, alpha};
    return {Premultiply(colour, alpha), static_cast<uint8_t>(255 - alpha)};
  }
  // The largest field distance between two destinations, in virtual order.
  uint32_t Distance(Y2DSurface& a, Y2DSurface& b) {
    uint32_t worst = 0;
    for (uint32_t y = 0; y < a.GetHeight(); ++y)
      for (uint32_t x = 0; x < a.GetWidth(); ++x) {
        const uint32_t d = FieldDistance(a.videoType, StoredAt(rig, a, x, y), StoredAt(rig, b, x, y));
        if (d > worst) worst = d;
      }
    return worst;
  }
  bool Same(Y2DSurface& a, Y2DSurface& b) { return Distance(a, b) == 0; }
};

// A premultiplied surface draws what its straight twin draws, within one
// step of each field, on every layout: the premultiplied blend keeps
// (256 - alpha) / 256 of the destination, as the straight one does.
TEST_F(RgbaBlt, PremultipliedTwinDrawsWithinOneStep) {
  for (uint8_t type = YVT_RGB444; type <= YVT_XRGB8888; ++type) {
    for (const Effect& fx : {kEffects[0], kEffects[1]}) {
      SCOPED_TRACE(testing::Message() << "type " << int(type) << " " << fx.name);
      Y2DSurface a, b;
      Destination(a, type, 3);
      Destination(b, type, 3);
      Y2DSurfaceRGBA straight, premultiplied;
      Source(straight, type, 1, type, 11);
      Source(premultiplied, type, 1 | Y2DSurfaceRGBA::PREMULTIPLIED, type, 11);
      ASSERT_EQ(0, a.BltFast(0, 0, &straight, nullptr, fx.flags, fx.property));
      ASSERT_EQ(0, b.BltFast(0, 0, &premultiplied, nullptr, fx.flags, fx.property));
      EXPECT_LE(Distance(a, b), 1u);
    }
  }
}

// A source packed for the destination goes through the kernels; the same
// picture packed for another layout goes pixel by pixel through the
// destination's own opacity handling. With straight colours and alphas that
// the destination holds exactly the two routes agree within a step, for
// every effect. A premultiplied source costs precision of its own: the
// per-pixel route un-premultiplies at 8 bits (one step more), the effect
// kernel un-premultiplies the packed colour, which kept only the top bits of
// colour x alpha (two steps more).
TEST_F(RgbaBlt, KernelRouteAgreesWithThePerPixelRoute) {
  struct Pair {
    uint8_t destination, other;
    uint32_t alphaMask;  // alphas at the destination's own precision
  } pairs[] = {{YVT_RGB565, YVT_XRGB8888, 0xFC}, {YVT_RGB555, YVT_RGB565, 0xF8}, {YVT_RGB444, YVT_RGB888, 0xF0},
               {YVT_XRGB8888, YVT_RGB888, 0xFF}, {YVT_RGB888, YVT_XRGB8888, 0xFF}};
  for (const Pair& p : pairs)
    for (const Effect& fx : kEffects)
      for (uint32_t premultiplied : {0u, Y2DSurfaceRGBA::PREMULTIPLIED}) {
        SCOPED_TRACE(testing::Message() << "type " << int(p.destination) << " " << fx.name << " pm "
                                        << premultiplied);
        Y2DSurface a, b;
        Destination(a, p.destination, 5);
        Destination(b, p.destination, 5);
        Y2DSurfaceRGBA kernel, perPixel;
        Source(kernel, p.destination, 1 | premultiplied, p.destination, 17, p.alphaMask);
        Source(perPixel, p.other, 1 | premultiplied, p.destination, 17, p.alphaMask);
        ASSERT_EQ(0, a.BltFast(0, 0, &kernel, nullptr, fx.flags, fx.property));
        ASSERT_EQ(0, b.BltFast(0, 0, &perPixel, nullptr, fx.flags, fx.property));
        const uint32_t tolerance = premultiplied == 0 ? 1 : (fx.flags & ~1) == 0 ? 2 : 3;
        EXPECT_LE(Distance(a, b), tolerance);
      }
}

// Blends worked by hand from the formats' definitions: half-transparent
// black over white, and a colour at alpha 255 written unchanged.
TEST_F(RgbaBlt, HandWorkedBlends) {
  struct Case {
    uint8_t type;
    uint32_t premultiplied;
    uint32_t colour;  // 0x00BBGGRR
    uint8_t alpha;
    uint32_t stored;  // the destination after the blit, over white
  } cases[] = {
      {YVT_RGB565, 0, 0x000000, 128, 0x7BEF},  // 6-bit alpha 32: 31 x 32 >> 6 = 15, green 63 x 32 >> 6 = 31
      {YVT_RGB565, 32, 0x000000, 128, 0x7BEF},
      {YVT_RGB444, 0, 0x000000, 128, 0x777},
      {YVT_RGB555, 0, 0x000000, 128, 0x3DEF},
      {YVT_XRGB8888, 0, 0x000000, 128, 0x7F7F7F},
      {YVT_XRGB8888, 32, 0x000000, 128, 0x7F7F7F},  // the destination keeps (255 - 127 + 1) / 256
      {YVT_XRGB8888, 0, 0x0000FF, 64, 0xFFBFBF},    // red: (255 x 192 + 255 x 64) >> 8; the others 255 x 192 >> 8
      {YVT_RGB888, 0, 0x123456, 255, 0x563412},
      {YVT_RGB565, 0, 0xF8FCF8, 255, 0xFFFF},
      {YVT_RGB565, 32, 0x0000F8, 255, 0xF000},  // 248 x 255 >> 8 = 247 keeps red 30: one step under
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " pm " << c.premultiplied << " alpha "
                                    << int(c.alpha));
    Y2DSurface d;
    rig.Make(d, 2, 1, c.type);
    d.FillRect(nullptr, 0xFFFFFF, 0, 0);
    Y2DSurfaceRGBA s;
    rig.Make(s, 1, 1, c.type, 1 | c.premultiplied);
    const YRgbaStoredForTest st = Stored(c.premultiplied != 0, c.colour, c.alpha);
    s.PutPixel(0, 0, st.colour, st.alpha);
    ASSERT_EQ(0, d.BltFast(1, 0, &s, nullptr, 0, 0));
    EXPECT_EQ(c.stored, StoredAt(rig, d, 1, 0));
    EXPECT_EQ(YPix_Pack(c.type, 0xFFFFFF), StoredAt(rig, d, 0, 0)) << "beside the blit";
  }
}

// A source pixel of alpha 0 never changes the destination, on every route,
// with every effect and in both forms; alpha 255 writes its colour as it
// is, and a 32-bit destination then has a top byte of 0.
TEST_F(RgbaBlt, AlphaZeroNeverDrawsAndAlphaFullOverwrites) {
  for (uint8_t type = YVT_INDEX8; type <= YVT_XRGB8888; ++type)
    for (uint8_t target : {type, uint8_t(type == YVT_XRGB8888 ? YVT_RGB565 : YVT_XRGB8888)})
      for (uint32_t premultiplied : {0u, Y2DSurfaceRGBA::PREMULTIPLIED})
        for (const Effect& fx : kEffects) {
          SCOPED_TRACE(testing::Message() << "type " << int(type) << " target " << int(target) << " "
                                          << fx.name << " pm " << premultiplied);
          Y2DSurface d, before;
          Destination(d, type, 9, 6, 2);
          Destination(before, type, 9, 6, 2);
          Y2DSurfaceRGBA s;
          rig.Make(s, 6, 2, target, 1 | premultiplied);
          FillRandom(s, 4);
          for (int32_t x = 0; x < 6; ++x) s.PutPixel(x, 0, 0x123456, premultiplied ? 255 : 0);
          ASSERT_EQ(0, d.BltFast(0, 0, &s, nullptr, fx.flags, fx.property));
          for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(StoredAt(rig, before, x, 0), StoredAt(rig, d, x, 0)) << x;
        }
  Y2DSurface d;
  rig.Make(d, 1, 1, YVT_XRGB8888);
  std::memset(d.pixels, 0xFF, 4);
  Y2DSurfaceRGBA s;
  rig.Make(s, 1, 1, YVT_XRGB8888);
  s.PutPixel(0, 0, 0x123456, 255);
  ASSERT_EQ(0, d.BltFast(0, 0, &s, nullptr, 0, 0));
  EXPECT_EQ(0x00563412u, StoredAt(rig, d, 0, 0));
  // Premultiplied: top byte 0 overwrites, top byte 255 leaves alone.
  Y2DSurfaceRGBA p;
  rig.Make(p, 2, 1, YVT_XRGB8888, 1 | Y2DSurfaceRGBA::PREMULTIPLIED);
  p.PutPixel(0, 0, 0x654321, 0);
  p.PutPixel(1, 0, 0x654321, 255);
  Y2DSurface e;
  rig.Make(e, 2, 1, YVT_XRGB8888);
  e.FillRect(nullptr, 0xABCDEF, 0, 0);
  ASSERT_EQ(0, e.BltFast(0, 0, &p, nullptr, 0, 0));
  EXPECT_EQ(0x214365u, StoredAt(rig, e, 0, 0));
  EXPECT_EQ(0xEFCDABu, StoredAt(rig, e, 1, 0));
}

// The blend runs at the destination's own alpha precision: on 12 bits an
// alpha under 16 keeps the pixel although it is written; through the
// per-pixel route an alpha that quantises to 0 keeps it as well.
TEST_F(RgbaBlt, AlphaBelowTheFormatsPrecisionKeepsThePixel) {
  struct Case {
    uint8_t type, target;
    uint8_t alpha;
  } cases[] = {{YVT_RGB444, YVT_RGB444, 15}, {YVT_RGB444, YVT_RGB444, 1}, {YVT_RGB565, YVT_XRGB8888, 7},
               {YVT_RGB555, YVT_XRGB8888, 7}, {YVT_RGB444, YVT_XRGB8888, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << " from " << int(c.target) << " alpha " << int(c.alpha));
    Y2DSurface d;
    Destination(d, c.type, 21, 4, 1);
    const uint32_t was = StoredAt(rig, d, 2, 0);
    Y2DSurfaceRGBA s;
    rig.Make(s, 4, 1, c.target);
    s.PutPixel(2, 0, ~was & 0xFFFFFF, c.alpha);
    ASSERT_EQ(0, d.BltFast(0, 0, &s, nullptr, 0, 0));
    EXPECT_EQ(was, StoredAt(rig, d, 2, 0));
  }
}

// Flag rules: opacity that quantises to 0 returns 10 before anything; 255
// and more draw as without the flag; add and subtract together draw as
// neither; the key alone is the plain blend.
TEST_F(RgbaBlt, FlagRulesAndResults) {
  Y2DSurfaceRGBA s;
  Source(s, YVT_RGB565, 1, YVT_RGB565, 2);
  struct Case {
    uint8_t type;
    int32_t flags;
    uint32_t property;
    int32_t result;
  } refused[] = {{YVT_RGB565, 8, 0, 10}, {YVT_RGB565, 8, 7, 10}, {YVT_RGB444, 8, 15, 10},
                 {YVT_RGB444, 2 | 8, 0x0FFFFFFF, 10}, {YVT_XRGB8888, 8, 0, 10}, {YVT_RGB444, 8, 16, 0}};
  for (const Case& c : refused) {
    Y2DSurface d, before;
    Destination(d, c.type, 1);
    Destination(before, c.type, 1);
    EXPECT_EQ(c.result, d.BltFast(0, 0, &s, nullptr, c.flags, c.property)) << int(c.type) << " " << c.property;
    if (c.result != 0) {
      EXPECT_TRUE(Same(d, before));
    }
  }
  struct Twin {
    int32_t flags;
    uint32_t property;
  } twins[] = {{8, 255}, {8, 1000}, {16 | 32, 0}, {1, 0}, {1 | 16 | 32, 0}};
  for (const Twin& t : twins) {
    Y2DSurface a, b;
    Destination(a, YVT_RGB565, 1);
    Destination(b, YVT_RGB565, 1);
    ASSERT_EQ(0, a.BltFast(0, 0, &s, nullptr, t.flags, t.property));
    ASSERT_EQ(0, b.BltFast(0, 0, &s, nullptr, 0, 0));
    EXPECT_TRUE(Same(a, b)) << t.flags << " " << t.property;
  }

  Y2DSurface d, never;
  Destination(d, YVT_RGB565, 1);
  Y2DSurfaceRGBA missing;
  missing.LinkYCD(&rig.ycd);
  never.LinkYCD(&rig.ycd);
  EXPECT_EQ(1, d.BltFast(0, 0, &missing, nullptr, 0, 0));
  EXPECT_EQ(1, d.BltFast(0, 0, static_cast<Y2DSurfaceRGBA*>(nullptr), nullptr, 0, 0));
  EXPECT_EQ(1, never.BltFast(0, 0, &s, nullptr, 0, 0));
  EXPECT_EQ(4, d.BltFast(24, 0, &s, nullptr, 0, 0));
  const tagRECT outside{30, 0, 40, 5};
  EXPECT_EQ(4, d.BltFast(0, 0, &s, &outside, 0, 0));
  EXPECT_EQ(0u, s.lockCount);
  EXPECT_EQ(0u, d.lockCount);
}

// An 8-bit destination takes the colour's low byte wherever the source is
// visible; no blend, no effect.
TEST_F(RgbaBlt, PaletteDestinationCopiesVisiblePixels) {
  for (uint32_t premultiplied : {0u, Y2DSurfaceRGBA::PREMULTIPLIED})
    for (int32_t flags : {0, 8 | 16}) {
      Y2DSurface d;
      rig.Make(d, 3, 1, YVT_INDEX8);
      d.FillRect(nullptr, 9, 0, 0);
      Y2DSurfaceRGBA s;
      rig.Make(s, 3, 1, YVT_INDEX8, 1 | premultiplied);
      const uint8_t invisible = premultiplied ? 255 : 0, faint = premultiplied ? 254 : 1;
      s.PutPixel(0, 0, 0x030201, invisible);
      s.PutPixel(1, 0, 0x030242, faint);
      s.PutPixel(2, 0, 0x030277, premultiplied ? 0 : 255);
      ASSERT_EQ(0, d.BltFast(0, 0, &s, nullptr, flags, 200));
      EXPECT_EQ(9u, StoredAt(rig, d, 0, 0));
      EXPECT_EQ(0x42u, StoredAt(rig, d, 1, 0));
      EXPECT_EQ(0x77u, StoredAt(rig, d, 2, 0));
    }
}

// The per-pixel route reads through GetPixelV and honours the source's clip
// rectangle; the kernels read every pixel of the clipped rectangle.
TEST_F(RgbaBlt, SourceClipAppliesOnThePerPixelRouteOnly) {
  const tagRECT part{0, 0, 2, 1};
  for (uint8_t target : {YVT_RGB565, YVT_XRGB8888}) {
    Y2DSurface d;
    rig.Make(d, 4, 1, YVT_RGB565);
    Y2DSurfaceRGBA s;
    rig.Make(s, 4, 1, target);
    for (int32_t x = 0; x < 4; ++x) s.PutPixel(x, 0, 0xFFFFFF, 255);
    s.SetClipper(&part);
    ASSERT_EQ(0, d.BltFast(0, 0, &s, nullptr, 0, 0));
    EXPECT_EQ(0xFFFFu, StoredAt(rig, d, 1, 0));
    EXPECT_EQ(target == YVT_RGB565 ? 0xFFFFu : 0u, StoredAt(rig, d, 3, 0)) << int(target);
  }
}

// In every orientation the blit lands where it lands unturned, by virtual
// position, rectangle and clipping included.
TEST_F(RgbaBlt, EveryOrientationDrawsTheSamePicture) {
  const tagRECT rect{3, 1, 20, 8};
  std::vector<uint32_t> upright;
  for (int turn = 0; turn < 4; ++turn) {
    rig.Turn(turn);
    Y2DSurface d;
    Destination(d, YVT_RGB565, 8, 30, 12);
    Y2DSurfaceRGBA s;
    Source(s, YVT_RGB565, 1, YVT_RGB565, 6);
    ASSERT_EQ(0, d.BltFast(-2, 6, &s, &rect, 8, 180));
    std::vector<uint32_t> picture;
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 30; ++x) picture.push_back(StoredAt(rig, d, x, y));
    if (turn == 0)
      upright = picture;
    else
      EXPECT_EQ(upright, picture) << turn;
  }
}

}  // namespace
