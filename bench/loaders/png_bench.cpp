// Decoding a 320 x 240 RGBA PNG and a 320 x 240 palette PNG, both written by
// libpng with its default (adaptive) filtering and compression, by our reader
// and by libpng in the same run. Both deliver what a surface stores: our
// reader hands rows to a surface that copies them, libpng reads into rows of
// the same form (RGBA words; palette indices). Reported as our time over
// libpng's: the goal is 1.2 or less.
#include <benchmark/benchmark.h>
#include <png.h>

#include "bench/support/bench_ratios.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics/ysurf_2dbase.h"
#include "loaders/yldr_png.h"

namespace {

constexpr uint32_t kWidth = 320, kHeight = 240;

// libpng's write callback: each chunk is appended to the string set by png_set_write_fn.
void Write(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
// Nothing is buffered, so flushing has nothing to do.
void NoFlush(png_structp) {}

// A picture like the game's: smooth gradients, hard-edged shapes, some grain.
std::string MakePicture(bool palette) {
  // One vector per row: 1 byte per pixel for indices, 4 for RGBA.
  std::vector<std::vector<uint8_t>> rows(kHeight, std::vector<uint8_t>(kWidth * (palette ? 1 : 4)));
  std::mt19937 random(7);
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      // Shapes fall in every third tile of 40 x 30, on pixels where (x*x + y*y) % 997 < 600; at
      // (0, 0) the tile sum is 0 and 0 < 600, so that pixel is a shape.
      const bool shape = ((x / 40 + y / 30) % 3 == 0) && ((x * x + y * y) % 997 < 600);
      const uint32_t grain = random() % 6;
      if (palette) {
        // Shape pixels take indices 200 to 207 (x / 40 runs 0 to 7); the rest wrap into 0 to 199.
        rows[y][x] = uint8_t(shape ? 200 + (x / 40) : ((x + y) / 3 + grain) % 200);
      } else {
        uint8_t* p = &rows[y][4 * x];
        p[0] = uint8_t(shape ? 240 : x * 255 / kWidth + grain);
        p[1] = uint8_t(shape ? 40 : y * 255 / kHeight + grain);
        p[2] = uint8_t(shape ? 60 : 128 + grain);
        // A transparent border 16 pixels wide on the left and top; elsewhere alpha runs 215 to 255
        // as grain runs 0 to 5.
        p[3] = uint8_t(shape ? 255 : (x < 16 || y < 16) ? 0 : 255 - grain * 8);
      }
    }
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, Write, NoFlush);
  png_set_IHDR(png, info, kWidth, kHeight, 8, palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = png_color{uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 7)};
  // Only the palette picture gets a PLTE chunk; i * 3 and i * 7 wrap modulo 256.
  if (palette) png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  for (auto& row : rows) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

const std::string& Picture(bool palette) {
  // Both files are built once, on the first call, and then shared by every benchmark and by main's
  // size line.
  static const std::string rgba = MakePicture(false), indexed = MakePicture(true);
  return palette ? indexed : rgba;
}

// Stores each row as a surface of the picture's own form would.
struct CopyingSurface : Y2DSurfaceBase {
  std::vector<uint8_t> pixels;
  uint32_t palette[256];
  uint32_t LdrOnCreate(YLDR_2DCALLBACKINFO* info) override {
    // The reader's indexed flag decides 1 or 4 bytes per pixel, matching the rows MakePicture
    // wrote.
    pixels.resize(size_t{info->width} * info->height * (info->indexed ? 1 : 4));
    return 0;
  }
  uint32_t LdrOnPaletteStream(YLDR_2DCALLBACKINFO* info) override {
    // Capped at 1024 bytes, the 256 entries of 4 bytes that the array holds.
    std::memcpy(palette, info->data, info->dataSize <= 1024 ? info->dataSize : 1024);
    return 0;
  }
  uint32_t LdrOnPixelStream(YLDR_2DCALLBACKINFO* info) override {
    // pixelIndex counts pixels, so it is scaled to bytes by the same 1 or 4.
    std::memcpy(&pixels[size_t{info->pixelIndex} * (info->indexed ? 1 : 4)], info->data, info->dataSize);
    return 0;
  }
};

void BM_PngOurs(benchmark::State& state) {
  // Copied because Start takes a non-const pointer.
  std::string file = Picture(state.range(0) != 0);
  CopyingSurface surface;
  YLoader_PNG reader;
  for (auto _ : state) {
    if (reader.Start(&surface, &file[0], uint32_t(file.size()), 6, 1) != 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(surface.pixels.data());
  }
}

struct Memory {
  const std::string* file;
  size_t at;
};
void Read(png_structp png, png_bytep out, png_size_t n) {
  auto* m = static_cast<Memory*>(png_get_io_ptr(png));
  // Written as a subtraction from what is left so the sum cannot wrap; png_error does not return
  // but jumps to the setjmp in BM_PngLibpng.
  if (n > m->file->size() - m->at) png_error(png, "short");
  std::memcpy(out, m->file->data() + m->at, n);
  m->at += n;
}

void BM_PngLibpng(benchmark::State& state) {
  const bool palette = state.range(0) != 0;
  const std::string& file = Picture(palette);
  std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * (palette ? 1 : 4));
  std::vector<png_bytep> rows(kHeight);
  // Row pointers into one buffer are set once and reused, so each pass writes over the same
  // memory.
  for (uint32_t y = 0; y < kHeight; ++y) rows[y] = &pixels[size_t{y} * kWidth * (palette ? 1 : 4)];
  for (auto _ : state) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Memory m{&file, 0};
    // setjmp returns non-zero when libpng fails later in this pass; the structures are freed and
    // the loop ends.
    if (setjmp(png_jmpbuf(png))) {
      state.SkipWithError("libpng failed");
      png_destroy_read_struct(&png, &info, nullptr);
      break;
    }
    // The read function must be set before png_read_info, which pulls the first bytes through it.
    png_set_read_fn(png, &m, Read);
    png_read_info(png, info);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
}

BENCHMARK(BM_PngOurs)->ArgName("palette")->Arg(0)->Arg(1);
BENCHMARK(BM_PngLibpng)->ArgName("palette")->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  std::printf("RGBA file %zu bytes, palette file %zu bytes\n", Picture(false).size(), Picture(true).size());
  return RunBenchmarksWithRatios(argc, argv, [](BenchTimes& t) {
    for (const char* arg : {"palette:0", "palette:1"}) {
      // Names follow the registered form "BM_PngOurs/palette:0"; ours / theirs below 1 means our
      // reader is faster.
      const double ours = t[std::string("BM_PngOurs/") + arg], theirs = t[std::string("BM_PngLibpng/") + arg];
      if (ours > 0 && theirs > 0)
        std::printf("%-20s %s: %.3f x libpng's time (goal: 1.2 or less)\n", "PNG decode", arg, ours / theirs);
    }
  });
}
