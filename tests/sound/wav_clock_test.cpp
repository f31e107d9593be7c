// The WAV driver on the host's virtual clock (a headless run): the file holds
// the sound of the clock time that passed since open, mixed at the moments the
// clock reached each fragment, with suspended time as silence; the pull driver,
// stepped by hand to the same fragments, is the oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/cclock.h"
#include "platform/host.h"
#include "tests/sound/yss_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uint32_t kFragment = 3528;  // 20 ms of 44.1 kHz 16-bit stereo
constexpr uint32_t kFrameMicros = 16667;  // a frame at 60 fps

uint32_t U32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

// The PCM of a WAV file the driver wrote, after checking its two sizes.
Bytes Pcm(const std::string& file) {
  EXPECT_GE(file.size(), 44u);
  if (file.size() < 44) return {};
  EXPECT_EQ(file.size() - 8, U32(file, 4));
  EXPECT_EQ(file.size() - 44, U32(file, 40));
  return Bytes(file.begin() + 44, file.end());
}

// A song and an effect, started together under one lock.
struct Sounds {
  Bytes modImage, effectImage;
  yssMusic music;
  yssSound effect;
  Sounds() {
    ModSample tone;
    for (int i = 0; i < 64; ++i) tone.data.push_back(int8_t(i < 32 ? 60 : -60));
    tone.loopStartWords = 0, tone.loopLengthWords = 32;
    ModBuilder b(4);
    b.sample(1, tone).orders({0, 0});
    b.cell(0, 0, 0, 1, 428, 15, 3).cell(0, 8, 1, 1, 320).cell(0, 32, 2, 1, 214);
    modImage = b.build();
    std::vector<int16_t> ramp;
    for (int i = 0; i < 30000; ++i) ramp.push_back(int16_t(i % 200 * 150 - 15000));
    effectImage = MakePcmWav(1, 22050, 16, Pcm16(ramp));
    EXPECT_EQ(0, music.load(modImage.data(), uint32_t(modImage.size()), false));
    EXPECT_EQ(0, effect.load(effectImage.data(), uint32_t(effectImage.size()), false));
  }
  void start(yssSpeaker& s) {
    s.driver()->enterCriticalSection();
    EXPECT_EQ(0, s.playMusic(&music, YSS_FIRST_FREE));
    EXPECT_LE(0, s.playSound(&effect, YSS_FIRST_FREE));
    s.driver()->leaveCriticalSection();
  }
};

struct VirtualClock {
  explicit VirtualClock(uint64_t start) { ycHostClockSetVirtual(true, start); }
  ~VirtualClock() { ycHostClockSetVirtual(false, 0); }
};

// 600 frames of a headless run at 60 fps (10.0002 s): the sounds start after
// frame 60 (1.00002 s, so 50 whole fragments have passed), the driver is
// suspended after frame 300 (250 fragments) and resumed after frame 360 (300).
TEST(WavDriverOnTheVirtualClock, HoldsTheTimeThatPassedMixedWhenTheClockGotThere) {
  TempDir dir;
  const std::string path = dir.file("run.wav");
  std::string first;
  for (int run = 0; run < 2; ++run) {
    VirtualClock clock(5000000);
    Sounds sounds;
    yssSpeaker speaker;
    yssWavDriver* driver = nullptr;
    speaker.driverFactory([&]() { return driver = new yssWavDriver(path.c_str()); });
    ASSERT_EQ(0, speaker.open(44100, 16, true, 2, 8));
    ASSERT_TRUE(driver->followsClock());
    for (uint32_t frame = 1; frame <= 600; ++frame) {
      ycClockSleep(kFrameMicros);
      if (frame == 60) sounds.start(speaker);
      if (frame == 300) speaker.suspend();
      if (frame == 360) speaker.resume();
    }
    speaker.close();
    ycClockSleep(kFrameMicros);  // closed: the clock no longer reaches the driver
    const std::string file = ReadFile(path);
    if (run == 0) first = file;
    else EXPECT_TRUE(file == first) << "a second run gives the same bytes";
  }

  const Bytes pcm = Pcm(first);
  ASSERT_EQ(500u * kFragment, pcm.size()) << "10 s of sound in whole 20 ms fragments";

  // The same mixer pulled by hand: 50 fragments, the start, 200 fragments,
  // 50 fragments of silence, 200 more.
  Sounds sounds;
  PullSpeaker pull(44100, 16, true, 2, 8);
  ASSERT_EQ(0, pull.openResult);
  Bytes want;
  const auto take = [&](int n) {
    for (int i = 0; i < n; ++i) {
      const uint8_t* f = pull.driver->pull();
      ASSERT_NE(nullptr, f);
      want.insert(want.end(), f, f + kFragment);
    }
  };
  take(50);
  sounds.start(*pull);
  take(200);
  want.insert(want.end(), 50u * kFragment, 0);
  take(200);
  ASSERT_EQ(want.size(), pcm.size());
  EXPECT_TRUE(std::all_of(want.begin(), want.begin() + 50 * kFragment, [](uint8_t v) { return v == 0; }));
  EXPECT_FALSE(std::all_of(want.begin() + 50 * kFragment, want.begin() + 51 * kFragment,
                           [](uint8_t v) { return v == 0; }))
      << "the sounds begin on fragment 51";
  for (uint32_t f = 0; f < 500; ++f)
    ASSERT_TRUE(std::equal(want.begin() + f * kFragment, want.begin() + (f + 1) * kFragment, pcm.begin() + f * kFragment))
        << "fragment " << f;
}

// Where the clock is real, or the file is to be filled as fast as possible,
// the writer thread stays; a clock set back starts the count again from
// there instead of taking the gap for hours of sound.
TEST(WavDriverOnTheVirtualClock, FollowsOnlyAVirtualClockAndOnlyForward) {
  TempDir dir;
  const std::string path = dir.file("out.wav");
  {
    yssWavDriver real(path.c_str());
    AudioSpec spec{44100, 0x12, 2};
    ASSERT_EQ(0, real.open(&spec, 8820, [](void*, unsigned char* b, int n) { std::fill(b, b + n, 0); }, nullptr));
    EXPECT_FALSE(real.followsClock()) << "a real clock: the writer thread at real time";
  }
  VirtualClock clock(1000000);
  {
    yssWavDriver fast(path.c_str(), false);
    AudioSpec spec{44100, 0x12, 2};
    ASSERT_EQ(0, fast.open(&spec, 8820, [](void*, unsigned char* b, int n) { std::fill(b, b + n, 0); }, nullptr));
    EXPECT_FALSE(fast.followsClock()) << "not real time: the writer thread as fast as it goes";
  }
  yssSpeaker speaker;
  speaker.driverFactory([&]() { return new yssWavDriver(path.c_str()); });
  ASSERT_EQ(0, speaker.open(44100, 16, true, 2, 8));
  ycClockSleep(1000000);  // 50 fragments
  ycHostClockSetVirtual(true, 0);
  ycClockSleep(100000);  // set back: counting starts again here
  ycClockSleep(100000);  // 5 fragments
  speaker.close();
  EXPECT_EQ(55u * kFragment, Pcm(ReadFile(path)).size());
}

}  // namespace
