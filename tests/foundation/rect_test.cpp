/*
 * Checks the rectangle helpers. RectIntersect writes the overlap of two rectangles and returns 1.
 * It returns 0 and leaves the output untouched when the rectangles only share an edge, when one
 * has no area, or when an input pointer is null. InRect counts the left and top edges as inside
 * and the right and bottom edges as outside.
 */
#include "foundation/yrect.h"

#include <gtest/gtest.h>

namespace {

bool Same(const tagRECT& a, const tagRECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Rect, Intersect) {
  tagRECT a, b, out{-1, -1, -1, -1};
  SetRect(&a, 0, 0, 10, 10);
  SetRect(&b, 10, 0, 20, 10);
  // The rectangles meet along x == 10 but share no area, so the result is 0 and out keeps its -1
  // sentinels.
  EXPECT_EQ(0, RectIntersect(&out, &a, &b));
  EXPECT_TRUE(Same(out, {-1, -1, -1, -1}));
  SetRect(&b, 5, 5, 15, 15);
  EXPECT_EQ(1, RectIntersect(&out, &a, &b));
  EXPECT_TRUE(Same(out, {5, 5, 10, 10}));
  EXPECT_EQ(1, RectIntersect(nullptr, &a, &b));
  EXPECT_EQ(1, RectIntersect(&a, &a, &b)) << "out may be a";
  EXPECT_TRUE(Same(a, {5, 5, 10, 10}));

  // empty has left == right == 3, so it has no width and overlaps nothing.
  tagRECT empty{3, 3, 3, 8}, untouched{7, 7, 7, 7};
  EXPECT_EQ(0, RectIntersect(&untouched, &empty, &b));
  EXPECT_EQ(0, RectIntersect(&untouched, nullptr, &b));
  EXPECT_EQ(0, RectIntersect(&untouched, &b, nullptr));
  EXPECT_TRUE(Same(untouched, {7, 7, 7, 7}));
}

TEST(Rect, InRect) {
  tagRECT r{0, 0, 10, 10};
  tagPOINT in{0, 0}, right{10, 5}, below{5, 10}, last{9, 9};
  EXPECT_EQ(1, InRect(&r, &in));
  // Right and bottom edges are outside, so a 0..10 rectangle holds x and y from 0 to 9.
  EXPECT_EQ(0, InRect(&r, &right));
  EXPECT_EQ(0, InRect(&r, &below));
  EXPECT_EQ(1, InRect(&r, &last));
  EXPECT_EQ(0, InRect(nullptr, &in));
  EXPECT_EQ(0, InRect(&r, nullptr));
}

}  // namespace
