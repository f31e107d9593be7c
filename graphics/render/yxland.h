// Ground-plane span kernels: Y2DSurface::Landscape works out, for every
// destination row (YxLndNormal) or, on a display with swapped axes, every
// physical column (YxLndSide), where the walk across the texture starts and
// how far it steps per pixel; these kernels sample the texture along it.
// Texels are copied raw: the texture has the destination's pixel format.
//
// Arguments, in this order:
//   rect           the physical rectangle to draw (right and bottom
//                  exclusive); only its part inside the destination
//                  (columns below dstPitch, rows below dstHeight) is drawn
//   dst, tex       pixels of the destination and the texture, aligned to
//                  their pixel word (2 bytes at 16 bits, 4 at 32)
//   dstPitch       destination row length in pixels
//   dstHeight      destination rows
//   texPitch       texture row length in pixels
//   texHeight      texture rows
//   records        four i32 per row (YxLndNormal: indexed by the physical
//                  row) or per column (YxLndSide: by the physical column):
//                  start x, start y, step x, step y, 20.12 texels. The
//                  caller provides records for every row (column) of rect.
//   bitsPerPixel   8, 16, 24 or 32; other depths draw nothing
//   texWidth       texture columns (not above texPitch)
//
// The texture tiles the plane: texel column (x >> 12) and row (y >> 12) are
// taken as a floor modulo of the texture's size, so negative positions tile
// as positive ones do. Positions step with 32-bit wrap-around. Main thread
// only; no allocation, no result.
#pragma once
#include <cstdint>

#include "foundation/yrect.h"

void YxLndNormal(const tagRECT* rect, uint8_t* dst, const uint8_t* tex, uint32_t dstPitch, uint32_t dstHeight,
                 uint32_t texPitch, uint32_t texHeight, const int32_t* records, uint8_t bitsPerPixel,
                 uint32_t texWidth);
void YxLndSide(const tagRECT* rect, uint8_t* dst, const uint8_t* tex, uint32_t dstPitch, uint32_t dstHeight,
               uint32_t texPitch, uint32_t texHeight, const int32_t* records, uint8_t bitsPerPixel,
               uint32_t texWidth);

// The forms for a square texture of side 64, 128, 256, 512 or 1024, to which
// the general forms hand over: masks in place of the modulo when the
// texture's pitch equals its side (any other pitch takes the modulo, with
// the same result).
void YxLndNormalPlus(const tagRECT* rect, uint8_t* dst, const uint8_t* tex, uint32_t dstPitch, uint32_t dstHeight,
                     uint32_t texPitch, uint32_t texHeight, const int32_t* records, uint8_t bitsPerPixel,
                     uint32_t texWidth);
void YxLndSidePlus(const tagRECT* rect, uint8_t* dst, const uint8_t* tex, uint32_t dstPitch, uint32_t dstHeight,
                   uint32_t texPitch, uint32_t texHeight, const int32_t* records, uint8_t bitsPerPixel,
                   uint32_t texWidth);
