// The sound service on a fake clock and the pull driver: loading by pack
// order, the repeat guard, cross-fade levels over time, sound off and on,
// volume 0 and back, suspend and resume, retries of an output that does not
// open, and failures that must keep no channel.
#include <gtest/gtest.h>

#include "tests/game/sound_rig.h"

namespace {

// A driver that never opens and counts how many exist.
struct CountedFailDriver : yssDriver {
  static int& Live() {
    static int live = 0;
    return live;
  }
  CountedFailDriver() { ++Live(); }
  ~CountedFailDriver() override { --Live(); }
  int open(AudioSpec*, unsigned, yssAudioCallback, void*) override { return YSS_DRIVER_BAD_FORMAT; }
  int close() override { return 0; }
  void enterCriticalSection() override {}
  void leaveCriticalSection() override {}
  void suspend() override {}
  void resume() override {}
};

TEST(GameSound, PacksGiveIdsInEntryOrderAndAFailedEntryKeepsItsId) {
  SoundRig rig;
  ASSERT_TRUE(rig.Start());
  EXPECT_EQ(6u, rig.sound.SfxFound());
  EXPECT_EQ(3u, rig.sound.BgmFound());
  EXPECT_NE(nullptr, rig.sound.bgmData[0]);
  EXPECT_EQ(nullptr, rig.sound.bgmData[2]);  // "bad": released, id 3 stays silent
  // Loading again releases the first load (the leak checker sees the rest).
  EXPECT_EQ(1u, rig.sound.LoadSfxFiles());
  EXPECT_EQ(6u, rig.sound.SfxFound());
  rig.sound.sfxPackName = "missing.ypk";
  EXPECT_EQ(0u, rig.sound.LoadSfxFiles());
  EXPECT_EQ(0u, rig.sound.SfxFound());
}

TEST(GameSound, MoreEntriesThanSlotsAreCut) {
  SoundRig rig(30, {SimpleModule(), SimpleModule(), SimpleModule(), SimpleModule(), SimpleModule()});
  ASSERT_TRUE(rig.Start());
  EXPECT_EQ(24u, rig.sound.SfxFound());
  EXPECT_EQ(4u, rig.sound.BgmFound());
}

TEST(GameSound, RepeatsWithin80MsPlayOnce) {
  SoundRig rig;
  ASSERT_TRUE(rig.Start());
  rig.Advance(1000);
  rig.sound.PlaySfx(5);
  EXPECT_EQ(1u, rig.sound.speaker.playingChannelSounds());
  rig.Advance(30);
  rig.sound.PlaySfx(5);
  EXPECT_EQ(1u, rig.sound.speaker.playingChannelSounds());
  rig.Advance(50);  // 80 ms after the first
  rig.sound.PlaySfx(5);
  EXPECT_EQ(2u, rig.sound.speaker.playingChannelSounds());
  rig.sound.PlaySfx(4);  // another effect has its own guard
  EXPECT_EQ(3u, rig.sound.speaker.playingChannelSounds());
}

TEST(GameSound, EffectsThatMustNotPlay) {
  SoundRig rig;
  ASSERT_TRUE(rig.Start());
  rig.Advance(1000);
  rig.sound.PlaySfx(0);
  rig.sound.PlaySfx(7);  // SfxFound + 1
  EXPECT_EQ(0u, rig.sound.speaker.playingChannelSounds());
  rig.sound.VolumeSfx(0);
  rig.sound.PlaySfx(1);
  EXPECT_EQ(0u, rig.sound.speaker.playingChannelSounds());
  EXPECT_EQ(0u, rig.sound.speaker.volumeSounds());
  rig.sound.VolumeSfx(40);
  EXPECT_EQ(40u, rig.sound.speaker.volumeSounds());
  rig.Frame(16, 1);  // sound off
  rig.sound.PlaySfx(1);
  EXPECT_EQ(0u, rig.sound.speaker.playingChannelSounds());
  rig.Frame(16, 0);
  rig.sound.PlaySfx(1);
  EXPECT_EQ(1u, rig.sound.speaker.playingChannelSounds());
}

TEST(GameSound, CrossFadeLevelsOverTime) {
  SoundRig rig;
  ASSERT_TRUE(rig.Start());
  rig.sound.PlayBgm(1);
  EXPECT_EQ(1u, rig.sound.MusicPlaying());
  rig.Frame(500);
  EXPECT_EQ(500u, rig.sound.fadeIn);
  EXPECT_EQ(32u, rig.Volume(true));
  rig.sound.PlayBgm(1);  // sounding already: nothing changes
  EXPECT_EQ(500u, rig.sound.fadeIn);

  rig.sound.PlayBgm(2);
  EXPECT_EQ(2u, rig.sound.MusicPlaying());
  EXPECT_EQ(1u, rig.sound.playingFading);
  EXPECT_EQ(500u, rig.sound.fadeOut);
  rig.Frame(200);
  EXPECT_EQ(200 * 64 / 1000u, rig.Volume(true));
  EXPECT_EQ(400 * 64 / 1000u, rig.Volume(false));
  rig.Frame(700);
  EXPECT_EQ(900 * 64 / 1000u, rig.Volume(true));
  EXPECT_EQ(50 * 64 / 1000u, rig.Volume(false));
  rig.Frame(100);  // fade-out reaches 0: the old tune stops
  EXPECT_EQ(64u, rig.Volume(true));
  EXPECT_EQ(0u, rig.sound.bgmFading);
  EXPECT_EQ(1u, rig.sound.speaker.playingChannelMusics());
  rig.Frame(5000);
  EXPECT_EQ(1000u, rig.sound.fadeIn);

  // 0 fades the music out over up to 2000 ms.
  rig.sound.PlayBgm(0);
  EXPECT_EQ(0u, rig.sound.MusicPlaying());
  rig.Frame(1000);
  EXPECT_EQ(32u, rig.Volume(false));
  rig.Frame(1000);
  EXPECT_EQ(0u, rig.sound.speaker.playingChannelMusics());
}

TEST(GameSound, SwitchingTwiceWithinAFadeStopsTheOldestAtOnce) {
  SoundRig rig;
  ASSERT_TRUE(rig.Start());
  rig.sound.PlayBgm(1);
  rig.Frame(300);
  rig.sound.PlayBgm(2);
  rig.Frame(100);
  EXPECT_EQ(2u, rig.sound.speaker.playingChannelMusics());
  rig.sound.PlayBgm(1);
  EXPECT_EQ(2u, rig.sound.playingFading);
  EXPECT_EQ(1u, rig.sound.playingCurrent);
  EXPECT_EQ(100u, rig.sound.fadeOut);
  EXPECT_EQ(2u, rig.sound.speaker.playingChannelMusics());
}

TEST(GameSound, AWishWhileSoundIsOffStartsFromSilenceWhenTurnedOn) {
  SoundRig rig;
  ASSERT_TRUE(rig.Start());
  rig.sound.PlayBgm(1);
  rig.Frame(1000);
  rig.Frame(16, 1);  // off: the music stops, the wish stays
  EXPECT_EQ(0u, rig.sound.speaker.playingChannelMusics());
  EXPECT_EQ(1u, rig.sound.MusicPlaying());
  rig.sound.PlayBgm(2);
  EXPECT_EQ(2u, rig.sound.MusicPlaying());
  EXPECT_EQ(0u, rig.sound.playingCurrent);
  rig.Frame(16, 0);  // on: tune 2 starts from fade level 0 (plus this frame)
  EXPECT_EQ(2u, rig.sound.playingCurrent);
  EXPECT_EQ(16u, rig.sound.fadeIn);
  EXPECT_EQ(1u, rig.Volume(true));
}

// Opening late starts the wanted tune itself, once: restarting it through
// the switch would also leave a silent copy of it fading, which a quick off
// and on would start as a second copy.
TEST(GameSound, DeliberateSoundOffAtStartOpensNothingUntilTurnedOn) {
  SoundRig rig;
  EXPECT_TRUE(rig.Start(1));
  EXPECT_EQ(0, rig.driversMade);
  EXPECT_EQ(0u, rig.sound.opened);
  rig.sound.PlayBgm(2);
  rig.sound.PlaySfx(1);
  EXPECT_EQ(2u, rig.sound.MusicPlaying());
  rig.Frame(500, 1);
  EXPECT_EQ(0, rig.driversMade);
  rig.Frame(16, 0);
  EXPECT_EQ(1u, rig.sound.opened);
  EXPECT_EQ(2u, rig.sound.playingCurrent);
  EXPECT_EQ(1u, rig.sound.speaker.playingChannelMusics());  // one tune, no second copy fading
  EXPECT_EQ(0u, rig.sound.bgmFading);
  rig.Frame(100);
  EXPECT_EQ(116u * 64 / 1000, rig.Volume(true));
}

// Trying every frame would spend each frame on a device that is not there;
// a failed open keeps no driver.
TEST(GameSound, DeliberateAnOutputThatDoesNotOpenIsRetriedOncePerSecondWithoutLeaking) {
  SoundRig rig;
  rig.UseDriver([] { return new CountedFailDriver(); });
  EXPECT_TRUE(rig.Start(1));
  rig.sound.PlayBgm(1);
  for (int i = 0; i < 60; ++i) rig.Frame(16, 0);  // 960 ms
  EXPECT_EQ(2, rig.driversMade);                   // 16 and 8 bits, once
  EXPECT_EQ(0, CountedFailDriver::Live());
  rig.Frame(60, 0);  // a second after the first try
  EXPECT_EQ(4, rig.driversMade);
  EXPECT_EQ(0, CountedFailDriver::Live());
  // The device appears: the next retry opens and starts the wanted tune.
  rig.UseDriver([&rig] { return rig.driver = new yssPullDriver(); });
  for (int i = 0; i < 70; ++i) rig.Frame(16, 0);
  EXPECT_EQ(1u, rig.sound.opened);
  EXPECT_EQ(1u, rig.sound.playingCurrent);
}

TEST(GameSound, AFailedOpenAtStartSilencesForGood) {
  SoundRig rig;
  rig.UseDriver([] { return new CountedFailDriver(); });
  EXPECT_FALSE(rig.Start(0));
  EXPECT_EQ(1u, rig.sound.failed);
  const int made = rig.driversMade;
  for (int i = 0; i < 200; ++i) rig.Frame(16, 0);
  EXPECT_EQ(made, rig.driversMade);
  EXPECT_EQ(0u, rig.sound.Initialize(0, 24, 24, nullptr));
  rig.sound.PlayBgm(1);
  rig.sound.PlaySfx(1);
  EXPECT_EQ(0, CountedFailDriver::Live());
}

TEST(GameSound, VolumeZeroThenEightRestartsTheTuneFromItsBeginning) {
  SoundRig rig;
  ASSERT_TRUE(rig.Start());
  rig.sound.PlayBgm(1);
  rig.Frame(1000);
  rig.Mix(44100);  // a second of music
  yssMusicChannel* channel = rig.sound.speaker.musicChannel(static_cast<uint32_t>(rig.sound.channelCurrent));
  ASSERT_NE(nullptr, channel);
  EXPECT_GT(channel->position(), 0u);
  rig.sound.VolumeBgm(0);
  EXPECT_EQ(0u, rig.sound.speaker.playingChannelMusics());
  EXPECT_EQ(1u, rig.sound.MusicPlaying());  // still wanted
  EXPECT_EQ(0u, rig.sound.speaker.volumeMusics());
  rig.sound.VolumeBgm(8);
  EXPECT_EQ(1u, rig.sound.playingCurrent);
  channel = rig.sound.speaker.musicChannel(static_cast<uint32_t>(rig.sound.channelCurrent));
  ASSERT_NE(nullptr, channel);
  EXPECT_EQ(0u, channel->position());
  EXPECT_EQ(8u, rig.sound.speaker.volumeMusics());
}

// Stopping the music must hold while nothing sounds too: otherwise the tune
// the game stopped would start when the volume comes back.
TEST(GameSound, DeliberateStoppingAtVolumeZeroWithdrawsTheWish) {
  SoundRig rig;
  ASSERT_TRUE(rig.Start(0, 64, 0));
  rig.sound.PlayBgm(1);
  EXPECT_EQ(0u, rig.sound.speaker.playingChannelMusics());
  rig.sound.PlayBgm(0);
  EXPECT_EQ(0u, rig.sound.MusicPlaying());
  rig.Frame(2000);  // the fade of the tune that never sounded runs out
  rig.sound.VolumeBgm(24);
  EXPECT_EQ(0u, rig.sound.speaker.playingChannelMusics());
}

// The mixer's refusal (-1000) is no channel: kept as one, every fade step
// would address a channel that does not exist.
TEST(GameSound, DeliberateARefusedTuneKeepsNoChannel) {
  SoundRig rig;
  ASSERT_TRUE(rig.Start());
  rig.sound.PlayBgm(3);  // the entry that did not load
  EXPECT_EQ(3u, rig.sound.MusicPlaying());
  EXPECT_EQ(0u, rig.sound.playingCurrent);
  EXPECT_EQ(-1, rig.sound.channelCurrent);
  rig.Frame(500);
  EXPECT_EQ(0u, rig.sound.speaker.playingChannelMusics());

  // One music channel: the second tune finds none while the first fades.
  SoundRig one;
  one.sound.musicChannels = 1;
  ASSERT_TRUE(one.Start());
  one.sound.PlayBgm(1);
  one.Frame(500);
  one.sound.PlayBgm(2);
  EXPECT_EQ(0u, one.sound.playingCurrent);
  EXPECT_EQ(-1, one.sound.channelCurrent);
  yssChannel* fading = one.Channel(false);
  ASSERT_NE(nullptr, fading);
  one.Frame(100);
  EXPECT_EQ(450u * 64 / 1000, fading->volume());  // the fading tune alone is touched
}

TEST(GameSound, SuspendAndResumeOnlyWhenOpenAndOn) {
  SoundRig rig;
  ASSERT_TRUE(rig.Start());
  rig.sound.Suspend();
  EXPECT_EQ(1u, rig.sound.suspended);
  ASSERT_NE(nullptr, rig.driver);
  EXPECT_EQ(nullptr, rig.driver->pull());  // nothing is written while suspended
  rig.sound.Resume();
  EXPECT_EQ(0u, rig.sound.suspended);
  EXPECT_NE(nullptr, rig.driver->pull());

  rig.Frame(16, 1);
  rig.sound.Suspend();  // sound off: nothing to suspend
  EXPECT_EQ(0u, rig.sound.suspended);

  SoundRig closed;
  EXPECT_TRUE(closed.Start(1));
  closed.sound.Suspend();
  closed.sound.Resume();
  EXPECT_EQ(0u, closed.sound.suspended);
}

// The sounds forget their pack buffers before the buffers go, and a second
// load releases the first.
TEST(GameSound, DeliberateCleanupClosesAndReleasesEverything) {
  SoundRig rig;
  ASSERT_TRUE(rig.Start());
  rig.sound.PlayBgm(1);
  rig.Frame(300);
  rig.sound.PlayBgm(2);
  rig.Advance(100);
  rig.sound.PlaySfx(1);
  rig.sound.Cleanup();
  EXPECT_EQ(0u, rig.sound.opened);
  EXPECT_FALSE(rig.sound.speaker.opened());
  EXPECT_EQ(0u, rig.sound.SfxFound());
  EXPECT_EQ(0u, rig.sound.BgmFound());
  EXPECT_EQ(0u, rig.sound.playingCurrent);
  EXPECT_EQ(0u, rig.sound.playingFading);
  for (uint8_t* p : rig.sound.sfxData) EXPECT_EQ(nullptr, p);
  // Later calls find nothing to play and touch no channel.
  rig.Frame(16, 1);
  rig.sound.PlayBgm(1);
  rig.sound.PlaySfx(1);
  rig.sound.Cleanup();
}

// A tune asked for while suspended waits "until it can": resuming is when.
TEST(GameSound, DeliberateATuneAskedForWhileSuspendedStartsOnResume) {
  SoundRig rig;
  ASSERT_TRUE(rig.Start());
  rig.sound.Suspend();
  rig.sound.PlayBgm(2);
  EXPECT_EQ(0u, rig.sound.playingCurrent);
  rig.sound.Resume();
  EXPECT_EQ(2u, rig.sound.playingCurrent);
}

// A channel starts at the tune's own volume; set to its fade level at once,
// no fragment is mixed at full volume before the first fade step.
TEST(GameSound, DeliberateANewTuneStartsAtItsFadeLevel) {
  SoundRig rig;
  ASSERT_TRUE(rig.Start());
  rig.sound.PlayBgm(1);
  EXPECT_EQ(0u, rig.Volume(true));
}

TEST(GameSound, DeltaTimeWrapsAround) {
  EXPECT_EQ(20u, ClassSound::DeltaTime(10, 0xFFFFFFF6u));
  EXPECT_EQ(0u, ClassSound::DeltaTime(7, 7));
}

}  // namespace
