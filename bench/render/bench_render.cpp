// Blit kernels on the game's screen: RGB 5:6:5 rows of 320 x 240.
//
// Every row times our blit (the benchmark's own time column) and then, for
// as many iterations, each peer on the same data: memcpy of the same bytes,
// SDL2's software blits where SDL2 is present, or the dispatcher's own loop
// for the same flags. Each peer prints its time per blit (<peer>_us) and our
// speed relative to it (<peer>_x = peer time / our time; above 1 we are
// faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "graphics/render/yrender.h"
#include "tests/graphics/display_rig.h"

#ifdef VOSTREL_HAVE_SDL2
#include <SDL.h>
#endif

namespace {

constexpr int kW = 320, kH = 240;

struct Peer {
  std::string name;
  std::function<void()> run;
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Times ours and each peer in alternating batches of the same size (about
// 0.2 ms of ours), so that clock and cache drift fall on both alike; kRounds
// rounds of batches per row. The benchmark's time column is ours per blit.
constexpr int kRounds = 300;

void Versus(benchmark::State& state, const std::function<void()>& ours,
            const std::vector<Peer>& peers) {
  using Clock = std::chrono::steady_clock;
  ours();  // warm up (and let SDL2 encode its RLE)
  for (const Peer& p : peers) p.run();
  const auto c0 = Clock::now();
  ours();
  const double once = Seconds(Clock::now() - c0);
  const int batch = once > 0 ? std::max(1, std::min(100000, int(200e-6 / once))) : 1000;
  auto time = [batch](const std::function<void()>& f) {
    const auto t0 = Clock::now();
    for (int i = 0; i < batch; ++i) {
      f();
      benchmark::ClobberMemory();
    }
    return Seconds(Clock::now() - t0);
  };
  time(ours);  // one batch each to settle caches and clocks
  for (const Peer& p : peers) time(p.run);
  double mine = 0;
  std::vector<double> theirs(peers.size(), 0.0);
  for (auto _ : state) {
    const double t = time(ours);
    mine += t;
    for (size_t i = 0; i < peers.size(); ++i) theirs[i] += time(peers[i].run);
    state.SetIterationTime(t / batch);
  }
  const double blits = double(state.iterations()) * batch;
  for (size_t i = 0; i < peers.size(); ++i) {
    state.counters[peers[i].name + "_us"] = theirs[i] / blits * 1e6;
    state.counters[peers[i].name + "_x"] = mine > 0 ? theirs[i] / mine : 0;
  }
}

// A 16-bit image in 32-bit storage, so that rows start aligned.
struct Image {
  int w, h;
  uint32_t pitch;  // bytes
  std::vector<uint32_t> words;
  Image(int width, int height, int bytesPerPixel)
      : w(width),
        h(height),
        pitch(uint32_t((width * bytesPerPixel + 3) / 4 * 4)),
        words(size_t(pitch / 4) * height + 1) {}
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
  uint8_t* At(int x, int y, int bytes) { return Bytes() + size_t(y) * pitch + size_t(x) * bytes; }
};

constexpr uint32_t kKey16 = 0xF81F;

void Put(Image& im, int bytes, int x, int y, uint32_t v) {
  std::memcpy(im.At(x, y, bytes), &v, bytes);  // little-endian: the low bytes
}

// Random pixels of a depth, never the key of that depth.
uint32_t RandomPixel(std::mt19937& rng, int depth, uint32_t key) {
  uint32_t v;
  do {
    v = rng();
    v = depth == 8 ? v & 0xFF : depth == 12 ? v & 0x0FFF : depth == 16 ? v & 0xFFFF : v & 0xFFFFFF;
  } while (v == key);
  return v;
}

// A screen-sized source with runs of keyed pixels, about half of them.
Image KeyedScreen(int depth, uint32_t key) {
  const int bytes = depth == 8 ? 1 : depth == 32 ? 4 : 2;
  Image im(kW, kH, bytes);
  std::mt19937 rng(depth);
  for (int y = 0; y < kH; ++y) {
    bool keyed = (rng() & 1) != 0;
    int run = 0;
    for (int x = 0; x < kW; ++x) {
      if (run-- <= 0) {
        keyed = !keyed;
        run = 1 + int(rng() % 24);
      }
      Put(im, bytes, x, y, keyed ? key : RandomPixel(rng, depth, key));
    }
  }
  return im;
}

Image RandomScreen(int depth, uint32_t seed) {
  const int bytes = depth == 8 ? 1 : depth == 32 ? 4 : 2;
  Image im(kW, kH, bytes);
  std::mt19937 rng(seed);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) Put(im, bytes, x, y, RandomPixel(rng, depth, 0x1000000));
  return im;
}

// A 16 x 16 ball: the key outside a disc.
Image Sprite16() {
  Image im(16, 16, 2);
  std::mt19937 rng(7);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const int dx = 2 * x - 15, dy = 2 * y - 15;
      Put(im, 2, x, y, dx * dx + dy * dy <= 15 * 15 ? RandomPixel(rng, 16, kKey16) : kKey16);
    }
  return im;
}

const YRDR_BLITTABLE& Table16() {
  static const YRDR_BLITTABLE t = [] {
    YRDR_BLITTABLE x{};
    YRender_Get_BltFast16(x.fast);
    return x;
  }();
  return t;
}

// Sprite positions walk the screen so that every alignment comes up.
struct Walker {
  int i = 0;
  std::pair<int, int> Next() {
    i = (i + 1) % 97;
    return {(i * 37) % (kW - 16), (i * 53) % (kH - 16)};
  }
};

#ifdef VOSTREL_HAVE_SDL2
// SDL2 surfaces holding copies of our pixels, so each side blits its own.
struct SdlSurface {
  SDL_Surface* s = nullptr;
  explicit SdlSurface(Image& im) {
    s = SDL_CreateRGBSurfaceWithFormat(0, im.w, im.h, 16, SDL_PIXELFORMAT_RGB565);
    for (int y = 0; y < im.h; ++y)
      std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, im.At(0, y, 2), im.w * 2);
  }
  ~SdlSurface() { SDL_FreeSurface(s); }
  SdlSurface(const SdlSurface&) = delete;
  SdlSurface& operator=(const SdlSurface&) = delete;
};

