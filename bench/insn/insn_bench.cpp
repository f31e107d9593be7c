// The console's per-frame jobs, for counting executed ARM instructions under
// qemu-arm (bench/insn/count_insns.py runs it). Each job runs once between
// the two markers below; before it, a line on standard output names it:
//   job <name> <units> [<peer>]
// where the count is divided by units (60 sprites give one sprite's count)
// and peer names the memcpy or memset job of the same bytes printed beside
// it. Set-up happens outside the markers and is kept cheap, since every
// instruction of the program passes through the counter.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/support/bench_module.h"
#include "tests/graphics/display_rig.h"
#include "tests/sound/yss_fixtures.h"

extern "C" {
// The counter starts after the last instruction of InsnBegin and stops at
// the first of InsnEnd; the call itself is measured once as "empty".
__attribute__((noinline)) void InsnBegin() { __asm__ volatile("" ::: "memory"); }
__attribute__((noinline)) void InsnEnd() { __asm__ volatile("" ::: "memory"); }
}

namespace {

constexpr int kW = 320, kH = 240;
constexpr uint32_t kScreenBytes = kW * kH * 2;
constexpr uint32_t kKey = 0xFF00FF;  // magenta, 0xF81F in 5:6:5

// A small generator: set-up runs under the counter too.
struct Lcg {
  uint32_t s;
  uint32_t Next() { return s = s * 1664525u + 1013904223u; }
};

void Job(const char* name, int units, const char* peer = nullptr) {
  std::printf("job %s %d%s%s\n", name, units, peer ? " " : "", peer ? peer : "");
}

// 5:6:5 pixels of a surface at physical (x, y).
uint16_t* Row(Y2DSurface& s, int y) { return reinterpret_cast<uint16_t*>(s.pixels) + size_t(y) * s.pitch; }

uint16_t NotKey(Lcg& g) {
  uint16_t v = uint16_t(g.Next() >> 16);
  return v == 0xF81F ? 0x1234 : v;
}

// Runs of 1 to 24 pixels, keyed and not in turn: about half keyed.
void FillKeyedRuns(Y2DSurface& s, Lcg& g) {
  for (int y = 0; y < int(s.realHeight); ++y) {
    bool keyed = (g.Next() >> 31) != 0;
    int run = 0;
    for (int x = 0; x < int(s.realWidth); ++x) {
      if (run-- <= 0) keyed = !keyed, run = 1 + int((g.Next() >> 16) % 24);
      Row(s, y)[x] = keyed ? 0xF81F : NotKey(g);
    }
  }
}

void FillRandom(Y2DSurface& s, Lcg& g) {
  for (int y = 0; y < int(s.realHeight); ++y)
    for (int x = 0; x < int(s.realWidth); ++x) Row(s, y)[x] = NotKey(g);
}

// A 16 x 16 ball: the key outside a disc.
void FillBall(Y2DSurface& s, Lcg& g) {
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const int dx = 2 * x - 15, dy = 2 * y - 15;
      Row(s, y)[x] = dx * dx + dy * dy <= 15 * 15 ? NotKey(g) : 0xF81F;
    }
}

void Create(Y2DSurface& s, YCD& ycd, int w, int h) {
  s.LinkYCD(&ycd);
  if (s.Create(uint32_t(w), uint32_t(h), 4, 1) != 0) std::fprintf(stderr, "surface not created\n");
}

void Empty() {
  Job("empty", 1);
  InsnBegin();
  InsnEnd();
}

// memcpy and memset of the same bytes as a job, as peers.
void Memset(const char* name, uint8_t* to, size_t bytes) {
  Job(name, 1);
  InsnBegin();
  std::memset(to, 0x5A, bytes);
  InsnEnd();
}
void Memcpy(const char* name, uint8_t* to, const uint8_t* from, size_t bytes, int times = 1) {
  Job(name, times);
  InsnBegin();
  for (int i = 0; i < times; ++i) std::memcpy(to + i * bytes, from + i * bytes, bytes);
  InsnEnd();
}

