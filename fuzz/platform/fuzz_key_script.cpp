// The host runner's key-script reader over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);  // stops at a NUL inside, as a file read would not
  uint32_t bad = 0;
  ycHostRunKeyScript(text.c_str(), &bad);
  return 0;
}
