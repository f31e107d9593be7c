// A slow, independent per-pixel model of the blit effects, written from the
// per-depth channel arithmetic: every channel is taken out of its bit field,
// computed as a plain integer and put back. It shares no code with the
// kernels, so a pair-arithmetic or mask error in them shows up as a mismatch.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace blitref {

struct Layout {
  int depth;
  int bytes;     // bytes per pixel
  int scale;     // weight scale in bits: opacity weight is o >> (8 - scale)
  int channels;  // 0 at 8 bits (palette indices)
  int shift[3];  // red, green, blue
  int bits[3];
};
const Layout& LayoutOf(int depth);

// Pixels in memory, little-endian, assembled byte by byte.
uint32_t Read(const uint8_t* p, int bytes);
void Write(uint8_t* p, int bytes, uint32_t v);

// The new destination pixel for source s over destination d, or false when
// the pixel is left alone. Pipeline: the general effect of flags f (1, 2, 4,
// 6, 8, 16, 32; 64 and 128 already turned into 8).
bool Pipeline(int depth, uint32_t f, uint32_t s, uint32_t d, uint32_t key, uint32_t colour,
              uint32_t opacity, uint32_t* out);
// The fixed opacities: per channel s - floor(s / 2^k) + floor(d / 2^k) (high)
// or d - floor(d / 2^k) + floor(s / 2^k) (low).
bool Fixed(int depth, bool high, bool keyed, uint32_t s, uint32_t d, uint32_t key, uint32_t opacity,
           uint32_t* out);
// What the kernel in table slot `slot` does.
bool Slot(int depth, uint32_t slot, uint32_t s, uint32_t d, uint32_t key, uint32_t colour,
          uint32_t opacity, uint32_t* out);
// What a dispatcher does with flags f: the slot's kernel where the table has
// one, else the pipeline (fixed opacities turned into 8).
bool Dispatched(int depth, bool withTable, uint32_t f, uint32_t s, uint32_t d, uint32_t key,
                uint32_t colour, uint32_t opacity, uint32_t* out);
// Slots that hold a kernel in every depth's unrotated list.
const std::vector<uint32_t>& KernelSlots();

using PixelRule = std::function<bool(uint32_t s, uint32_t d, uint32_t* out)>;

// Applies rule to every pixel of a w x h rectangle; src_of(i, j) is the byte
// offset of the source pixel that lands on destination (i, j).
void Rect(int depth, int w, int h, uint8_t* dst, size_t dstPitch, const uint8_t* src,
          const std::function<ptrdiff_t(int i, int j)>& srcOffset, const PixelRule& rule);

}  // namespace blitref
