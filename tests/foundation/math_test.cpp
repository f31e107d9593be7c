/*
 * Checks fixed-point math where a turn is 4096 angle units, sines are 16.16 values from a table
 * built with 3.14 for pi, and matrices are 16 int32_t values in 20.12 with 4096 as one. Before
 * Init the trig and rotation calls answer zero, so the fixture calls Init first; the static
 * helpers for identity, translation, products, inverse, square root, Abs and float bits need no
 * instance. The seeded generator is checked for fixed outputs and for replay.
 */
#include "foundation/ymod_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

class MathTest : public ::testing::Test {
 protected:
  void SetUp() override { math.Init(); }
  ClassYMath math;
};

TEST(MathBeforeInit, AnswersZero) {
  ClassYMath m;
  EXPECT_EQ(0, m.Sin(1024));
  EXPECT_EQ(0, m.Cos(0));
  EXPECT_EQ(0, m.Tan(512));
  int32_t r[16];
  ClassYMath::MatrixLoadIdentity(r);
  m.MatrixSetRotate(100, 200, 300, r);
  EXPECT_EQ(0, r[0]);
  EXPECT_EQ(4096, r[15]);
}

TEST_F(MathTest, SourceTableIsTheDoublePrecisionFormula) {
  // The loop stops before 1023 because the formula there floors to 65535; the last entry is pinned
  // as exactly 65536 below.
  for (int i = 0; i < 1023; ++i)
    ASSERT_EQ(static_cast<int32_t>(std::floor(65536.0 * std::sin(i * 3.14 / 2048.0))), ymathtable[i]) << i;
  EXPECT_EQ(100, ymathtable[1]);
  EXPECT_EQ(46322, ymathtable[512]);
  EXPECT_EQ(65534, ymathtable[1020]);
  EXPECT_EQ(65536, ymathtable[1023]);
}

TEST_F(MathTest, SineAndCosineVectors) {
  struct Case {
    uint32_t angle;
    int32_t sin;
  } sines[] = {{0, 0}, {1024, 65536}, {3072, -65536}, {4096, 0}, {512, 46322}, {1023, 65536}, {2047, 0}};
  for (const Case& c : sines) EXPECT_EQ(c.sin, math.Sin(c.angle)) << c.angle;
  EXPECT_EQ(65536, math.Cos(0));
  // Cos(a) equals Sin(a + 1024), so Cos(512) is Sin(1536), pinned at 46251 rather than Sin(512)'s
  // 46322.
  EXPECT_EQ(46251, math.Cos(512));
  // Every angle in a turn is checked for the whole-turn repeat, the half-turn sign flip and the
  // quarter-turn shift between Sin and Cos.
  for (uint32_t a = 0; a < 4096; ++a) {
    ASSERT_EQ(math.Sin(a), math.Sin(a + 4096 * 3));
    ASSERT_EQ(-math.Sin(a), math.Sin(a + 2048)) << a;
    ASSERT_EQ(math.Sin(a + 1024), math.Cos(a)) << a;
  }
}

TEST_F(MathTest, TangentAndCotangent) {
  // A quarter turn, where the tangent is undefined, answers -1, and so does Cotan(0).
  EXPECT_EQ(-1, math.Tan(1024));
  EXPECT_EQ(65640, math.Tan(512));
  EXPECT_EQ(-1, math.Cotan(0));
  EXPECT_EQ(0, math.Tan(0));
}

TEST_F(MathTest, RandomVectorsAndRange) {
  math.SetRandSeed(0);
  EXPECT_EQ(0x9B7004DFu, math.Rand());
  EXPECT_EQ(0x3039D8EBu, math.GetRandSeed());
  uint32_t seed = math.GetRandSeed();
  EXPECT_EQ(5, math.Rand(5, 5));
  EXPECT_EQ(7, math.Rand(7, 3));
  EXPECT_EQ(seed, math.GetRandSeed()) << "empty ranges take no step";
  for (int i = 0; i < 1000; ++i) {
    int32_t v = math.Rand(-3, 4);
    ASSERT_GE(v, -3);
    ASSERT_LE(v, 4);
  }
  // The full range adds the raw value to min.
  math.SetRandSeed(0);
  // Worked: INT32_MIN plus the raw 0x9B7004DF wraps to 0x1B7004DF.
  EXPECT_EQ(static_cast<int32_t>(0x9B7004DFu + 0x80000000u), math.Rand(INT32_MIN, INT32_MAX));
  // Replays from a stored seed.
  math.SetRandSeed(1234);
  uint32_t a = math.Rand(), b = math.Rand();
  math.SetRandSeed(1234);
  EXPECT_EQ(a, math.Rand());
  EXPECT_EQ(b, math.Rand());
}

