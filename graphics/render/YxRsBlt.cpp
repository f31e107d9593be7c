// Plain-copy span kernel and its fast form.
#include "graphics/render/yxspan.h"

#include "graphics/render/yxspan_impl.h"

using namespace yxspan_detail;

namespace {

// One kernel per pixel depth: the effect is ignored, and the shared Draw walk copies each covered
// source pixel through CopyOp.
template <int Bits>
void Copy(const Spans& a, const Source& src, const Effect&) {
  Draw<Storage<Bits>>(a, src, CopyOp<Storage<Bits>>{});
}

// Indexed by DepthSlot as 8, 16, 24 and 32 bits; At picks the kernel for the slot.
constexpr Kernel kCopy[] = {Copy<8>, Copy<16>, Copy<24>, Copy<32>};

}  // namespace

// Fast form for sources FastSquare accepts, sampled through SquareSource.
void YxRsBltPlus(uint8_t* dst, const uint8_t* src, const int16_t* leftmost,
                 const int16_t* rightmost, const int32_t* leftCross, const int32_t* rightCross,
                 uint32_t dstPitch, uint32_t height, uint32_t srcPitch, uint32_t srcHeight,
                 int32_t first, int32_t last, int32_t clipLeft, uint8_t bitsPerPixel,
                 uint8_t videoType) {
  Run(At(kCopy, DepthSlot(bitsPerPixel)),
      Spans{dst, src, leftmost, rightmost, leftCross, rightCross, dstPitch, height, srcPitch,
            srcHeight, first, last, clipLeft, bitsPerPixel},
      SquareSource(srcHeight, srcHeight, srcPitch), Effect{});
}

void YxRsBlt(uint8_t* dst, const uint8_t* src, const int16_t* leftmost, const int16_t* rightmost,
             const int32_t* leftCross, const int32_t* rightCross, uint32_t dstPitch, uint32_t height,
             uint32_t srcPitch, uint32_t srcHeight, int32_t first, int32_t last, int32_t clipLeft,
             uint8_t bitsPerPixel, uint32_t srcWidth, uint8_t videoType) {
  // FastSquare sources take the fast form; all other sources are sampled through GeneralSource
  // with their real width.
  if (FastSquare(srcWidth, srcHeight)) {
    YxRsBltPlus(dst, src, leftmost, rightmost, leftCross, rightCross, dstPitch, height, srcPitch,
                srcHeight, first, last, clipLeft, bitsPerPixel, videoType);
    return;
  }
  Run(At(kCopy, DepthSlot(bitsPerPixel)),
      Spans{dst, src, leftmost, rightmost, leftCross, rightCross, dstPitch, height, srcPitch,
            srcHeight, first, last, clipLeft, bitsPerPixel},
      GeneralSource(srcWidth, srcHeight, srcPitch), Effect{});
}
