// Full-screen blits of a per-pixel-alpha surface (320 x 240) onto RGB 5:6:5
// and 32-bit screens: the straight and premultiplied kernels, the effect
// kernel with opacity, and the per-pixel route of a source packed for another
// layout. Each is reported as a ratio against memcpy of the destination's
// bytes and, where SDL2's development files are installed, against SDL2's
// blended blit of an ARGB8888 surface onto a screen of the same layout.
#include <benchmark/benchmark.h>

#include "bench/support/bench_ratios.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/ymod_memory.h"
#include "framework/yarvframe.h"
#include "graphics/yeffect.h"
#include "graphics/ymod_dsp.h"
#include "graphics/ysurf_2drgba.h"

#ifdef VOSTREL_HAVE_SDL2
#include <SDL.h>
#endif

namespace {

constexpr uint32_t kWidth = 320, kHeight = 240;

struct Scene {
  ClassYMemory memory;
  YDISPLAYCONFIG config{};
  ClassYDisplay display;
  YCD ycd{};
  Y2DSurface screen;
  Y2DSurfaceRGBA sprite;
  Scene(uint8_t screenType, uint8_t spriteType, uint32_t spriteFlags) {
    config.surfaceMemory = 1;
    ycd.display = &display;
    ycd.memory = &memory;
    ycd.displayConfig = &config;
    display.coreData = &ycd;
    display.nativeType = screenType;
    screen.LinkYCD(&ycd);
    screen.Create(kWidth, kHeight, screenType, 1);
    screen.FillRect(nullptr, 0x336699, 0, 0);
    sprite.LinkYCD(&ycd);
    sprite.Create(kWidth, kHeight, spriteType, spriteFlags);
    // Alphas of a typical sprite sheet: mostly transparent or opaque, edges between.
    std::mt19937 random(1);
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        const uint32_t r = random() % 8;
        const uint8_t alpha = r < 3 ? 0 : r < 6 ? 255 : static_cast<uint8_t>(random());
        const uint32_t colour = random() & 0xFFFFFF;
        if (sprite.IsPremultiplied())
          sprite.PutPixel(x, y, YEffect_ScaleColour(colour, alpha), static_cast<uint8_t>(255 - alpha));
        else
          sprite.PutPixel(x, y, colour, alpha);
      }
  }
};

uint32_t BytesOf(uint8_t type) { return type == 4 ? 2 : 4; }

void BM_Memcpy(benchmark::State& state) {
  const uint32_t bytes = kWidth * kHeight * BytesOf(static_cast<uint8_t>(state.range(0)));
  std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
  for (auto _ : state) {
    std::memcpy(a.data(), b.data(), bytes);
    benchmark::ClobberMemory();
  }
}

// range(0): screen type; range(1): sprite target type; range(2): sprite flags;
// range(3), range(4): blit flags and property.
void BM_RgbaBlt(benchmark::State& state) {
  Scene scene(static_cast<uint8_t>(state.range(0)), static_cast<uint8_t>(state.range(1)),
              static_cast<uint32_t>(state.range(2)));
  for (auto _ : state) {
    scene.screen.BltFast(0, 0, &scene.sprite, nullptr, static_cast<int32_t>(state.range(3)),
                         static_cast<uint32_t>(state.range(4)));
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_Memcpy)->Arg(4)->Arg(6);
BENCHMARK(BM_RgbaBlt)
    ->ArgNames({"screen", "sprite", "form", "fx", "prop"})
    ->Args({4, 4, 1, 0, 0})
    ->Args({4, 4, 33, 0, 0})
    ->Args({4, 4, 1, 8, 160})
    ->Args({4, 6, 1, 0, 0})
    ->Args({6, 6, 1, 0, 0})
    ->Args({6, 6, 33, 0, 0});

#ifdef VOSTREL_HAVE_SDL2
// SDL2 blending an ARGB8888 surface with per-pixel alpha onto the screen.
void BM_Sdl2Blend(benchmark::State& state) {
  const bool wide = state.range(0) == 6;
  SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, wide ? 32 : 16,
                                                       wide ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565);
  SDL_Surface* sprite = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  std::mt19937 random(1);
  auto* words = static_cast<uint32_t*>(sprite->pixels);
  for (uint32_t i = 0; i < kWidth * kHeight; ++i) {
    const uint32_t r = random() % 8;
    const uint32_t alpha = r < 3 ? 0 : r < 6 ? 255 : random() & 0xFF;
    words[i] = alpha << 24 | (random() & 0xFFFFFF);
  }
  SDL_SetSurfaceBlendMode(sprite, SDL_BLENDMODE_BLEND);
  for (auto _ : state) {
    SDL_Rect at{0, 0, 0, 0};
    SDL_BlitSurface(sprite, nullptr, screen, &at);
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(sprite);
  SDL_FreeSurface(screen);
}
BENCHMARK(BM_Sdl2Blend)->Arg(4)->Arg(6);
#endif

}  // namespace

// Each blit's speed relative to memcpy of its screen's bytes and to SDL2's
// blend onto the same screen.
int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](BenchTimes& t) {
    for (const auto& [name, time] : t) {
      if (name.rfind("BM_RgbaBlt", 0) != 0) continue;
      const std::string screen = name.substr(name.find("screen:") + 7, 1);
      std::printf("%-60s %.3f x memcpy", name.c_str(), t["BM_Memcpy/" + screen] / time);
      const double sdl = t["BM_Sdl2Blend/" + screen];
      if (sdl > 0) std::printf(", %.2f x SDL2's blend", sdl / time);
      std::printf("\n");
    }
  });
}
