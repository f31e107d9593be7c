#include "foundation/ymod_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(Memory, AllocAndReAllocEdges) {
  EXPECT_EQ(nullptr, ClassYMemory::Alloc(0));
  void* p = ClassYMemory::ReAlloc(nullptr, 8);  // null block allocates
  ASSERT_NE(nullptr, p);
  std::memcpy(p, "abcdefg", 8);
  p = ClassYMemory::ReAlloc(p, 4096);
  ASSERT_NE(nullptr, p);
  EXPECT_STREQ("abcdefg", static_cast<char*>(p));
  EXPECT_EQ(nullptr, ClassYMemory::ReAlloc(p, 0));  // frees
  ClassYMemory::DeAlloc(nullptr);
}

TEST(Memory, CopyHandlesOverlapBothWays) {
  char buf[16] = "0123456789";
  ClassYMemory::Copy(buf, buf, 10, true);
  ClassYMemory::Copy(buf + 1, buf, 0, true);
  EXPECT_STREQ("0123456789", buf);
  ClassYMemory::Copy(buf + 1, buf, 10, true);
  EXPECT_EQ(0, std::memcmp(buf, "00123456789", 11));
  char down[16] = "0123456789";
  ClassYMemory::Copy(down, down + 2, 8, true);  // destination below the source
  EXPECT_EQ(0, std::memcmp(down, "2345678989", 10));
}

TEST(Memory, Compare) {
  EXPECT_EQ(-1, ClassYMemory::Compare("abc", "abd", 3));
  EXPECT_EQ(0, ClassYMemory::Compare("abc", "abd", 2));
  EXPECT_EQ(0, ClassYMemory::Compare("abc", "xyz", 0));
  EXPECT_EQ(0, ClassYMemory::Compare("abc", "xyz", -5));
  EXPECT_EQ(255, ClassYMemory::Compare("\xFF", "\x00", 1));
  EXPECT_EQ(-255, ClassYMemory::Compare("\x00", "\xFF", 1));
}

// The pattern fill against a byte-by-byte reference, at every start offset
// and for lengths around the word size and the 64-byte passes.
TEST(Memory, PatternFillMatchesReference) {
  const uint32_t pattern = 0x44332211;
  for (int offset = 0; offset < 8; ++offset) {
    for (uint32_t n = 0; n < 200; ++n) {
      std::vector<unsigned char> buf(216, 0xEE), ref(216, 0xEE);
      YMemory_Set(buf.data() + offset, pattern, n);
      for (uint32_t i = 0; i < n; ++i) ref[offset + i] = static_cast<unsigned char>(pattern >> (8 * (i % 4)));
      ASSERT_EQ(ref, buf) << "offset " << offset << " count " << n;
    }
  }
}

// Long runs take the fast path for whole screens; it stops exactly at the end.
TEST(Memory, LongPatternFillMatchesReference) {
  const uint32_t pattern = 0xD4C3B2A1;
  for (int offset = 0; offset < 8; ++offset) {
    for (uint32_t n : {1023u, 1024u, 1031u, 4099u, 8197u}) {
      std::vector<unsigned char> buf(n + 16, 0xEE), ref(n + 16, 0xEE);
      YMemory_Set(buf.data() + offset, pattern, n);
      for (uint32_t i = 0; i < n; ++i) ref[offset + i] = static_cast<unsigned char>(pattern >> (8 * (i % 4)));
      ASSERT_EQ(ref, buf) << "offset " << offset << " count " << n;
    }
  }
}

