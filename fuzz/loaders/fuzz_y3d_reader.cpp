// The Y3D reader on arbitrary bytes (fuzz_model_common.h).
#include "fuzz/loaders/fuzz_model_common.h"
#include "loaders/yldr_y3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzModelReader<YLoader_Y3D>(data, size);
}
