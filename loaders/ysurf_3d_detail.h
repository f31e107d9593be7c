// Private helpers of the 3D model and its three readers: unaligned word
// access to vertex blocks and batches, the fixed-point conversions the
// readers share, and wrapping arithmetic where the model works in 32 bits.
#pragma once
#include <cstdint>
#include <cstring>

#include "foundation/ymod_math.h"
#include "loaders/yldr_base.h"
#include "loaders/ysurf_3d.h"

namespace y3d_detail {

inline int32_t LoadI32(const void* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline uint32_t LoadU32(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void StoreI32(void* p, int32_t v) { std::memcpy(p, &v, sizeof v); }
inline void StoreU32(void* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }
inline uint16_t LoadU16(const void* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Little-endian words of a file, whatever the machine.
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Two's-complement wrap of a 64-bit value into 32 bits: what 32-bit
// arithmetic gives, without signed overflow.
inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapNeg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

// a >> n rounding down (an arithmetic shift), for any n >= 0.
inline int64_t Asr(int64_t a, int n) { return n >= 63 ? (a < 0 ? -1 : 0) : a >> n; }

// (a x b) >> 12 of a matrix element and a coordinate, in 64 bits.
inline int64_t MulShift12(int32_t a, int32_t b) { return (static_cast<int64_t>(a) * b) >> 12; }

// The value shifted right (shift > 0, arithmetic) or left (shift < 0,
// wrapping, 0 once the shift passes 31): the readers' scale shift.
inline int32_t ShiftScale(int32_t v, int32_t shift) {
  if (shift >= 0) return static_cast<int32_t>(Asr(v, shift > 31 ? 31 : shift));
  return -shift > 31 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(v) << -shift);
}

// A file coordinate (IEEE single bits) in 20.12 with the rounding nudges of
// the model readers (a value just under a whole number of 4096ths is lifted
// onto it, one just over is lowered), then shifted to 6 + scaleShift
// fraction bits.
inline int32_t ModelCoordinate(uint32_t floatBits, int8_t scaleShift) {
  uint32_t v = static_cast<uint32_t>(ClassYMath::FloatToFixed(floatBits, 12));
  if ((v & 0xFFF) == 0xFFF) v += 1;
  if ((v & 0xFFF) == 0x001) v -= 1;
  return ShiftScale(static_cast<int32_t>(v), 6 - scaleShift);
}

// A 16.16 texture coordinate with the same nudges on 65536ths.
inline int32_t NudgeTexel(uint32_t v) {
  if ((v & 0xFFFF) == 0xFFFF)
    v += 1;
  else if ((v & 0xFFFF) == 0x0001)
    v -= 1;
  return static_cast<int32_t>(v);
}

// Hands each run of consecutive face indices (each one more than the one
// before) among the n given to the colour callback as one batch of the
// colour, from the run's first index plus first. 0, or the callback's
// result. n is at most 512.
inline uint32_t StreamColourRuns(Y3DSurface* surface, YLDR_3DCALLBACKINFO* info, const uint16_t* faces, uint32_t n,
                                 uint32_t first, uint32_t colour) {
  uint32_t colours[512];
  for (uint32_t i = 0; i < n && i < 512; ++i) colours[i] = colour;
  for (uint32_t i = 0; i < n;) {
    uint32_t length = 1;
    while (i + length < n && faces[i + length] == faces[i] + length) ++length;
    info->colorIndex = first + faces[i];
    info->data = colours;
    info->dataSize = length * 4;
    if (uint32_t result = surface->LdrOnColorStream(info)) return result;
    i += length;
  }
  return YLDR_OK;
}

}  // namespace y3d_detail
