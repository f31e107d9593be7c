// ClassYMemory: heap blocks, fills, copies, tracked blocks and compression.
// One instance lives in the application (YCD.memory); the block services are
// static and used everywhere. Main thread only.
#pragma once
#include <cstdint>

class ClassYMemory {
 public:
  ClassYMemory();
  ~ClassYMemory();
  ClassYMemory(const ClassYMemory&) = delete;
  ClassYMemory& operator=(const ClassYMemory&) = delete;

  // Plain blocks.
  static void* Alloc(uint32_t size);  // null for 0 bytes
  static void DeAlloc(void* block);
  static void* ReAlloc(void* block, uint32_t size);
  static void* Copy(void* dst, const void* src, int32_t count, bool mayOverlap);
  static void Set(void* dst, uint8_t value, int32_t count);
  static void Set16(void* dst, uint32_t value, uint32_t count);
  static void Set24(void* dst, uint32_t value, uint32_t count);
  static void Set32(void* dst, uint32_t value, uint32_t count);
  static int32_t Compare(const void* a, const void* b, int32_t count);

  // Tracked blocks, counted by InUse.
  void* AllocList(uint32_t size);
  void DeAllocList(void* block);
  uint32_t InUse() const;

  // Fields, in the documented order.
  void** listBlocks;     // per slot: the block start (its prefix)
  uint32_t* listSizes;   // per slot: caller's size + 4; 0 marks a free slot
  uint32_t* lzwOffsets;  // LZW dictionary, only during a compression call
  uint8_t* lzwLengths;
  uint32_t listCapacity;
  uint32_t lzwCount;
};

// Writes count bytes repeating the 32-bit pattern, low byte first.
void YMemory_Set(void* dst, uint32_t pattern, uint32_t count);
