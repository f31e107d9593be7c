// The loader base: the bounded cursor, the load walks over the 16 slots and
// the whole-file read of the file loads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/ymod_memory.h"
#include "loaders/yldr_base.h"
#include "tests/support/temp_dir.h"

namespace {

// Each read's output is preset to a sentinel, so a refused read can be seen to leave it untouched.
constexpr uint8_t kSentinel8 = 0xA5;
constexpr uint16_t kSentinel16 = 0xA5A5;
constexpr uint32_t kSentinel32 = 0xA5A5A5A5;

// Reads answer 1 or 0 and are little-endian by default: the first four bytes give 0x78563412, and
// the one byte left is too few for Read16, which then leaves both its output and the position (4)
// as they were.
TEST(LoaderCursor, MultiByteReadsNeedAllTheirBytes) {
  uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  ClassYLoaderBase c;
  c.LinkData(bytes, 5);
  uint32_t v32 = kSentinel32;
  ASSERT_EQ(1u, c.Read32(&v32));
  EXPECT_EQ(0x78563412u, v32);
  uint16_t v16 = kSentinel16;
  EXPECT_EQ(0u, c.Read16(&v16));  // one byte left
  EXPECT_EQ(kSentinel16, v16);
  EXPECT_EQ(4u, c.Tell());
  EXPECT_TRUE(c.HaveData());
  uint8_t v8 = kSentinel8;
  EXPECT_EQ(1u, c.Read8(&v8));
  EXPECT_EQ(0x9A, v8);
  EXPECT_FALSE(c.HaveData());
  EXPECT_EQ(0u, c.Read8(&v8));

  // Linking a block restarts the cursor at its first byte; two bytes are exactly enough for one
  // 16-bit read.
  c.LinkData(bytes, 2);
  ASSERT_EQ(1u, c.Read16(&v16));  // exactly two left
  EXPECT_EQ(0x3412, v16);
  EXPECT_FALSE(c.HaveData());

  c.LinkData(bytes, 5);
  // With the byte order set to true the same bytes read big-endian: 0x12345678, and 0x1234 after
  // seeking back to 0.
  c.SetByteOrder(true);
  ASSERT_EQ(1u, c.Read32(&v32));
  EXPECT_EQ(0x12345678u, v32);
  c.SeekSet(0);
  ASSERT_EQ(1u, c.Read16(&v16));
  EXPECT_EQ(0x1234, v16);
}

// Asked for 10 bytes with only 4 left, ReadStream copies those 4, answers 1 and writes nothing
// past them; at the end, and for a zero-length request, it answers 0.
TEST(LoaderCursor, ReadStreamCopiesWhatIsLeft) {
  uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
  ClassYLoaderBase c;
  c.LinkData(bytes, 6);
  c.SeekSet(2);
  uint8_t out[10];
  std::memset(out, kSentinel8, sizeof out);
  EXPECT_EQ(1u, c.ReadStream(out, 10));
  EXPECT_EQ(0, std::memcmp(out, bytes + 2, 4));
  EXPECT_EQ(kSentinel8, out[4]);
  EXPECT_EQ(6u, c.Tell());
  EXPECT_EQ(0u, c.ReadStream(out, 10));
  EXPECT_EQ(0u, c.ReadStream(out, 0));
}

// Seeks are unchecked: a position past the end, however far (also one that
// wrapped below 0), leaves nothing to read and no read touches its output.
TEST(LoaderCursor, PositionsPastTheEndReadNothing) {
  uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
  ClassYLoaderBase c;
  c.LinkData(bytes, 8);
  struct Seek {
    uint32_t set;
    int32_t relative;
  } seeks[] = {{8, 0}, {9, 0}, {0xFFFFFFFF, 0}, {0xFFFFFFFD, 0}, {0, -1}, {4, -6}, {6, 0x7FFFFFFF}};
  for (const Seek& s : seeks) {
    c.SeekSet(s.set);
    c.SeekRelative(s.relative);
    SCOPED_TRACE(c.Tell());
    EXPECT_FALSE(c.HaveData());
    EXPECT_EQ(0u, c.BytesLeft());
    uint8_t v8 = kSentinel8;
    uint16_t v16 = kSentinel16;
    uint32_t v32 = kSentinel32;
    uint8_t block[4] = {kSentinel8, kSentinel8, kSentinel8, kSentinel8};
    EXPECT_EQ(0u, c.Read8(&v8));
    EXPECT_EQ(0u, c.Read16(&v16));
    EXPECT_EQ(0u, c.Read32(&v32));
    EXPECT_EQ(0u, c.ReadStream(block, 4));
    EXPECT_EQ(kSentinel8, v8);
    EXPECT_EQ(kSentinel16, v16);
    EXPECT_EQ(kSentinel32, v32);
    EXPECT_EQ(kSentinel8, block[0]);
  }
  // Seeking back into the block works again: 6 - 2 = 4, so 4 of the 8 bytes are left.
  c.SeekSet(6);
  c.SeekRelative(-2);
  EXPECT_EQ(4u, c.BytesLeft());
  c.LinkData(nullptr, 100);  // no block has no bytes
  EXPECT_FALSE(c.HaveData());
}

// A loader that answers a fixed result and counts its calls.
class ScriptedLoader : public ClassYLoaderBase {
 public:
  ScriptedLoader(uint32_t image, uint32_t model) : image_(image), model_(model) {}
  uint32_t Start(Y2DSurfaceBase*, void*, uint32_t, uint8_t, uint32_t) override {
    ++calls;
    return image_;
  }
  uint32_t Start(Y3DSurface*, void*, uint32_t, int8_t, uint32_t) override {
    ++calls;
    return model_;
  }
  int calls = 0;

