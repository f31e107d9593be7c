// Full-screen 16-bit fills (320 x 240, 5:6:5), reported as the ratio of
// memset's time for the same bytes to the fill's: 1.0 runs as fast as memset.
#include <benchmark/benchmark.h>

#include "bench/support/bench_ratios.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/ymod_math.h"
#include "foundation/ymod_memory.h"
#include "framework/yarvframe.h"
#include "graphics/ymod_dsp.h"

namespace {

constexpr uint32_t kWidth = 320, kHeight = 240;

struct Screen {
  ClassYMemory memory;
  YDISPLAYCONFIG config{};
  ClassYDisplay display;
  YCD ycd{};
  Y2DSurface surface;
  Screen() {
    config.surfaceMemory = 1;
    ycd.display = &display;
    ycd.memory = &memory;
    ycd.displayConfig = &config;
    display.coreData = &ycd;
    display.nativeType = 4;
    surface.LinkYCD(&ycd);
    surface.Create(kWidth, kHeight, 4, 1);
  }
};

void BM_Memset(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) {
    std::memset(screen.surface.pixels, static_cast<int>(state.iterations() & 0xFF), kWidth * kHeight * 2);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 2);
}

void BM_SolidFill(benchmark::State& state) {
  Screen screen;
  uint32_t colour = 0x123456;
  for (auto _ : state) {
    screen.surface.FillRect(nullptr, colour++, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 2);
}

// Opacity 100 takes the multiplying kernel, 128 the shifting one.
void BM_OpacityFill(benchmark::State& state) {
  Screen screen;
  const uint32_t opacity = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    screen.surface.FillRect(nullptr, 0x123456, 8, opacity);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 2);
}

BENCHMARK(BM_Memset);
BENCHMARK(BM_SolidFill);
BENCHMARK(BM_OpacityFill)->Arg(100)->Arg(128);

}  // namespace

// Each fill's speed relative to memset of the same bytes.
int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](BenchTimes& t) {
    const double base = t["BM_Memset"];
    if (base <= 0) return;
    for (const auto& [name, time] : t)
      if (name != "BM_Memset") std::printf("%-24s %.2f x memset speed\n", name.c_str(), base / time);
  });
}
