// The 3DS reader on arbitrary bytes (fuzz_model_common.h).
#include "fuzz/loaders/fuzz_model_common.h"
#include "loaders/yldr_3ds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzModelReader<YLoader_3DS>(data, size);
}
