// The display's registries, palette and lookups, coordinate mapping, the
// null 3D driver, and the small services of the loaders and the framework
// that the display uses.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "framework/cevent.h"
#include "graphics/yarvgl.h"
#include "graphics/ymod_dsp.h"
#include "loaders/yldr_base.h"
#include "surface_rig.h"

namespace {

// The display reference is declared after rig because members are initialised in declaration order
// and the reference binds to a member of rig.
class DisplayTest : public ::testing::Test {
 protected:
  SurfaceRig rig;
  ClassYDisplay& display = rig.display;
};

// With room for 32 slots at a time, the 33rd add grows the list to 64, and slots 33 to 63 start
// out null.
TEST_F(DisplayTest, SurfaceListGrowsByThirtyTwoAndReusesFreedSlots) {
  std::vector<Y2DSurface> surfaces(40);
  // Removing from a list that does not exist yet answers 0, not a crash.
  EXPECT_EQ(display.HandleSurfList(&surfaces[0], false), 0u);  // no list yet
  for (int i = 0; i < 33; ++i) ASSERT_EQ(display.HandleSurfList(&surfaces[i], true), 1u);
  EXPECT_EQ(display.surfaceCapacity, 64u);
  EXPECT_EQ(display.surfaces[32], &surfaces[32]);
  for (int i = 0; i < 33; ++i) ASSERT_EQ(display.surfaces[i], &surfaces[i]) << i;
  for (int i = 33; i < 64; ++i) ASSERT_EQ(display.surfaces[i], nullptr) << i;
  ASSERT_EQ(display.HandleSurfList(&surfaces[5], false), 1u);
  EXPECT_EQ(display.surfaces[5], nullptr);
  // A new surface takes the first free slot, here the one emptied at 5, ahead of the next unused
  // one at 33.
  ASSERT_EQ(display.HandleSurfList(&surfaces[33], true), 1u);
  EXPECT_EQ(display.surfaces[5], &surfaces[33]);
  // Removing a surface that was never listed answers 0.
  EXPECT_EQ(display.HandleSurfList(&surfaces[39], false), 0u);
  // Removes every listed surface, including 33, which now sits in slot 5. Calls for surfaces
  // already gone answer 0 and change nothing.
  for (int i = 0; i < 34; ++i) display.HandleSurfList(&surfaces[i], false);
}

// Create on a surface linked to the rig's core data lists it. Free unlists it, and a later Create
// fills the same freed slot.
TEST_F(DisplayTest, CreatedSurfacesAreListedUntilFreed) {
  Y2DSurface a, b;
  a.LinkYCD(&rig.ycd);
  b.LinkYCD(&rig.ycd);
  ASSERT_EQ(a.Create(4, 4, 4, 1), 0u);
  ASSERT_EQ(b.Create(4, 4, 4, 1), 0u);
  EXPECT_EQ(display.surfaces[0], &a);
  EXPECT_EQ(display.surfaces[1], &b);
  a.Free();
  EXPECT_EQ(display.surfaces[0], nullptr);
  ASSERT_EQ(a.Create(4, 4, 4, 1), 0u);
  EXPECT_EQ(display.surfaces[0], &a);
}

// Each destruction adds one to a shared counter, so the test can count how many loaders the
// display deletes.
struct CountingLoader : ClassYLoaderBase {
  explicit CountingLoader(int* deleted) : deleted(deleted) {}
  ~CountingLoader() override { ++*deleted; }
  int* deleted;
};

// The display holds at most sixteen loaders and rejects a seventeenth and a null one.
// Unregistering empties a slot without deleting the loader, and destroying the display deletes the
// sixteen it holds.
TEST(DisplayLoaders, SixteenSlotsOwnedByTheDisplay) {
  int deleted = 0;
  std::vector<CountingLoader*> made;
  {
    ClassYDisplay display;
    for (int i = 0; i < 16; ++i) {
      made.push_back(new CountingLoader(&deleted));
      ASSERT_EQ(display.RegisterLoader(made.back()), 1u);
    }
    CountingLoader extra(&deleted);
    EXPECT_EQ(display.RegisterLoader(&extra), 0u);
    EXPECT_EQ(display.RegisterLoader(nullptr), 0u);
    EXPECT_EQ(display.UnRegisterLoader(&extra), 0u);
    EXPECT_EQ(display.UnRegisterLoader(nullptr), 0u);
    ASSERT_EQ(display.UnRegisterLoader(made[3]), 1u);
    EXPECT_EQ(display.loaders[3], nullptr);
    ASSERT_EQ(display.RegisterLoader(made[3]), 1u);
    EXPECT_EQ(display.loaders[3], made[3]);
    // Nothing has been deleted yet, so unregistering made[3] did not free it before it was
    // registered again.
    EXPECT_EQ(deleted, 0);
  }
  EXPECT_EQ(deleted, 17);  // the sixteen registered ones, and the one on the stack
}

TEST(DisplayLoaders, TheBaseLoaderKnowsNoFormat) {
  ClassYLoaderBase loader;
  EXPECT_FALSE(loader.bigEndian);
  EXPECT_EQ(loader.data, nullptr);
  EXPECT_EQ(loader.position, 0u);
  EXPECT_EQ(loader.size, 0u);
  uint8_t bytes[4] = {};
  // Both Start overloads answer 3, and so do the base surface's hooks. A surface gets this answer
  // when no format is recognised.
  EXPECT_EQ(loader.Start(static_cast<Y2DSurfaceBase*>(nullptr), bytes, 4, 4, 0), 3u);
  EXPECT_EQ(loader.Start(static_cast<Y3DSurface*>(nullptr), bytes, 4, 0, 0), 3u);
  Y2DSurfaceBase base;
  EXPECT_EQ(base.LdrOnCreate(nullptr), 3u);
  EXPECT_EQ(base.LdrOnPaletteStream(nullptr), 3u);
  EXPECT_EQ(base.LdrOnPixelStream(nullptr), 3u);
}

// Writing ten entries from 250 stops at 255, so only six are stored and 249 is untouched. The
// write marks the palette dirty and clears convertedPalette[256], which was 4.
TEST_F(DisplayTest, PaletteRangesStopAtTheLastEntry) {
  uint32_t colours[10];
  for (uint32_t i = 0; i < 10; ++i) colours[i] = 0xAB000000 | (i + 1);
  display.paletteDirty = 0;
  display.convertedPalette[256] = 4;
  display.SetPalette(colours, 250, 10);
  EXPECT_EQ(display.palette[249], 0u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(display.palette[250 + i], colours[i]);  // stored unchanged
  EXPECT_EQ(display.paletteDirty, 1);
  EXPECT_EQ(display.convertedPalette[256], 0u);
  uint32_t out[10] = {};
  display.GetPalette(out, 250, 10);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], colours[i] & 0xFFFFFF);  // top byte cleared
  EXPECT_EQ(out[6], 0u);
}

