// Every unrotated table kernel and every dispatcher against the per-pixel
// model, bit for bit, over source and destination alignments, widths 0-9 and
// a few wider, and pitches that pair every row alike or not.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "graphics/render/yrender.h"
#include "tests/graphics/render/blit_reference.h"
#include "tests/graphics/render/blit_scene.h"

namespace {

using blitref::Scene;

struct Depth {
  int depth;
  decltype(&YRdrBltFast16) dispatch;
  void (*fill)(YRdrBltFastFn*);
};

const Depth kDepths[] = {
    {8, YRdrBltFast8, YRender_Get_BltFast8},
    {12, YRdrBltFast12, YRender_Get_BltFast12},
    {16, YRdrBltFast16, YRender_Get_BltFast16},
    {32, YRdrBltFast32, YRender_Get_BltFast32},
};

std::string DepthName(const testing::TestParamInfo<Depth>& info) {
  return "Bits" + std::to_string(info.param.depth);
}

class FastBlit : public testing::TestWithParam<Depth> {
 protected:
  FastBlit() : rng_(GetParam().depth * 7919) { GetParam().fill(table_.fast); }

  // Alignments of source and destination, as pixels past an aligned address.
  std::vector<std::pair<int, int>> Alignments() const {
    if (GetParam().depth == 32) return {{0, 0}};
    return {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  }
  std::vector<bool> Pitches() const {
    if (GetParam().depth == 12 || GetParam().depth == 16) return {false, true};
    return {false};
  }

  // Opacities worth trying for a flags value: the fixed ones where they apply.
  std::vector<uint32_t> Opacities(uint32_t f) {
    if (f & 64) return {128, 192, 224, 240, 100};
    if (f & 128) return {16, 32, 64, 100};
    if (f & 8) return {0, 255, uint32_t(rng_() & 255)};
    return {uint32_t(rng_() & 255)};
  }

  // Runs blit on a fresh scene and the model on its reference copy.
  template <class Blit>
  void Check(int w, int h, std::pair<int, int> align, bool oddPitch, uint32_t f, uint32_t o,
             const Blit& blit, bool withTable, const char* what) {
    const int depth = GetParam().depth;
    Scene s = blitref::MakeScene(depth, w, h, align.first, align.second, oddPitch, rng_);
    const uint32_t c = blitref::RandomColour(depth, (f & 6) == 4, rng_);
    const uint32_t key = s.key;
    blit(s, c, o);
    blitref::Rect(
        depth, w, h, s.Ref(), s.dstPitch, s.Src(),
        [&](int i, int j) { return ptrdiff_t(j * s.srcPitch + i * s.bytes); },
        [&](uint32_t sv, uint32_t dv, uint32_t* out) {
          return withTable ? blitref::Slot(depth, f, sv, dv, key, c, o, out)
                           : blitref::Dispatched(depth, false, f, sv, dv, key, c, o, out);
        });
    ASSERT_EQ(s.Mismatch(), "") << what << " flags " << f << " opacity " << o;
  }

  std::mt19937 rng_;
  YRDR_BLITTABLE table_{};
};

// Each kernel, the dispatcher that reaches it through the table, and the
// dispatcher's own loop for the same flags.
TEST_P(FastBlit, EveryTableKernelMatchesTheModelAndTheOwnLoop) {
  const Depth& d = GetParam();
  for (uint32_t slot : blitref::KernelSlots()) {
    YRdrBltFastFn kernel = table_.fast[slot];
    ASSERT_NE(kernel, nullptr) << slot;
    for (int w : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 31}) {
      for (int h : {1, 3}) {
        for (auto align : Alignments()) {
          for (bool oddPitch : Pitches()) {
            for (uint32_t o : Opacities(slot)) {
              Check(
                  w, h, align, oddPitch, slot, o,
                  [&](Scene& s, uint32_t c, uint32_t op) {
                    kernel(s.w, s.h, s.Dst(), s.Src(), s.dstPitch, s.srcPitch, s.key, c, op);
                  },
                  true, "kernel");
              Check(
                  w, h, align, oddPitch, slot, o,
                  [&](Scene& s, uint32_t c, uint32_t op) {
                    d.dispatch(s.w, s.h, s.Dst(), s.Src(), s.dstPitch, s.srcPitch, s.key, c, op,
                               table_.fast, slot);
                  },
                  true, "dispatcher with table");
              Check(
                  w, h, align, oddPitch, slot, o,
                  [&](Scene& s, uint32_t c, uint32_t op) {
                    d.dispatch(s.w, s.h, s.Dst(), s.Src(), s.dstPitch, s.srcPitch, s.key, c, op,
                               nullptr, slot);
                  },
                  false, "own loop");
            }
          }
        }
      }
    }
  }
}

// Keyed runs that reach a row's first or last pixel, or fill the row: one
// row per pattern and split point, through the keyed kernels that read the
// destination and those that do not, at every alignment.
TEST_P(FastBlit, KeyedRunsReachingTheRowEnds) {
  const int depth = GetParam().depth;
  for (int w : {1, 2, 3, 4, 5, 8, 9, 16, 17, 24, 33}) {
    // Row r: pattern r % 6 split at k = r / 6 (keyed where the pattern says).
    auto keyedAt = [w](int r, int x) {
      const int k = r / 6;
      switch (r % 6) {
        case 0: return true;
        case 1: return x < k;
        case 2: return x >= w - k;
        case 3: return x == k;
        case 4: return x != k;
        default: return x < k || x >= w - k;
      }
    };
    const int h = 6 * w;
    for (auto align : Alignments()) {
      for (bool oddPitch : Pitches()) {
        for (uint32_t slot : {1u, 9u, 65u}) {
          Scene s = blitref::MakeScene(depth, w, h, align.first, align.second, oddPitch, rng_);
          for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
              if (keyedAt(r, x)) std::memcpy(s.Src() + r * s.srcPitch + x * s.bytes, &s.key, s.bytes);
          const uint32_t o = slot == 65 ? 128 : 100, key = s.key;
          table_.fast[slot](s.w, s.h, s.Dst(), s.Src(), s.dstPitch, s.srcPitch, key, 0, o);
          blitref::Rect(
              depth, w, h, s.Ref(), s.dstPitch, s.Src(),
              [&](int i, int j) { return ptrdiff_t(j * s.srcPitch + i * s.bytes); },
              [&](uint32_t sv, uint32_t dv, uint32_t* out) {
                return blitref::Slot(depth, slot, sv, dv, key, 0, o, out);
              });
          ASSERT_EQ(s.Mismatch(), "") << "width " << w << " slot " << slot << " alignment "
                                      << align.first << "," << align.second;
        }
      }
    }
  }
}

// The keyed copy and the keyed fixed opacities over rows wide enough to be
// blitted several pixels at a time: every width from 8 to 24 and a few
// wider (the last group of a row overlapping the one before it or not, or
// the last pixels alone), the first pixel of each side at every offset
// within 8 bytes, one-pixel pitches too.
TEST_P(FastBlit, KeyedCopyOfWideRowsAtEveryOffset) {
  const Depth& d = GetParam();
  std::vector<int> widths{31, 32, 33, 40, 71};
  for (int w = 8; w <= 24; ++w) widths.push_back(w);
  const int pixels = 8 / (d.depth == 8 ? 1 : d.depth == 32 ? 4 : 2);
  for (int w : widths) {
    for (int sa = 0; sa < pixels; ++sa) {
      for (int da = 0; da < pixels; ++da) {
        for (bool oddPitch : Pitches()) {
          const uint32_t high[] = {128, 192, 224, 240}, low[] = {16, 32, 64};
          for (uint32_t slot : {1u, 65u, 129u}) {
            const uint32_t opacity = slot == 65 ? high[w % 4] : slot == 129 ? low[w % 3] : 0;
            Check(
                w, 3, {sa, da}, oddPitch, slot, opacity,
                [&](Scene& s, uint32_t c, uint32_t o) {
                  table_.fast[slot](s.w, s.h, s.Dst(), s.Src(), s.dstPitch, s.srcPitch, s.key, c, o);
                },
                true, "keyed kernel");
          }
        }
      }
    }
  }
}

// The own loop for every flags value, combinations included.
TEST_P(FastBlit, OwnLoopMatchesTheModelForEveryFlagsValue) {
  const Depth& d = GetParam();
  for (uint32_t f = 0; f < 256; ++f) {
    for (int w : {1, 2, 3, 6, 9}) {
      for (auto align : Alignments()) {
        Check(
            w, 2, align, false, f, rng_() & 255,
            [&](Scene& s, uint32_t c, uint32_t o) {
              EXPECT_EQ(d.dispatch(s.w, s.h, s.Dst(), s.Src(), s.dstPitch, s.srcPitch, s.key, c, o,
                                   nullptr, f),
                        1);
            },
            false, "own loop");
      }
    }
  }
}

// Flags outside the low byte are not effects; a table slot without a kernel
// falls through to the own loop.
TEST_P(FastBlit, DispatcherUsesOnlyTheLowByteOfTheFlags) {
  const Depth& d = GetParam();
  for (uint32_t f : {0x40000001u, 0x80000008u, 0x100u | 24u, 0xC0000006u}) {
    Check(
        9, 3, {1, 0}, false, f & 255, 200,
        [&](Scene& s, uint32_t c, uint32_t o) {
          d.dispatch(s.w, s.h, s.Dst(), s.Src(), s.dstPitch, s.srcPitch, s.key, c, o, table_.fast,
                     f);
        },
        true, "dispatcher with table");
  }
}

TEST_P(FastBlit, HeightOrWidthZeroWritesNothing) {
  const Depth& d = GetParam();
  for (uint32_t f : {0u, 1u, 8u, 16u, 64u, 129u}) {
    for (const YRdrBltFastFn* table : {static_cast<const YRdrBltFastFn*>(nullptr),
                                       static_cast<const YRdrBltFastFn*>(table_.fast)}) {
      for (auto wh : {std::pair<int, int>{0, 4}, {5, 0}}) {
        Scene s = blitref::MakeScene(d.depth, wh.first, wh.second, 1, 0, false, rng_);
        EXPECT_EQ(
            d.dispatch(s.w, s.h, s.Dst(), s.Src(), s.dstPitch, s.srcPitch, s.key, 0, 128, table, f),
            1);
        EXPECT_EQ(s.Mismatch(), "") << f;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, FastBlit, testing::ValuesIn(kDepths), DepthName);

}  // namespace
