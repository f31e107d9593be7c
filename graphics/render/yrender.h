// Blit kernels and their dispatchers: the inner loops of every same-format
// blit. Y2DSurface::BltFast hands one clipped rectangle to the unrotated
// dispatcher of the surfaces' depth (YRdrBltFast8/12/16/32), Y2DSurface::BltFlip
// a mirrored or quarter-turned one to the flip dispatcher (YRdrBltFlip8/...).
// A dispatcher first tries the kernel in the display's table that does exactly
// the requested effect and otherwise runs its own general loop, which combines
// any effects. Every kernel computes bit for bit what that loop computes for
// its effect, except the fixed opacities, which only kernels have.
//
// Pixels arrive packed in the surface's format, and so do the key and colour:
//   8 bits  one byte, a palette index (the arithmetic works on the index);
//   12 bits a 16-bit word 0x0RGB (bits 12-15 carry no channel);
//   16 bits a 16-bit word RGB 5:6:5;
//   32 bits a 32-bit word 0x00RRGGBB (the top byte is no channel).
// Effect flags (low byte of `flags`): 1 colour key (source pixels equal to the
// key are skipped), 2 fill with the colour, 4 tint (colour + half the source;
// the caller has already halved each channel of the colour), 6 colorize, 8
// opacity (0-255), 16 add, 32 subtract, 64 / 128 fixed high / low opacity
// (128, 192, 224, 240 / 16, 32, 64) in place of 8.
//
// Caller's duties: width and height are a clipped rectangle inside both
// surfaces (not above 0 draws nothing); pixel pointers are aligned to the
// pixel's size (2 bytes at 12 and 16 bits, 4 at 32); pitches are bytes, and
// at 12 and 16 bits a multiple of 4 (surfaces keep their pitch a multiple of
// 4 pixels) so that every row pairs the same way. Pitches are taken in whole
// pixels (at 32 bits pitch / 4 words). Every function returns 1.
#pragma once
#include <cstdint>

// Unrotated kernel: one effect over one rectangle, rows advancing by the pitches.
using YRdrBltFastKernel = int32_t(int32_t width, int32_t height, uint8_t* dst, const uint8_t* src,
                                  uint32_t dstPitch, uint32_t srcPitch, uint32_t key,
                                  uint32_t colour, uint32_t opacity);
using YRdrBltFastFn = YRdrBltFastKernel*;

// Mirror/rotation kernel: the source is walked by two signed steps counted in
// pixels of the depth. src is the source pixel that lands on the first
// destination pixel; pixelStep moves the source per destination pixel,
// rowStep from one row's first source pixel to the next. srcPitch is carried
// along unread.
using YRdrBltFlipKernel = int32_t(int32_t pixelStep, int32_t rowStep, int32_t width,
                                  int32_t height, uint8_t* dst, const uint8_t* src,
                                  uint32_t dstPitch, uint32_t srcPitch, uint32_t key,
                                  uint32_t colour, uint32_t opacity);
using YRdrBltFlipFn = YRdrBltFlipKernel*;

// The display's blit-kernel table: 512 slots, each a kernel or null, for the
// depth of the drawing buffer only. Slots 0-255 (fast[flags]) are the
// unrotated kernels indexed by the effect flags (130-255 stay empty); slots
// 256-511 (flip[flags]) the mirror/rotation kernels, 0 plain and 1 colour key.
// Value-initialise it ({}) so that every slot starts empty.
struct YRDR_BLITTABLE {
  YRdrBltFastFn fast[256];
  YRdrBltFlipFn flip[256];
};
static_assert(sizeof(YRDR_BLITTABLE) == 512 * sizeof(YRdrBltFastFn), "512 slots, no padding");

// Render library id; the display installs the kernel lists only below 1001.
int32_t yarvrender_getlibid();

