// The LZW expander on arbitrary streams (it must stop at its capacity and at
// the stream's end), and the compressor and expander on arbitrary data.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/ymod_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  uint32_t claimed = size >= 16 ? (data[12] | data[13] << 8 | data[14] << 16 | uint32_t(data[15]) << 24) : 0;
  uint32_t capacity = claimed < (1u << 20) ? claimed : (1u << 20);
  std::vector<uint8_t> out(capacity + 1);
  uint32_t length = capacity;
  ClassYMemory memory;
  memory.UnCompress(out.data(), length, data, static_cast<uint32_t>(size));
  if (length > capacity) std::abort();

  // Whatever compresses must expand to itself.
  std::vector<uint8_t> packed(size < 18 ? 18 : size);
  uint32_t packedLength = 0;
  if (size > 0 && memory.Compress(packed.data(), packedLength, data, static_cast<uint32_t>(size))) {
    if (packedLength > packed.size()) std::abort();
    std::vector<uint8_t> back(size);
    uint32_t backLength = static_cast<uint32_t>(size);
    if (!memory.UnCompress(back.data(), backLength, packed.data(), packedLength) || backLength != size ||
        std::memcmp(back.data(), data, size) != 0)
      std::abort();
  }
  return 0;
}
