// Span kernels against a slow reference that computes every pixel on its own:
// the texture position from the row formulas in exact 64-bit arithmetic (no
// incremental stepping), the wrap as a floor modulo, and the effects channel
// by channel. Also fast against general forms on square power-of-two sources,
// the worked values, and the guards that keep bad spans inside the buffers.
// Every buffer is sized exactly, so ASan sees any read or write past it.
#include "graphics/render/yxspan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

struct Format {
  uint8_t bpp;
  uint8_t videoType;
  const char* name;
};

constexpr Format kFormats[] = {{8, 1, "Index8"},   {16, 2, "Rgb444"},   {16, 3, "Rgb555"},
                               {16, 4, "Rgb565"},  {24, 5, "Rgb888x24"}, {32, 6, "Rgb888x32"}};
constexpr Format kIndex8 = kFormats[0];
constexpr Format kRgb565 = kFormats[3];
constexpr Format kRgb32 = kFormats[5];

size_t Bytes(const Format& f) { return f.bpp / 8u; }

uint32_t Load(const std::vector<uint8_t>& buf, size_t index, const Format& f) {
  uint32_t v = 0;
  for (size_t b = 0; b < Bytes(f); ++b) v |= uint32_t(buf[index * Bytes(f) + b]) << (8 * b);
  return v;
}

void Store(std::vector<uint8_t>& buf, size_t index, const Format& f, uint32_t v) {
  for (size_t b = 0; b < Bytes(f); ++b) buf[index * Bytes(f) + b] = uint8_t(v >> (8 * b));
}

// Deterministic and cheap enough to fill 1024 x 1024 sources under qemu.
class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(seed * 2654435761u + 1) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  int64_t In(int64_t lo, int64_t hi) {  // inclusive
    return lo + int64_t(((uint64_t(Next()) << 32) | Next()) % uint64_t(hi - lo + 1));
  }
  bool OneIn(uint32_t n) { return Next() % n == 0; }

 private:
  uint32_t s_;
};

// ---------------------------------------------------------------------------
// Pixel layouts and the effect arithmetic, channel by channel.

struct Chan {
  int pos, bits;
  uint32_t Max() const { return (1u << bits) - 1; }
};

std::array<Chan, 3> Channels(const Format& f) {
  switch (f.videoType) {
    case 2: return {{{8, 4}, {4, 4}, {0, 4}}};
    case 3: return {{{10, 5}, {5, 5}, {0, 5}}};
    case 4: return {{{11, 5}, {5, 6}, {0, 5}}};
    default: return {{{16, 8}, {8, 8}, {0, 8}}};
  }
}

// Weight precision in bits: opacity and colorize work in these units.
int Precision(const Format& f) { return f.videoType == 2 ? 4 : f.bpp == 16 ? 5 : 8; }

uint32_t ChannelMask(const Format& f) {
  if (f.bpp == 8) return 0xFF;
  uint32_t m = 0;
  for (const Chan& c : Channels(f)) m |= c.Max() << c.pos;
  return m;
}

uint32_t PixelMask(const Format& f) { return f.bpp == 32 ? 0xFFFFFFFFu : (1u << f.bpp) - 1; }

struct Fx {
  int32_t flags;
  uint32_t key;
  int32_t opacity;
  uint32_t colour;
};

