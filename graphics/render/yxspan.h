// Affine span kernels: fill the rows of a turned, scaled or textured shape
// whose sides have already been scanned into the destination's span buffers,
// stepping the texture position linearly along each row and reading the
// source with wrap-around addressing. Called by the turned and scaled blit
// and by the textured polygons, with source and destination of the same
// pixel format. Main thread only; no allocation, no result.
//
// Arguments common to every kernel, in this order:
//   dst, src          pixels of the destination and the source, aligned to
//                     their pixel word (2 bytes at 16 bits, 4 at 32)
//   leftmost,         per destination row r: the first and last column to
//   rightmost         write; rightmost < 0 marks an empty row
//   leftCross,        per side, three planes of `height` entries, 22.10:
//   rightCross        [r] the side's exact x, [r + height] the source column
//                     u there, [r + 2 * height] the source row v there
//   dstPitch          destination row length in pixels
//   height            destination rows (span buffer plane length)
//   srcPitch          source row length in pixels
//   srcHeight         source rows
//   first, last       rows to fill, inclusive
//   clipLeft          destination clip left: texture positions skip the
//                     columns cut off left of it
//   bitsPerPixel      8, 16, 24 or 32
//
// Texture positions wrap around the source as a floor modulo: column -1 is
// the last column, whatever the width. The steps are computed in 64 bits, and
// a span whose right side lies left of its left side steps as one pixel wide.
//
// Rows outside 0..height-1 and columns outside 0..dstPitch-1 are never
// touched; the source is read only at rows below srcHeight and columns below
// the source width (or its side). Unsupported depths, empty sources, a source
// wider than its pitch, sides above 2^21 pixels and misaligned pixel pointers
// draw nothing.
#pragma once
#include <cstdint>

// Plain copy of the source pixels.
void YxRsBlt(uint8_t* dst, const uint8_t* src, const int16_t* leftmost, const int16_t* rightmost,
             const int32_t* leftCross, const int32_t* rightCross, uint32_t dstPitch, uint32_t height,
             uint32_t srcPitch, uint32_t srcHeight, int32_t first, int32_t last, int32_t clipLeft,
             uint8_t bitsPerPixel, uint32_t srcWidth, uint8_t videoType);

// Copy that leaves the destination wherever the source pixel equals colorKey
// (the key in the source's stored format, compared as the whole pixel value).
void YxRsBltCk(uint8_t* dst, const uint8_t* src, const int16_t* leftmost, const int16_t* rightmost,
               const int32_t* leftCross, const int32_t* rightCross, uint32_t dstPitch,
               uint32_t height, uint32_t srcPitch, uint32_t srcHeight, int32_t first, int32_t last,
               int32_t clipLeft, uint8_t bitsPerPixel, uint32_t srcWidth, uint8_t videoType,
               uint32_t colorKey);

// Effect flags 1 key, 2 fill, 4 tint, 6 colorize, 8 opacity, 16 add,
// 32 subtract; colour is in the destination's pixel format (a tint colour
// already halved per channel), opacity 0-255 (its low byte is used).
// videoType picks the 16-bit layout: 2 is 4:4:4, 3 is 5:5:5, any other 5:6:5.
// On 8-bit palette indices only the key applies: every other pixel is copied.
void YxRsBltGeneric(uint8_t* dst, const uint8_t* src, const int16_t* leftmost,
                    const int16_t* rightmost, const int32_t* leftCross, const int32_t* rightCross,
                    uint32_t dstPitch, uint32_t height, uint32_t srcPitch, uint32_t srcHeight,
                    int32_t first, int32_t last, int32_t clipLeft, uint8_t bitsPerPixel,
                    uint32_t srcWidth, uint8_t videoType, int32_t flags, uint32_t colorKey,
                    int32_t opacity, uint32_t colour);

// Fast forms for square power-of-two sources, reached through the general
// forms when the source is 64, 128, 256, 512 or 1024 pixels square. They
// address the source with masks when its pitch equals its side and is a power
// of two; any other pitch falls back to remainder addressing, with the same
// result. The source is srcHeight square (for YxRsBltGenericPlus, srcWidth
// wide and srcHeight high, normally equal).
void YxRsBltPlus(uint8_t* dst, const uint8_t* src, const int16_t* leftmost,
                 const int16_t* rightmost, const int32_t* leftCross, const int32_t* rightCross,
                 uint32_t dstPitch, uint32_t height, uint32_t srcPitch, uint32_t srcHeight,
                 int32_t first, int32_t last, int32_t clipLeft, uint8_t bitsPerPixel,
                 uint8_t videoType);
void YxRsBltCkPlus(uint8_t* dst, const uint8_t* src, const int16_t* leftmost,
                   const int16_t* rightmost, const int32_t* leftCross, const int32_t* rightCross,
                   uint32_t dstPitch, uint32_t height, uint32_t srcPitch, uint32_t srcHeight,
                   int32_t first, int32_t last, int32_t clipLeft, uint8_t bitsPerPixel,
                   uint8_t videoType, uint32_t colorKey);
void YxRsBltGenericPlus(uint8_t* dst, const uint8_t* src, const int16_t* leftmost,
                        const int16_t* rightmost, const int32_t* leftCross,
                        const int32_t* rightCross, uint32_t dstPitch, uint32_t height,
                        uint32_t srcPitch, uint32_t srcHeight, int32_t first, int32_t last,
                        int32_t clipLeft, uint8_t bitsPerPixel, uint32_t srcWidth,
                        uint8_t videoType, int32_t flags, uint32_t colorKey, int32_t opacity,
                        uint32_t colour);
