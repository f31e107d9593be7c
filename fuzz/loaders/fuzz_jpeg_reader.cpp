// The JPEG reader on arbitrary bytes (tests/loaders/recording_surface.h says
// what each run must hold).
#include "loaders/yldr_jpg.h"
#include "tests/loaders/recording_surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  YLoader_JPG reader;
  FuzzImageReader(reader, data, size);
  return 0;
}