enum class Sdl { kCopy, kKey, kKeyAlpha, kAdd };

// One SDL2 source set up for an effect, RLE on or off.
std::shared_ptr<SdlSurface> SdlSource(Image& im, Sdl fx, bool rle) {
  auto src = std::make_shared<SdlSurface>(im);
  if (fx == Sdl::kKey || fx == Sdl::kKeyAlpha) SDL_SetColorKey(src->s, SDL_TRUE, kKey16);
  if (fx == Sdl::kKeyAlpha) {
    SDL_SetSurfaceAlphaMod(src->s, 128);
    SDL_SetSurfaceBlendMode(src->s, SDL_BLENDMODE_BLEND);
  } else if (fx == Sdl::kAdd) {
    SDL_SetSurfaceBlendMode(src->s, SDL_BLENDMODE_ADD);
  } else {
    SDL_SetSurfaceBlendMode(src->s, SDL_BLENDMODE_NONE);
  }
  SDL_SetSurfaceRLE(src->s, rle ? 1 : 0);
  return src;
}

// SDL2 peers for one of our rows: RLE off, and on where SDL2 has it.
void AddSdl(std::vector<Peer>& peers, Image& src, Image& dst, Sdl fx, bool sprite) {
  auto target = std::make_shared<SdlSurface>(dst);
  for (bool rle : {false, true}) {
    if (rle && fx == Sdl::kAdd) continue;  // SDL2 encodes RLE for keys and alpha only
    auto from = SdlSource(src, fx, rle);
    auto walker = std::make_shared<Walker>();
    peers.push_back({rle ? "sdl_rle" : "sdl", [from, target, walker, sprite] {
                       SDL_Rect at{0, 0, 0, 0};
                       if (sprite) std::tie(at.x, at.y) = walker->Next();
                       SDL_BlitSurface(from->s, nullptr, target->s, &at);
                     }});
  }
}
#else
enum class Sdl { kCopy, kKey, kKeyAlpha, kAdd };
void AddSdl(std::vector<Peer>&, Image&, Image&, Sdl, bool) {}
#endif

