/*
 * The display's bookkeeping: construction and tear-down, the slot list of created surfaces, the 16
 * loader slots, and the mappings that carry points and rectangles between virtual and stored
 * coordinates of a surface. The mappings read axesSwapped, xSign and ySign, which
 * ChangeOrientation sets. VirtualRect swaps the axes and then mirrors; ReVirtualRect undoes it in
 * the reverse order.
 */
#include "graphics/ymod_dsp.h"

#include "foundation/ymod_memory.h"
#include "loaders/yldr_base.h"

namespace {

// The list grows in steps of this many slots.
constexpr uint32_t kSurfaceListGrowth = 32;

// Coordinates are mirrored with 64-bit intermediates and wrap like the
// console's 32-bit arithmetic instead of overflowing.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

void Swap(int32_t& a, int32_t& b) {
  int32_t t = a;
  a = b;
  b = t;
}

void SwapAxes(tagRECT* r) {
  Swap(r->left, r->top);
  Swap(r->right, r->bottom);
}

void MirrorX(tagRECT* r, uint32_t w) {
  const int32_t left = r->left;
  r->left = Wrap(static_cast<int64_t>(w) - r->right);
  r->right = Wrap(static_cast<int64_t>(w) - left);
}

void MirrorY(tagRECT* r, uint32_t h) {
  const int32_t top = r->top;
  r->top = Wrap(static_cast<int64_t>(h) - r->bottom);
  r->bottom = Wrap(static_cast<int64_t>(h) - top);
}

}  // namespace

ClassYDisplay::ClassYDisplay()
    : xStep(0),
      yStep(0),
      startOffset(0),
      width(0),
      height(0),
      physicalWidth(0),
      physicalHeight(0),
      bitsPerPixel(0),
      platformDisplay(nullptr),
      instance(nullptr),
      loaders{},
      surfaces(nullptr),
      texture(nullptr),
      flipRect{0, 0, 0, 0},
      application(nullptr),
      coreData(nullptr),
      lights(nullptr),
      gl(nullptr),
      blitTable(nullptr),
      palette{},
      convertedPalette{},
      worldMatrix{},
      paletteLookup(nullptr),
      xSign(1),
      ySign(1),
      physicalXStep(0),
      physicalPitch(0),
      wipeLevel(0),
      perspective(0),
      shading(0),
      surfaceCapacity(0),
      nativeType(0),
      bufferType(0),
      orientation(0),
      systemOrientation(0),
      paletteDirty(0),
      axesSwapped(0),
      glFixedPoint(0),
      suspended(0),
      surfacesRotated(0) {}

ClassYDisplay::~ClassYDisplay() {
  // Close runs first because it frees every listed surface through the list; only then is the list
  // itself released.
  Close();
  ClassYMemory::DeAlloc(surfaces);
  surfaces = nullptr;
  surfaceCapacity = 0;
  ClassYMemory::DeAlloc(paletteLookup);
  paletteLookup = nullptr;
  for (ClassYLoaderBase*& loader : loaders) {
    delete loader;
    loader = nullptr;
  }
  if (platformDisplay != nullptr) {
    ycDspClose(platformDisplay);
    ycDspDestroy(platformDisplay);
    platformDisplay = nullptr;
  }
  // The member surfaces go next; their Free finds the list already gone.
}

// Removal clears only the first matching slot, leaving a hole that a later add fills. Adding
// checks for no duplicate, so a surface added twice takes two slots.
uint32_t ClassYDisplay::HandleSurfList(Y2DSurfaceBase* surface, bool add) {
  if (!add) {
    for (uint32_t i = 0; i < surfaceCapacity; ++i) {
      if (surfaces[i] == surface) {
        surfaces[i] = nullptr;
        return 1;
      }
    }
    return 0;
  }
  for (uint32_t i = 0; i < surfaceCapacity; ++i) {
    if (surfaces[i] == nullptr) {
      surfaces[i] = surface;
      return 1;
    }
  }
  // Full (or never made): grow by one step of slots, sized by the pointer,
  // not by a fixed four bytes a slot.
  uint64_t grown = (surfaceCapacity / kSurfaceListGrowth) * kSurfaceListGrowth + kSurfaceListGrowth;
  // Worked numbers: capacity 0 (first add) gives 32 slots, and a full list of 32 gives (32 / 32) *
  // 32 + 32 = 64.
  uint64_t bytes = grown * sizeof(Y2DSurfaceBase*);
  // A size beyond 31 bits is refused with 0 and leaves the list as it was.
  if (bytes > 0x7FFFFFFF) return 0;
  auto* slots = static_cast<Y2DSurfaceBase**>(ClassYMemory::Alloc(static_cast<uint32_t>(bytes)));
  if (slots == nullptr) return 0;
  // Old slots keep their indices, so the new surface lands at index surfaceCapacity, the first new
  // slot.
  for (uint32_t i = 0; i < grown; ++i) slots[i] = i < surfaceCapacity ? surfaces[i] : nullptr;
  slots[surfaceCapacity] = surface;
  ClassYMemory::DeAlloc(surfaces);
  surfaces = slots;
  surfaceCapacity = static_cast<uint32_t>(grown);
  return 1;
}

