// ClassSound: the game's sound service over the yss mixer. ClassMain owns
// one by value and publishes it as MAINDATA.sound; every screen and entity
// plays through it. It opens the output, loads up to 24 effects from
// "res\sfx.ypk" and up to 4 tunes from "res\bgm.ypk" (id k = the k-th pack
// entry), plays effects with an 80 ms repeat guard, cross-fades music, follows
// the player's volumes and sound-off switch, and suspends with the
// application. Game thread only; the mixer's writer thread is kept apart by
// the library's own sound lock, which every library call takes itself.
//
// The tune wanted (bgmCurrent, bgmFading) and the tune sounding
// (playingCurrent, playingFading) are kept apart, so that music asked for
// while the output is closed, suspended, switched off or at volume 0 starts
// by itself once it can.
#pragma once
#include <cstdint>

#include "sound/yss_music.h"
#include "sound/yss_sound.h"
#include "sound/yss_speaker.h"

class ClassYFile;
struct YCD;

class ClassSound {
 public:
  static constexpr uint32_t kSfxSlots = 24;
  static constexpr uint32_t kBgmSlots = 4;
  static constexpr uint32_t kRepeatGuardMs = 80;
  static constexpr uint32_t kFadeFull = 1000;
  // While the player wants sound but the output did not open, Update tries
  // again this often, not every frame.
  static constexpr uint32_t kOpenRetryMs = 1000;

  ClassSound();
  ~ClassSound();
  ClassSound(const ClassSound&) = delete;
  ClassSound& operator=(const ClassSound&) = delete;

  // 0 after a failed open (silent for good); 1 when open, or when sound is
  // off (nothing is opened), or when the output opened now.
  uint32_t Initialize(uint8_t soundOff, uint32_t sfxVolume, uint32_t bgmVolume, YCD* coreData);
  uint32_t Open();  // 1 open, 0 failed (16 bits, then 8, unless bits is set)
  // 1 when the pack opened. A second call first releases what the first loaded.
  uint32_t LoadSfxFiles();
  uint32_t LoadBgmFiles();
  void PlaySfx(uint32_t id);  // 1-based; ids past SfxFound are ignored
  void PlayBgm(uint32_t id);  // 1-based, looping; 0 (or an unknown id) fades out only
  void StopBgm();
  void VolumeSfx(uint32_t volume);  // 0..64
  void VolumeBgm(uint32_t volume);
  void Update(uint8_t soundOff);  // once a frame
  void Suspend();
  void Resume();
  uint32_t MusicPlaying() const { return bgmCurrent; }
  uint32_t BgmFound() const { return bgmFound; }
  uint32_t SfxFound() const { return sfxFound; }
  // Stops the music, closes the output (never under the sound lock: closing
  // joins the writer thread) and releases every loaded sound.
  void Cleanup();
  static uint32_t DeltaTime(uint32_t now, uint32_t then) { return now - then; }

  // Fields, in order. The clock and the pack names are the service's
  // surroundings; tests hand in their own.
  YCD* coreData;
  yssSpeaker speaker;
  yssMusic music[kBgmSlots];
  yssSound sfx[kSfxSlots];
  uint32_t rate;
  uint32_t bits;  // 0: 16 bits, else 8
  uint8_t stereo;
  uint32_t musicChannels;
  uint32_t soundChannels;
  uint8_t* sfxData[kSfxSlots];  // pack entries the effects play from (owned)
  uint8_t* bgmData[kBgmSlots];
  uint32_t sfxFound;
  uint32_t bgmFound;
  uint32_t sfxVolume;
  uint32_t bgmVolume;
  uint32_t lastUpdate;  // real-time ms
  uint32_t sfxLastPlayed[kSfxSlots];
  uint32_t fadeIn;   // 0..1000, level of the current tune
  uint32_t fadeOut;  // 0..1000, level of the fading tune
  int32_t channelCurrent;
  int32_t channelFading;
  uint16_t playingCurrent;  // id sounding, 0 none
  uint16_t playingFading;
  uint16_t bgmCurrent;  // id wanted, 0 none
  uint16_t bgmFading;
  uint8_t opened;
  uint8_t suspended;
  uint8_t soundOff;
  uint8_t failed;
  uint8_t openTried;     // Update has tried to open the output at openTriedAt
  uint32_t openTriedAt;
  uint32_t (*timeSource)();  // real-time ms; ClassYRTimer::Count
  const char* sfxPackName;   // "res\sfx.ypk"
  const char* bgmPackName;   // "res\bgm.ypk"

 private:
  uint32_t LoadPack(const char* name, uint32_t slots, uint8_t** data, uint32_t& found, bool music);
  // Tells that entry i of the pack does not load, and which id stays silent.
  static void ReportEntry(ClassYFile& pack, const char* name, uint32_t i, uint8_t fault, bool music);
  void ReleaseSounds();
  void ReleaseMusic();
  // The current tune becomes the fading one (an older fading one stops).
  void FadeCurrentOut();
  // Starts the wanted tune of a role on the first free music channel; no
  // channel is kept when the mixer refuses it.
  void StartMusic(bool current);
  void StartWanted();
  void StopSounding();
  void SetChannelVolume(int32_t channel, uint32_t level);
};
