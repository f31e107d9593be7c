// The GIF reader on arbitrary bytes (tests/loaders/recording_surface.h says
// what each run must hold): its frame's rows stay inside rows of the screen,
// and the string table is gone after every load.
#include <cstdlib>

#include "loaders/yldr_gif.h"
#include "tests/loaders/recording_surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  YLoader_GIF reader;
  FuzzImageReader(reader, data, size, true);
  if (reader.stringOffsets != nullptr || reader.stringLengths != nullptr) std::abort();
  return 0;
}