// Table fillers: each copies its depth's constant list over table[0..129]
// (fast) or table[0..1] (flip); slots that have no kernel are set null. The
// display calls one pair for its drawing buffer's type (1: 8, 2: 12, 4: 16,
// 6: 32 bits): YRender_Get_BltFast16(t->fast); YRender_Get_BltFlip16(t->flip).
void YRender_Get_BltFast8(YRdrBltFastFn* table);
void YRender_Get_BltFast12(YRdrBltFastFn* table);
void YRender_Get_BltFast16(YRdrBltFastFn* table);
void YRender_Get_BltFast32(YRdrBltFastFn* table);
void YRender_Get_BltFlip8(YRdrBltFlipFn* table);
void YRender_Get_BltFlip12(YRdrBltFlipFn* table);
void YRender_Get_BltFlip16(YRdrBltFlipFn* table);
void YRender_Get_BltFlip32(YRdrBltFlipFn* table);

// Dispatchers. table is the display table's fast (or flip) half, or null for
// the dispatcher's own loop only. It must hold kernels of the dispatcher's
// own depth: pass it only when the surfaces' format is the drawing buffer's,
// else pass null (a kernel of another depth would misread the rows and, from
// a wider depth, run past their ends).
int32_t YRdrBltFast8(int32_t width, int32_t height, uint8_t* dst, const uint8_t* src,
                     uint32_t dstPitch, uint32_t srcPitch, uint32_t key, uint32_t colour,
                     uint32_t opacity, const YRdrBltFastFn* table, uint32_t flags);
int32_t YRdrBltFast12(int32_t width, int32_t height, uint8_t* dst, const uint8_t* src,
                      uint32_t dstPitch, uint32_t srcPitch, uint32_t key, uint32_t colour,
                      uint32_t opacity, const YRdrBltFastFn* table, uint32_t flags);
int32_t YRdrBltFast16(int32_t width, int32_t height, uint8_t* dst, const uint8_t* src,
                      uint32_t dstPitch, uint32_t srcPitch, uint32_t key, uint32_t colour,
                      uint32_t opacity, const YRdrBltFastFn* table, uint32_t flags);
int32_t YRdrBltFast32(int32_t width, int32_t height, uint8_t* dst, const uint8_t* src,
                      uint32_t dstPitch, uint32_t srcPitch, uint32_t key, uint32_t colour,
                      uint32_t opacity, const YRdrBltFastFn* table, uint32_t flags);
int32_t YRdrBltFlip8(int32_t pixelStep, int32_t rowStep, int32_t width, int32_t height,
                     uint8_t* dst, const uint8_t* src, uint32_t dstPitch, uint32_t srcPitch,
                     uint32_t key, uint32_t colour, uint32_t opacity,
                     const YRdrBltFlipFn* table, uint32_t flags);
int32_t YRdrBltFlip12(int32_t pixelStep, int32_t rowStep, int32_t width, int32_t height,
                      uint8_t* dst, const uint8_t* src, uint32_t dstPitch, uint32_t srcPitch,
                      uint32_t key, uint32_t colour, uint32_t opacity,
                      const YRdrBltFlipFn* table, uint32_t flags);
int32_t YRdrBltFlip16(int32_t pixelStep, int32_t rowStep, int32_t width, int32_t height,
                      uint8_t* dst, const uint8_t* src, uint32_t dstPitch, uint32_t srcPitch,
                      uint32_t key, uint32_t colour, uint32_t opacity,
                      const YRdrBltFlipFn* table, uint32_t flags);
int32_t YRdrBltFlip32(int32_t pixelStep, int32_t rowStep, int32_t width, int32_t height,
                      uint8_t* dst, const uint8_t* src, uint32_t dstPitch, uint32_t srcPitch,
                      uint32_t key, uint32_t colour, uint32_t opacity,
                      const YRdrBltFlipFn* table, uint32_t flags);

