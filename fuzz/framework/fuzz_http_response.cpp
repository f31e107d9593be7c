// The HTTP response parser over arbitrary bytes pushed in chunks: the header
// end, the status and fields, the body and the header text.
// Input: byte 0 picks the chunk sizes and byte 1 the buffer's size; the rest
// is the response.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/yhttp.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

template <size_t N>
void Terminated(const char (&field)[N]) {
  Check(std::memchr(field, 0, N) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 18)) return 0;
  const uint32_t chunk = 1 + data[0] % 64;
  const uint32_t capacity = data[1] < 128 ? 64u + data[1] * 16u : 1u << 18;
  YHTTPStack stack;
  if (stack.Alloc(capacity) != 1) return 0;
  for (size_t at = 2; at < size; at += chunk) {
    const uint32_t n = static_cast<uint32_t>(size - at < chunk ? size - at : chunk);
    if (stack.Push(data + at, n) == 0) break;
  }
  Check(stack.used <= stack.capacity && stack.headerLength <= stack.used);
  YHTTPRESPONSE_INFO info;
  if (stack.GetResponseInfo(&info) == 1) {
    Terminated(info.contentEncoding);
    Terminated(info.contentType);
    Terminated(info.server);
    Terminated(info.location);
    Terminated(info.date);
    std::vector<char> header(stack.headerLength + 1);
    Check(stack.GetResponseInfo(header.data()) == 1);
    Check(header[stack.headerLength] == 0);
    char small[7];
    Check(stack.GetResponseInfo(small, sizeof(small)) == 1);
    std::vector<uint8_t> body(stack.BodySize());
    uint32_t length = static_cast<uint32_t>(body.size());
    Check(stack.GetBody(body.data(), length) == 1 && length == body.size());
    if (!body.empty()) Check(std::memcmp(body.data(), data + 2 + stack.headerLength, body.size()) == 0);
  } else {
    Check(stack.BodySize() == 0);
  }
  stack.Clear();
  Check(stack.used == 0 && stack.info.location[0] == 0);
  return 0;
}
