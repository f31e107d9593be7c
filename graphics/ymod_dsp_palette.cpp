// The display palette and its colour-to-index lookups. The image loaders use
// the lookups when they stream true-colour pixels into 8-bit surfaces, and the
// format conversion uses the 15-bit table for 8-bit destinations.
#include "foundation/ymod_memory.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ypixelformat.h"

namespace {

constexpr uint32_t kLookupEntries = 32768;

struct Candidate {
  uint32_t brightness;
  uint32_t key;
  uint8_t index;
};

uint32_t Distance(uint32_t a, uint32_t b) {
  auto d = [](uint32_t x, uint32_t y) { return x > y ? x - y : y - x; };
  return d(a & 0x1F, b & 0x1F) + d((a >> 5) & 0x1F, (b >> 5) & 0x1F) + d((a >> 10) & 0x1F, (b >> 10) & 0x1F);
}

// The nearest candidate in list order; on equal distance the earlier stays.
uint8_t Nearest(const Candidate* candidates, uint32_t n, uint32_t key) {
  uint32_t best = 0xFFFFFF;
  uint8_t index = 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t d = Distance(candidates[i].key, key);
    if (d < best) {
      best = d;
      index = candidates[i].index;
    }
  }
  return index;
}

}  // namespace

void YDisplay_CreatePaletteLookup(const uint32_t* palette, uint8_t* table, const uint32_t* sourcePalette,
                                  uint16_t count) {
  if (palette == nullptr || table == nullptr) return;
  // Entry 0 is never a candidate; duplicates (whole 32-bit values, top byte
  // included) count once.
  Candidate candidates[255];
  uint32_t n = 0;
  for (uint32_t i = 1; i < 256; ++i) {
    bool seen = false;
    for (uint32_t k = 0; k < n && !seen; ++k) seen = palette[candidates[k].index] == palette[i];
    if (seen) continue;
    uint32_t c = palette[i];
    candidates[n++] = {((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) >> 3, YDisplay_ColourKey15(c),
                       static_cast<uint8_t>(i)};
  }
  // One pass of neighbour exchanges by brightness, no more: it decides which
  // of two equally near candidates wins.
  for (uint32_t k = 0; k + 1 < n; ++k) {
    if (candidates[k].brightness > candidates[k + 1].brightness) {
      Candidate t = candidates[k];
      candidates[k] = candidates[k + 1];
      candidates[k + 1] = t;
    }
  }
  if (sourcePalette == nullptr) {
    for (uint32_t key = 0; key < kLookupEntries; ++key) table[key] = Nearest(candidates, n, key);
    return;
  }
  if (count == 0) return;
  table[0] = 0;
  for (uint32_t i = 1; i < count; ++i) table[i] = Nearest(candidates, n, YDisplay_ColourKey15(sourcePalette[i]));
}

void YDisplay_CheckSizePower2(uint32_t& side) {
  if (side > 4096) return;
  uint32_t p = 8;
  while (p < side) p <<= 1;
  side = p;
}

void ClassYDisplay::SetPalette(const uint32_t* colours, uint8_t start, uint32_t count) {
  if (colours == nullptr) return;
  uint64_t end = static_cast<uint64_t>(start) + count;
  if (end > 256) end = 256;
  for (uint32_t i = start; i < end; ++i) palette[i] = colours[i - start];
  if (nativeType == YVT_INDEX8 && platformDisplay != nullptr) ycDspSetPalette(platformDisplay, palette);
  paletteDirty = 1;
  convertedPalette[256] = 0;
}

void ClassYDisplay::GetPalette(uint32_t* colours, uint8_t start, uint32_t count) const {
  if (colours == nullptr) return;
  uint64_t end = static_cast<uint64_t>(start) + count;
  if (end > 256) end = 256;
  for (uint32_t i = start; i < end; ++i) colours[i - start] = palette[i] & 0xFFFFFF;
}

uint32_t ClassYDisplay::BuildPaletteLookup() {
  if (paletteLookup == nullptr) {
    paletteLookup = static_cast<uint8_t*>(ClassYMemory::Alloc(kLookupEntries));
    if (paletteLookup == nullptr) return 0;
  } else if (!paletteDirty) {
    return 1;
  }
  YDisplay_CreatePaletteLookup(palette, paletteLookup, nullptr, 0);
  paletteDirty = 0;
  return 1;
}

uint32_t ClassYDisplay::BuildPaletteLookupIndex(uint8_t* table, const uint32_t* sourcePalette) {
  YDisplay_CreatePaletteLookup(palette, table, sourcePalette, 256);
  return 1;
}