// The named kernels, one source file each. Suffixes: ck colour key, cf colour
// fill, tn tint, op opacity, ad add, sb subtract, oh / ol fixed high / low
// opacity; the flip kernels end in _ (plain) and _ck.
// BEGIN kernels (written by tools/gen_render_kernels.py)
YRdrBltFastKernel YRdrBltFast8_ck;
YRdrBltFastKernel YRdrBltFast8_ck_cf;
YRdrBltFastKernel YRdrBltFast8_tn;
YRdrBltFastKernel YRdrBltFast8_ck_tn;
YRdrBltFastKernel YRdrBltFast8_op;
YRdrBltFastKernel YRdrBltFast8_ck_op;
YRdrBltFastKernel YRdrBltFast8_ad;
YRdrBltFastKernel YRdrBltFast8_ck_ad;
YRdrBltFastKernel YRdrBltFast8_sb;
YRdrBltFastKernel YRdrBltFast8_ck_sb;
YRdrBltFastKernel YRdrBltFast8_oh;
YRdrBltFastKernel YRdrBltFast8_ck_oh;
YRdrBltFastKernel YRdrBltFast8_ol;
YRdrBltFastKernel YRdrBltFast8_ck_ol;
YRdrBltFastKernel YRdrBltFast12_ck;
YRdrBltFastKernel YRdrBltFast12_ck_cf;
YRdrBltFastKernel YRdrBltFast12_tn;
YRdrBltFastKernel YRdrBltFast12_ck_tn;
YRdrBltFastKernel YRdrBltFast12_op;
YRdrBltFastKernel YRdrBltFast12_ck_op;
YRdrBltFastKernel YRdrBltFast12_ad;
YRdrBltFastKernel YRdrBltFast12_ck_ad;
YRdrBltFastKernel YRdrBltFast12_sb;
YRdrBltFastKernel YRdrBltFast12_ck_sb;
YRdrBltFastKernel YRdrBltFast12_oh;
YRdrBltFastKernel YRdrBltFast12_ck_oh;
YRdrBltFastKernel YRdrBltFast12_ol;
YRdrBltFastKernel YRdrBltFast12_ck_ol;
YRdrBltFastKernel YRdrBltFast16_ck;
YRdrBltFastKernel YRdrBltFast16_ck_cf;
YRdrBltFastKernel YRdrBltFast16_tn;
YRdrBltFastKernel YRdrBltFast16_ck_tn;
YRdrBltFastKernel YRdrBltFast16_op;
YRdrBltFastKernel YRdrBltFast16_ck_op;
YRdrBltFastKernel YRdrBltFast16_ad;
YRdrBltFastKernel YRdrBltFast16_ck_ad;
YRdrBltFastKernel YRdrBltFast16_sb;
YRdrBltFastKernel YRdrBltFast16_ck_sb;
YRdrBltFastKernel YRdrBltFast16_oh;
YRdrBltFastKernel YRdrBltFast16_ck_oh;
YRdrBltFastKernel YRdrBltFast16_ol;
YRdrBltFastKernel YRdrBltFast16_ck_ol;
YRdrBltFastKernel YRdrBltFast32_ck;
YRdrBltFastKernel YRdrBltFast32_ck_cf;
YRdrBltFastKernel YRdrBltFast32_tn;
YRdrBltFastKernel YRdrBltFast32_ck_tn;
YRdrBltFastKernel YRdrBltFast32_op;
YRdrBltFastKernel YRdrBltFast32_ck_op;
YRdrBltFastKernel YRdrBltFast32_ad;
YRdrBltFastKernel YRdrBltFast32_ck_ad;
YRdrBltFastKernel YRdrBltFast32_sb;
YRdrBltFastKernel YRdrBltFast32_ck_sb;
YRdrBltFastKernel YRdrBltFast32_oh;
YRdrBltFastKernel YRdrBltFast32_ck_oh;
YRdrBltFastKernel YRdrBltFast32_ol;
YRdrBltFastKernel YRdrBltFast32_ck_ol;
YRdrBltFlipKernel YRdrBltFlip8_;
YRdrBltFlipKernel YRdrBltFlip8_ck;
YRdrBltFlipKernel YRdrBltFlip12_;
YRdrBltFlipKernel YRdrBltFlip12_ck;
YRdrBltFlipKernel YRdrBltFlip16_;
YRdrBltFlipKernel YRdrBltFlip16_ck;
YRdrBltFlipKernel YRdrBltFlip32_;
YRdrBltFlipKernel YRdrBltFlip32_ck;
// END kernels
