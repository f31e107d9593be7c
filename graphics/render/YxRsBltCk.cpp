// Colour-key span kernel and its fast form.
#include "graphics/render/yxspan.h"

#include "graphics/render/yxspan_impl.h"

using namespace yxspan_detail;

namespace {

// One kernel per pixel depth; KeyOp takes its key from the effect, so the caller's Effect must
// carry it.
template <int Bits>
void Keyed(const Spans& a, const Source& src, const Effect& e) {
  Draw<Storage<Bits>>(a, src, KeyOp<Storage<Bits>>{e.colorKey});
}

// Indexed by DepthSlot as 8, 16, 24 and 32 bits, the same order as the plain copy table.
constexpr Kernel kKeyed[] = {Keyed<8>, Keyed<16>, Keyed<24>, Keyed<32>};

}  // namespace

void YxRsBltCkPlus(uint8_t* dst, const uint8_t* src, const int16_t* leftmost,
                   const int16_t* rightmost, const int32_t* leftCross, const int32_t* rightCross,
                   uint32_t dstPitch, uint32_t height, uint32_t srcPitch, uint32_t srcHeight,
                   int32_t first, int32_t last, int32_t clipLeft, uint8_t bitsPerPixel,
                   uint8_t videoType, uint32_t colorKey) {
  // Effect{1, colorKey, 0, 0} sets flag bit 0 with the key, and leaves opacity and colour at 0.
  Run(At(kKeyed, DepthSlot(bitsPerPixel)),
      Spans{dst, src, leftmost, rightmost, leftCross, rightCross, dstPitch, height, srcPitch,
            srcHeight, first, last, clipLeft, bitsPerPixel},
      SquareSource(srcHeight, srcHeight, srcPitch), Effect{1, colorKey, 0, 0});
}

void YxRsBltCk(uint8_t* dst, const uint8_t* src, const int16_t* leftmost, const int16_t* rightmost,
               const int32_t* leftCross, const int32_t* rightCross, uint32_t dstPitch,
               uint32_t height, uint32_t srcPitch, uint32_t srcHeight, int32_t first, int32_t last,
               int32_t clipLeft, uint8_t bitsPerPixel, uint32_t srcWidth, uint8_t videoType,
               uint32_t colorKey) {
  // Sources FastSquare accepts take the fast form; the Effect is built there from the same
  // colorKey.
  if (FastSquare(srcWidth, srcHeight)) {
    YxRsBltCkPlus(dst, src, leftmost, rightmost, leftCross, rightCross, dstPitch, height, srcPitch,
                  srcHeight, first, last, clipLeft, bitsPerPixel, videoType, colorKey);
    return;
  }
  // The general path walks the source with its real width, through GeneralSource.
  Run(At(kKeyed, DepthSlot(bitsPerPixel)),
      Spans{dst, src, leftmost, rightmost, leftCross, rightCross, dstPitch, height, srcPitch,
            srcHeight, first, last, clipLeft, bitsPerPixel},
      GeneralSource(srcWidth, srcHeight, srcPitch), Effect{1, colorKey, 0, 0});
}
