// Rectangles (right and bottom exclusive) and points, with the three helpers
// every surface clips with.
#pragma once
#include <cstdint>

struct tagRECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

struct tagPOINT {
  int32_t x;
  int32_t y;
};

void SetRect(tagRECT* rect, int32_t left, int32_t top, int32_t right, int32_t bottom);
// 1 when a and b overlap; out (may be a) then receives the overlap.
int32_t RectIntersect(tagRECT* out, const tagRECT* a, const tagRECT* b);
int32_t InRect(const tagRECT* rect, const tagPOINT* point);
