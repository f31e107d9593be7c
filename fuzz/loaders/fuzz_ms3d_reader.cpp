// The MS3D reader on arbitrary bytes (fuzz_model_common.h).
#include "fuzz/loaders/fuzz_model_common.h"
#include "loaders/yldr_ms3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzModelReader<YLoader_MS3D>(data, size);
}
