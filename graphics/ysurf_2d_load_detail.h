// What the loader callbacks of the 2D surfaces share (the plain surface now,
// the RGBA surface too): the ordered-dither tables and their rule, and the
// palette callback's copy.
#pragma once
#include <cstdint>

#include "foundation/ymod_memory.h"
#include "framework/yarvframe.h"
#include "loaders/yldr_base.h"

struct YLDR_2DCALLBACKINFO;

// n x n entries of 0 or n (n = 16, 8, 4): row (x + y) mod n, column the
// channel bits the format drops. Column 0 is 0 everywhere, so black stays black.
extern const uint32_t (&ydithertable16)[256];
extern const uint32_t (&ydithertable8)[64];
extern const uint32_t (&ydithertable4)[16];

// Ordered dithering of rgb (0x00BBGGRR) at image position (x, y) for video
// types 2 (4 bits a channel), 3 (5) and 4 (5, green 6); other types and
// channels at or above the format's top step come back unchanged.
uint32_t YLoad_Dither(uint8_t videoType, uint32_t rgb, uint32_t x, uint32_t y);

// Stores info's palette entries from info->paletteIndex on, never past entry
// 255, and advances the index by the entries stored. 10 when the index is
// already past 255, 1 without a palette, else 0.
uint32_t YLoad_StorePalette(uint32_t* palette, YLDR_2DCALLBACKINFO* info);

// A load from a file name: the whole file read into a tracked block of the
// surface's memory module, then the surface's load from memory.
template <class Surface>
uint32_t YLoad_FromFile(Surface& surface, const char16_t* fileName, uint8_t type, uint32_t flags) {
  ClassYMemory* memory = surface.coreData != nullptr ? surface.coreData->memory : nullptr;
  if (memory == nullptr) return YLDR_BADARGUMENT;
  uint8_t* block;
  uint32_t blockSize;
  if (uint32_t result = YLoader_ReadFile(memory, fileName, block, blockSize)) return result;
  const uint32_t result = surface.LoadImage(block, blockSize, type, flags);
  memory->DeAllocList(block);
  return result;
}