ClassYLoaderBase** ClassYDisplay::FindLoaderSlot(const ClassYLoaderBase* loader) {
  for (ClassYLoaderBase*& slot : loaders)
    if (slot == loader) return &slot;
  return nullptr;
}

uint32_t ClassYDisplay::RegisterLoader(ClassYLoaderBase* loader) {
  // FindLoaderSlot(nullptr) finds the first empty slot, so a null loader could never be told apart
  // from a free one; null is refused before the search.
  ClassYLoaderBase** slot = loader != nullptr ? FindLoaderSlot(nullptr) : nullptr;
  if (slot == nullptr) return 0;
  *slot = loader;
  return 1;
}

uint32_t ClassYDisplay::UnRegisterLoader(ClassYLoaderBase* loader) {
  ClassYLoaderBase** slot = loader != nullptr ? FindLoaderSlot(loader) : nullptr;
  if (slot == nullptr) return 0;
  *slot = nullptr;
  return 1;
}

void ClassYDisplay::VirtualPos(int32_t& x, int32_t& y, uint32_t w, uint32_t h) const {
  if (axesSwapped) Swap(x, y);
  // Pixel positions mirror inside 0..w-1: with w 240, x 0 becomes 239 and x 239 becomes 0.
  if (xSign == -1) x = Wrap(static_cast<int64_t>(w) - x - 1);
  if (ySign == -1) y = Wrap(static_cast<int64_t>(h) - y - 1);
}

void ClassYDisplay::VirtualRect(tagRECT* rect, uint32_t w, uint32_t h) const {
  if (rect == nullptr) return;
  if (axesSwapped) SwapAxes(rect);
  // Rectangle edges are exclusive, so they mirror without the -1 a point needs: left 10 and right
  // 30 with w 240 become left 210 and right 230.
  if (xSign == -1) MirrorX(rect, w);
  if (ySign == -1) MirrorY(rect, h);
}

void ClassYDisplay::ReVirtualRect(tagRECT* rect, uint32_t w, uint32_t h) const {
  if (rect == nullptr) return;
  // Undoing VirtualRect needs the mirrors first and the swap last, because the sizes passed are
  // those of the stored picture.
  if (ySign == -1) MirrorY(rect, h);
  if (xSign == -1) MirrorX(rect, w);
  if (axesSwapped) SwapAxes(rect);
}

void ClassYDisplay::VirtualRectPos(int32_t& x, int32_t& y, tagRECT* rect, uint32_t w, uint32_t h,
                                   uint32_t rectWidth, uint32_t rectHeight) const {
  VirtualRectPos(x, y, rect, w, h, rectWidth, rectHeight, 0);
}

void ClassYDisplay::VirtualRectPos(int32_t& x, int32_t& y, tagRECT* rect, uint32_t w, uint32_t h,
                                   uint32_t rectWidth, uint32_t rectHeight, uint16_t rotation) const {
  VirtualPos(x, y, w, h);
  if (rect == nullptr) return;
  VirtualRect(rect, rectWidth, rectHeight);
  // An odd number of quarter turns lays the rectangle's height along x.
  const bool turned = (rotation & 0x7FF) != 0;
  int64_t alongX = turned ? static_cast<int64_t>(rect->bottom) - rect->top : static_cast<int64_t>(rect->right) - rect->left;
  int64_t alongY = turned ? static_cast<int64_t>(rect->right) - rect->left : static_cast<int64_t>(rect->bottom) - rect->top;
  // VirtualPos has mirrored the area's first pixel onto its last, so the extent less one is taken
  // back: x 219 with 20 pixels along x becomes 200, the area's new first column.
  if (xSign == -1) x = Wrap(x - alongX + 1);
  if (ySign == -1) y = Wrap(y - alongY + 1);
}

void ClassYDisplay::ReleaseTextureHandle(int32_t) {}
