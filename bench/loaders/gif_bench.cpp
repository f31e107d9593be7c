// Decoding a 320 x 240 GIF into a raster of palette indices: our reader
// beside giflib's on the same file in the same run, reported as a ratio. The files are written by
// giflib's encoder at start-up: a picture of flat shapes and gradients, as a
// game's art is, and one of noise, where every code is short.
#include <benchmark/benchmark.h>

#include "bench/support/bench_ratios.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics/ysurf_2dbase.h"
#include <gif_lib.h>

#include "loaders/yldr_gif.h"

namespace {

// Every raster is 320 x 240 bytes, one palette index per pixel, so the disc in Picture centred at
// (160, 120) sits in the middle.
constexpr int kWidth = 320, kHeight = 240;

// Keeps the rows as they come: the index raster both decoders end with.
struct RasterSink : Y2DSurfaceBase {
  // Refilled with zeros by LdrOnCreate on each decode, so a reused sink starts every run from a
  // blank raster.
  std::vector<uint8_t> raster;
  uint32_t palette[256] = {};
  uint32_t LdrOnCreate(YLDR_2DCALLBACKINFO* info) override {
    raster.assign(size_t(info->width) * info->height, 0);
    return 0;
  }
  uint32_t LdrOnPaletteStream(YLDR_2DCALLBACKINFO* info) override {
    // Palette entries arrive as 4 bytes each: dataSize 1024 at paletteIndex 0 gives n = 256, which
    // fits; a stream that would run past entry 255 is dropped whole rather than cut.
    const uint32_t n = info->dataSize / 4;
    if (info->paletteIndex + n <= 256) std::memcpy(palette + info->paletteIndex, info->data, n * 4);
    return 0;
  }
  uint32_t LdrOnPixelStream(YLDR_2DCALLBACKINFO* info) override {
    // pixelIndex counts pixels, and with one byte per pixel it is also the byte offset into the
    // raster.
    std::memcpy(raster.data() + info->pixelIndex, info->data, info->dataSize);
    return 0;
  }
};

// The fixed seed makes every call give the same picture, so the raster decoded from the start-up
// file can be checked against a fresh call.
std::vector<uint8_t> Picture(bool noise) {
  std::vector<uint8_t> p(kWidth * kHeight);
  std::mt19937 random(5);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t v;
      if (noise) {
        v = static_cast<uint8_t>(random());
      } else if ((x - 160) * (x - 160) + (y - 120) * (y - 120) < 70 * 70) {
        v = static_cast<uint8_t>(200 + ((x + y) >> 4) % 8);  // a disc
      } else if (y > 180) {
        v = static_cast<uint8_t>(100 + (x >> 5) + ((x ^ y) & 1));  // dithered ground
      } else {
        // Rows 0 to 180 give values 0 to 15, each band 12 rows tall.
        v = static_cast<uint8_t>(y / 12);  // a sky gradient in bands
      }
      p[y * kWidth + x] = v;
    }
  return p;
}

// giflib's write callback: the encoded bytes are appended to the string passed to EGifOpen, and
// returning n reports them all written.
int Append(GifFileType* gif, const GifByteType* bytes, int n) {
  auto* out = static_cast<std::string*>(gif->UserData);
  out->append(reinterpret_cast<const char*>(bytes), size_t(n));
  return n;
}

struct Source {
  const std::string* bytes;
  size_t at;
};

int Take(GifFileType* gif, GifByteType* bytes, int n) {
  auto* in = static_cast<Source*>(gif->UserData);
  // Reads are clamped to what is left, so a read past the end returns a short count, and at the
  // end, 0.
  const size_t left = in->bytes->size() - in->at;
  const size_t k = size_t(n) < left ? size_t(n) : left;
  std::memcpy(bytes, in->bytes->data() + in->at, k);
  in->at += k;
  return int(k);
}

std::string Encode(const std::vector<uint8_t>& picture) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, Append, &error);
  GifColorType colours[256];
  // The colours are never compared, only the indices; i * 7 wraps modulo 256.
  for (int i = 0; i < 256; ++i) colours[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map);
  // Not interlaced and with no local map, so the lines written below are rows 0 to 239 in order.
  EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr);
  for (int y = 0; y < kHeight; ++y)
    EGifPutLine(gif, const_cast<GifPixelType*>(picture.data() + y * kWidth), kWidth);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

const std::string& File(bool noise) {
  // Both files are encoded once, on the first call from either benchmark, and are shared from then
  // on.
  static const std::string files[2] = {Encode(Picture(false)), Encode(Picture(true))};
  return files[noise ? 1 : 0];
}

void BM_Giflib(benchmark::State& state) {
  const std::string& file = File(state.range(0) != 0);
  for (auto _ : state) {
    // A fresh Source at offset 0 on each iteration makes every pass read the whole file.
    Source source{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, Take, &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib refused the file");
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
    DGifCloseFile(gif, &error);
  }
}
BENCHMARK(BM_Giflib)->ArgName("noise")->Arg(0)->Arg(1);

void BM_YLoaderGif(benchmark::State& state) {
  // Copied because Start takes a non-const pointer.
  std::string file = File(state.range(0) != 0);
  const std::vector<uint8_t> expected = Picture(state.range(0) != 0);
  YLoader_GIF reader;
  RasterSink sink;
  for (auto _ : state) {
    if (reader.Start(&sink, &file[0], uint32_t(file.size()), 1, 1) != 0) state.SkipWithError("the reader refused the file");
    benchmark::DoNotOptimize(sink.raster.data());
  }
  // Checked once after the loop: the last decode must equal the source picture byte for byte.
  if (sink.raster != expected) state.SkipWithError("the reader decoded another picture");
}
BENCHMARK(BM_YLoaderGif)->ArgName("noise")->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](BenchTimes& t) {
    for (const char* arg : {"noise:0", "noise:1"}) {
      // arg[6] is the digit after "noise:"; giflib / ours above 1 means our reader is faster.
      const double ours = t[std::string("BM_YLoaderGif/") + arg], giflib = t[std::string("BM_Giflib/") + arg];
      if (ours > 0)
        std::printf("GIF 320x240 %s: %.2f x giflib's speed\n", arg[6] == '1' ? "noise" : "shapes", giflib / ours);
    }
  });
}