// The destination pixel after the effects, or false when it is left.
bool RefPixel(const Format& fmt, const Fx& fx, uint32_t s, uint32_t d, uint32_t& out) {
  uint32_t f = uint32_t(fx.flags);
  if ((f & 1) && s == fx.key) return false;
  if (fmt.bpp == 8) {  // palette indices: every other effect copies
    out = s;
    return true;
  }
  const auto ch = Channels(fmt);
  const int p = Precision(fmt);
  const uint32_t o = uint32_t(fx.opacity) & 0xFF;
  const uint32_t wo = o >> (8 - p), wi = (256 - o) >> (8 - p);
  const bool weaken = (f & 8) && (f & 48);
  if (weaken) f &= ~8u;
  auto get = [&](uint32_t px, int c) { return (px >> ch[c].pos) & ch[c].Max(); };
  auto build = [&](auto perChannel) {
    uint32_t v = 0;
    for (int c = 0; c < 3; ++c) v |= perChannel(c) << ch[c].pos;
    return v;
  };
  const uint32_t C = fx.colour;
  uint32_t v = s;
  if ((f & 6) == 6) {
    uint32_t m = 0;
    for (int c = 0; c < 3; ++c) m = std::max(m, get(s, c) >> (ch[c].bits - p));
    v = build([&](int c) { return get(C, c) * m >> p; });
  } else if (f & 2) {
    v = C;
  } else if (f & 4) {
    v = build([&](int c) { return (get(s, c) >> 1) + get(C, c); });
  }
  if (weaken) v = build([&](int c) { return get(v, c) * wo >> p; });
  if (f & 8)
    out = build([&](int c) { return (get(d, c) * wi + get(v, c) * wo) >> p; });
  else if (f & 16)
    out = build([&](int c) { return std::min(get(d, c) + get(v, c), ch[c].Max()); });
  else if (f & 32)
    out = build([&](int c) { return get(d, c) > get(v, c) ? get(d, c) - get(v, c) : 0; });
  else
    out = v;
  out &= PixelMask(fmt);
  return true;
}

// ---------------------------------------------------------------------------
// Span buffers, sources and the reference walk.

struct Scene {
  Format fmt;
  uint32_t pitch = 0, height = 0;
  std::vector<int16_t> left, right;
  std::vector<int32_t> lx, rx;  // three planes each: x, u, v
  std::vector<uint8_t> dst;
  int32_t first = 0, last = 0, clipLeft = 0;

  Scene(const Format& f, uint32_t p, uint32_t h)
      : fmt(f), pitch(p), height(h), left(h, 0), right(h, -1), lx(3 * h), rx(3 * h),
        dst(size_t(p) * h * Bytes(f)), last(int32_t(h) - 1) {}
  void SetRow(size_t r, int16_t l, int16_t rt, int32_t xl, int32_t uL, int32_t vL, int32_t xr,
              int32_t uR, int32_t vR) {
    left[r] = l;
    right[r] = rt;
    lx[r] = xl, lx[r + height] = uL, lx[r + 2 * height] = vL;
    rx[r] = xr, rx[r + height] = uR, rx[r + 2 * height] = vR;
  }
};

struct Source {
  Format fmt;
  uint32_t width, height, pitch;
  std::vector<uint8_t> pixels;
  Source(const Format& f, uint32_t w, uint32_t h, uint32_t p)
      : fmt(f), width(w), height(h), pitch(p), pixels(size_t(p) * h * Bytes(f)) {}
  uint32_t At(int64_t x, int64_t y) const { return Load(pixels, size_t(y) * pitch + x, fmt); }
};

// Pixels drawn from a few colours so that the key hits often; the key is one
// of them. Columns past the width hold other values that must never show.
Source RandomSource(const Format& f, uint32_t w, uint32_t h, uint32_t pitch, Rng& rng,
                    uint32_t& key) {
  Source s(f, w, h, pitch);
  uint32_t palette[7];
  for (uint32_t& c : palette) c = rng.Next() & PixelMask(f);
  key = palette[rng.Next() % 7];
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < pitch; ++x)
      Store(s.pixels, y * pitch + x, f, x < w ? palette[rng.Next() % 7] : rng.Next());
  return s;
}

// The same pixels at another pitch.
Source Repitched(const Source& s, uint32_t pitch) {
  Source r(s.fmt, s.width, s.height, pitch);
  for (size_t y = 0; y < s.height; ++y)
    for (size_t x = 0; x < s.width; ++x) Store(r.pixels, y * pitch + x, s.fmt, s.At(x, y));
  return r;
}

int64_t FloorMod(int64_t a, int64_t m) { return ((a % m) + m) % m; }

