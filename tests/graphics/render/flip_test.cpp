// The mirror/rotation kernels and flip dispatchers against a model that maps
// every destination pixel back to its source pixel geometrically: the source
// rectangle is mirrored, then turned by quarter turns clockwise.
#include <gtest/gtest.h>

#include <random>

#include "graphics/render/yrender.h"
#include "tests/graphics/render/blit_reference.h"
#include "tests/graphics/render/blit_scene.h"

namespace flip_test {

using blitref::Scene;

// Pairs one bit depth with its flip dispatcher and with the function that fills a flip kernel
// table for that depth.
struct Depth {
  int depth;
  decltype(&YRdrBltFlip16) dispatch;
  void (*fill)(YRdrBltFlipFn*);
};

// Each row is one instance of every FlipBlit test, so all four depths run the same checks.
const Depth kDepths[] = {
    {8, YRdrBltFlip8, YRender_Get_BltFlip8},
    {12, YRdrBltFlip12, YRender_Get_BltFlip12},
    {16, YRdrBltFlip16, YRender_Get_BltFlip16},
    {32, YRdrBltFlip32, YRender_Get_BltFlip32},
};

std::string DepthName(const testing::TestParamInfo<Depth>& info) {
  return "Bits" + std::to_string(info.param.depth);
}

// The mirror is applied to the source first, and the quarter turns are applied to the mirrored
// rectangle after it.
struct Orientation {
  int turn;  // quarter turns clockwise
  bool mirrorX, mirrorY;
};

// The list holds 16 entries, with the turn in the outer loop; bit 0 of m mirrors x and bit 1
// mirrors y.
std::vector<Orientation> AllOrientations() {
  std::vector<Orientation> v;
  for (int t = 0; t < 4; ++t)
    for (int m = 0; m < 4; ++m) v.push_back({t, (m & 1) != 0, (m & 2) != 0});
  return v;
}

// The source pixel (x, y) that lands on destination (i, j).
struct Mapping {
  Orientation o;
  int sw, sh;
  // Undoes the turn to get a position in the mirrored source, then undoes the mirror. For turn 1
  // with sw 3 and sh 2, destination (0,0) maps to mirrored (0,1) and (1,0) maps to (0,0), so the
  // destination's top row is the source's left column read bottom up.
  void Map(int i, int j, int* x, int* y) const {
    int mx, my;  // in the mirrored source
    switch (o.turn) {
      case 0:
        mx = i, my = j;
        break;
      case 1:
        mx = j, my = sh - 1 - i;
        break;  // left column, bottom up, is the top row
      case 2:
        mx = sw - 1 - i, my = sh - 1 - j;
        break;
      default:
        mx = sw - 1 - j, my = i;
        break;
    }
    *x = o.mirrorX ? sw - 1 - mx : mx;
    *y = o.mirrorY ? sh - 1 - my : my;
  }
  // Odd turns swap the sides: for example, a 3x2 source turned once fills a 2x3 destination.
  int Width() const { return o.turn & 1 ? sh : sw; }
  int Height() const { return o.turn & 1 ? sw : sh; }
};

class FlipBlit : public testing::TestWithParam<Depth> {
 protected:
  // The seed depends only on the depth, so each instance draws the same scenes on every run. The
  // kernel table is filled before any test body reads it.
  FlipBlit() : rng_(GetParam().depth * 104729) { GetParam().fill(table_.flip); }

  // Runs blit(steps...) and the model with rule for one orientation and size.
  template <class Blit, class Rule>
  void Check(const Orientation& o, int sw, int sh, const Blit& blit, const Rule& rule,
             const char* what) {
    const Mapping m{o, sw, sh};
    Scene s = blitref::MakeFlipScene(GetParam().depth, sw, sh, m.Width(), m.Height(), rng_);
    // The pitch is counted in pixels here, so the offsets returned by at are pixel indices rather
    // than bytes.
    const ptrdiff_t pitch = ptrdiff_t(s.srcPitch / s.bytes);
    auto at = [&](int i, int j) {  // source pixel index, relative to the rectangle
      int x, y;
      m.Map(i, j, &x, &y);
      return ptrdiff_t(y) * pitch + x;
    };
    // The mapping is affine, so two differences give constant steps. With no turn and no mirror,
    // pixelStep is 1 and rowStep is pitch; with turn 2 they are -1 and -pitch, starting from
    // (sw-1, sh-1).
    const int32_t pixelStep = int32_t(at(1, 0) - at(0, 0));
    const int32_t rowStep = int32_t(at(0, 1) - at(0, 0));
    blit(s, pixelStep, rowStep, s.Src() + at(0, 0) * s.bytes);
    // The model reads the source at byte offsets from the same mapping, so it does not depend on
    // the steps handed to the blit.
    blitref::Rect(
        s.depth, s.w, s.h, s.Ref(), s.dstPitch, s.Src(),
        [&](int i, int j) { return at(i, j) * s.bytes; }, rule(s));
    ASSERT_EQ(s.Mismatch(), "") << what << " turn " << o.turn << " mirror " << o.mirrorX
                                << o.mirrorY << " source " << sw << "x" << sh;
  }

