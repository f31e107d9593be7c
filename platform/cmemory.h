// Platform memory: direct calls of the C library, under the engine's names.
#pragma once
#include <cstdint>

void* ycMemAlloc(int size);
void* ycMemReAlloc(void* block, int size);
void ycMemFree(void* block);
void ycMemCpy(void* dst, const void* src, int n);   // non-overlapping
void ycMemMove(void* dst, const void* src, int n);  // overlap allowed
void ycMemSet(void* dst, unsigned char value, uint32_t n);
