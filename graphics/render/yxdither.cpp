// The ordered-dither tables and the loaders' dither rule, shared by the
// Gouraud span kernels and the surfaces' loader callbacks.
#include "graphics/render/yxdither.h"

#include <initializer_list>

#include "graphics/render/ypixelformat.h"

namespace {

// The dither tables, written as the columns of each row that hold n.
template <int N>
struct DitherTable {
  uint32_t v[N * N];
};

template <int N>
constexpr DitherTable<N> MakeDitherTable(std::initializer_list<std::initializer_list<int>> rows) {
  DitherTable<N> t{};
  int r = 0;
  for (const auto& columns : rows) {
    for (int c : columns) t.v[r * N + c] = N;
    ++r;
  }
  return t;
}

constexpr DitherTable<16> kDither16 = MakeDitherTable<16>({
    {6, 8, 9, 11, 12, 13, 14, 15},  {4, 7, 10, 11, 13, 14, 15},      {5, 8, 9, 10, 12, 13, 14, 15},
    {2, 6, 7, 11, 12, 13, 15},      {8, 9, 10, 11, 12, 13, 14, 15},  {3, 4, 7, 10, 11, 14, 15},
    {5, 6, 8, 9, 12, 13, 14, 15},   {1, 7, 10, 11, 12, 13, 14},      {6, 8, 9, 11, 12, 13, 14, 15},
    {4, 5, 9, 10, 13, 14, 15},      {3, 7, 8, 10, 11, 12, 14, 15},   {2, 6, 9, 11, 12, 13, 15},
    {5, 7, 8, 10, 12, 13, 14, 15},  {4, 9, 10, 11, 13, 14, 15},      {6, 7, 8, 11, 12, 13, 14, 15},
    {3, 5, 9, 10, 12, 14, 15},
});
constexpr DitherTable<8> kDither8 = MakeDitherTable<8>({
    {4, 5, 6, 7}, {3, 6, 7}, {4, 5, 6, 7}, {2, 5, 7}, {3, 4, 6, 7}, {1, 5, 6}, {4, 5, 6, 7}, {2, 3, 7},
});
constexpr DitherTable<4> kDither4 = MakeDitherTable<4>({{2, 3}, {3}, {1, 2}, {3}});

// One channel's rule: the bits a format drops and the step from which the
// channel is left alone.
struct DitherChannel {
  const uint32_t* table;
  uint32_t n;
  uint32_t top;
};

constexpr DitherChannel kFour{kDither16.v, 16, 0xF0};
constexpr DitherChannel kFive{kDither8.v, 8, 0xF8};
constexpr DitherChannel kSix{kDither4.v, 4, 0xFC};

uint32_t DitherOne(uint32_t v, const DitherChannel& d, uint32_t position) {
  if (v >= d.top) return v;
  const uint32_t dropped = v & (d.n - 1);
  return (v - dropped) + d.table[dropped + (position % d.n) * d.n];
}

}  // namespace

const uint32_t (&ydithertable16)[256] = kDither16.v;
const uint32_t (&ydithertable8)[64] = kDither8.v;
const uint32_t (&ydithertable4)[16] = kDither4.v;

uint32_t YLoad_Dither(uint8_t videoType, uint32_t rgb, uint32_t x, uint32_t y) {
  const DitherChannel* red;
  const DitherChannel* green;
  switch (videoType) {
    case YVT_RGB444: red = green = &kFour; break;
    case YVT_RGB555: red = green = &kFive; break;
    case YVT_RGB565: red = &kFive, green = &kSix; break;
    default: return rgb;
  }
  const uint32_t position = x + y;
  return DitherOne(rgb & 0xFF, *red, position) | DitherOne((rgb >> 8) & 0xFF, *green, position) << 8 |
         DitherOne((rgb >> 16) & 0xFF, *red, position) << 16;
}