void Graphics() {
  HostDisplay rig;
  if (rig.Open() != 0) std::fprintf(stderr, "display did not open\n");
  Y2DSurface& screen = rig.display.buffer;
  Lcg g{1};
  Y2DSurface picture, keyed, ball;
  Create(picture, rig.ycd, kW, kH);
  Create(keyed, rig.ycd, kW, kH);
  Create(ball, rig.ycd, 16, 16);
  FillRandom(picture, g);
  FillKeyedRuns(keyed, g);
  FillBall(ball, g);
  keyed.SetColorKey(kKey);
  ball.SetColorKey(kKey);
  std::vector<uint8_t> from(kScreenBytes, 0x33), to(kScreenBytes);

  Memset("memset_screen", to.data(), kScreenBytes);
  Memcpy("memcpy_screen", to.data(), from.data(), kScreenBytes);
  Memcpy("memcpy_sprite_rows", to.data(), from.data(), 32, 960);

  Job("fill", 1, "memset_screen");
  InsnBegin();
  screen.FillRect(nullptr, 0x203040, 0, 0);
  InsnEnd();

  // The darkening over the playfield at the end of a level.
  Job("fill_opacity128", 1, "memset_screen");
  InsnBegin();
  screen.FillRect(nullptr, 0x000000, 8, 128);
  InsnEnd();

  Job("opaque_blit", 1, "memcpy_screen");
  InsnBegin();
  screen.BltFast(0, 0, &picture, nullptr, 0, 0);
  InsnEnd();

  Job("keyed_blit", 1, "memcpy_screen");
  InsnBegin();
  screen.BltFast(0, 0, &keyed, nullptr, 1, 0);
  InsnEnd();

  // Positions walk the screen so that both alignments come up.
  int xs[60], ys[60];
  for (int i = 0; i < 60; ++i) xs[i] = (i * 37) % (kW - 16), ys[i] = (i * 53) % (kH - 16);
  Job("keyed_sprite", 60, "memcpy_sprite_rows");
  InsnBegin();
  for (int i = 0; i < 60; ++i) screen.BltFast(xs[i], ys[i], &ball, nullptr, 1, 0);
  InsnEnd();

  // The same sprites through the table's kernel alone: what BltFast adds.
  const YRdrBltFastFn* table = rig.display.blitTable->fast;
  Job("keyed_sprite_kernel", 60, "memcpy_sprite_rows");
  InsnBegin();
  for (int i = 0; i < 60; ++i)
    table[1](16, 16, screen.pixels + (size_t(ys[i]) * screen.pitch + xs[i]) * 2, ball.pixels, screen.pitch * 2,
             ball.pitch * 2, ball.colorKey, 0, 0);
  InsnEnd();

  Job("keyed_sprite_opacity128", 60, "memcpy_sprite_rows");
  InsnBegin();
  for (int i = 0; i < 60; ++i) screen.BltFast(xs[i], ys[i], &ball, nullptr, 1 | 8, 128);
  InsnEnd();

  Job("flip", 1, "memcpy_screen");
  InsnBegin();
  rig.display.Flip(false);
  InsnEnd();
}

// 20 ms at 44100 Hz, 16-bit stereo: 882 frames.
void Mixing() {
  constexpr int kFragments = 5, kBytes = 882 * 4;
  const Bytes module = BenchModule();
  yssMusic music;
  PullSpeaker speaker(44100, 16, true, 2, 16);
  music.load(const_cast<uint8_t*>(module.data()), uint32_t(module.size()), false);
  music.loop(true);
  speaker->playMusic(&music, YSS_FIRST_FREE);
  std::vector<uint8_t> out(kBytes * kFragments), from(kBytes * kFragments, 1);
  speaker->updateModSFX(out.data(), kBytes);  // the first row starts outside the count
  Memcpy("memcpy_fragments", out.data(), from.data(), kBytes, kFragments);
  Job("mix_20ms", kFragments, "memcpy_fragments");
  InsnBegin();
  for (int i = 0; i < kFragments; ++i) speaker->updateModSFX(out.data() + i * kBytes, kBytes);
  InsnEnd();
}

}  // namespace

int main() {
  Empty();
  Graphics();
  Mixing();
  return 0;
}
