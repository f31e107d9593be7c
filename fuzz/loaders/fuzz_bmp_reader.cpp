// The BMP reader on arbitrary bytes (tests/loaders/recording_surface.h says
// what each run must hold).
#include "loaders/yldr_bmp.h"
#include "tests/loaders/recording_surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  YLoader_BMP reader;
  FuzzImageReader(reader, data, size);
  return 0;
}
