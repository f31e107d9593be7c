// Mixing speed in seconds of 44100 Hz stereo 16-bit audio per second of CPU
// ("x_realtime"; the physical limit is 1): a generated 4-channel module, 16
// effect channels at once, and, where libxmp is installed, the same module
// rendered by libxmp (nearest sample, no interpolation) in the same run with
// the ratio between the two.
#include <benchmark/benchmark.h>
#include <time.h>

#include <vector>

#include "bench/support/bench_module.h"
#include "tests/sound/yss_fixtures.h"
#ifdef VOSTREL_HAVE_XMP
#include <xmp.h>
#endif

namespace {

constexpr uint32_t kRate = 44100;

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Renderer {
  explicit Renderer(const Bytes& module) : image(module), speaker(kRate, 16, true, 2, 16) {
    music.load(image.data(), uint32_t(image.size()), false);
    music.loop(true);
    speaker->playMusic(&music, YSS_FIRST_FREE);
    buffer.resize(speaker.driver->fragmentBytes());
  }
  // One 20 ms fragment through the mixer callback.
  void fragment() { speaker->updateModSFX(buffer.data(), int(buffer.size())); }
  Bytes image;
  yssMusic music;
  PullSpeaker speaker;
  Bytes buffer;
};

void BM_MixModule(benchmark::State& state) {
  Renderer r(BenchModule());
  const uint32_t frames = uint32_t(r.buffer.size() / 4);
  for (auto _ : state) {
    r.fragment();
    benchmark::DoNotOptimize(r.buffer.data());
  }
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) * frames / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixModule);

void BM_MixSixteenEffects(benchmark::State& state) {
  PullSpeaker s(kRate, 16, true, 1, 16);
  std::vector<Bytes> images;
  std::vector<yssSound> sounds(16);
  for (int i = 0; i < 16; ++i) {
    const uint16_t bits = i % 2 ? 8 : 16, channels = i % 4 < 2 ? 1 : 2;
    Bytes data(20000 * channels * bits / 8);
    for (size_t k = 0; k < data.size(); ++k) data[k] = uint8_t(k * (i + 3));
    images.push_back(MakePcmWav(channels, 11025u << (i % 3), bits, data));
  }
  for (int i = 0; i < 16; ++i) {
    sounds[i].load(images[i].data(), uint32_t(images[i].size()), false);
    sounds[i].loop(true);
    sounds[i].pan(uint32_t(i * 17));
    s->playSound(&sounds[i], YSS_FIRST_FREE);
  }
  Bytes buffer(s.driver->fragmentBytes());
  for (auto _ : state) {
    s->updateModSFX(buffer.data(), int(buffer.size()));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["x_realtime"] =
      benchmark::Counter(double(state.iterations()) * (buffer.size() / 4) / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixSixteenEffects);

#ifdef VOSTREL_HAVE_XMP
// Both players render one second of the module per iteration, each timed on
// the thread's CPU clock; libxmp takes the nearest sample, as we do.
void BM_ModuleAgainstLibxmp(benchmark::State& state) {
  const Bytes module = BenchModule();
  Renderer ours(module);
  xmp_context ctx = xmp_create_context();
  if (xmp_load_module_from_memory(ctx, module.data(), long(module.size())) != 0 ||
      xmp_start_player(ctx, kRate, 0) != 0 ||
      xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST) != 0) {
    state.SkipWithError("libxmp could not load the module");
    xmp_free_context(ctx);
    return;
  }
  double oursCpu = 0, xmpCpu = 0, oursAudio = 0, xmpAudio = 0;
  xmp_frame_info fi;
  for (auto _ : state) {
    double t = CpuSeconds();
    for (int i = 0; i < 50; ++i) ours.fragment();
    oursCpu += CpuSeconds() - t;
    oursAudio += 50 * double(ours.buffer.size() / 4) / kRate;
    t = CpuSeconds();
    double audio = 0;
    while (audio < 1.0 && xmp_play_frame(ctx) == 0) {
      xmp_get_frame_info(ctx, &fi);
      audio += double(fi.buffer_size / 4) / kRate;
      benchmark::DoNotOptimize(fi.buffer);
    }
    xmpCpu += CpuSeconds() - t;
    xmpAudio += audio;
  }
  xmp_end_player(ctx);
  xmp_release_module(ctx);
  xmp_free_context(ctx);
  state.counters["ours_x_realtime"] = oursAudio / oursCpu;
  state.counters["libxmp_x_realtime"] = xmpAudio / xmpCpu;
  state.counters["ours_over_libxmp"] = (oursAudio / oursCpu) / (xmpAudio / xmpCpu);
}
BENCHMARK(BM_ModuleAgainstLibxmp)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