TEST_F(MathTest, IntSqrtIsFloorSqrt) {
  EXPECT_EQ(0, ClassYMath::IntSqrt(0));
  EXPECT_EQ(0, ClassYMath::IntSqrt(-7));
  EXPECT_EQ(3, ClassYMath::IntSqrt(15));
  EXPECT_EQ(4, ClassYMath::IntSqrt(16));
  // 46340 squared is 2147395600, below INT32_MAX, while 46341 squared is past it.
  EXPECT_EQ(46340, ClassYMath::IntSqrt(INT32_MAX));
  for (int32_t n = 1; n < 70000; ++n) {
    int32_t r = ClassYMath::IntSqrt(n);
    ASSERT_TRUE(int64_t(r) * r <= n && int64_t(r + 1) * (r + 1) > n) << n;
  }
  // Keeping r below 46341 keeps r * r inside int32_t.
  for (int32_t r = 2; r < 46341; r += 97) {
    ASSERT_EQ(r, ClassYMath::IntSqrt(r * r));
    ASSERT_EQ(r - 1, ClassYMath::IntSqrt(r * r - 1));
  }
}

TEST_F(MathTest, AbsKeepsTheMostNegative) {
  EXPECT_EQ(5, ClassYMath::Abs(-5));
  // INT32_MIN has no positive counterpart in int32_t, and the test expects it back unchanged.
  EXPECT_EQ(INT32_MIN, ClassYMath::Abs(INT32_MIN));
}

TEST_F(MathTest, MatrixIdentityAndTranslate) {
  int32_t a[16], b[16];
  ClassYMath::MatrixLoadIdentity(a);
  ClassYMath::MatrixLoadIdentity(b);
  ClassYMath::MatrixMultiply(a, b);
  // i % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal, which must stay 4096 after identity
  // times identity.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(i % 5 == 0 ? 4096 : 0, a[i]) << i;
  ClassYMath::MatrixSetTranslate(1, 2, 3, a);
  EXPECT_EQ(1, a[12]);
  EXPECT_EQ(3, a[14]);
  EXPECT_EQ(4096, a[0]);
}

// The rotation elements against the same trigonometry in double precision
// (the table uses 3.14 for pi, so the angles are scaled the same way).
TEST_F(MathTest, RotationMatchesDoubleReference) {
  const uint16_t ax = 300, ay = 700, az = 1500;
  int32_t m[16];
  ClassYMath::MatrixLoadIdentity(m);
  math.MatrixSetRotate(ax, ay, az, m);
  auto s = [&](uint16_t a) { return math.Sin(a) / 65536.0; };
  auto c = [&](uint16_t a) { return math.Cos(a) / 65536.0; };
  double cx = c(ax), sx = s(ax), cy = c(ay), sy = s(ay), cz = c(az), sz = s(az);
  double want[11] = {cz * cy, cy * sz, -sy, 0, cz * sx * sy - sz * cx, cz * cx + sz * sx * sy, sx * cy, 0,
                     sz * sx + cx * sy * cz, sz * cx * sy - cz * sx, cy * cx};
  // Elements 3 and 7 are zero in the reference and skipped; the rest must be within 4 of 4096,
  // about 0.1 %.
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(want[i] * 4096.0, m[i], 4.0) << i;
}