// Entries 1 to 255 hold one colour, and the first of equal values is the only candidate, so every
// key maps to 1. Entry 0 is never a candidate.
TEST_F(DisplayTest, OneCandidateTakesEveryColour) {
  for (int i = 1; i < 256; ++i) display.palette[i] = 0x808080;
  ASSERT_EQ(display.BuildPaletteLookup(), 1u);
  for (int k = 0; k < 32768; ++k) ASSERT_EQ(display.paletteLookup[k], 1) << k;
}

// The lookup is rebuilt only when SetPalette marks the palette dirty. Direct writes to the palette
// leave the old table in use.
TEST_F(DisplayTest, LookupIsBuiltOnceUntilThePaletteChanges) {
  display.palette[1] = 0xFFFFFF;
  ASSERT_EQ(display.BuildPaletteLookup(), 1u);
  const uint8_t* table = display.paletteLookup;
  EXPECT_EQ(table[0x7FFF], 1);
  display.palette[2] = 0xFFFFFF - 0x010101;  // behind its back: not rebuilt
  display.palette[1] = 0;
  ASSERT_EQ(display.BuildPaletteLookup(), 1u);
  EXPECT_EQ(display.paletteLookup, table);
  EXPECT_EQ(table[0x7FFF], 1);
  // Writing entry 1 with its own current value still marks the palette dirty. After the rebuild,
  // white key 0x7FFF maps to entry 2, whose 0xFE channels shift to 31 (distance 0), while entry 1,
  // now black, is 93 away.
  display.SetPalette(&display.palette[1], 1, 1);
  ASSERT_EQ(display.BuildPaletteLookup(), 1u);
  EXPECT_EQ(display.paletteLookup[0x7FFF], 2);
  EXPECT_EQ(display.paletteDirty, 0);
}

