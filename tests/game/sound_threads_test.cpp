// The sound service on the drivers with a writer thread: the null driver
// (paced like the device) and the WAV driver (as fast as it can), opened,
// played, suspended and closed from the game thread while the writer mixes.
#include <gtest/gtest.h>

#include <thread>

#include "tests/game/sound_rig.h"

namespace {

// Waits for the writer without sleeping; the bound only stops a hang.
template <typename Done>
bool Await(Done done) {
  for (long i = 0; i < 200000000L; ++i) {
    if (done()) return true;
    std::this_thread::yield();
  }
  return false;
}

TEST(GameSoundThreads, NullDriverPlaysSuspendsAndClosesWhileTheWriterRuns) {
  SoundRig rig;
  rig.UseDriver([] { return new yssNullDriver(); });
  ASSERT_TRUE(rig.Start());
  rig.Advance(1000);
  rig.sound.PlayBgm(1);
  rig.sound.PlaySfx(2);
  rig.Advance(30);
  rig.sound.PlaySfx(2);
  rig.Advance(80);
  rig.sound.PlaySfx(2);
  for (int i = 0; i < 20; ++i) rig.Frame(16);
  EXPECT_EQ(1u, rig.sound.speaker.playingChannelMusics());
  rig.sound.Suspend();
  rig.sound.PlayBgm(2);
  rig.sound.Resume();
  for (int i = 0; i < 20; ++i) rig.Frame(16, i >= 10 ? 1 : 0);  // switched off half-way
  EXPECT_EQ(0u, rig.sound.speaker.playingChannelMusics());
  rig.sound.Cleanup();  // joins the writer: must not wait on a lock it holds
  EXPECT_FALSE(rig.sound.speaker.opened());
}

TEST(GameSoundThreads, WavDriverRecordsTheEffect) {
  SoundRig rig;
  const std::string wav = rig.dir.file("out.wav");
  rig.UseDriver([wav] { return new yssWavDriver(wav.c_str(), false); });
  ASSERT_TRUE(rig.Start());
  rig.Advance(1000);
  rig.sound.PlaySfx(1);
  ASSERT_TRUE(Await([&] { return rig.sound.speaker.playingChannelSounds() == 0; }));
  rig.sound.Cleanup();
  const std::string bytes = ReadFile(wav);
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ("RIFF", bytes.substr(0, 4));
  bool heard = false;
  for (size_t i = 44; i + 1 < bytes.size() && !heard; i += 2)
    heard = (static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8) != 0;
  EXPECT_TRUE(heard);
}

}  // namespace
