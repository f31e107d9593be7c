// What the loader callbacks of the 2D surfaces share (the plain surface now,
// the RGBA surface too): the ordered-dither rule (graphics/render/yxdither.h,
// beside the span kernels that dither with the same tables), the palette
// callback's copy and the load from a file.
#pragma once
#include <cstdint>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_memory.h"
#include "graphics/render/yxdither.h"
#include "loaders/yldr_base.h"

struct YLDR_2DCALLBACKINFO;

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
