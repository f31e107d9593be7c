// Decoding a 320 x 240 baseline JPEG (4:2:0, quality 85) and the same picture
// encoded progressively, by our reader and by libjpeg-turbo in the same run.
// libjpeg-turbo runs as our reader works: its SIMD switched off
// (JSIMD_FORCENONE, set before its first call), the integer inverse DCT
// (JDCT_ISLOW) and chroma replicated, not interpolated (no fancy
// upsampling). Both deliver what a surface stores: our reader hands rows to a
// surface that copies them, libjpeg writes rows of 4-byte pixels. Reported as
// our time over libjpeg's: the goal is 1.0 or less.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_ratios.h"
#include "graphics/ysurf_2dbase.h"
#include "loaders/yldr_jpg.h"
#include "tests/loaders/libjpeg_peer.h"

namespace {

constexpr uint32_t kWidth = 320, kHeight = 240;

// A picture like the game's: smooth gradients, hard-edged shapes, some grain.
std::string MakePicture(bool progressive) {
  std::vector<uint8_t> rgb(size_t{kWidth} * kHeight * 3);
  std::mt19937 random(7);
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      const bool shape = ((x / 40 + y / 30) % 3 == 0) && ((x * x + y * y) % 997 < 600);
      const uint32_t grain = random() % 6;
      uint8_t* p = &rgb[(size_t{y} * kWidth + x) * 3];
      p[0] = uint8_t(shape ? 240 : x * 255 / kWidth + grain);
      p[1] = uint8_t(shape ? 40 : y * 255 / kHeight + grain);
      p[2] = uint8_t(shape ? 60 : 128 + grain);
    }
  libjpeg_peer::Settings settings;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.progressive = progressive;
  return libjpeg_peer::Encode(settings, rgb.data());
}

const std::string& Picture(bool progressive) {
  static const std::string baseline = MakePicture(false), multiScan = MakePicture(true);
  return progressive ? multiScan : baseline;
}

// Stores each row as a 32-bit surface would.
struct CopyingSurface : Y2DSurfaceBase {
  std::vector<uint32_t> pixels;
  uint32_t LdrOnCreate(YLDR_2DCALLBACKINFO* info) override {
    pixels.resize(size_t{info->width} * info->height);
    return 0;
  }
  uint32_t LdrOnPaletteStream(YLDR_2DCALLBACKINFO*) override { return 0; }
  uint32_t LdrOnPixelStream(YLDR_2DCALLBACKINFO* info) override {
    std::memcpy(&pixels[info->pixelIndex], info->data, info->dataSize);
    info->pixelIndex += info->width;
    return 0;
  }
};

void BM_JpegOurs(benchmark::State& state) {
  std::string file = Picture(state.range(0) != 0);
  CopyingSurface surface;
  YLoader_JPG reader;
  for (auto _ : state) {
    if (reader.Start(&surface, &file[0], uint32_t(file.size()), 6, 1) != 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(surface.pixels.data());
  }
}

void BM_JpegLibjpeg(benchmark::State& state) {
  const std::string& file = Picture(state.range(0) != 0);
  std::vector<uint32_t> pixels(size_t{kWidth} * kHeight);
  for (auto _ : state) {
    libjpeg_peer::Decode(file, pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
}

BENCHMARK(BM_JpegOurs)->ArgName("progressive")->Arg(0)->Arg(1);
BENCHMARK(BM_JpegLibjpeg)->ArgName("progressive")->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  setenv("JSIMD_FORCENONE", "1", 1);  // read by libjpeg-turbo at its first call
  std::printf("baseline file %zu bytes, progressive file %zu bytes\n", Picture(false).size(), Picture(true).size());
  return RunBenchmarksWithRatios(argc, argv, [](BenchTimes& t) {
    for (const char* arg : {"progressive:0", "progressive:1"}) {
      const double ours = t[std::string("BM_JpegOurs/") + arg], theirs = t[std::string("BM_JpegLibjpeg/") + arg];
      if (ours > 0 && theirs > 0)
        std::printf("%-20s %s: %.3f x scalar libjpeg-turbo's time (goal: 1.0 or less)\n", "JPEG decode", arg,
                    ours / theirs);
    }
  });
}
