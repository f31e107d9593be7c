/*
 * Thin wrappers over the C library allocator and byte functions, taking int sizes: a negative size
 * gives null without calling malloc or realloc, and copies, moves or fills of zero bytes call
 * nothing.
 */
#include "platform/cmemory.h"

#include <cstdlib>
#include <cstring>

void* ycMemAlloc(int size) { return size < 0 ? nullptr : std::malloc(static_cast<size_t>(size)); }
void* ycMemReAlloc(void* block, int size) {
  return size < 0 ? nullptr : std::realloc(block, static_cast<size_t>(size));
}
void ycMemFree(void* block) { std::free(block); }
void ycMemCpy(void* dst, const void* src, int n) {
  if (n > 0) std::memcpy(dst, src, static_cast<size_t>(n));
}
void ycMemMove(void* dst, const void* src, int n) {
  if (n > 0) std::memmove(dst, src, static_cast<size_t>(n));
}
void ycMemSet(void* dst, unsigned char value, uint32_t n) {
  if (n > 0) std::memset(dst, value, n);
}