// The naive search: every entry 1-255 once (first of equal 32-bit values),
// one pass of neighbour exchanges by brightness, then the first of the
// nearest by the sum of the three 5-bit differences.
std::vector<int> NaiveOrder(const uint32_t* palette) {
  // Duplicates are judged on all 32 bits, so two colours that differ only in the top byte both
  // stay candidates.
  std::vector<int> order;
  for (int i = 1; i < 256; ++i) {
    bool duplicate = false;
    for (int j : order) duplicate = duplicate || palette[j] == palette[i];
    if (!duplicate) order.push_back(i);
  }
  auto brightness = [&](int i) {
    uint32_t c = palette[i];
    return ((c & 255) + ((c >> 8) & 255) + ((c >> 16) & 255)) / 8;
  };
  // There is a single pass of neighbour swaps, not a full sort. This order decides which entry
  // wins a tie.
  for (size_t k = 0; k + 1 < order.size(); ++k)
    if (brightness(order[k]) > brightness(order[k + 1])) std::swap(order[k], order[k + 1]);
  return order;
}

// The strict < keeps the first entry at the smallest distance. For key r5=31 and colour 0x0000FF,
// the low byte gives 255>>3 = 31, a difference of 0.
int NaiveNearest(const uint32_t* palette, const std::vector<int>& order, int r5, int g5, int b5) {
  int best = -1, bestDistance = 1 << 30;
  for (int i : order) {
    uint32_t c = palette[i];
    int d = std::abs(static_cast<int>((c & 255) >> 3) - r5) + std::abs(static_cast<int>(((c >> 8) & 255) >> 3) - g5) +
            std::abs(static_cast<int>(((c >> 16) & 255) >> 3) - b5);
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return best;
}

// Round 0 masks every channel to 0, 64, 128 or 192, which gives many ties and checks every key.
// Round 1 uses full random colours and checks every seventh key.
TEST_F(DisplayTest, LookupMatchesANaiveSearch) {
  std::mt19937 rng(99);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 256; ++i) {
      // A coarse palette has many exact ties and duplicates.
      uint32_t c = round == 0 ? rng() & 0xC0C0C0 : rng();
      display.palette[i] = c;
    }
    display.palette[7] = display.palette[9] | 0x01000000;  // same colour, another top byte: two candidates
    // Writing the palette back through SetPalette marks it dirty, so the next build sees the
    // direct writes above.
    display.SetPalette(display.palette, 0, 256);
    ASSERT_EQ(display.BuildPaletteLookup(), 1u);
    const std::vector<int> order = NaiveOrder(display.palette);
    for (int key = 0; key < 32768; key += (round == 0 ? 1 : 7))
      ASSERT_EQ(display.paletteLookup[key], NaiveNearest(display.palette, order, key & 31, (key >> 5) & 31, key >> 10))
          << "round " << round << " key " << key;

    uint32_t source[256];
    for (uint32_t& c : source) c = rng();
    uint8_t table[256];
    // BuildPaletteLookupIndex maps each of 256 source colours to the nearest palette entry, always
    // leaving index 0 at 0.
    ASSERT_EQ(display.BuildPaletteLookupIndex(table, source), 1u);
    EXPECT_EQ(table[0], 0);
    for (int i = 1; i < 256; ++i) {
      uint32_t c = source[i];
      ASSERT_EQ(table[i], NaiveNearest(display.palette, order, (c & 255) >> 3, ((c >> 8) & 255) >> 3,
                                       ((c >> 16) & 255) >> 3));
    }
  }
}

