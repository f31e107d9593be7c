// The TGA reader on arbitrary bytes: every row is delivered, present in the
// file or not.
#include "fuzz/loaders/fuzz_image_reader.h"
#include "loaders/yldr_tga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  YLoader_TGA reader;
  FuzzImageReader(reader, data, size, FuzzRules{{0, 1, 2, 3}, false, true});
  return 0;
}
