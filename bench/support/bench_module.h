// The module the mixer benchmarks play: four voices busy on every row, notes
// and effects changing, a song that loops.
#pragma once
#include "tests/sound/yss_fixtures.h"

inline Bytes BenchModule() {
  ModSample a, b;
  for (int i = 0; i < 3000; ++i) a.data.push_back(int8_t((i * 7) % 256 - 128));
  for (int i = 0; i < 512; ++i) b.data.push_back(int8_t(i & 64 ? 90 : -90));
  a.loopStartWords = 500, a.loopLengthWords = 1000;
  b.loopLengthWords = 256;
  ModBuilder m(4);
  m.sample(1, a).sample(2, b).orders({0, 1, 0, 1});
  static const int periods[] = {428, 381, 339, 320, 285, 254, 226, 214};
  for (int p = 0; p < 2; ++p)
    for (int row = 0; row < 64; ++row)
      for (int v = 0; v < 4; ++v) {
        const int effect = (row + v) % 4 == 0 ? 0 : (row + v) % 4 == 1 ? 4 : (row + v) % 4 == 2 ? 10 : 3;
        m.cell(p, row, v, 1 + (v & 1), periods[(row + v * 3 + p) % 8], effect, 0x23);
      }
  return m.build();
}
