/*
 * Helpers for the sound library: byte-order swaps, character tests, a path copy that fits a
 * buffer, and reading a whole file into a malloc'd buffer with its size capped.
 */
#include "sound/yss_utility.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Example: 0x1234 becomes 0x3412.
unsigned short yssUtility::btol16(unsigned short v) { return (unsigned short)((v >> 8) | (v << 8)); }

// Example: 0x11223344 becomes 0x44332211.
unsigned int yssUtility::btol32(unsigned int v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

int yssUtility::getDigit(signed char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

int yssUtility::getUpAlpha(signed char c) { return c >= 'A' && c <= 'Z' ? c : -1; }

bool yssUtility::fullPathName(char* out, const char* in, size_t outBytes) {
  if (out == nullptr || in == nullptr) return false;
  const size_t n = std::strlen(in);
  // The terminator needs a byte too, so a path of length outBytes fails, as does any path when
  // outBytes is 0.
  if (n >= outBytes) return false;
  std::memcpy(out, in, n + 1);
  return true;
}

int yss_detail::ReadWholeFile(const char* path, uint8_t** bytes, uint32_t* size) {
  *bytes = nullptr;
  *size = 0;
  if (path == nullptr) return -200;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return -200;
  int rc = 0;
  long long length = -1;
  // The length comes from seeking to the end. The position must then return to the start before
  // reading.
  if (fseeko(f, 0, SEEK_END) == 0) length = ftello(f);
  if (length < 0 || fseeko(f, 0, SEEK_SET) != 0) {
    rc = -200;
  } else if (uint64_t(length) > kMaxFileBytes) {
    rc = -10;
  } else if (length > 0) {
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size_t(length)));
    if (buffer == nullptr) {
      rc = -10;
    } else if (std::fread(buffer, 1, size_t(length), f) != size_t(length)) {
      std::free(buffer);
      rc = -200;
    } else {
      *bytes = buffer;
      *size = uint32_t(length);
    }
  }
  std::fclose(f);
  return rc;
}
