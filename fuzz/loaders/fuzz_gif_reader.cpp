// The GIF reader on arbitrary bytes, into a surface that only records what it
// is handed (tests/loaders/recording_surface.h): every row of the frame must
// stay inside one row of the screen, and the reader must answer a loader
// code. Screens past 2^18 pixels are refused by the surface.
#include <cstdlib>

#include "loaders/yldr_gif.h"
#include "tests/loaders/recording_surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  RecordingSurface surface;
  surface.maxPixels = uint64_t{1} << 18;
  surface.partialRows = true;
  YLoader_GIF reader;
  const uint32_t result = reader.Start(&surface, const_cast<uint8_t*>(data), uint32_t(size), 4, 1);
  if (!surface.rowsInRange || surface.creates > 1) std::abort();
  if (result != 0 && result != 1 && result != 2 && result != 3 && result != 7) std::abort();
  if (reader.stringOffsets != nullptr || reader.stringLengths != nullptr) std::abort();
  return 0;
}