TEST(Memory, SetFamilies) {
  unsigned char buf[32];
  std::memset(buf, 0, sizeof buf);
  ClassYMemory::Set16(buf + 1, 0x7777, 3);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(0x77, buf[i]);
  EXPECT_EQ(0, buf[7]);

  std::memset(buf, 0, sizeof buf);
  ClassYMemory::Set16(buf + 1, 0x1234, 3);
  const unsigned char s16[] = {0, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0};
  EXPECT_EQ(0, std::memcmp(buf, s16, 8));

  std::memset(buf, 0, sizeof buf);
  ClassYMemory::Set24(buf, 0x563412, 3);
  const unsigned char s24[] = {0x12, 0x34, 0x56, 0x12, 0x34, 0x56, 0x12, 0x34, 0x56, 0};
  EXPECT_EQ(0, std::memcmp(buf, s24, 10));

  std::memset(buf, 0, sizeof buf);
  ClassYMemory::Set32(buf + 1, 0xB3B2B1B0, 3);  // started at an odd address
  for (int i = 0; i < 12; ++i) EXPECT_EQ(0xB0 + i % 4, buf[1 + i]) << i;
  EXPECT_EQ(0, buf[13]);

  ClassYMemory::Set(buf, 9, 4);
  EXPECT_EQ(9, buf[3]);
}

TEST(Memory, TrackedBlocksGrowAndReuseSlots) {
  ClassYMemory mem;
  EXPECT_EQ(0u, mem.InUse());
  EXPECT_EQ(nullptr, mem.AllocList(0));
  void* first = mem.AllocList(100);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(256u, mem.listCapacity);
  EXPECT_EQ(256u * 8 + 104, mem.InUse());

  std::vector<void*> blocks{first};
  for (int i = 1; i < 257; ++i) blocks.push_back(mem.AllocList(8));
  EXPECT_EQ(512u, mem.listCapacity);
  for (void* b : blocks) {
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(b) % alignof(std::max_align_t)) << "tracked blocks stay aligned";
  }
  mem.DeAllocList(blocks[7]);
  EXPECT_EQ(0u, mem.listSizes[7]);
  void* again = mem.AllocList(16);
  EXPECT_EQ(20u, mem.listSizes[7]) << "the freed slot is the next one used";
  blocks[7] = again;
  uint32_t expected = 512 * 8 + 104 + 255 * 12 + 20;
  EXPECT_EQ(expected, mem.InUse());
  for (void* b : blocks) mem.DeAllocList(b);
  EXPECT_EQ(512u * 8, mem.InUse());
  mem.DeAllocList(nullptr);
}

}  // namespace

namespace {

// The block owner: sizes are refused before any allocation, ownership moves
// only by Release, Reset and Swap, and whatever is held is freed (ASan's
// leak check sees any block left behind).
TEST(MemoryBlock, SizesAreCheckedBeforeAllocating) {
  struct Case {
    uint64_t count;
    uint64_t limit;
    bool made;
  } cases[] = {
      {0, 0xFFFFFFFFu, false},
      {1, 0xFFFFFFFFu, true},
      {0x40000000u, 0xFFFFFFFFu, false},  // 4 GB of uint32_t: past 32 bits
      {1ull << 62, 0xFFFFFFFFu, false},   // the product would wrap in 64 bits
      {16, 63, false},                    // 64 bytes over a 63-byte limit
      {16, 64, true},
      {16, 1ull << 40, true},             // limits past 32 bits count as 32 bits
  };
  for (const Case& c : cases) {
    YMemoryBlock<uint32_t> block(c.count, c.limit);
    EXPECT_EQ(c.made, block.Get() != nullptr) << c.count << " of limit " << c.limit;
  }
}

TEST(MemoryBlock, OwnershipMovesOnlyWhenAsked) {
  YMemoryBlock<uint8_t> a(8), b;
  uint8_t* first = a.Get();
  ASSERT_NE(nullptr, first);
  a.Swap(b);
  EXPECT_EQ(nullptr, a.Get());
  EXPECT_EQ(first, b.Get());
  uint8_t* taken = b.Release();
  EXPECT_EQ(first, taken);
  EXPECT_EQ(nullptr, b.Get());
  a.Reset(taken);  // adopted again, freed by a
  a.Reset(taken);  // the same block: kept, not freed twice
  EXPECT_EQ(taken, a.Get());
  EXPECT_TRUE(b.Allocate(4));
  b[3] = 7;
  EXPECT_EQ(7, b.Get()[3]);
  EXPECT_FALSE(b.Allocate(0));  // the old block is freed either way
  EXPECT_EQ(nullptr, b.Get());
}

}  // namespace
