// ClassYMath: table trigonometry (4096 units a turn, 16.16 results), 20.12
// matrices, integer square root, float/fixed conversion and the engine's one
// seeded random generator. One instance lives in the application (YCD.math).
#pragma once
#include <cstdint>

class ClassYMath {
 public:
  ClassYMath();
  ~ClassYMath();
  ClassYMath(const ClassYMath&) = delete;
  ClassYMath& operator=(const ClassYMath&) = delete;

  void Init();  // builds the table and seeds from the real clock

  int32_t Sin(uint32_t angle) const { return sineTable ? sineTable[angle & 0xFFF] : 0; }
  int32_t Cos(uint32_t angle) const { return cosineTable ? cosineTable[angle & 0xFFF] : 0; }
  int32_t Tan(uint32_t angle) const;
  int32_t Cotan(uint32_t angle) const;

  uint32_t Rand();
  int32_t Rand(int32_t min, int32_t max);
  void SetRandSeed(uint32_t seed) { randomState = seed; }
  uint32_t GetRandSeed() const { return randomState; }

  static int32_t Abs(int32_t v) { return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v; }
  static int32_t IntSqrt(int32_t n);

  static void MatrixLoadIdentity(int32_t m[16]);
  static void MatrixSetTranslate(int32_t x, int32_t y, int32_t z, int32_t m[16]);
  void MatrixSetRotate(uint16_t ax, uint16_t ay, uint16_t az, int32_t m[16]) const;
  static void MatrixMultiply(int32_t a[16], const int32_t b[16]);  // a = b x a
  static void MatrixReverse(int32_t m[16]);

  static int32_t FloatToFixed(uint32_t floatBits, int32_t fractionBits);
  static uint32_t FixedToFloat(int32_t value, int32_t fractionBits);

  int32_t* sineTable;    // 5120 entries; null before Init
  int32_t* cosineTable;  // sineTable + 1024
  uint32_t randomState;
};

// Quarter-wave source of the table: floor(65536 * sin(i * 3.14 / 2048)), last entry 65536.
extern const int32_t ymathtable[1024];
extern const uint32_t yarv_rndseed_mod[16];
extern const uint32_t yarv_rndget_mod[16];