// ---- The game's blits ------------------------------------------------------

// Flags 0 never reaches the table (BltFast copies rows itself); with no table
// it runs the dispatcher's own loop.
void BM_Screen16_Opaque_OwnLoop(benchmark::State& state) {
  Image src = RandomScreen(16, 1), dst = RandomScreen(16, 2);
  std::vector<Peer> peers{
      {"memcpy", [&] { std::memcpy(dst.Bytes(), src.Bytes(), dst.pitch * kH); }}};
  AddSdl(peers, src, dst, Sdl::kCopy, false);
  Versus(
      state,
      [&] {
        YRdrBltFast16(kW, kH, dst.Bytes(), src.Bytes(), dst.pitch, src.pitch, 0, 0, 0, nullptr, 0);
      },
      peers);
}
BENCHMARK(BM_Screen16_Opaque_OwnLoop)->UseManualTime()->Iterations(kRounds);

void BM_Screen16_ColourKey(benchmark::State& state) {
  Image src = KeyedScreen(16, kKey16), dst = RandomScreen(16, 2);
  std::vector<Peer> peers;
  AddSdl(peers, src, dst, Sdl::kKey, false);
  Versus(
      state,
      [&] {
        YRdrBltFast16(kW, kH, dst.Bytes(), src.Bytes(), dst.pitch, src.pitch, kKey16, 0, 0,
                      Table16().fast, 1);
      },
      peers);
}
BENCHMARK(BM_Screen16_ColourKey)->UseManualTime()->Iterations(kRounds);

void BM_Screen16_Add(benchmark::State& state) {
  Image src = RandomScreen(16, 3), dst = RandomScreen(16, 2);
  Image fresh = dst;
  std::vector<Peer> peers;
  AddSdl(peers, src, dst, Sdl::kAdd, false);
  Versus(
      state,
      [&] {
        YRdrBltFast16(kW, kH, dst.Bytes(), src.Bytes(), dst.pitch, src.pitch, 0, 0, 0,
                      Table16().fast, 16);
      },
      peers);
}
BENCHMARK(BM_Screen16_Add)->UseManualTime()->Iterations(kRounds);

// flags 1 (key), 9 (key, opacity) and 65 (key, fixed opacity: what BltFast
// sends for opacity 128), per call, overhead included.
void Sprite(benchmark::State& state, uint32_t flags, Sdl fx) {
  Image sprite = Sprite16(), dst = RandomScreen(16, 2);
  std::vector<Peer> peers;
  AddSdl(peers, sprite, dst, fx, true);
  Walker walker;
  Versus(
      state,
      [&] {
        auto [x, y] = walker.Next();
        YRdrBltFast16(16, 16, dst.At(x, y, 2), sprite.Bytes(), dst.pitch, sprite.pitch, kKey16, 0,
                      128, Table16().fast, flags);
      },
      peers);
}
void BM_Sprite16x16_Key(benchmark::State& state) { Sprite(state, 1, Sdl::kKey); }
void BM_Sprite16x16_KeyOpacity128_Fixed(benchmark::State& state) {
  Sprite(state, 65, Sdl::kKeyAlpha);
}
void BM_Sprite16x16_KeyOpacity128_General(benchmark::State& state) {
  Sprite(state, 9, Sdl::kKeyAlpha);
}
BENCHMARK(BM_Sprite16x16_Key)->UseManualTime()->Iterations(kRounds);
BENCHMARK(BM_Sprite16x16_KeyOpacity128_Fixed)->UseManualTime()->Iterations(kRounds);
BENCHMARK(BM_Sprite16x16_KeyOpacity128_General)->UseManualTime()->Iterations(kRounds);