// Per pixel: the 22.10 position at the pixel from the row formulas, wrapped.
void Reference(Scene& sc, const Source& src, const Fx& fx) {
  const size_t H = sc.height;
  for (int64_t r = std::max<int64_t>(sc.first, 0); r <= std::min<int64_t>(sc.last, H - 1); ++r) {
    if (sc.right[r] < 0) continue;
    const int64_t xl = sc.lx[r], xr = sc.rx[r];
    const int64_t n = std::max<int64_t>(((xr - xl) >> 1) + 1, 1);
    const int64_t du = (int64_t(sc.rx[r + H]) - sc.lx[r + H]) * 512 / n;
    const int64_t dv = (int64_t(sc.rx[r + 2 * H]) - sc.lx[r + 2 * H]) * 512 / n;
    const int64_t f = 1024 - FloorMod(xl, 1024);
    const int64_t u0 = sc.lx[r + H] + ((f * du) >> 10);
    const int64_t v0 = sc.lx[r + 2 * H] + ((f * dv) >> 10);
    const int64_t skip = std::max<int64_t>(int64_t(sc.clipLeft) - (xl >> 10), 0);
    for (int64_t x = sc.left[r]; x <= sc.right[r]; ++x) {
      if (x < 0 || x >= int64_t(sc.pitch)) continue;
      const int64_t steps = skip + (x - sc.left[r]);
      const int64_t u = u0 + steps * du, v = v0 + steps * dv;
      const uint32_t s = src.At(FloorMod(u >> 10, src.width), FloorMod(v >> 10, src.height));
      const size_t at = size_t(r) * sc.pitch + size_t(x);
      uint32_t out;
      if (RefPixel(sc.fmt, fx, s, Load(sc.dst, at, sc.fmt), out)) Store(sc.dst, at, sc.fmt, out);
    }
  }
}

// Random rows around random spans; `wild` adds rows that break the 32-bit
// arithmetic or the buffers: far-apart and inverted sides, long texture runs,
// columns left of 0 and past the pitch. Positions up to +-uvRange.
Scene RandomScene(const Format& f, Rng& rng, int64_t uvRange, bool wild) {
  Scene sc(f, uint32_t(rng.In(29, 70)), uint32_t(rng.In(6, 20)));
  for (uint8_t& b : sc.dst) b = uint8_t(rng.Next());
  sc.clipLeft = int32_t(rng.In(0, 6));
  sc.first = int32_t(rng.In(-2, 2));
  sc.last = int32_t(sc.height) - 1 + int32_t(rng.In(-2, 2));
  auto uv = [&] { return int32_t(rng.In(-uvRange, uvRange)); };
  for (size_t r = 0; r < sc.height; ++r) {
    const int64_t l = rng.In(sc.clipLeft, sc.pitch - 1), rt = rng.In(l - 1, sc.pitch - 1);
    int64_t xl = l * 1024 - rng.In(0, 3000), xr = (rt + 1) * 1024 + rng.In(-1500, 3000);
    if (rng.OneIn(4)) xl -= rng.In(1, 40) * 1024;  // clipped on the left
    sc.SetRow(r, int16_t(l), rng.OneIn(7) ? int16_t(-1) : int16_t(rt), int32_t(xl), uv(), uv(),
              int32_t(xr), uv(), uv());
    if (!wild || !rng.OneIn(3)) continue;
    switch (rng.Next() % 5) {
      case 0: sc.lx[r] = kMin32, sc.rx[r] = kMax32; break;        // xr - xl overflows
      case 1: sc.rx[r] = sc.lx[r] - int32_t(rng.In(1, 4000)); break;  // n of 0 or below
      case 2:  // (uR - uL) << 9 and f * du overflow
        sc.lx[r + sc.height] = kMin32 + int32_t(rng.In(0, 9)), sc.rx[r + sc.height] = kMax32;
        sc.lx[r + 2 * sc.height] = kMax32, sc.rx[r + 2 * sc.height] = kMin32;
        sc.rx[r] = sc.lx[r];
        break;
      case 3: sc.left[r] = int16_t(rng.In(-300, -1)); break;
      case 4: sc.right[r] = int16_t(sc.pitch + rng.In(0, 300)); break;
    }
  }
  return sc;
}

