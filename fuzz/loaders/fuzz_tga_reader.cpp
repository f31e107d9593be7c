// The TGA reader on arbitrary bytes, into a surface that only records what it
// is handed (tests/loaders/recording_surface.h): every row must be a whole
// row inside the picture, and the reader must answer a loader code.
#include <cstdlib>

#include "loaders/yldr_tga.h"
#include "tests/loaders/recording_surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  RecordingSurface surface;
  surface.maxPixels = uint64_t{1} << 18;
  YLoader_TGA reader;
  const uint32_t result = reader.Start(&surface, const_cast<uint8_t*>(data), uint32_t(size), 4, 1);
  if (!surface.rowsInRange || surface.creates > 1) std::abort();
  if (result != 0 && result != 1 && result != 2 && result != 3) std::abort();
  // Every row is delivered, present in the file or not.
  if (result == 0)
    for (uint32_t p : surface.pixels)
      if (p == RecordingSurface::kUnset) std::abort();
  return 0;
}