// The same sprite through Y2DSurface::BltFast onto the display's buffer:
// flags, clipping and dispatch included, as the game draws its sprites.
void BM_Sprite16x16_Key_BltFast(benchmark::State& state) {
  Image sprite = Sprite16(), dst = RandomScreen(16, 2);
  std::vector<Peer> peers;
  AddSdl(peers, sprite, dst, Sdl::kKey, true);
  HostDisplay rig;
  if (rig.Open() != 0) state.SkipWithError("display did not open");
  Y2DSurface& screen = rig.display.buffer;
  Y2DSurface ball;
  ball.LinkYCD(&rig.ycd);
  if (ball.Create(16, 16, 4, 1) != 0) state.SkipWithError("surface not created");
  for (int y = 0; y < 16; ++y)
    std::memcpy(ball.pixels + size_t(y) * ball.pitch * 2, sprite.At(0, y, 2), 32);
  ball.SetColorKey(0xFF00FF);  // kKey16 in 5:6:5
  for (int y = 0; y < kH; ++y)
    std::memcpy(screen.pixels + size_t(y) * screen.pitch * 2, dst.At(0, y, 2), kW * 2);
  Walker walker;
  Versus(
      state,
      [&] {
        auto [x, y] = walker.Next();
        screen.BltFast(x, y, &ball, nullptr, 1, 0);
      },
      peers);
}
BENCHMARK(BM_Sprite16x16_Key_BltFast)->UseManualTime()->Iterations(kRounds);

// ---- Every table kernel against the dispatcher's own loop ------------------

struct DepthInfo {
  int depth;
  decltype(&YRdrBltFast16) dispatch;
  void (*fill)(YRdrBltFastFn*);
  uint32_t key, colour;
};
const DepthInfo kDepths[] = {
    {8, YRdrBltFast8, YRender_Get_BltFast8, 0xE3, 0x5A},
    {12, YRdrBltFast12, YRender_Get_BltFast12, 0x0F0F, 0x0537},
    {16, YRdrBltFast16, YRender_Get_BltFast16, kKey16, 0x39E7},
    {32, YRdrBltFast32, YRender_Get_BltFast32, 0xFF00FF, 0x3F1F5F},
};

void KernelVsOwnLoop(benchmark::State& state, const DepthInfo& d, uint32_t slot) {
  YRDR_BLITTABLE table{};
  d.fill(table.fast);
  Image src = KeyedScreen(d.depth, d.key), dst = RandomScreen(d.depth, 5);
  const uint32_t opacity = (slot & 64) ? 192 : (slot & 128) ? 32 : 100;
  auto blit = [&](const YRdrBltFastFn* t) {
    d.dispatch(kW, kH, dst.Bytes(), src.Bytes(), dst.pitch, src.pitch, d.key, d.colour, opacity, t,
               slot);
  };
  Versus(state, [&] { blit(table.fast); }, {{"own_loop", [&] { blit(nullptr); }}});
}

const char* const kSuffix[] = {"ck",    "ck_cf", "tn",    "ck_tn", "op",    "ck_op", "ad",
                               "ck_ad", "sb",    "ck_sb", "oh",    "ck_oh", "ol",    "ck_ol"};
const uint32_t kSlots[] = {1, 3, 4, 5, 8, 9, 16, 17, 32, 33, 64, 65, 128, 129};

const bool kRegistered = [] {
  for (const DepthInfo& d : kDepths)
    for (int i = 0; i < 14; ++i) {
      const std::string name = "BM_Kernel/YRdrBltFast" + std::to_string(d.depth) + "_" + kSuffix[i];
      const uint32_t slot = kSlots[i];
      benchmark::RegisterBenchmark(name.c_str(),
                                   [&d, slot](benchmark::State& s) { KernelVsOwnLoop(s, d, slot); })
          ->UseManualTime()
          ->Iterations(kRounds);
    }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
