/*
 * Rectangles have exclusive right and bottom edges. An empty rectangle (right <= left or bottom <=
 * top) never intersects anything, and rectangles that only touch do not overlap.
 */
#include "foundation/yrect.h"

void SetRect(tagRECT* rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  rect->left = left;
  rect->top = top;
  rect->right = right;
  rect->bottom = bottom;
}

int32_t RectIntersect(tagRECT* out, const tagRECT* a, const tagRECT* b) {
  if (a == nullptr || b == nullptr) return 0;
  if (a->right <= a->left || a->bottom <= a->top) return 0;
  if (b->right <= b->left || b->bottom <= b->top) return 0;
  if (a->right <= b->left || a->left >= b->right || a->bottom <= b->top || a->top >= b->bottom) return 0;
  if (out == nullptr) return 1;
  // Works on a copy, so out may be a or b.
  tagRECT r = *a;
  if (b->left > r.left) r.left = b->left;
  if (b->top > r.top) r.top = b->top;
  if (b->right < r.right) r.right = b->right;
  if (b->bottom < r.bottom) r.bottom = b->bottom;
  *out = r;
  return 1;
}

int32_t InRect(const tagRECT* rect, const tagPOINT* point) {
  if (rect == nullptr || point == nullptr) return 0;
  // A point on the right or bottom edge is outside.
  return point->x >= rect->left && point->x < rect->right && point->y >= rect->top &&
         point->y < rect->bottom;
}