  std::mt19937 rng_;
  YRDR_BLITTABLE table_{};
};

// The sizes include zero width, zero height and non-square shapes, so every turn also changes the
// destination's shape.
const std::pair<int, int> kSizes[] = {{0, 3}, {3, 0}, {1, 1}, {2, 3}, {5, 4}, {7, 2}};

TEST_P(FlipBlit, KernelsFollowEveryQuarterTurnAndMirror) {
  const Depth& d = GetParam();
  // Slot 0 copies and slot 1 copies with a colour key. The rule writes the source pixel and
  // returns false, leaving the destination, only when f is 1 and the pixel equals the key.
  for (uint32_t f : {0u, 1u}) {
    YRdrBltFlipFn kernel = table_.flip[f];
    ASSERT_NE(kernel, nullptr);
    auto rule = [&](Scene& s) {
      uint32_t key = s.key;
      return [f, key](uint32_t sv, uint32_t, uint32_t* out) {
        *out = sv;
        return !(f && sv == key);
      };
    };
    for (const Orientation& o : AllOrientations()) {
      for (auto size : kSizes) {
        Check(
            o, size.first, size.second,
            [&](Scene& s, int32_t ps, int32_t rs, const uint8_t* start) {
              EXPECT_EQ(
                  kernel(ps, rs, s.w, s.h, s.Dst(), start, s.dstPitch, s.srcPitch, s.key, 0, 0), 1);
            },
            rule, "kernel");
        Check(
            o, size.first, size.second,
            [&](Scene& s, int32_t ps, int32_t rs, const uint8_t* start) {
              d.dispatch(ps, rs, s.w, s.h, s.Dst(), start, s.dstPitch, s.srcPitch, s.key, 0, 0,
                         table_.flip, f);
            },
            rule, "dispatcher with table");
      }
    }
  }
}

// Every flags value through the dispatcher, with and without the table: all
// but 0 and 1 run the own loop's effect pipeline.
TEST_P(FlipBlit, DispatcherMatchesTheModelForEveryFlagsValue) {
  const Depth& d = GetParam();
  const auto orientations = AllOrientations();
  for (uint32_t f = 0; f < 256; ++f) {
    // Since f % 16 picks the orientation, each of the 16 orientations is used for 16 different
    // flags values.
    const Orientation& o = orientations[f % orientations.size()];
    // Bits 1 and 2 equal to 4 select tinting, so the colour is drawn in the form a tint expects.
    const bool tint = (f & 6) == 4;
    const uint32_t c = blitref::RandomColour(d.depth, tint, rng_);
    const uint32_t opacity = rng_() & 255;
    auto rule = [&](Scene& s) {
      uint32_t key = s.key;
      int depth = d.depth;
      return [=](uint32_t sv, uint32_t dv, uint32_t* out) {
        return blitref::Dispatched(depth, false, f, sv, dv, key, c, opacity, out);
      };
    };
    // A null table makes the dispatcher run its own loop for every flags value; with the table,
    // flags 0 and 1 reach the kernels.
    for (const YRdrBltFlipFn* table : {static_cast<const YRdrBltFlipFn*>(nullptr),
                                       static_cast<const YRdrBltFlipFn*>(table_.flip)}) {
      Check(
          o, 5, 3,
          [&](Scene& s, int32_t ps, int32_t rs, const uint8_t* start) {
            // Every call is expected to return 1, whatever the flags or the table.
            EXPECT_EQ(d.dispatch(ps, rs, s.w, s.h, s.Dst(), start, s.dstPitch, s.srcPitch, s.key, c,
                                 opacity, table, f),
                      1);
          },
          rule, table ? "dispatcher with table" : "own loop");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, FlipBlit, testing::ValuesIn(kDepths), DepthName);

}  // namespace
