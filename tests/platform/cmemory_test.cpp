/*
 * Checks allocation, fill, copy, and a move between overlapping ranges, then that growing the
 * block by reallocation keeps its contents and that freeing null is accepted.
 */
#include "platform/cmemory.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(PlatformMemory, AllocCopyMoveSet) {
  char* a = static_cast<char*>(ycMemAlloc(16));
  ASSERT_NE(nullptr, a);
  ycMemSet(a, 'x', 16);
  ycMemCpy(a, "0123456789", 10);
  ycMemMove(a + 1, a, 9);
  EXPECT_EQ(0, std::memcmp(a, "0012345678xxxxxx", 16));
  a = static_cast<char*>(ycMemReAlloc(a, 64));
  ASSERT_NE(nullptr, a);
  EXPECT_EQ('0', a[0]);
  ycMemFree(a);
  ycMemFree(nullptr);
}
