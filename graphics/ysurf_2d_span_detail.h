// The span buffers of a Y2DSurface as the polygon fills, the turned blits
// and the ground plane use them: per physical row r the leftmost and
// rightmost column to fill (i16; rightmost < 0 marks an empty row), and for
// the left and right side of the shape a record of four planes of `plane`
// entries (i32, 22.10): [r] the side's x on that row, [r + plane],
// [r + 2 * plane], [r + 3 * plane] up to three values interpolated along
// the side (texture u and v, or red, green and blue).
//
// A shape is drawn in three steps: ResetSpans over its rows, one
// Y2DSurface::ScanPolyLine per side, ClipSpans to the clip rectangle; then a
// span kernel (graphics/render/yxspan.h, graphics/render/yxgradient.h) or a
// fill per row.
#pragma once
#include <cstdint>

#include "foundation/yrect.h"
#include "graphics/ysurf_2d.h"

namespace ysurf2d_span {

// Columns are i16 and positions 22.10 in an i32: wider or higher surfaces
// take no shapes.
constexpr uint32_t kMaxSide = 32767;

struct SpanBuffers {
  int16_t* left;
  int16_t* right;
  int32_t* leftSide;
  int32_t* rightSide;
  uint32_t plane;  // entries of a record plane: the surface's physical height
};

// The buffers of s, or false when it has none or is too large for them.
// The buffers hold at least realHeight entries (one per virtual row, Init).
inline bool GetSpans(Y2DSurface& s, SpanBuffers* out) {
  if (s.scanlineBuffers[0] == nullptr || s.scanlineBuffers[1] == nullptr || s.scanlineBuffers[2] == nullptr ||
      s.scanlineBuffers[3] == nullptr || s.realWidth > kMaxSide || s.realHeight > kMaxSide || s.realHeight == 0)
    return false;
  out->left = static_cast<int16_t*>(s.scanlineBuffers[0]);
  out->right = static_cast<int16_t*>(s.scanlineBuffers[1]);
  out->leftSide = static_cast<int32_t*>(s.scanlineBuffers[2]);
  out->rightSide = static_cast<int32_t*>(s.scanlineBuffers[3]);
  out->plane = s.realHeight;
  return true;
}

// Rows first..last (inside 0..plane-1) become empty: leftmost = width,
// rightmost = -1 and, for shapes with interpolants, left side x = width in
// 22.10 and right side x = -1024, so that the first crossing of each side
// takes them.
inline void ResetSpans(const SpanBuffers& b, int32_t first, int32_t last, uint32_t width, bool sides) {
  for (int32_t r = first; r <= last; ++r) {
    b.left[r] = static_cast<int16_t>(width);
    b.right[r] = -1;
    if (sides) {
      b.leftSide[r] = static_cast<int32_t>(width << 10);
      b.rightSide[r] = -1024;
    }
  }
}

// Rows first..last cut to the clip rectangle's columns: a row wholly left or
// right of it becomes empty (rightmost -1); the side records keep their
// unclipped x, from which the kernels step the interpolants past the columns
// cut off on the left.
inline void ClipSpans(const SpanBuffers& b, int32_t first, int32_t last, const tagRECT& clip) {
  for (int32_t r = first; r <= last; ++r) {
    if (b.left[r] >= clip.right || b.right[r] < clip.left) {
      b.right[r] = -1;
      continue;
    }
    if (b.left[r] < clip.left) b.left[r] = static_cast<int16_t>(clip.left);
    if (b.right[r] >= clip.right) b.right[r] = static_cast<int16_t>(clip.right - 1);
  }
}

}  // namespace ysurf2d_span
