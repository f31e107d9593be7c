// The display's per-frame costs on the host panel, as ratios measured in the
// same run:
//   Flip of a 320 x 240 16-bit buffer against memcpy of the same 153600
//   bytes (1.0 runs as fast as memcpy; surfaces stored turned make every
//   orientation a straight copy, the unturned store turns through tiles);
//   a line of 40 glyphs of the internal font with DrawFont against the 40
//   BltFast calls of the same glyph rectangles (the cost of the font walk).
#include <benchmark/benchmark.h>

#include "bench/support/bench_ratios.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/graphics/display_rig.h"

namespace {

constexpr uint32_t kWidth = 320, kHeight = 240, kBytes = kWidth * kHeight * 2;
const char kLine[] = "The quick brown fox jumps over 40 dogs!!";  // 40 glyphs

// The display opened on the host panel with a picture in its buffer.
struct Screen : HostDisplay {
  explicit Screen(uint8_t orientation = 0, bool rotate = true) {
    config.rotateSurfaces = rotate;
    config.orientation = orientation;
    if (Open() != 0) std::fprintf(stderr, "display did not open\n");
    for (uint32_t y = 0; y < display.height; y += 2)
      for (uint32_t x = 0; x < display.width; x += 3) display.buffer.PutPixel(x, y, x * 0x010203 + y, 0, 0);
  }
};

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint8_t> from(kBytes, 1), to(kBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Flip(benchmark::State& state) {
  Screen screen(static_cast<uint8_t>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    screen.display.Flip(false);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_DrawFont40(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) {
    screen.display.buffer.DrawFont(2, 100, &screen.display.font, kLine, 1, 0);
    benchmark::ClobberMemory();
  }
}

// The same glyphs, blitted directly from rectangles found beforehand.
void BM_Blt40(benchmark::State& state) {
  Screen screen;
  const auto* table = static_cast<const int16_t*>(screen.display.font.glyphs);
  std::vector<std::pair<int32_t, tagRECT>> glyphs;
  int32_t pen = 2;
  for (const char* c = kLine; *c != 0; ++c) {
    const int16_t* g = table + 4 + 4 * (*c - 32);
    glyphs.push_back({pen, tagRECT{g[0], g[1], g[2], g[3]}});
    pen += g[2] - g[0];
  }
  for (auto _ : state) {
    for (auto& [x, r] : glyphs) screen.display.buffer.BltFast(x, 100, &screen.display.font, &r, 1, 0);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_Memcpy);
// (orientation, surfaces stored turned)
BENCHMARK(BM_Flip)->Args({0, 1})->Args({1, 1})->Args({1, 0})->Args({2, 0});
BENCHMARK(BM_DrawFont40);
BENCHMARK(BM_Blt40);

}  // namespace

// Flip against memcpy of the same bytes; a line of glyphs against its blits.
int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](BenchTimes& t) {
    const double copy = t["BM_Memcpy"], blits = t["BM_Blt40"], glyphs = t["BM_DrawFont40"];
    for (const auto& [name, time] : t)
      if (name.rfind("BM_Flip", 0) == 0 && copy > 0) std::printf("%-24s %.2f x memcpy speed\n", name.c_str(), copy / time);
    if (blits > 0 && glyphs > 0)
      std::printf("%-24s %.2f x the speed of its 40 BltFast calls\n", "BM_DrawFont40", blits / glyphs);
  });
}