Fx RandomFx(const Format& f, Rng& rng, int32_t flags, uint32_t key) {
  uint32_t colour = rng.Next() & ChannelMask(f);
  if ((flags & 6) == 4 && f.bpp > 8) {  // tint colours come halved, channel by channel
    uint32_t halved = 0;
    for (const Chan& c : Channels(f)) halved |= ((colour >> c.pos & c.Max()) >> 1) << c.pos;
    colour = halved;
  }
  return Fx{flags, key, int32_t(rng.In(0, 255)), colour};
}

// ---------------------------------------------------------------------------
// Calling the kernels.

enum class Kernel { Plain, Key, Generic, PlainPlus, KeyPlus, GenericPlus };
constexpr Kernel kKernels[] = {Kernel::Plain,     Kernel::Key,     Kernel::Generic,
                               Kernel::PlainPlus, Kernel::KeyPlus, Kernel::GenericPlus};

bool IsPlus(Kernel k) { return k >= Kernel::PlainPlus; }

// The effects each kernel applies, for the reference.
Fx EffectsOf(Kernel k, const Fx& fx) {
  switch (k) {
    case Kernel::Plain:
    case Kernel::PlainPlus: return Fx{0, 0, 0, 0};
    case Kernel::Key:
    case Kernel::KeyPlus: return Fx{1, fx.key, 0, 0};
    default: return fx;
  }
}

void Draw(Kernel k, Scene& sc, const Source& src, const Fx& fx, size_t dstOffset = 0) {
  uint8_t* d = sc.dst.data() + dstOffset;
  const uint8_t* s = src.pixels.data();
  const int16_t *l = sc.left.data(), *r = sc.right.data();
  const int32_t *lx = sc.lx.data(), *rx = sc.rx.data();
  const uint8_t bpp = sc.fmt.bpp, vt = sc.fmt.videoType;
  switch (k) {
    case Kernel::Plain:
      YxRsBlt(d, s, l, r, lx, rx, sc.pitch, sc.height, src.pitch, src.height, sc.first, sc.last,
              sc.clipLeft, bpp, src.width, vt);
      break;
    case Kernel::Key:
      YxRsBltCk(d, s, l, r, lx, rx, sc.pitch, sc.height, src.pitch, src.height, sc.first, sc.last,
                sc.clipLeft, bpp, src.width, vt, fx.key);
      break;
    case Kernel::Generic:
      YxRsBltGeneric(d, s, l, r, lx, rx, sc.pitch, sc.height, src.pitch, src.height, sc.first,
                     sc.last, sc.clipLeft, bpp, src.width, vt, fx.flags, fx.key, fx.opacity,
                     fx.colour);
      break;
    case Kernel::PlainPlus:
      YxRsBltPlus(d, s, l, r, lx, rx, sc.pitch, sc.height, src.pitch, src.height, sc.first,
                  sc.last, sc.clipLeft, bpp, vt);
      break;
    case Kernel::KeyPlus:
      YxRsBltCkPlus(d, s, l, r, lx, rx, sc.pitch, sc.height, src.pitch, src.height, sc.first,
                    sc.last, sc.clipLeft, bpp, vt, fx.key);
      break;
    case Kernel::GenericPlus:
      YxRsBltGenericPlus(d, s, l, r, lx, rx, sc.pitch, sc.height, src.pitch, src.height,
                         sc.first, sc.last, sc.clipLeft, bpp, src.width, vt, fx.flags, fx.key,
                         fx.opacity, fx.colour);
      break;
  }
}

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", unsigned(v));
  return text;
}

