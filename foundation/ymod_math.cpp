/*
 * Fixed-point math helpers. Init builds a sine table from the quarter wave in ymathtable and seeds
 * the random state from the timer; Tan and Cotan return 0 until it has run. Matrices are 4x4 with
 * 12 fraction bits (4096 is 1.0) and keep their translation in elements 12 to 14. FloatToFixed and
 * FixedToFloat convert single-precision bit patterns.
 */
#include "foundation/ymod_math.h"

#include "foundation/ymod_memory.h"
#include "foundation/ymod_vtimer.h"

const uint32_t yarv_rndseed_mod[16] = {
    0x0923AB23, 0xDF920D20, 0x03485921, 0xDF230AAD, 0xDAAF239B, 0xEBA13DAF, 0xCE238D01, 0x01592DDE,
    0xCC2309DE, 0xDE395056, 0x205DFAB2, 0x19681549, 0xDBAFF941, 0xAB8DF12C, 0xCD059DD3, 0xFF185FAB};

const uint32_t yarv_rndget_mod[16] = {
    0xA7B93291, 0x0389AF83, 0x4CD923AA, 0x823AF340, 0xDF923800, 0xEF7FAB92, 0x923ACDFA, 0xA7239AA3,
    0x93401034, 0xAB49DC34, 0x9106BD8F, 0x0239F1CB, 0xD01750DD, 0x0923D01E, 0x304DC09F, 0x1204FF31};

namespace {

constexpr int kTableSize = 5120;

// Fixed-point product of two values with the given fraction bits. The
// 64-bit intermediate keeps large translations from wrapping.
inline int32_t FixMul(int32_t u, int32_t v, int shift) {
  return static_cast<int32_t>((static_cast<int64_t>(u) * v) >> shift);
}

}  // namespace

ClassYMath::ClassYMath() : sineTable(nullptr), cosineTable(nullptr), randomState(0) {}

// Only sineTable is freed, because cosineTable points into the same block.
ClassYMath::~ClassYMath() { ClassYMemory::DeAlloc(sineTable); }

// Entries are the quarter wave, its mirror, the negated half, then the first quarter again, so
// cosineTable = sineTable + 1024 stays inside the table for indexes up to 4095. A failed
// allocation leaves both pointers null.
void ClassYMath::Init() {
  ClassYMemory::DeAlloc(sineTable);
  sineTable = static_cast<int32_t*>(ClassYMemory::Alloc(kTableSize * sizeof(int32_t)));
  cosineTable = nullptr;
  if (sineTable == nullptr) return;
  for (int i = 0; i < 1024; ++i) {
    sineTable[i] = ymathtable[i];
    sineTable[1024 + i] = ymathtable[1023 - i];
    sineTable[4096 + i] = ymathtable[i];
  }
  for (int i = 2048; i < 4096; ++i) sineTable[i] = -sineTable[i - 2048];
  cosineTable = sineTable + 1024;
  randomState = ClassYRTimer::Count();
}

int32_t ClassYMath::Tan(uint32_t angle) const {
  if (!sineTable) return 0;
  // The quotient S * 2^14 / (C / 4) carries 16 fraction bits; the unsigned cast keeps the shift of
  // a negative sine defined.
  int32_t c = Cos(angle) >> 2;
  if (c == 0) return -1;
  return static_cast<int32_t>(static_cast<uint32_t>(Sin(angle)) << 14) / c;
}

int32_t ClassYMath::Cotan(uint32_t angle) const {
  if (!sineTable) return 0;
  int32_t s = Sin(angle) >> 2;
  if (s == 0) return -1;
  return static_cast<int32_t>(static_cast<uint32_t>(Cos(angle)) << 14) / s;
}

uint32_t ClassYMath::Rand() {
  // An LCG steps the high half; its low four bits pick the table entries that scramble the low
  // half and the output.
  uint32_t hi = randomState >> 16;
  hi = (hi * 1103515245u + 12345u) & 0xFFFF;
  uint32_t k = hi & 15;
  uint32_t lo = randomState & 0xFFFF;
  lo = ((lo ^ yarv_rndseed_mod[k]) * 23743u + 193u) & 0xFFFF;
  randomState = hi << 16 | lo;
  return randomState ^ yarv_rndget_mod[k];
}

int32_t ClassYMath::Rand(int32_t min, int32_t max) {
  if (min >= max) return min;
  // With min -3 and max 3, range is 7 and offsets run 0 to 6; only the full int32 span wraps range
  // to 0, and then r is used whole.
  uint32_t range = static_cast<uint32_t>(max) - static_cast<uint32_t>(min) + 1u;
  uint32_t r = Rand();
  uint32_t offset = range == 0 ? r : r % range;
  return static_cast<int32_t>(static_cast<uint32_t>(min) + offset);
}

int32_t ClassYMath::IntSqrt(int32_t n) {
  if (n <= 0) return 0;
  // Bisection on the root over [0, 46341): the largest r with r * r <= n.
  uint32_t lo = 0, hi = 46341;
  // Keeps lo * lo <= n < hi * hi; for n = 10 it ends with lo 3.
  while (hi - lo > 1) {
    uint32_t mid = (lo + hi) / 2;
    if (static_cast<uint64_t>(mid) * mid <= static_cast<uint64_t>(n))
      lo = mid;
    else
      hi = mid;
  }
  return static_cast<int32_t>(lo);
}

