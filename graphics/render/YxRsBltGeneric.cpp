// Span kernel with every blit effect, and its fast form.
#include "graphics/render/yxspan.h"

#include "graphics/render/yxspan_impl.h"

using namespace yxspan_detail;

namespace {

// One kernel per storage size and channel layout; EffectOp reads the flags, key, opacity and
// colour from the Effect.
template <int Bits, class L>
void Effects(const Spans& a, const Source& src, const Effect& e) {
  Draw<Storage<Bits>>(a, src, EffectOp<Storage<Bits>, L>(e));
}

// Palette indices have no channels to blend, fill or tint: only the key
// applies, every other pixel is copied.
void Indexed(const Spans& a, const Source& src, const Effect& e) {
  // Bit 0 of the flags chooses keying over a plain copy.
  if (e.flags & 1)
    Draw<Storage<8>>(a, src, KeyOp<Storage<8>>{e.colorKey});
  else
    Draw<Storage<8>>(a, src, CopyOp<Storage<8>>{});
}

// By FormatSlot: 8 bits; 16 bits of video type 2, 3, then 4 or any other;
// 24 bits; 32 bits.
constexpr Kernel kEffects[] = {
    Indexed,
    Effects<16, Layout444>,
    Effects<16, Layout555>,
    Effects<16, Layout565>,
    Effects<24, Layout888>,
    Effects<32, Layout888>,
};

// 16 bits with videoType 3 gives slot 2 (5:5:5), and videoType 7 gives slot 3 (5:6:5). 12 bits
// gives -1.
int FormatSlot(uint8_t bitsPerPixel, uint8_t videoType) {
  switch (bitsPerPixel) {
    case 8: return 0;
    case 16: return videoType == 2 ? 1 : videoType == 3 ? 2 : 3;
    case 24: return 4;
    case 32: return 5;
    default: return -1;
  }
}

// The signed flags are cast to unsigned and travel with the key, opacity and colour in one Effect.
void RunEffects(const Spans& a, const Source& src, uint8_t videoType, int32_t flags,
                uint32_t colorKey, int32_t opacity, uint32_t colour) {
  Run(At(kEffects, FormatSlot(a.bitsPerPixel, videoType)), a, src,
      Effect{uint32_t(flags), colorKey, opacity, colour});
}

}  // namespace

// Fast form: the source is sampled through SquareSource, and FormatSlot chooses the kernel.
void YxRsBltGenericPlus(uint8_t* dst, const uint8_t* src, const int16_t* leftmost,
                        const int16_t* rightmost, const int32_t* leftCross,
                        const int32_t* rightCross, uint32_t dstPitch, uint32_t height,
                        uint32_t srcPitch, uint32_t srcHeight, int32_t first, int32_t last,
                        int32_t clipLeft, uint8_t bitsPerPixel, uint32_t srcWidth,
                        uint8_t videoType, int32_t flags, uint32_t colorKey, int32_t opacity,
                        uint32_t colour) {
  RunEffects(Spans{dst, src, leftmost, rightmost, leftCross, rightCross, dstPitch, height,
                   srcPitch, srcHeight, first, last, clipLeft, bitsPerPixel},
             SquareSource(srcWidth, srcHeight, srcPitch), videoType, flags, colorKey, opacity,
             colour);
}

void YxRsBltGeneric(uint8_t* dst, const uint8_t* src, const int16_t* leftmost,
                    const int16_t* rightmost, const int32_t* leftCross, const int32_t* rightCross,
                    uint32_t dstPitch, uint32_t height, uint32_t srcPitch, uint32_t srcHeight,
                    int32_t first, int32_t last, int32_t clipLeft, uint8_t bitsPerPixel,
                    uint32_t srcWidth, uint8_t videoType, int32_t flags, uint32_t colorKey,
                    int32_t opacity, uint32_t colour) {
  // Sources FastSquare accepts take the fast form; all others go through GeneralSource below.
  if (FastSquare(srcWidth, srcHeight)) {
    YxRsBltGenericPlus(dst, src, leftmost, rightmost, leftCross, rightCross, dstPitch, height,
                       srcPitch, srcHeight, first, last, clipLeft, bitsPerPixel, srcHeight,
                       videoType, flags, colorKey, opacity, colour);
    return;
  }
  // The general path passes the same flags, key, opacity and colour as the fast form.
  RunEffects(Spans{dst, src, leftmost, rightmost, leftCross, rightCross, dstPitch, height,
                   srcPitch, srcHeight, first, last, clipLeft, bitsPerPixel},
             GeneralSource(srcWidth, srcHeight, srcPitch), videoType, flags, colorKey, opacity,
             colour);
}
