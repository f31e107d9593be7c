// Gouraud span kernels: fill the rows of a triangle whose sides have been
// scanned into the destination's span buffers (graphics/ysurf_2d_span_detail.h)
// with red, green and blue interpolated linearly between the two side records
// of each row. Called by Y2DSurface::GradientPolyV. Main thread only.
//
// Arguments: the destination pixels; the leftmost and rightmost column per
// row; the left and right side records (four planes of `plane` entries,
// 22.10: x, then red, green and blue, 255 << 10 full); the pitch in pixels;
// the plane length (the destination's physical height); the first and last
// row; the clip left, whose cut-off columns the colours step past; bits per
// pixel (8, 16, 24, 32) and the video type (for 16 bits: 2 is 4:4:4, 3 is
// 5:5:5, any other 5:6:5).
//
// Rows outside 0..plane-1 and columns outside 0..pitch-1 are never written.
// An 8-bit destination gets the three channels' bytes OR-ed together.
#pragma once
#include <cstdint>

void YxRsBltGradient(uint8_t* pixels, const int16_t* left, const int16_t* right, const int32_t* leftSide,
                     const int32_t* rightSide, uint32_t pitch, uint32_t plane, int32_t first, int32_t last,
                     int32_t clipLeft, uint8_t bitsPerPixel, uint8_t videoType);

// The same with ordered dithering on 16-bit destinations: the dither
// position starts at the row number on a span's first pixel and grows by one
// a pixel (8, 24 and 32 bits are written as by YxRsBltGradient).
void YxRsBltGradientDith(uint8_t* pixels, const int16_t* left, const int16_t* right, const int32_t* leftSide,
                         const int32_t* rightSide, uint32_t pitch, uint32_t plane, int32_t first, int32_t last,
                         int32_t clipLeft, uint8_t bitsPerPixel, uint8_t videoType);
