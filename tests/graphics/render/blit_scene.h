// Test fixtures for the blit kernels: a source and a destination buffer of
// random pixels with the colour key scattered through the source, placed at a
// chosen alignment and pitch, and a reference copy of the destination that
// the per-pixel model of blit_reference.h draws into.
#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/graphics/render/blit_reference.h"

namespace blitref {

struct Buffer {
  std::vector<uint32_t> words;  // 4-byte aligned storage
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
};

struct Scene {
  int depth = 0, bytes = 0;
  int w = 0, h = 0;
  size_t srcPitch = 0, dstPitch = 0;
  size_t srcOffset = 0, dstOffset = 0;  // bytes from the aligned buffer start
  Buffer src, dst, ref;
  uint32_t key = 0;

  uint8_t* Src() { return src.Bytes() + srcOffset; }
  uint8_t* Dst() { return dst.Bytes() + dstOffset; }
  uint8_t* Ref() { return ref.Bytes() + dstOffset; }
  // Describes the first difference between dst and ref, or "" when equal.
  std::string Mismatch();
};

// Random pixel of a depth, every bit random (at 12 and 32 bits also the bits
// that carry no channel).
uint32_t RandomPixel(int depth, std::mt19937& rng);
// A colour argument as the callers pack it: only channel bits; for tint each
// channel halved. At 8 bits sometimes above 255, which add and subtract see.
uint32_t RandomColour(int depth, bool tint, std::mt19937& rng);

// srcPixels/dstPixels: the rectangle's first pixel this many pixels past an
// aligned address; oddPitch: pitches 2 past a multiple of 4 (12 and 16 bits).
Scene MakeScene(int depth, int w, int h, int srcPixels, int dstPixels, bool oddPitch,
                std::mt19937& rng);
// A source rectangle of sw x sh pixels with a margin of one pixel round it
// (pitch sw + 3) and a destination of w x h.
Scene MakeFlipScene(int depth, int sw, int sh, int w, int h, std::mt19937& rng);

}  // namespace blitref