void ClassYMath::MatrixLoadIdentity(int32_t m[16]) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 4096 : 0;
}

void ClassYMath::MatrixSetTranslate(int32_t x, int32_t y, int32_t z, int32_t m[16]) {
  m[12] = x;
  m[13] = y;
  m[14] = z;
}

void ClassYMath::MatrixSetRotate(uint16_t ax, uint16_t ay, uint16_t az, int32_t m[16]) const {
  // 2.14 sines and cosines; products of two are shifted by 16 into 20.12.
  int32_t cx = Cos(ax) >> 2, sx = Sin(ax) >> 2;
  int32_t cy = Cos(ay) >> 2, sy = Sin(ay) >> 2;
  int32_t cz = Cos(az) >> 2, sz = Sin(az) >> 2;
  // Fills only the 3x3 part; elements 3, 7, 11 and 12 to 15 keep their values. Each mul of two
  // 2.14 values yields 12 fraction bits.
  int32_t p = (cx * sy) >> 14;
  int32_t q = (sx * sy) >> 14;
  auto mul = [](int32_t u, int32_t v) { return (u * v) >> 16; };
  m[0] = mul(cz, cy);
  m[1] = mul(cy, sz);
  m[2] = -sy >> 2;
  m[4] = mul(cz, q) - mul(sz, cx);
  m[5] = mul(cz, cx) + mul(sz, q);
  m[6] = mul(sx, cy);
  m[8] = mul(sz, sx) + mul(p, cz);
  m[9] = mul(sz, p) - mul(cz, sx);
  m[10] = mul(cy, cx);
}

void ClassYMath::MatrixMultiply(int32_t a[16], const int32_t b[16]) {
  int32_t A[16];
  for (int i = 0; i < 16; ++i) A[i] = a[i];
  // The sums wrap at 32 bits as the matrix's elements do (a translation near
  // the end of the range must not overflow a signed addition).
  auto wrap = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); };
  // Row r of the result is b's row r applied to the rows of the copied a, so b's transform comes
  // first; the copy lets a be overwritten while it is still read.
  for (int r = 0; r < 3; ++r)
    for (int j = 0; j < 3; ++j)
      a[4 * r + j] = wrap(int64_t{FixMul(b[4 * r], A[j], 12)} + FixMul(b[4 * r + 1], A[4 + j], 12) +
                          FixMul(b[4 * r + 2], A[8 + j], 12));
  for (int j = 0; j < 3; ++j)
    a[12 + j] = wrap(int64_t{FixMul(b[12], A[j], 12)} + FixMul(b[13], A[4 + j], 12) + FixMul(b[14], A[8 + j], 12) +
                     A[12 + j]);
  a[3] = a[7] = a[11] = 0;
  a[15] = 4096;
}

// Transposes the rotation and rotates the negated translation by that transpose, which undoes m
// when its 3x3 part is a pure rotation.
void ClassYMath::MatrixReverse(int32_t m[16]) {
  int32_t t[3] = {m[12], m[13], m[14]};
  auto swap = [&](int i, int j) {
    int32_t v = m[i];
    m[i] = m[j];
    m[j] = v;
  };
  swap(1, 4);
  swap(2, 8);
  swap(6, 9);
  m[12] = m[13] = m[14] = 0;
  int32_t T[16];
  MatrixLoadIdentity(T);
  for (int i = 0; i < 3; ++i) T[12 + i] = static_cast<int32_t>(0u - static_cast<uint32_t>(t[i]));  // -t, wrapping
  MatrixMultiply(m, T);
}

int32_t ClassYMath::FloatToFixed(uint32_t bits, int32_t fractionBits) {
  uint32_t e = (bits >> 23) & 0xFF;
  bool negative = (bits >> 31) != 0;
  uint32_t m = (bits & 0x7FFFFF) | 0x800000;
  if (e == 255) {
    if ((bits & 0x7FFFFF) != 0) return 0;  // NaN
    return negative ? -0x7FFFFFFF : 0x7FFFFFFF;
  }
  // 150 is the bias 127 plus 23 mantissa bits. 1.0f (0x3F800000) with 12 fraction bits gives s =
  // -11 and 0x800000 >> 11 = 4096. Below -31 the shift would reach 32 bits; above 7 the mantissa
  // would reach the sign bit.
  int32_t s = fractionBits + static_cast<int32_t>(e) - 150;
  if (s < -31) return 0;
  if (s > 7) return negative ? -0x7FFFFFFF : 0x7FFFFFFF;
  uint32_t magnitude = s >= 0 ? m << s : m >> -s;
  return negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
}

uint32_t ClassYMath::FixedToFloat(int32_t value, int32_t fractionBits) {
  if (value == 0) return 0;
  uint32_t sign = value < 0 ? 1u : 0u;
  uint32_t magnitude = sign ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // Normalizes the top set bit to bit 31, then keeps the top 24 bits and drops the implicit one.
  // For 4096 with 12 fraction bits, e falls from 19 to 0, giving 0x3F800000, which is 1.0f.
  int32_t e = 31 - fractionBits;
  while ((magnitude & 0x80000000u) == 0) {
    magnitude <<= 1;
    --e;
  }
  uint32_t mantissa = magnitude >> 8;
  return sign << 31 | static_cast<uint32_t>(e + 127) << 23 | (mantissa - 0x800000);
}
