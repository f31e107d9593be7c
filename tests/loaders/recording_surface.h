// A 2D surface that keeps what a reader hands over, in the readers' own terms:
// the create record, the palette, and every pixel as 0xAABBGGRR (indices
// looked up in the palette it was sent). It shares no code with Y2DSurface,
// so the reader can be judged alone. Used by the loader tests and the
// readers' fuzz targets.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/ysurf_2dbase.h"
#include "loaders/yldr_base.h"

struct RecordingSurface : Y2DSurfaceBase {
  static constexpr uint32_t kUnset = 0xDEADBEEF;  // pixels no row reached

  YLDR_2DCALLBACKINFO created{};
  int creates = 0, palettes = 0, rows = 0;
  std::vector<uint32_t> palette = std::vector<uint32_t>(256, 0);
  std::vector<uint32_t> pixels;
  uint32_t createResult = 0;  // nonzero: refuse the create with it
  int failRow = -1;           // refuse that row (0 = the first delivered) with rowResult
  uint32_t rowResult = 0;
  uint64_t maxPixels = uint64_t{1} << 22;  // larger pictures are refused with 2, as a real surface would
  bool rowsInRange = true;    // every row started on a row boundary inside the picture
  bool partialRows = false;   // rows may be part of a picture row (GIF frames), inside it
  struct Row {
    uint32_t pixelIndex, count;
    uint8_t hasAlpha;
  };
  std::vector<Row> delivered;  // every row handed over, in order

  uint32_t LdrOnCreate(YLDR_2DCALLBACKINFO* info) override {
    ++creates;
    created = *info;
    if (createResult != 0) return createResult;
    if (uint64_t{info->width} * info->height > maxPixels) return 2;
    pixels.assign(size_t{info->width} * info->height, kUnset);
    return 0;
  }
  uint32_t LdrOnPaletteStream(YLDR_2DCALLBACKINFO* info) override {
    ++palettes;
    if (info->paletteIndex > 255) return 10;
    uint32_t n = info->dataSize / 4;
    if (n > 256 - info->paletteIndex) n = 256 - info->paletteIndex;
    std::memcpy(palette.data() + info->paletteIndex, info->data, n * 4);
    info->paletteIndex += n;
    return 0;
  }
  uint32_t LdrOnPixelStream(YLDR_2DCALLBACKINFO* info) override {
    if (rows == failRow) return rowResult;
    ++rows;
    const uint32_t w = info->width;
    const uint32_t count = info->indexed ? info->dataSize : info->dataSize / 4;
    delivered.push_back({info->pixelIndex, count, info->hasAlpha});
    const bool shape = w != 0 && (partialRows ? count != 0 && info->pixelIndex % w + count <= w
                                              : info->pixelIndex % w == 0 && count == w);
    if (!shape || uint64_t{info->pixelIndex} + count > pixels.size()) {
      rowsInRange = false;
      return 0;
    }
    const auto* in = static_cast<const uint8_t*>(info->data);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t word;
      if (info->indexed)
        word = palette[in[i]];
      else
        std::memcpy(&word, in + 4 * i, 4);
      pixels[info->pixelIndex++] = word;
    }
    return 0;
  }
};

// The body of the image readers' fuzz targets: reader on arbitrary bytes
// into a recording surface that refuses pictures past 2^18 pixels, so that a
// claimed size does not become a gigabyte. Aborts unless every row started on
// a row boundary inside the picture, the surface was created at most once,
// the answer is a loader code, and a picture loaded whole has every pixel.
// A reader of frames on a screen (GIF) may hand over parts of rows, leave
// pixels outside its frame alone, and answer 7 for a file without an image.
inline void FuzzImageReader(ClassYLoaderBase& reader, const uint8_t* data, size_t size, bool frames = false) {
  if (size > (1u << 20)) return;
  RecordingSurface surface;
  surface.maxPixels = uint64_t{1} << 18;
  surface.partialRows = frames;
  const uint32_t result = reader.Start(&surface, const_cast<uint8_t*>(data), uint32_t(size), 4, 1);
  if (!surface.rowsInRange || surface.creates > 1) std::abort();
  if (result != 0 && result != 1 && result != 2 && result != 3 && !(frames && result == 7)) std::abort();
  if (result == 0 && !frames)
    for (uint32_t p : surface.pixels)
      if (p == RecordingSurface::kUnset) std::abort();
}
