// A sound service on a fake clock, reading packs written by the independent
// pack writer from WAV and MOD images built in code, with the mixer on a
// driver the test chooses (by default the pull driver: no thread, fragments
// mixed only when the test asks).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/sound.h"
#include "tests/foundation/pack_fixture.h"
#include "tests/sound/yss_fixtures.h"
#include "tests/support/temp_dir.h"

inline uint32_t& FakeNow() {
  static uint32_t now = 0;
  return now;
}

// A WAV of n 16-bit mono frames of a constant level.
inline Bytes LevelWav(uint32_t frames, int16_t level) {
  return MakePcmWav(1, 22050, 16, Pcm16(std::vector<int16_t>(frames, level)));
}

inline std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

struct SoundRig {
  TempDir dir;
  ClassSound sound;
  yssPullDriver* driver = nullptr;
  int driversMade = 0;

  // sfx: effects in pack order; bgm: tunes (an empty image is an entry that
  // does not load).
  explicit SoundRig(uint32_t effects = 6, const std::vector<Bytes>& bgm = DefaultTunes()) {
    FakeNow() = 5000;
    std::vector<fixture::Entry> sfx;
    for (uint32_t i = 0; i < effects; ++i)
      sfx.push_back(fixture::Stored("fx" + std::to_string(i) + ".wav", AsString(LevelWav(2000, 1000))));
    std::vector<fixture::Entry> tunes;
    for (size_t i = 0; i < bgm.size(); ++i)
      tunes.push_back(fixture::Stored("tune" + std::to_string(i) + ".mod", AsString(bgm[i])));
    WriteFile(dir.file("sfx.ypk"), fixture::Ypk2(sfx));
    WriteFile(dir.file("bgm.ypk"), fixture::Ypk2(tunes));
    sfxPack = dir.file("sfx.ypk");
    bgmPack = dir.file("bgm.ypk");
    sound.timeSource = [] { return FakeNow(); };
    sound.sfxPackName = sfxPack.c_str();
    sound.bgmPackName = bgmPack.c_str();
    UseDriver([this] { return driver = new yssPullDriver(); });
  }

  static std::vector<Bytes> DefaultTunes() { return {SimpleModule(40), SimpleModule(80), Bytes{'b', 'a', 'd'}}; }

  void UseDriver(std::function<yssDriver*()> make) {
    sound.speaker.driverFactory([this, make] {
      ++driversMade;
      return make();
    });
  }

  // Initialize (volumes 64 so that channel volumes read back unscaled) and
  // load both packs.
  bool Start(uint8_t soundOff = 0, uint32_t sfxVolume = 64, uint32_t bgmVolume = 64) {
    const uint32_t ok = sound.Initialize(soundOff, sfxVolume, bgmVolume, nullptr);
    sound.LoadSfxFiles();
    sound.LoadBgmFiles();
    return ok == 1;
  }

  void Advance(uint32_t ms) { FakeNow() += ms; }
  void Frame(uint32_t ms, uint8_t soundOff = 0) {
    Advance(ms);
    sound.Update(soundOff);
  }
  // The music channel a role sounds on, or null.
  yssChannel* Channel(bool current) {
    const uint16_t id = current ? sound.playingCurrent : sound.playingFading;
    return id == 0 ? nullptr : sound.speaker.channel(current ? sound.channelCurrent : sound.channelFading);
  }
  unsigned Volume(bool current) {
    yssChannel* c = Channel(current);
    return c == nullptr ? 999 : c->volume();
  }
  // Mixes output frames on the caller's thread, as a writer pass would.
  void Mix(uint32_t frames) {
    std::vector<uint8_t> out(frames * 4);
    sound.speaker.updateModSFX(out.data(), static_cast<int>(out.size()));
  }

  std::string sfxPack, bgmPack;
};
