#include "foundation/ymod_memory.h"

#include <cstddef>
#include <cstring>

#include "platform/cmemory.h"

namespace {

// A tracked block is a prefix holding its slot index, then the caller's
// bytes; the size list counts that prefix as 4 bytes. The block itself
// reserves a full alignment unit so that the caller's bytes stay aligned for
// any type (16 bytes on a 64-bit host, 8 on the console).
constexpr uint32_t kAccountedPrefix = 4;
constexpr uint32_t kPrefix = alignof(std::max_align_t) < 4 ? 4 : alignof(std::max_align_t);
constexpr uint32_t kGrowth = 256;

uint32_t ReadSlot(const void* block) {
  uint32_t slot;
  std::memcpy(&slot, static_cast<const unsigned char*>(block) - 4, 4);
  return slot;
}

uint32_t Rotate(uint32_t pattern, int bytes) {
  int bits = bytes * 8;
  return bits == 0 ? pattern : (pattern >> bits) | (pattern << (32 - bits));
}

}  // namespace

ClassYMemory::ClassYMemory()
    : listBlocks(nullptr),
      listSizes(nullptr),
      lzwOffsets(nullptr),
      lzwLengths(nullptr),
      listCapacity(0),
      lzwCount(0) {}

ClassYMemory::~ClassYMemory() {
  DeAlloc(listBlocks);
  DeAlloc(listSizes);
  listBlocks = nullptr;
  listSizes = nullptr;
  listCapacity = 0;
}

void* ClassYMemory::Alloc(uint32_t size) {
  if (size == 0 || size > 0x7FFFFFFFu) return nullptr;
  return ycMemAlloc(static_cast<int>(size));
}

void ClassYMemory::DeAlloc(void* block) {
  if (block != nullptr) ycMemFree(block);
}

void* ClassYMemory::ReAlloc(void* block, uint32_t size) {
  if (size == 0) {
    DeAlloc(block);
    return nullptr;
  }
  if (block == nullptr) return Alloc(size);
  if (size > 0x7FFFFFFFu) return nullptr;
  return ycMemReAlloc(block, static_cast<int>(size));
}

void* ClassYMemory::Copy(void* dst, const void* src, int32_t count, bool mayOverlap) {
  if (count <= 0 || dst == src) return dst;
  // Any overlap, either direction, needs a move.
  if (mayOverlap)
    ycMemMove(dst, src, count);
  else
    ycMemCpy(dst, src, count);
  return dst;
}

void ClassYMemory::Set(void* dst, uint8_t value, int32_t count) {
  if (count > 0) ycMemSet(dst, value, static_cast<uint32_t>(count));
}

void ClassYMemory::Set16(void* dst, uint32_t value, uint32_t count) {
  value &= 0xFFFF;
  uint32_t bytes = count * 2;
  if ((value & 0xFF) == (value >> 8))
    ycMemSet(dst, static_cast<unsigned char>(value), bytes);
  else
    YMemory_Set(dst, value | value << 16, bytes);
}

void ClassYMemory::Set24(void* dst, uint32_t value, uint32_t count) {
  unsigned char b0 = value & 0xFF, b1 = (value >> 8) & 0xFF, b2 = (value >> 16) & 0xFF;
  if (b0 == b1 && b1 == b2) {
    ycMemSet(dst, b0, count * 3);
    return;
  }
  unsigned char* p = static_cast<unsigned char*>(dst);
  for (uint32_t i = 0; i < count; ++i, p += 3) {
    p[0] = b0;
    p[1] = b1;
    p[2] = b2;
  }
}

void ClassYMemory::Set32(void* dst, uint32_t value, uint32_t count) {
  unsigned char b = value & 0xFF;
  if (value == b * 0x01010101u)
    ycMemSet(dst, b, count * 4);
  else
    YMemory_Set(dst, value, count * 4);
}

int32_t ClassYMemory::Compare(const void* a, const void* b, int32_t count) {
  const unsigned char* pa = static_cast<const unsigned char*>(a);
  const unsigned char* pb = static_cast<const unsigned char*>(b);
  for (int32_t i = 0; i < count; ++i)
    if (pa[i] != pb[i]) return static_cast<int32_t>(pa[i]) - static_cast<int32_t>(pb[i]);
  return 0;
}

