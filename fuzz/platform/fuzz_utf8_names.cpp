// The name conversions over arbitrary input: the bytes of a name come back
// as themselves through its units, never more units than bytes, and no
// conversion writes past the limit it is given. The first byte picks a
// limit; the rest is the name, and read again as units the program made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/chelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const int32_t limit = data[0] % 64;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* name = bytes.c_str();  // up to a NUL inside, as a name ends
  const size_t length = std::strlen(name);

  std::vector<char16_t> units(length + 1);
  ycUtf8ToName(units.data(), name, -1);
  if (ycStrLen(units.data(), static_cast<uint32_t>(length + 1)) > length) std::abort();
  if (ycUtf8Length(units.data()) != length) std::abort();
  std::vector<char> back(length + 1);
  ycStrToUtf8(back.data(), units.data(), static_cast<int32_t>(length + 1));
  if (std::memcmp(back.data(), name, length + 1) != 0) std::abort();

  // Limited conversions into buffers of exactly the limit (the sanitizers
  // catch a write past it).
  if (limit > 0) {
    std::vector<char16_t> few(static_cast<size_t>(limit));
    ycUtf8ToStr(few.data(), name, limit);
    std::vector<char> some(static_cast<size_t>(limit));
    ycStrToUtf8(some.data(), units.data(), limit);
    if (std::strlen(some.data()) >= static_cast<size_t>(limit)) std::abort();
  }

  // Any units at all: the encoding is bounded by its own count.
  std::vector<char16_t> made((size - 1) / 2 + 1, 0);
  std::memcpy(made.data(), data + 1, (size - 1) / 2 * 2);
  const uint32_t needed = ycUtf8Length(made.data());
  std::vector<char> encoded(needed + 1);
  ycStrToUtf8(encoded.data(), made.data(), static_cast<int32_t>(needed + 1));
  if (std::strlen(encoded.data()) != needed) std::abort();
  return 0;
}