// MatrixReverse undoes a rigid transform within the rounding of 20.12, and
// large translations do not wrap inside the products.
TEST_F(MathTest, ReverseUndoesARigidTransform) {
  int32_t m[16];
  ClassYMath::MatrixLoadIdentity(m);
  math.MatrixSetRotate(300, 700, 1500, m);
  ClassYMath::MatrixSetTranslate(2000000, -1500000, 300000, m);
  int32_t inv[16];
  std::memcpy(inv, m, sizeof m);
  ClassYMath::MatrixReverse(inv);
  int32_t prod[16];
  std::memcpy(prod, m, sizeof m);
  ClassYMath::MatrixMultiply(prod, inv);  // prod = inv x m
  // Worked: rotation elements may be off by about 49 units and translation elements by 30000, 1.2
  // % of 2500000.
  for (int i = 0; i < 16; ++i) {
    double want = i % 5 == 0 ? 4096 : 0;
    // The 2.14 table values carry about 0.3 % of truncation error.
    EXPECT_NEAR(want, prod[i], i >= 12 ? 2500000 * 0.012 : 4096 * 0.012) << i;
  }
}

// Deliberately 64-bit: a 20.12 product of a translation past 2^19 wraps in
// 32 bits and would throw a far object to the wrong side of the world.
TEST_F(MathTest, DeliberateMatrixProductsIn64BitsKeepLargeTranslations) {
  int32_t a[16], b[16];
  ClassYMath::MatrixLoadIdentity(a);
  a[0] = a[5] = a[10] = 8192;  // scale 2
  ClassYMath::MatrixLoadIdentity(b);
  ClassYMath::MatrixSetTranslate(2000000, -1500000, 300000, b);
  ClassYMath::MatrixMultiply(a, b);  // a = b x a: the translation scaled by 2
  EXPECT_EQ(4000000, a[12]);
  EXPECT_EQ(-3000000, a[13]);
  EXPECT_EQ(600000, a[14]);
}

TEST_F(MathTest, SetRotateSingleAxis) {
  int32_t m[16];
  ClassYMath::MatrixLoadIdentity(m);
  math.MatrixSetRotate(0, 0, 1024, m);  // a quarter turn about z
  // The quarter turn puts cosine 0 on the x and y diagonal, sine 4096 in element 1 and -4096 in
  // element 4, while element 10, the z axis, stays 4096.
  EXPECT_EQ(0, m[0]);
  EXPECT_EQ(4096, m[1]);
  EXPECT_EQ(-4096, m[4]);
  EXPECT_EQ(0, m[5]);
  EXPECT_EQ(4096, m[10]);
}

// Copying through memcpy reads a float's bits without breaking aliasing rules.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

TEST(MathFloat, FloatToFixed) {
  // The input is raw float bits plus a count of fraction bits: 1.5 with 16 gives 1.5 * 65536 =
  // 98304; values too large, infinity included, saturate to plus or minus 0x7FFFFFFF, and NaN
  // gives 0.
  EXPECT_EQ(98304, ClassYMath::FloatToFixed(Bits(1.5f), 16));
  EXPECT_EQ(-2048, ClassYMath::FloatToFixed(Bits(-0.5f), 12));
  EXPECT_EQ(0x7FFFFFFF, ClassYMath::FloatToFixed(Bits(1.0e10f), 16));
  EXPECT_EQ(-0x7FFFFFFF, ClassYMath::FloatToFixed(Bits(-1.0e10f), 16));
  EXPECT_EQ(0, ClassYMath::FloatToFixed(0x7FC00000u, 16));  // NaN
  EXPECT_EQ(0x7FFFFFFF, ClassYMath::FloatToFixed(0x7F800000u, 16));
  EXPECT_EQ(0, ClassYMath::FloatToFixed(Bits(0.0f), 16));
  for (float f : {3.25f, -100.125f, 0.0078125f, 12345.5f})
    EXPECT_EQ(static_cast<int32_t>(f * 4096), ClassYMath::FloatToFixed(Bits(f), 12)) << f;
}

TEST(MathFloat, FixedToFloat) {
  EXPECT_EQ(Bits(1.0f), ClassYMath::FixedToFloat(65536, 16));
  EXPECT_EQ(Bits(-1.5f), ClassYMath::FixedToFloat(-98304, 16));
  EXPECT_EQ(0u, ClassYMath::FixedToFloat(0, 16));
  EXPECT_EQ(Bits(-2147483648.0f), ClassYMath::FixedToFloat(INT32_MIN, 0));
  for (int32_t v : {1, 3, -7, 4096, 123456, -999999})
    EXPECT_EQ(Bits(static_cast<float>(v) / 4096.0f), ClassYMath::FixedToFloat(v, 12)) << v;
}

}  // namespace
