// The three helpers every surface clips with, over the rectangle and point
// records of platform/ytypes.h (right and bottom exclusive).
#pragma once
#include <cstdint>

#include "platform/ytypes.h"  // tagRECT, tagPOINT

void SetRect(tagRECT* rect, int32_t left, int32_t top, int32_t right, int32_t bottom);
// 1 when a and b overlap; out (may be a) then receives the overlap.
int32_t RectIntersect(tagRECT* out, const tagRECT* a, const tagRECT* b);
int32_t InRect(const tagRECT* rect, const tagPOINT* point);
