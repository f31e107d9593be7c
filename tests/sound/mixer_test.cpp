// The mixer by hand: constant samples at known volumes and pans give known
// sums, saturation, loops, ends, the playback limit, channel numbering and the
// speaker's open and failure paths.
#include <gtest/gtest.h>

#include "tests/sound/yss_fixtures.h"

namespace {

// A loaded 16-bit mono sound of constant value, or of the given samples.
struct Sound16 {
  // Builds a PCM WAV image from the samples and loads it from that buffer with the flag false; a
  // nonzero load result fails the test. The image member is declared before sound, so it is built
  // first and destroyed after the sound loaded from it.
  explicit Sound16(std::vector<int16_t> samples, uint32_t rate = 44100, uint16_t channels = 1)
      : image(MakePcmWav(channels, rate, 16, Pcm16(samples))) {
    EXPECT_EQ(0, sound.load(image.data(), uint32_t(image.size()), false));
  }
  Bytes image;
  yssSound sound;
};

// Returns n copies of v; a constant source makes every output frame a plain product that can be
// worked out by hand.
std::vector<int16_t> Constant(int16_t v, size_t n) { return std::vector<int16_t>(n, v); }

TEST(Mixer, SilenceWhenNothingPlays) {
  // 8-bit output is unsigned, so silence is the midpoint 0x80; 16-bit silence is 0 in every byte.
  PullSpeaker eight(22050, 8, true);
  ASSERT_EQ(0, eight.openResult);
  for (uint8_t b : eight.mix(100)) ASSERT_EQ(0x80, b);
  PullSpeaker sixteen(44100, 16, false);
  for (uint8_t b : sixteen.mix(100)) ASSERT_EQ(0x00, b);
  // Through the driver too: a whole fragment.
  const uint8_t* f = sixteen.driver->pull();
  ASSERT_NE(nullptr, f);
  // Checks the whole fragment the driver hands out, not only the bytes mix() returned.
  for (uint32_t i = 0; i < sixteen.driver->fragmentBytes(); ++i) ASSERT_EQ(0, f[i]);
}

// Expected first output values for a 32767 source. Mono gives sample * volume >> 7. In stereo at
// volume 64 the right weight is (128 * pan) >> 8 and the left weight is 128 minus it, each applied
// as sample * weight >> 7. For example, pan 255 gives right 127, so 32767 * 127 >> 7 = 32511, and
// left 1, so 255.
TEST(Mixer, ConstantSampleAtKnownVolumeAndPan) {
  struct Case {
    bool stereo;
    uint32_t pan, volume;
    int16_t left, right;
  } cases[] = {
      {false, 128, 64, 16383, 0},     // 32767 * 64 >> 7
      {false, 0, 32, 8191, 0},        // pan does not matter in mono
      {true, 128, 64, 16383, 16383},  // centre: the same on both sides
      {true, 0, 64, 32767, 0},        // 2e = 128 all to the left
      {true, 255, 64, 255, 32511},    // right 127/128, left 1/128
      {true, 64, 64, 24575, 8191},    // right (128 * 64) >> 8 = 32, left 96
  };
  for (const Case& c : cases) {
    PullSpeaker s(44100, 16, c.stereo);
    Sound16 snd(Constant(32767, 100));
    snd.sound.pan(c.pan);
    snd.sound.volume(c.volume);
    // Sound channels are numbered after the music channels, so the first free sound channel's
    // index equals maxChannelMusics().
    ASSERT_EQ(int(s->maxChannelMusics()), s->playSound(&snd.sound, YSS_FIRST_FREE));
    // Stereo output is interleaved: out[0] is the left side of the first frame and out[1] its
    // right side.
    const auto out = s.mix16(3);
    EXPECT_EQ(c.left, out[0]) << c.pan << " " << c.volume;
    if (c.stereo) {
      EXPECT_EQ(c.right, out[1]) << c.pan;
    }
  }
}

TEST(Mixer, EightBitSourcesAndEightBitOutput) {
  // This is an unsigned 8-bit source: 0xC0 is 64 above the midpoint 0x80 and is scaled by 256 to
  // 16384, which volume 64 halves to 8192.
  const Bytes image = MakePcmWav(1, 44100, 8, Bytes(50, 0xC0));  // +64 * 256 = 16384
  yssSound snd;
  ASSERT_EQ(0, snd.load(image.data(), uint32_t(image.size()), false));
  PullSpeaker s16(44100, 16, false);
  s16->playSound(&snd, YSS_FIRST_FREE);
  EXPECT_EQ(8192, s16.mix16(1)[0]);
  PullSpeaker s8(44100, 8, true);
  s8->playSound(&snd, YSS_FIRST_FREE);
  const Bytes out = s8.mix(1);
  // 8-bit output takes the high byte of the 16-bit mix and adds the midpoint 128.
  EXPECT_EQ(128 + 32, out[0]);  // 8192 >> 8
  // The second byte is the right side, equal to the left at the sound's default pan.
  EXPECT_EQ(128 + 32, out[1]);
}

// At centre pan a stereo source keeps each side, halved by volume 64: 8000 gives 4000 on the left
// and -4000 gives -2000 on the right.
TEST(Mixer, StereoSourceKeepsItsSidesOnlyAtTheCentrePan) {
  // Left 8000, right -4000 on every frame.
  std::vector<int16_t> frames;
  for (int i = 0; i < 64; ++i) frames.push_back(8000), frames.push_back(-4000);
  Sound16 snd(frames, 44100, 2);
  ASSERT_EQ(64u, snd.sound.frameCount());
  PullSpeaker s(44100, 16, true);
  s->playSound(&snd.sound, YSS_FIRST_FREE);
  auto out = s.mix16(1);
  EXPECT_EQ(4000, out[0]);
  EXPECT_EQ(-2000, out[1]);
  // Stopping frees the channel, so the next playSound starts the sound again from its first frame
  // with the new pan.
  s->stopSounds();
  snd.sound.pan(127);
  s->playSound(&snd.sound, YSS_FIRST_FREE);
  out = s.mix16(1);
  // s = 4000; right (128 * 127) >> 8 = 63, left 65.
  EXPECT_EQ((4000 * 65) >> 7, out[0]);
  EXPECT_EQ((4000 * 63) >> 7, out[1]);
  PullSpeaker mono(44100, 16, false);
  mono->playSound(&snd.sound, YSS_FIRST_FREE);
  EXPECT_EQ(((8000 - 4000) * 64) >> 7, mono.mix16(1)[0]) << "mono adds both sides";
}

// Scaled channel values are summed, then clamped to the output range instead of wrapping.
TEST(Mixer, SumsSaturateInsteadOfWrapping) {
  Sound16 full(Constant(32767, 100));
  Sound16 half(Constant(16384, 100));
  Sound16 neg(Constant(-16384, 100));
  PullSpeaker s(44100, 16, false);
  s->playSound(&full.sound, YSS_FIRST_FREE);
  s->playSound(&full.sound, YSS_FIRST_FREE);
  // The expected 32767 equals 2 * 32767 * 64 >> 7; adding the two channels' 16383 each would give
  // 32766.
  EXPECT_EQ(32767, s.mix16(1)[0]) << "two full sounds just fit";
  s->stopSounds();
  for (int i = 0; i < 3; ++i) s->playSound(&half.sound, YSS_FIRST_FREE);
  // Three sounds at 16384 * 64 >> 7 = 8192 each sum to 24576; a fourth reaches 32768, one past the
  // 16-bit maximum.
  EXPECT_EQ(24576, s.mix16(1)[0]);
  s->playSound(&half.sound, YSS_FIRST_FREE);
  EXPECT_EQ(32767, s.mix16(1)[0]) << "32768 saturates";
  s->stopSounds();
  for (int i = 0; i < 5; ++i) s->playSound(&neg.sound, YSS_FIRST_FREE);
  // Five sounds at -8192 sum to -40960, clamped to -32768.
  EXPECT_EQ(-32768, s.mix16(1)[0]);
  PullSpeaker eight(44100, 8, false);
  for (int i = 0; i < 4; ++i) eight->playSound(&half.sound, YSS_FIRST_FREE);
  // The 8-bit path clamps at the same points: 32767 >> 8 = 127, plus 128, is 255, and -32768 >> 8
  // = -128, plus 128, is 0.
  EXPECT_EQ(255, eight.mix(1)[0]);
  eight->stopSounds();
  for (int i = 0; i < 5; ++i) eight->playSound(&neg.sound, YSS_FIRST_FREE);
  EXPECT_EQ(0, eight.mix(1)[0]);
}

// At volume 64 the four frames 1000 to 4000 give 500 to 2000; with looping on, the fifth output
// frame returns to the first sample.
TEST(Mixer, LoopWrapsAndEndStopsTheChannel) {
  Sound16 snd({1000, 2000, 3000, 4000});
  PullSpeaker s(44100, 16, false);
  snd.sound.loop(true);
  s->playSound(&snd.sound, YSS_FIRST_FREE);
  EXPECT_EQ(std::vector<int16_t>({500, 1000, 1500, 2000, 500, 1000, 1500, 2000, 500}), s.mix16(9));
  s->stopSounds();
  snd.sound.loop(false);
  s->playSound(&snd.sound, YSS_FIRST_FREE);
  // Two channels of the same sound play in step, so 2 * x * 64 >> 7 gives back the raw sample;
  // after the fourth frame both reach the end and the output is 0.
  s->playSound(&snd.sound, YSS_FIRST_FREE);
  EXPECT_EQ(2u, s->playingChannelSounds());
  EXPECT_EQ(std::vector<int16_t>({1000, 2000, 3000, 4000, 0, 0}), s.mix16(6));
  EXPECT_EQ(0u, s->playingChannelSounds()) << "both stopped at their end";
}

TEST(Mixer, FrequencyGivesTheStep) {
  std::vector<int16_t> ramp;
  for (int i = 0; i < 1000; ++i) ramp.push_back(int16_t(i * 20));
  Sound16 snd(ramp);
  PullSpeaker s(44100, 16, false);
  const int c = s->playSound(&snd.sound, YSS_FIRST_FREE);
  yssChannel* ch = s->channel(c);
  // frequency(f) sets the rate and returns the channel speed: 128 * 22050 / 44100 = 64, half
  // speed, so each source frame is output twice (frame 1 gives 20 * 64 >> 7 = 10).
  EXPECT_EQ(64u, ch->frequency(22050)) << "speed is 128 * f / base";
  EXPECT_EQ(std::vector<int16_t>({0, 0, 10, 10, 20}), s.mix16(5));
  // 100000 Hz: step (100000 << 8) / 44100 = 580, 2.27 frames per output
  // frame; (f << 16) in 32 bits would have wrapped to a step of 200.
  ch->position(0);
  ch->frequency(100000);
  EXPECT_EQ(std::vector<int16_t>({0, 20, 40, 60}), s.mix16(4));  // frames 0, 2, 4, 6 (rounded down)
  // Speed 256 is twice the 128 of the base rate, so the frequency reads 2 * 44100 = 88200 Hz.
  ch->speed(256);
  EXPECT_EQ(88200u, ch->frequency());
}

TEST(Mixer, PositionAndLengthOfASoundChannel) {
  // Units of 2 frames for 16-bit mono (the shift grows with the source size).
  Sound16 snd(Constant(100, 400));
  PullSpeaker s(44100, 16, false);
  yssChannel* ch = s->channel(s->playSound(&snd.sound, YSS_FIRST_FREE));
  // 400 frames in units of 2 frames gives length 200; ten output frames at speed 128 advance 10
  // frames, so the position is 5.
  EXPECT_EQ(200u, ch->length());
  s.mix16(10);
  EXPECT_EQ(5u, ch->position());
  ch->position(199);  // frame 398
  s.mix16(2);
  // After frames 398 and 399 are mixed the channel still reports playing; the next frame finds the
  // end and stops it.
  EXPECT_TRUE(ch->playing());
  s.mix16(1);
  EXPECT_FALSE(ch->playing());
}

TEST(Mixer, PlaybackLimitAndNamedChannels) {
  Sound16 a(Constant(1, 1000));
  Sound16 b(Constant(2, 1000));
  // There are two music channels and eight sound channels: sound channels are indexes 2 to 9, and
  // a named channel number counts from the first sound channel.
  PullSpeaker s(44100, 16, true, 2, 8);
  a.sound.maxplaybacks(2);
  // Without a limit the first free channel; with one, the last free channel.
  EXPECT_EQ(2 + 7, s->playSound(&a.sound, YSS_FIRST_FREE));
  EXPECT_EQ(2 + 6, s->playSound(&a.sound, YSS_FIRST_FREE));
  EXPECT_EQ(YSS_CANNOT_PLAY, s->playSound(&a.sound, YSS_FIRST_FREE)) << "two already play it";
  // b has no limit, so it takes the first free channel, index 2.
  EXPECT_EQ(2 + 0, s->playSound(&b.sound, YSS_FIRST_FREE));
  EXPECT_EQ(YSS_CANNOT_PLAY, s->playSound(&b.sound, 0)) << "channel 0 is busy";
  EXPECT_EQ(YSS_CANNOT_PLAY, s->playSound(&b.sound, 8)) << "out of the pool";
  EXPECT_EQ(YSS_CANNOT_PLAY, s->playSound(&a.sound, 3)) << "the limit holds for named channels";
  // The limit counts playbacks of this sound, not every busy channel.
  a.sound.maxplaybacks(3);
  // b now plays on indexes 2 and 3 and a on 8 and 9; a's count of 2 is under its new limit of 3,
  // so named channel 3 (index 5) is granted.
  s->playSound(&b.sound, 1);
  EXPECT_EQ(2 + 3, s->playSound(&a.sound, 3));
  // Paused channels are busy.
  s->stopSounds();
  // YSS_START_PAUSED is ORed with the named channel number 4, giving index 6.
  EXPECT_EQ(2 + 4, s->playSound(&b.sound, YSS_START_PAUSED | 4));
  EXPECT_EQ(0u, s->playingChannelSounds());
  EXPECT_TRUE(s->channel(2 + 4)->paused());
  // Paused index 6 holds b, so a cannot take it even though no channel is playing.
  EXPECT_EQ(YSS_CANNOT_PLAY, s->playSound(&a.sound, 4));
  s->unpauseSounds();
  EXPECT_EQ(1u, s->playingChannelSounds());
}

// Deliberately counts only this sound's playbacks on a named channel too, as
// the first-free start does: other sounds playing must not use up its limit.
TEST(Mixer, DeliberatePlaybackLimitOnANamedChannelCountsOnlyThisSound) {
  Sound16 a(Constant(1, 1000));
  Sound16 b(Constant(2, 1000));
  // With one music channel, sound channel c has index 1 + c.
  PullSpeaker s(44100, 16, true, 1, 8);
  a.sound.maxplaybacks(1);
  for (unsigned c : {0u, 1u, 2u}) ASSERT_EQ(int(1 + c), s->playSound(&b.sound, c));
  EXPECT_EQ(1 + 5, s->playSound(&a.sound, 5)) << "three busy channels, none of them playing a";
  EXPECT_EQ(YSS_CANNOT_PLAY, s->playSound(&a.sound, 6)) << "a plays once already";
}

TEST(Speaker, OpenClampsPoolsAndNumbersChannels) {
  struct Case {
    // Each case gives the requested music and sound channel counts and the counts open keeps: 0
    // musics become 1 and 3 sounds become 8; 100 and 200 are cut to 64 and 128; 2 and 8 stay.
    unsigned musics, sounds, wantMusics, wantSounds;
  } cases[] = {{0, 3, 1, 8}, {100, 200, 64, 128}, {2, 8, 2, 8}};
  for (const Case& c : cases) {
    PullSpeaker s(44100, 16, true, c.musics, c.sounds);
    ASSERT_EQ(0, s.openResult);
    EXPECT_EQ(c.wantMusics, s->maxChannelMusics());
    EXPECT_EQ(c.wantSounds, s->maxChannelSounds());
    // Valid indexes run from 0 to musics + sounds - 1; an index outside that range returns
    // nullptr.
    EXPECT_EQ(nullptr, s->channel(-1));
    EXPECT_EQ(nullptr, s->channel(int(c.wantMusics + c.wantSounds)));
    EXPECT_NE(nullptr, s->channel(int(c.wantMusics + c.wantSounds) - 1));
    EXPECT_EQ(64u, s->volumeSounds());
  }
}

TEST(Speaker, OpenFailuresLeaveItClosedAndFreeTheDriver) {
  yssSpeaker s;
  int created = 0;
  // The factory is called on every open, so each failed open builds a new yssFailDriver, counted
  // in created.
  s.driverFactory([&]() { return ++created, new yssFailDriver(); });
  EXPECT_EQ(YSS_DRIVER_BAD_FORMAT, s.open(44100, 16, true, 2, 8));
  EXPECT_FALSE(s.opened());
  EXPECT_EQ(nullptr, s.driver()) << "a failed open keeps no driver";
  EXPECT_EQ(0u, s.maxChannelSounds());
  EXPECT_EQ(YSS_DRIVER_BAD_FORMAT, s.open(44100, 16, true, 2, 8));
  // Two failed opens have built two drivers: the factory runs again on the second open.
  EXPECT_EQ(2, created);
  EXPECT_EQ(YSS_DRIVER_BAD_FORMAT, s.open(0, 16, true, 2, 8)) << "rate 0";
  s.driverFactory([]() -> yssDriver* { return nullptr; });
  // A factory that returns nullptr makes open report YSS_NO_DRIVER.
  EXPECT_EQ(YSS_NO_DRIVER, s.open(44100, 16, true, 2, 8));
  Sound16 snd(Constant(1, 10));
  // A speaker whose opens all failed refuses to play.
  EXPECT_EQ(YSS_CANNOT_PLAY, s.playSound(&snd.sound, YSS_FIRST_FREE));
  s.stopSounds();  // closed: nothing happens
}

TEST(Speaker, BufferLengthAndReopen) {
  PullSpeaker s(44100, 16, true);
  // The buffer length can be set only while the speaker is closed, and an open speaker refuses a
  // second open.
  EXPECT_EQ(YSS_ALREADY_OPEN, s->bufferLength(300));
  EXPECT_EQ(YSS_ALREADY_OPEN, s->open(44100, 16, true, 2, 8));
  EXPECT_EQ(10u, s.driver->fragmentCount()) << "200 ms by default";
  // Set before close to show that the next open brings the volume back to 64.
  s->volumeSounds(10);
  s->close();
  EXPECT_EQ(YSS_BUFFER_TOO_SHORT, s->bufferLength(59));
  // 60 ms is accepted and 59 is not; the next open uses it, giving three fragments against ten for
  // the 200 ms default.
  EXPECT_EQ(0, s->bufferLength(60));
  ASSERT_EQ(0, s->open(22050, 8, false, 1, 8));
  EXPECT_EQ(3u, s.driver->fragmentCount());
  EXPECT_EQ(448u, s.driver->fragmentBytes());
  EXPECT_EQ(64u, s->volumeSounds()) << "each open resets the volumes";
}

TEST(Speaker, GlobalVolumesApplyToPlayingChannels) {
  Sound16 snd(Constant(32767, 100));
  PullSpeaker s(44100, 16, false);
  yssChannel* ch = s->channel(s->playSound(&snd.sound, YSS_FIRST_FREE));
  // The global sound volume is clamped to 64.
  s->volumeSounds(100);
  EXPECT_EQ(64u, s->volumeSounds());
  s->volumeSounds(32);
  // The global volume reaches the channel already playing: its volume reads 32, and the output is
  // 32767 * 32 >> 7 = 8191.
  EXPECT_EQ(32u, ch->volume());
  EXPECT_EQ(8191, s.mix16(1)[0]);
  // The channel volume 200 is clamped to 64 and then scaled by the global 32.
  ch->volume(200);
  EXPECT_EQ(32u, ch->volume()) << "64 * 32 >> 6";
  s->volumeMusics(100);
  EXPECT_EQ(64u, s->volumeMusics());
}

TEST(Speaker, UnloadingASoundStopsItsChannelsFirst) {
  PullSpeaker s(44100, 16, false);
  // Allocated on the heap so the test can destroy it while a channel still plays it.
  auto* snd = new Sound16(Constant(1000, 1000));
  Sound16 other(Constant(10, 1000));
  yssChannel* ch = s->channel(s->playSound(&snd->sound, YSS_FIRST_FREE));
  s->playSound(&other.sound, YSS_FIRST_FREE);
  delete snd;  // the image goes with it: the mixer must not read it again
  EXPECT_FALSE(ch->playing());
  EXPECT_EQ(1u, s->playingChannelSounds());
  // Only other remains: 10 * 64 >> 7 = 5.
  EXPECT_EQ(5, s.mix16(1)[0]);

  yssMusic music;
  const Bytes mod = SimpleModule();
  ASSERT_EQ(0, music.load(mod.data(), uint32_t(mod.size()), true));
  s->playMusic(&music, YSS_FIRST_FREE);
  EXPECT_EQ(1u, s->playingChannelMusics());
  // destroy() on a music stops the music channel playing it, as deleting a sound stops its
  // channels.
  music.destroy();
  EXPECT_EQ(0u, s->playingChannelMusics());
  // Mixing continues after destroy with the module gone.
  s.mix16(10);
}

}  // namespace
