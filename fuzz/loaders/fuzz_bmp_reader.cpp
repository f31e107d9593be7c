// The BMP reader on arbitrary bytes: a picture loaded whole has every pixel
// set.
#include "fuzz/loaders/fuzz_image_reader.h"
#include "loaders/yldr_bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  YLoader_BMP reader;
  FuzzImageReader(reader, data, size, FuzzRules{{0, 1, 2, 3}, false, true});
  return 0;
}