void YMemory_Set(void* dst, uint32_t pattern, uint32_t count) {
  unsigned char* p = static_cast<unsigned char*>(dst);
  // Lead-in to a 4-byte boundary, rotating the pattern as bytes go out.
  while (count > 0 && (reinterpret_cast<uintptr_t>(p) & 3) != 0) {
    *p++ = static_cast<unsigned char>(pattern);
    pattern = Rotate(pattern, 1);
    --count;
  }
  // The pattern's bytes in memory order, whatever the host byte order.
  unsigned char bytes[4] = {static_cast<unsigned char>(pattern), static_cast<unsigned char>(pattern >> 8),
                            static_cast<unsigned char>(pattern >> 16),
                            static_cast<unsigned char>(pattern >> 24)};
  uint32_t word;
  std::memcpy(&word, bytes, 4);
#if defined(__x86_64__)
  // Long runs (full-screen fills) through the string store, which writes
  // whole cache lines as memset does: the word loop below, vectorised,
  // reaches a fifth of its speed.
  if (count >= 1024) {
    uint64_t wide = word | static_cast<uint64_t>(word) << 32;
    uint64_t words = count / 8;
    count -= static_cast<uint32_t>(words * 8);
    asm volatile("rep stosq" : "+D"(p), "+c"(words) : "a"(wide) : "memory");
  }
#endif
  // Whole aligned words, 16 a pass, as plain word stores: the console's
  // ARMv4T has no unaligned word store, so a store the compiler cannot see
  // aligned would become a call or four byte stores.
  for (; count >= 64; count -= 64, p += 64)
    for (int i = 0; i < 64; i += 4) std::memcpy(__builtin_assume_aligned(p + i, 4), &word, 4);
  for (; count >= 4; count -= 4, p += 4) std::memcpy(__builtin_assume_aligned(p, 4), &word, 4);
  for (uint32_t i = 0; i < count; ++i) p[i] = bytes[i];
}

void* ClassYMemory::AllocList(uint32_t size) {
  if (size == 0 || size > 0x7FFFFFFFu - kPrefix) return nullptr;
  if (listCapacity == 0) {
    DeAlloc(listBlocks);
    DeAlloc(listSizes);
    listBlocks = static_cast<void**>(Alloc(kGrowth * sizeof(void*)));
    listSizes = static_cast<uint32_t*>(Alloc(kGrowth * sizeof(uint32_t)));
    if (listBlocks == nullptr || listSizes == nullptr) {
      DeAlloc(listBlocks);
      DeAlloc(listSizes);
      listBlocks = nullptr;
      listSizes = nullptr;
    } else {
      listCapacity = kGrowth;
      for (uint32_t i = 0; i < kGrowth; ++i) {
        listSizes[i] = 0;
        listBlocks[i] = nullptr;
      }
    }
  }
  uint32_t slot = 0;
  while (slot < listCapacity && listSizes[slot] != 0) ++slot;
  if (slot == listCapacity) {
    uint32_t grown = listCapacity + kGrowth;
    void** blocks = static_cast<void**>(Alloc(grown * sizeof(void*)));
    uint32_t* sizes = static_cast<uint32_t*>(Alloc(grown * sizeof(uint32_t)));
    if (blocks == nullptr || sizes == nullptr) {
      DeAlloc(blocks);
      DeAlloc(sizes);
      return nullptr;
    }
    for (uint32_t i = 0; i < grown; ++i) {
      blocks[i] = i < listCapacity ? listBlocks[i] : nullptr;
      sizes[i] = i < listCapacity ? listSizes[i] : 0;
    }
    DeAlloc(listBlocks);
    DeAlloc(listSizes);
    listBlocks = blocks;
    listSizes = sizes;
    slot = listCapacity;
    listCapacity = grown;
  }
  unsigned char* block = static_cast<unsigned char*>(Alloc(size + kPrefix));
  if (block == nullptr) return nullptr;
  listSizes[slot] = size + kAccountedPrefix;
  listBlocks[slot] = block;
  std::memcpy(block + kPrefix - 4, &slot, 4);
  return block + kPrefix;
}

void ClassYMemory::DeAllocList(void* block) {
  if (block == nullptr) return;
  uint32_t slot = ReadSlot(block);
  if (listCapacity != 0 && listBlocks != nullptr && listSizes != nullptr && slot < listCapacity) {
    listSizes[slot] = 0;
    listBlocks[slot] = nullptr;
  }
  DeAlloc(static_cast<unsigned char*>(block) - kPrefix);
}

uint32_t ClassYMemory::InUse() const {
  if (listCapacity == 0 || listBlocks == nullptr || listSizes == nullptr) return 0;
  uint32_t total = 8 * listCapacity;
  for (uint32_t i = 0; i < listCapacity; ++i) total += listSizes[i];
  return total;
}