TEST(DisplayTextures, SidesRoundUpToPowersOfTwo) {
  // Sides round up to a power of two with a minimum of 8, so 0 and 5 give 8. 4096 maps to itself,
  // and 5000, above 4096, comes back unchanged.
  const uint32_t cases[][2] = {{100, 128}, {5, 8}, {0, 8}, {8, 8}, {9, 16}, {4096, 4096}, {4095, 4096}, {5000, 5000}};
  for (const auto& c : cases) {
    uint32_t side = c[0];
    YDisplay_CheckSizePower2(side);
    EXPECT_EQ(side, c[1]) << c[0];
  }
}

TEST_F(DisplayTest, RectanglesMapToPhysicalAndBack) {
  for (int turn = 0; turn < 4; ++turn) {
    rig.Turn(turn);
    // Under a quarter or three-quarter turn, the stored width and height of a 9 x 6 surface swap.
    const uint32_t w = display.axesSwapped ? 6 : 9, h = display.axesSwapped ? 9 : 6;  // stored size of a 9 x 6 surface
    tagRECT r = {1, 2, 4, 5};
    display.VirtualRect(&r, w, h);
    // Every virtual pixel of the rectangle lies inside the physical one.
    for (int y = 2; y < 5; ++y)
      for (int x = 1; x < 4; ++x) {
        int32_t px = x, py = y;
        display.VirtualPos(px, py, w, h);
        int32_t qx = x, qy = y;
        rig.ToPhysical(qx, qy, static_cast<int32_t>(w), static_cast<int32_t>(h));
        EXPECT_EQ(px, qx);
        EXPECT_EQ(py, qy);
        EXPECT_TRUE(px >= r.left && px < r.right && py >= r.top && py < r.bottom) << turn;
      }
    // The 3 x 3 rectangle keeps its area of nine pixels through every turn, and ReVirtualRect
    // restores it exactly.
    EXPECT_EQ((r.right - r.left) * (r.bottom - r.top), 9);
    display.ReVirtualRect(&r, w, h);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(r.bottom, 5);
  }
}

TEST(NullDriver, AnswersAsNoDriver) {
  EXPECT_EQ(YarvGL_Use(), 0u);
  EXPECT_EQ(YarvGL_FixedPoint(), 1u);
  EXPECT_EQ(YarvGL_NewDriver(), nullptr);
  // Open answers 10, and GetVideoSize leaves its outputs as they were, here 7 and 9.
  EXPECT_EQ(YarvGL_Open(nullptr, nullptr, 4, 320, 240, false), 10u);
  EXPECT_EQ(YarvGL_GetVideoType(nullptr), 0);
  uint32_t w = 7, h = 9;
  YarvGL_GetVideoSize(nullptr, w, h);
  EXPECT_EQ(w, 7u);
  EXPECT_EQ(h, 9u);
  EXPECT_EQ(YarvGL_GenTexture(nullptr), 0u);
  EXPECT_EQ(YarvGL_UpdateTextureData(nullptr, 1, 8, 8, nullptr, 4, 0, nullptr, false), 3u);
}

TEST(Framework, InstanceWindow) {
  YC_INSTANCEOBJ instance{};
  EXPECT_EQ(ycInstGetWindow(&instance), 0u);
  instance.window = 5;
  EXPECT_EQ(ycInstGetWindow(&instance), 5u);
  EXPECT_EQ(ycInstGetWindow(nullptr), 0u);
  int32_t rect[4] = {1, 2, 3, 4};
  // GetWindowRect answers 0 and leaves the first entry of rect as it was.
  EXPECT_EQ(ycInstGetWindowRect(&instance, rect, true), 0);
  EXPECT_EQ(rect[0], 1);
}

}  // namespace