// Draws with the kernel and with the reference; equal destinations or a
// message naming the first differing pixel.
::testing::AssertionResult MatchesReference(Kernel k, const Scene& scene, const Source& src,
                                            const Fx& fx) {
  Scene got = scene, want = scene;
  Draw(k, got, src, fx);
  Reference(want, src, EffectsOf(k, fx));
  for (size_t i = 0; i < got.dst.size() / Bytes(scene.fmt); ++i) {
    const uint32_t g = Load(got.dst, i, scene.fmt), w = Load(want.dst, i, scene.fmt);
    if (g != w)
      return ::testing::AssertionFailure()
             << scene.fmt.name << " kernel " << int(k) << " flags " << fx.flags << " source "
             << src.width << "x" << src.height << "/" << src.pitch << ": pixel " << i % scene.pitch
             << "," << i / scene.pitch << " is " << Hex(g) << ", want " << Hex(w);
  }
  return ::testing::AssertionSuccess();
}

class SpanFormat : public ::testing::TestWithParam<Format> {};

void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

// ---------------------------------------------------------------------------

// Every kernel and every effect combination on sources that take the
// remainder walk and the masked one, with random spans, clipping and
// negative positions.
TEST_P(SpanFormat, EveryKernelMatchesTheReference) {
  const Format f = GetParam();
  struct Size {
    uint32_t w, h, pitch;
  };
  const Size sizes[] = {{1, 1, 1}, {5, 3, 8}, {100, 100, 100}, {128, 64, 128}, {37, 91, 40},
                        {64, 64, 64}, {64, 64, 68}, {32, 32, 32}};
  Rng rng(f.bpp * 10u + f.videoType);
  for (const Size& size : sizes) {
    uint32_t key;
    const Source src = RandomSource(f, size.w, size.h, size.pitch, rng, key);
    const int64_t range = int64_t(std::max(size.w, size.h)) * 4096;
    for (Kernel k : kKernels) {
      if (IsPlus(k) && size.w != size.h) continue;  // the fast forms take squares
      const int32_t flagCount = (k == Kernel::Generic || k == Kernel::GenericPlus) ? 64 : 1;
      for (int32_t flags = 0; flags < flagCount; ++flags) {
        const Scene scene = RandomScene(f, rng, range, flags % 4 == 0);
        ASSERT_TRUE(MatchesReference(k, scene, src, RandomFx(f, rng, flags, key)));
      }
    }
  }
}

// The fast forms address the source with masks; the general forms, handed a
// copy at a padded pitch, fall back to remainders. Both must give the same
// pixels at every supported side, negative positions included.
TEST_P(SpanFormat, FastFormsEqualGeneralForms) {
  const Format f = GetParam();
  Rng rng(f.bpp * 7u + f.videoType);
  const int32_t effectSets[] = {1, 3, 5, 7, 9, 17, 24, 40, 6, 8};
  for (uint32_t side = 64; side <= 1024; side *= 2) {
    uint32_t key;
    const Source square = RandomSource(f, side, side, side, rng, key);
    const Source padded = Repitched(square, side + 4);
    for (int pass = 0; pass < 4; ++pass) {
      // Positions up to a few sides either way, and once past 32 bits of steps.
      const int64_t range = pass == 3 ? kMax32 : int64_t(side) * 1024 * 5;
      const Scene scene = RandomScene(f, rng, range, pass == 3);
      const Fx fx = RandomFx(f, rng, effectSets[rng.Next() % 10], key);
      const std::pair<Kernel, Kernel> pairs[] = {{Kernel::PlainPlus, Kernel::Plain},
                                                 {Kernel::KeyPlus, Kernel::Key},
                                                 {Kernel::GenericPlus, Kernel::Generic}};
      for (const auto& [fast, general] : pairs) {
        Scene a = scene, b = scene;
        Draw(fast, a, square, fx);
        Draw(general, b, padded, fx);
        ASSERT_EQ(a.dst, b.dst) << f.name << " side " << side << " kernel " << int(fast);
        ASSERT_TRUE(MatchesReference(fast, scene, square, fx));
      }
    }
  }
}