 private:
  uint32_t image_, model_;
};

TEST(LoaderWalk, FirstAnswerOtherThanNotMineEndsTheWalk) {
  // Both 3 and 14 pass the call on: {3,14,-1,3} asks three loaders, skipping the empty slot, and
  // still ends with 3, while {14,5,0} stops at the 5 after two calls. A walk that no loader ends,
  // including one over no slots at all, answers 3.
  struct Case {
    std::vector<int> slots;  // result per slot, -1 an empty slot
    uint32_t result;
    int calls;               // loaders asked
  } cases[] = {
      {{}, 3, 0},
      {{3, 14, -1, 3}, 3, 3},
      {{3, -1, 0, 1}, 0, 2},
      {{14, 5, 0}, 5, 2},
      {{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1}, 1, 1},
  };
  for (const Case& c : cases) {
    std::vector<ScriptedLoader> loaders;
    // Reserving all 16 places keeps the slot pointers valid, since a reallocation in emplace_back
    // would move the loaders they point to.
    loaders.reserve(16);
    ClassYLoaderBase* slots[16] = {};
    for (size_t i = 0; i < c.slots.size(); ++i) {
      if (c.slots[i] < 0) continue;
      // Both kinds get the same answer, so the 3D walk repeats the 2D result and call count.
      loaders.emplace_back(uint32_t(c.slots[i]), uint32_t(c.slots[i]));
      slots[i] = &loaders.back();
    }
    auto asked = [&] {
      int n = 0;
      for (auto& l : loaders) n += l.calls;
      return n;
    };
    EXPECT_EQ(c.result, YLoader_Walk2D(slots, nullptr, nullptr, 0, 4, 1));
    EXPECT_EQ(c.calls, asked());
    EXPECT_EQ(c.result, YLoader_Walk3D(slots, nullptr, nullptr, 0, 0, 0));
    // The counters are not reset between the walks, so the total doubles.
    EXPECT_EQ(2 * c.calls, asked());
  }
  // A null slot table answers 3, like an empty one.
  EXPECT_EQ(3u, YLoader_Walk2D(nullptr, nullptr, nullptr, 0, 4, 1));
}

// An image reader is asked for models too and answers 3, so a model goes past
// it to the model reader, and the other way round.
TEST(LoaderWalk, EachKindPassesTheOtherKindOn) {
  // The plain base loader takes neither kind, since both walks get past it. The 3D walk asks image
  // (which answers 3) and then model; the 2D walk stops at image.
  ClassYLoaderBase plain;
  ScriptedLoader image(0, 3), model(3, 0);
  ClassYLoaderBase* slots[16] = {&plain, &image, &model};
  EXPECT_EQ(0u, YLoader_Walk3D(slots, nullptr, nullptr, 0, 0, 0));
  EXPECT_EQ(1, model.calls);
  EXPECT_EQ(0u, YLoader_Walk2D(slots, nullptr, nullptr, 0, 4, 1));
  EXPECT_EQ(1, model.calls);
  EXPECT_EQ(2, image.calls);
}

TEST(LoaderFile, ReadsTheWholeFileOrSaysWhyNot) {
  TempDir dir;
  ClassYMemory memory;
  WriteFile(dir.file("empty"), "");
  std::string bytes(70000, '\0');
  // 70000 bytes is more than 16 bits can count.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  WriteFile(dir.file("full"), bytes);

  // Junk in block and size shows what each failure resets. A missing file answers 7 and nulls
  // block, an empty file answers 8, no memory manager answers 4, and success answers 0 with size
  // set to the byte count.
  uint8_t* block = reinterpret_cast<uint8_t*>(1);
  uint32_t size = 5;
  EXPECT_EQ(7u, YLoader_ReadFile(&memory, dir.wfile("missing").c_str(), block, size));
  EXPECT_EQ(nullptr, block);
  EXPECT_EQ(8u, YLoader_ReadFile(&memory, dir.wfile("empty").c_str(), block, size));
  EXPECT_EQ(4u, YLoader_ReadFile(nullptr, dir.wfile("full").c_str(), block, size));
  ASSERT_EQ(0u, YLoader_ReadFile(&memory, dir.wfile("full").c_str(), block, size));
  ASSERT_EQ(bytes.size(), size);
  EXPECT_EQ(0, std::memcmp(block, bytes.data(), size));
  // The block comes from the given memory manager, and DeAllocList returns it.
  EXPECT_GE(memory.InUse(), size);  // a tracked block
  memory.DeAllocList(block);
  EXPECT_LT(memory.InUse(), size);
}

}  // namespace
