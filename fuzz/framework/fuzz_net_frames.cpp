// The frame finder over an arbitrary byte stream pushed in chunks: every
// frame it hands out must frame again into a frame that hands out the same
// payload, and the ring must never hold more than its capacity.
// Input: byte 0 picks the ring's capacity, byte 1 the chunk sizes; the rest
// is the stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/ynetstack.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void PopAll(YNetStack& stack, std::vector<uint8_t>& out) {
  for (;;) {
    const uint32_t peek = stack.Peek();
    uint32_t length = static_cast<uint32_t>(out.size());
    const uint32_t result = stack.Pop(out.data(), length);
    Check(result <= YNET_POP_PINGANSWER);
    if (result == YNET_POP_NONE) {
      Check(peek == 0 && length == 0);
      return;
    }
    Check(length == peek && length > 0 && length < YNET_FRAMEMAX);
    // Framed again, the payload comes back whole (pings are sent unescaped,
    // so they come back as data).
    std::vector<uint8_t> frame(YNet_WriteFrame(nullptr, out.data(), length));
    YNet_WriteFrame(frame.data(), out.data(), length);
    if (frame.size() <= YNET_FRAMEMAX) {
      YNetStack again;
      Check(again.Alloc(static_cast<uint32_t>(frame.size())) == 1);
      Check(again.Push(frame.data(), static_cast<uint32_t>(frame.size())) == 1);
      std::vector<uint8_t> back(length);
      uint32_t backLength = length;
      Check(again.Pop(back.data(), backLength) == YNET_POP_DATA);
      Check(backLength == length && back == std::vector<uint8_t>(out.begin(), out.begin() + length));
    }
  }
}

// Refused only while complete frames wait (making room may bring one out
// from behind a broken header): pop them and push again; or when the chunk
// completes a frame begun in the ring but does not fit with it: push it in
// halves (a single byte always fits beside a frame not yet complete).
void PushWhole(YNetStack& stack, const uint8_t* data, size_t n, std::vector<uint8_t>& out) {
  for (uint32_t tries = 0; stack.Push(data, static_cast<uint32_t>(n)) == 0; ++tries) {
    Check(tries < stack.capacity);
    if (stack.Peek() == 0) {
      Check(n > 1);
      PushWhole(stack, data, n / 2, out);
      data += n / 2;
      n -= n / 2;
      continue;
    }
    PopAll(stack, out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 18)) return 0;
  static const uint32_t kCapacities[] = {8, 16, 64, 300, 1024, 4096, YNET_FRAMEMAX + 1024};
  const uint32_t capacity = kCapacities[data[0] % (sizeof(kCapacities) / sizeof(kCapacities[0]))];
  YNetStack stack;
  if (stack.Alloc(capacity) != 1) return 0;
  std::vector<uint8_t> out(YNET_FRAMEMAX);
  uint32_t chunkSeed = data[1] | 1u;
  size_t at = 2;
  while (at < size) {
    chunkSeed = chunkSeed * 1103515245u + 12345u;
    size_t n = 1 + (chunkSeed >> 16) % 1024;
    if (n > size - at) n = size - at;
    if (n > capacity) {
      Check(stack.Push(data + at, static_cast<uint32_t>(n)) == 0);
    } else {
      PushWhole(stack, data + at, n, out);
    }
    Check(stack.count <= stack.capacity);
    at += n;
    if ((chunkSeed >> 8) % 3 == 0) PopAll(stack, out);
  }
  PopAll(stack, out);
  return 0;
}