// Rows that break 32-bit arithmetic or lie partly outside the buffers:
// nothing outside them is touched (ASan) and the rest follows the reference.
TEST_P(SpanFormat, WildRowsStayInsideTheBuffers) {
  const Format f = GetParam();
  Rng rng(99u + f.videoType);
  uint32_t key;
  const Source src = RandomSource(f, 48, 20, 52, rng, key);
  for (int i = 0; i < 12; ++i) {
    Scene scene = RandomScene(f, rng, kMax32, true);
    if (i % 3 == 0) scene.first = kMin32, scene.last = kMax32;
    for (Kernel k : {Kernel::Plain, Kernel::Key, Kernel::Generic})
      ASSERT_TRUE(MatchesReference(k, scene, src, RandomFx(f, rng, int32_t(rng.Next() % 64), key)));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SpanFormat, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Worked values.

// A source whose pixel at (x, y) is y << 16 | x, 32 bits.
Source CoordinateSource(uint32_t w, uint32_t h) {
  Source s(kRgb32, w, h, w);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) Store(s.pixels, size_t(y) * w + x, kRgb32, y << 16 | x);
  return s;
}

// One row of `count` pixels from column 0 at texture position (u, v) in whole
// pixels, not moving (both sides at x 0, so f is 1024 and du 0).
Scene StillRow(const Format& f, int32_t u, int32_t v, int16_t count = 1) {
  Scene sc(f, 8, 1);
  sc.SetRow(0, 0, int16_t(count - 1), 0, u * 1024, v * 1024, 0, u * 1024, v * 1024);
  return sc;
}

TEST(SpanKernels, EmptyRowWritesNothing) {
  const Source src = CoordinateSource(16, 16);
  for (Kernel k : kKernels) {
    Scene sc = StillRow(kRgb32, 3, 3, 4);
    sc.right[0] = -1;
    const std::vector<uint8_t> before = sc.dst;
    Draw(k, sc, src, Fx{0, 0, 0, 0});
    EXPECT_EQ(sc.dst, before) << int(k);
  }
}

// Columns 5..8 of a span whose left side crosses at x = 2.0 with one texel per
// pixel: unclipped column 2 reads texel 1 (the first boundary right of x = 2.0
// is a whole pixel on), so after 3 clipped steps column 5 reads texel 4.
TEST(SpanKernels, ClipLeftAdvancesTheTexture) {
  const Source src = CoordinateSource(16, 16);
  for (int32_t clipLeft : {5, 0}) {
    Scene sc(kRgb32, 12, 1);
    sc.SetRow(0, 5, 8, 2048, 0, 0, 2048 + 10238, 10240, 0);  // n 5120, du 1024
    sc.clipLeft = clipLeft;
    YxRsBlt(sc.dst.data(), src.pixels.data(), sc.left.data(), sc.right.data(), sc.lx.data(),
            sc.rx.data(), 12, 1, 16, 16, 0, 0, clipLeft, 32, 16, 6);
    const uint32_t firstTexel = clipLeft == 5 ? 4 : 1;
    for (uint32_t x = 5; x <= 8; ++x) EXPECT_EQ(Load(sc.dst, x, kRgb32), firstTexel + x - 5);
  }
}

// (u, v) in whole pixels on a source of w x h read as (column, row), through
// the general form (which hands squares of 64..1024 to the fast form) and the
// fast form itself. u of -1 on 100 columns reads column 99: the wrap is a
// floor modulo, the same that masks give on powers of two.
TEST(SpanKernels, PositionsWrapAroundTheSource) {
  struct Case {
    uint32_t w, h;
    int32_t u, v;
    uint32_t column, row;
  };
  const Case cases[] = {{64, 64, 70, 0, 6, 0},     {64, 32, 70, 0, 6, 0},
                        {100, 100, 130, 70, 30, 70}, {128, 128, 130, 70, 2, 70},
                        {128, 64, 130, 70, 2, 6},    {100, 100, -1, -101, 99, 99},
                        {64, 64, -1, -65, 63, 63}};
  for (const Case& c : cases) {
    const Source src = CoordinateSource(c.w, c.h);
    for (Kernel k : {Kernel::Plain, Kernel::PlainPlus}) {
      if (k == Kernel::PlainPlus && c.w != c.h) continue;
      Scene sc = StillRow(kRgb32, c.u, c.v);
      Draw(k, sc, src, Fx{0, 0, 0, 0});
      EXPECT_EQ(Load(sc.dst, 0, kRgb32), c.row << 16 | c.column)
          << c.w << "x" << c.h << " at " << c.u << "," << c.v << " kernel " << int(k);
    }
  }
}

// Single pixels through YxRsBltGeneric with the arithmetic worked by hand.
TEST(SpanKernels, GenericEffectValues) {
  struct Case {
    Format f;
    int32_t flags, opacity;
    uint32_t colour, source, dest, want;
  };
  const Case cases[] = {
      // opacity and add, 32 bits, o 128: source weakened to (127, 0, 127), added, saturating
      {kRgb32, 24, 128, 0, 0xFF00FF, 0xFFFF00, 0xFFFF7F},
      // subtract: channels where the source is larger give 0
      {kRgb32, 32, 0, 0, 0xC80A32, 0x646464, 0x005A32},
      // colorize 5:6:5, white by pure blue (m 31): red 30, green 61, blue 30
      {kRgb565, 6, 0, 0xFFFF, 0x001F, 0x0000, 0xF7BE},
      // opacity 128 on 5:6:5: weights 16 and 16 of 32
      {kRgb565, 8, 128, 0, 0xFFFF, 0x0000, 0x7BEF},
      // 8 bits: fill, tint, opacity and add are no arithmetic on indices: copy
      {kIndex8, 2 | 4 | 8 | 16, 77, 200, 9, 250, 9},
  };
  for (const Case& c : cases) {
    Source src(c.f, 1, 1, 1);
    Store(src.pixels, 0, c.f, c.source);
    Scene sc = StillRow(c.f, 0, 0);
    Store(sc.dst, 0, c.f, c.dest);
    Draw(Kernel::Generic, sc, src, Fx{c.flags, 0, c.opacity, c.colour});
    EXPECT_EQ(Load(sc.dst, 0, c.f), c.want) << c.f.name << " flags " << c.flags;
  }
}

// The 8-bit generic kernel honours the colour key, in both forms.
TEST(SpanKernels, IndexedGenericHonoursTheKey) {
  for (uint32_t side : {16u, 64u}) {
    Source src(kIndex8, side, side, side);
    for (size_t i = 0; i < src.pixels.size(); ++i) src.pixels[i] = uint8_t(i % 3 == 0 ? 5 : i);
    for (Kernel k : {Kernel::Generic, Kernel::GenericPlus}) {
      Scene sc(kIndex8, 40, 1);
      sc.SetRow(0, 0, 39, 0, 0, 0, 40 * 1024 - 2, 40 * 1024, 0);  // n 20480, du 1024
      std::fill(sc.dst.begin(), sc.dst.end(), uint8_t(0xEE));
      Draw(k, sc, src, Fx{1 | 8, 5, 100, 0});
      for (size_t x = 0; x < 40; ++x) {
        const uint8_t texel = src.pixels[(x + 1) % side];  // the first boundary is a pixel on
        EXPECT_EQ(sc.dst[x], texel == 5 ? 0xEE : texel) << "column " << x << " side " << side;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Guards.

// Calls that cannot be drawn safely leave the destination as it was.
TEST(SpanKernels, UnusableCallsDrawNothing) {
  const Format bits12{12, 2, "Bits12"};
  struct Case {
    const char* what;
    Format f;
    uint32_t w, h, pitch;
    size_t dstOffset;  // bytes: misaligns the destination
  };
  const Case cases[] = {
      {"no source columns", kRgb32, 0, 8, 8, 0},
      {"no source rows", kRgb32, 8, 0, 8, 0},
      {"source wider than its pitch", kRgb32, 12, 8, 8, 0},
      {"12 bits per pixel", bits12, 8, 8, 8, 0},
      {"side above 2^21", kIndex8, (1u << 21) + 1, 1, (1u << 21) + 1, 0},
      {"misaligned 32-bit destination", kRgb32, 8, 8, 8, 2},
      {"misaligned 16-bit destination", kRgb565, 8, 8, 8, 1},
  };
  for (const Case& c : cases) {
    for (Kernel k : kKernels) {
      // YxRsBltPlus and YxRsBltCkPlus take no width: their source is
      // height x height, which these pitches hold.
      const bool plusWithoutWidth = k == Kernel::PlainPlus || k == Kernel::KeyPlus;
      if (plusWithoutWidth && c.dstOffset == 0 && c.h > 0 && c.f.bpp != 12) continue;
      Source src(c.f, c.w, c.h, c.pitch);
      std::fill(src.pixels.begin(), src.pixels.end(), uint8_t(0x11));
      Scene sc(c.f, 8, 1);
      sc.SetRow(0, 0, 3, 0, 0, 0, 4096, 4096, 4096);
      sc.dst.resize(sc.dst.size() + 4, 0x22);
      const std::vector<uint8_t> before = sc.dst;
      Draw(k, sc, src, Fx{8, 0, 100, 0}, c.dstOffset);
      EXPECT_EQ(sc.dst, before) << c.what << ", kernel " << int(k);
    }
  }
  // Null buffers.
  const int16_t left[1] = {0}, right[1] = {0};
  const int32_t cross[3] = {};
  uint8_t pixel = 0;
  YxRsBlt(nullptr, &pixel, left, right, cross, cross, 1, 1, 1, 1, 0, 0, 0, 8, 1, 1);
  YxRsBltGeneric(&pixel, nullptr, left, right, cross, cross, 1, 1, 1, 1, 0, 0, 0, 8, 1, 1, 0, 0,
                 0, 0);
  YxRsBltCk(&pixel, &pixel, nullptr, right, cross, cross, 1, 1, 1, 1, 0, 0, 0, 8, 1, 1, 9);
  EXPECT_EQ(pixel, 0);
}

// The fast forms with a pitch masks cannot serve: a side that is no power of
// two, and a pitch wider than the side (masks would read rows past the end).
// They take the remainder walk over the source they were given.
TEST(SpanKernels, FastFormsWithOtherPitchesStayInTheSource) {
  struct Case {
    uint32_t w, h, pitch;
  };
  const Case cases[] = {{100, 100, 100}, {64, 64, 128}, {48, 48, 52}};
  Rng rng(5);
  for (const Case& c : cases) {
    for (const Format& f : kFormats) {
      uint32_t key;
      const Source src = RandomSource(f, c.w, c.h, c.pitch, rng, key);
      for (Kernel k : {Kernel::PlainPlus, Kernel::KeyPlus, Kernel::GenericPlus}) {
        const Scene scene = RandomScene(f, rng, 300000, true);
        ASSERT_TRUE(MatchesReference(k, scene, src, RandomFx(f, rng, 9, key)));
      }
    }
  }
  // YxRsBltGenericPlus given a source that is not square after all.
  uint32_t key;
  const Source wide = RandomSource(kRgb32, 128, 64, 128, rng, key);
  ASSERT_TRUE(MatchesReference(Kernel::GenericPlus, RandomScene(kRgb32, rng, 500000, true), wide,
                               Fx{0, 0, 0, 0}));
}

// A clip left far right of the side's crossing: 2^31 skipped steps.
TEST(SpanKernels, HugeClipSkipStaysExact) {
  uint32_t key;
  Rng rng(11);
  for (uint32_t side : {64u, 100u}) {
    const Source src = RandomSource(kRgb32, side, side, side, rng, key);
    Scene sc(kRgb32, 16, 1);
    sc.SetRow(0, 0, 15, -5000, 12345, -777, 30000, 98765, 4321);
    sc.clipLeft = kMax32;
    ASSERT_TRUE(MatchesReference(Kernel::Plain, sc, src, Fx{0, 0, 0, 0}));
    ASSERT_TRUE(MatchesReference(Kernel::Generic, sc, src, Fx{4, 0, 0, 0x10203}));
  }
}

}  // namespace
