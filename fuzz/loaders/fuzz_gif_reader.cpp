// The GIF reader on arbitrary bytes: each row of the frame stays inside one
// row of the screen, and the string table is gone after every load.
#include <cstdlib>

#include "fuzz/loaders/fuzz_image_reader.h"
#include "loaders/yldr_gif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  YLoader_GIF reader;
  FuzzImageReader(reader, data, size, FuzzRules{{0, 1, 2, 3, 7}, true, false});
  if (reader.stringOffsets != nullptr || reader.stringLengths != nullptr) std::abort();
  return 0;
}
