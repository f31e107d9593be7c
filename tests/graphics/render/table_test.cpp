// The table fillers install each kernel in the slot of its effect flags
// (1 key, 3 key with colour fill, 4 tint, 8 opacity, 16 add, 32 subtract,
// 64 high and 128 low fixed opacity, keyed variants one above), and nothing else.
#include <gtest/gtest.h>

#include <map>

#include "graphics/render/yrender.h"

namespace {

TEST(RenderTable, LibraryIdLetsTheDisplayInstallTheLists) {
  EXPECT_EQ(yarvrender_getlibid(), 1000);
}

// Each fast-list filler is checked over all 256 slots: every listed flag value must hold its
// kernel, unlisted slots inside the list must be null, slots past the list keep a sentinel, and
// the flip array must stay untouched.
TEST(RenderTable, UnrotatedListsHoldTheirKernelsInTheirSlots) {
  // Expected kernels by bit depth, then by flag value; each keyed variant sits one above its base,
  // so tint 4 becomes key with tint 5 and subtract 32 becomes 33.
  const std::map<int, std::map<uint32_t, YRdrBltFastFn>> want = {
      {8,
       {{1, YRdrBltFast8_ck}, {3, YRdrBltFast8_ck_cf}, {4, YRdrBltFast8_tn},
        {5, YRdrBltFast8_ck_tn}, {8, YRdrBltFast8_op}, {9, YRdrBltFast8_ck_op},
        {16, YRdrBltFast8_ad}, {17, YRdrBltFast8_ck_ad}, {32, YRdrBltFast8_sb},
        {33, YRdrBltFast8_ck_sb}, {64, YRdrBltFast8_oh}, {65, YRdrBltFast8_ck_oh},
        {128, YRdrBltFast8_ol}, {129, YRdrBltFast8_ck_ol}}},
      {12,
       {{1, YRdrBltFast12_ck}, {3, YRdrBltFast12_ck_cf}, {4, YRdrBltFast12_tn},
        {5, YRdrBltFast12_ck_tn}, {8, YRdrBltFast12_op}, {9, YRdrBltFast12_ck_op},
        {16, YRdrBltFast12_ad}, {17, YRdrBltFast12_ck_ad}, {32, YRdrBltFast12_sb},
        {33, YRdrBltFast12_ck_sb}, {64, YRdrBltFast12_oh}, {65, YRdrBltFast12_ck_oh},
        {128, YRdrBltFast12_ol}, {129, YRdrBltFast12_ck_ol}}},
      {16,
       {{1, YRdrBltFast16_ck}, {3, YRdrBltFast16_ck_cf}, {4, YRdrBltFast16_tn},
        {5, YRdrBltFast16_ck_tn}, {8, YRdrBltFast16_op}, {9, YRdrBltFast16_ck_op},
        {16, YRdrBltFast16_ad}, {17, YRdrBltFast16_ck_ad}, {32, YRdrBltFast16_sb},
        {33, YRdrBltFast16_ck_sb}, {64, YRdrBltFast16_oh}, {65, YRdrBltFast16_ck_oh},
        {128, YRdrBltFast16_ol}, {129, YRdrBltFast16_ck_ol}}},
      {32,
       {{1, YRdrBltFast32_ck}, {3, YRdrBltFast32_ck_cf}, {4, YRdrBltFast32_tn},
        {5, YRdrBltFast32_ck_tn}, {8, YRdrBltFast32_op}, {9, YRdrBltFast32_ck_op},
        {16, YRdrBltFast32_ad}, {17, YRdrBltFast32_ck_ad}, {32, YRdrBltFast32_sb},
        {33, YRdrBltFast32_ck_sb}, {64, YRdrBltFast32_oh}, {65, YRdrBltFast32_ck_oh},
        {128, YRdrBltFast32_ol}, {129, YRdrBltFast32_ck_ol}}},
  };
  // Each filler takes only the fast array, so the same loop covers all four depths.
  const std::map<int, void (*)(YRdrBltFastFn*)> fillers = {
      {8, YRender_Get_BltFast8},
      {12, YRender_Get_BltFast12},
      {16, YRender_Get_BltFast16},
      {32, YRender_Get_BltFast32}};
  for (const auto& [depth, fill] : fillers) {
    // Value-initialising zeroes both arrays, so any non-null flip entry afterwards could only have
    // come from the fast filler.
    YRDR_BLITTABLE table{};
    // Slots past the list keep what they held; the list's own empty slots
    // are overwritten with null.
    for (auto& slot : table.fast) slot = YRdrBltFast16_ck;
    fill(table.fast);
    for (uint32_t slot = 0; slot < 256; ++slot) {
      const auto it = want.at(depth).find(slot);
      // The highest listed slot is 129, so the list spans 0 to 129. Slot 130 and above must still
      // hold the sentinel, slot 2 has no entry and must be null, and slot 3 must hold the
      // key-with-fill kernel.
      YRdrBltFastFn expected = slot >= 130              ? YRdrBltFast16_ck
                               : it != want.at(depth).end() ? it->second
                                                            : nullptr;
      // Streaming depth and slot identifies the single failing entry among the 1024 checks.
      EXPECT_EQ(table.fast[slot], expected) << depth << " bits, slot " << slot;
    }
    for (YRdrBltFlipFn slot : table.flip) EXPECT_EQ(slot, nullptr);
  }
}

// Flip fillers fill only slot 0 with the plain kernel and slot 1 with the keyed one, at each
// depth.
TEST(RenderTable, FlipListsHoldThePlainAndKeyedKernels) {
  struct Case {
    void (*fill)(YRdrBltFlipFn*);
    YRdrBltFlipFn plain, keyed;
  };
  for (const Case& c : {Case{YRender_Get_BltFlip8, YRdrBltFlip8_, YRdrBltFlip8_ck},
                        Case{YRender_Get_BltFlip12, YRdrBltFlip12_, YRdrBltFlip12_ck},
                        Case{YRender_Get_BltFlip16, YRdrBltFlip16_, YRdrBltFlip16_ck},
                        Case{YRender_Get_BltFlip32, YRdrBltFlip32_, YRdrBltFlip32_ck}}) {
    YRDR_BLITTABLE table{};
    c.fill(table.flip);
    EXPECT_EQ(table.flip[0], c.plain);
    EXPECT_EQ(table.flip[1], c.keyed);
    for (int slot = 2; slot < 256; ++slot) EXPECT_EQ(table.flip[slot], nullptr) << slot;
    // The fast array must stay all null, showing that the flip filler writes only into the array
    // it is given.
    for (YRdrBltFastFn slot : table.fast) EXPECT_EQ(slot, nullptr);
  }
}

}  // namespace
