// ClassYSound: the engine's own sound module, held by value in ClassYarv
// (YCD.sound). It keeps 256 sound-effect slots and 32 music slots, plays
// effects on 8 sound channels and music on 2 music channels, fades channels
// in and out, and leaves mixing and output to the sound driver behind
// YSound_* (framework/ysound_driver.h; in this system the null driver: the
// game plays its audio through the sound library and never opens this
// module). The framework updates it every frame, suspends and resumes it
// with the application's status and closes it when the application ends.
// Operations on a closed module do nothing (results: 10 not open, 4 bad
// slot, 1 refused or no file, 2 no memory; -1 from the play functions).
// Main thread only.
#pragma once
#include <cstdint>

constexpr uint32_t YSOUND_EFFECTS = 256;
constexpr uint32_t YSOUND_MUSICS = 32;
constexpr uint32_t YSOUND_SOUNDCHANNELS = 8;
constexpr uint32_t YSOUND_MUSICCHANNELS = 2;

// Flags of the play and stop functions.
enum : uint32_t {
  YSOUND_FADEIN = 1,      // play: from silence up over the duration; stop (alone): back to silence, then up
  YSOUND_FADEOUT = 2,     // stop (alone): down to silence over the duration, then stopped
  YSOUND_CROSSFADE = 4,   // PlayMusic: the playing music fades out while the new one fades in
  YSOUND_KEEPPLAYING = 8, // PlayMusic without cross-fade: the music playing goes on
};

// Result codes.
enum : uint32_t {
  YSOUND_OK = 0,
  YSOUND_FAILED = 1,
  YSOUND_NOMEMORY = 2,
  YSOUND_BADSLOT = 4,
  YSOUND_NOTOPEN = 10,
};

// One channel as the module tracks it.
struct YSOUND_CHANNEL {
  int32_t slot;       // -1 free
  uint32_t duration;  // of the fade, ms
  int32_t elapsed;    // ms into the fade; the level is elapsed * 255 / duration
  uint32_t fadeMode;  // bit 0 fading in, bit 1 fading out
  uint8_t keep;       // the bool given to play: plays while suspended, preferred in cross-fades
};

struct YSOUND_EFFECTSLOT {
  void* sound;  // the driver's handle; null: empty
  void* data;   // kept for the driver (YSound_KeepFilePointers), else null
  uint8_t playedThisFrame;
};

struct YSOUND_MUSICSLOT {
  void* music;
  void* data;
};

class ClassYSound {
 public:
  ClassYSound();  // closed, every slot empty, every channel free, no driver
  ~ClassYSound();  // Close
  ClassYSound(const ClassYSound&) = delete;
  ClassYSound& operator=(const ClassYSound&) = delete;

  // Closes, makes a driver and opens it with 8 sound and 2 music channels;
  // both volumes then 96. 0, 1 when no driver can be made, else the driver's
  // code (the module is closed again).
  uint32_t Open(uint32_t rate, uint8_t bits, bool stereo);
  uint32_t Open();  // 44100 Hz 16-bit stereo, else 8-bit
  // Every channel stopped, every slot freed, the driver closed and freed;
  // a driver that never opened is only freed.
  void Close();

  // Loading from memory: data is a block of ClassYMemory::Alloc that the
  // module takes on success (result 0) and frees, at once or, when the
  // driver keeps its data, when the slot is freed; on any other result it
  // stays the caller's. A caller therefore frees it exactly when the result
  // is not 0. A slot that was loaded is stopped and freed first.
  uint32_t LoadSoundEffect(uint32_t slot, void* data, uint32_t size);
  // From a file, read whole: 1 when it does not open or is empty, 2 without
  // memory (or for a file over 64 MB), else the load's result.
  uint32_t LoadSoundEffect(uint32_t slot, const char16_t* file);
  uint32_t LoadSoundEffect(uint32_t slot, const char* file);
  uint32_t LoadMusic(uint32_t slot, void* data, uint32_t size);  // slots 0-31; as LoadSoundEffect
  uint32_t LoadMusic(uint32_t slot, const char16_t* file);
  uint32_t LoadMusic(uint32_t slot, const char* file);
  // The channels playing it stopped, the slot emptied.
  void FreeSoundEffect(uint32_t slot);
  void FreeMusic(uint32_t slot);

  // The channel it plays on, or -1 (closed, suspended unless c, no such
  // loaded slot, the slot already started this frame, the driver refused).
  // a, b and c go to the driver. flags YSOUND_FADEIN: from silence up over
  // duration ms.
  int32_t PlaySound(uint32_t slot, int32_t a, int8_t b, bool c, uint32_t flags, uint32_t duration);
  // Without YSOUND_CROSSFADE the music playing stops (unless
  // YSOUND_KEEPPLAYING); with it, the music playing fades out over duration
  // while the new one fades in after a silent eighth of it. The channel or -1.
  int32_t PlayMusic(uint32_t slot, bool c, uint32_t flags, uint32_t duration);
  // The stop rule, for each matching channel that plays a loaded slot:
  // flags with both fade bits or neither stop at once; YSOUND_FADEOUT alone
  // fades out over duration and then stops; YSOUND_FADEIN alone starts a
  // fade-in from silence.
  void StopSound(uint32_t slot, uint32_t flags, uint32_t duration);
  void StopSoundAll(uint32_t flags, uint32_t duration);
  void StopSoundChannel(uint32_t channel, uint32_t flags, uint32_t duration);  // 0-7
  void StopMusic(uint32_t slot, uint32_t flags, uint32_t duration);
  void StopMusicAll(uint32_t flags, uint32_t duration);
  void StopMusicChannel(uint32_t channel, uint32_t flags, uint32_t duration);  // 0-1
  // The slot of the music that plays: of the music channels not fading out,
  // the lowest score (fade-in progress of 1024, plus 16384 for c), the first
  // on a tie; -1 closed or none.
  int32_t MusicPlaying() const;

  // Passed to the driver when open and different from the last.
  void SetSoundVolume(uint8_t volume);
  void SetMusicVolume(uint8_t volume);
  // suspended = 1, also while closed (the driver pauses only while open).
  void Suspend();
  // Nothing while muted; else suspended = 0 (the driver resumes while open).
  void Resume();
  // Only while open: muting suspends (and keeps suspended until unmuted).
  void SetMute(bool on);
  // While open: the played-this-frame marks cleared, fades moved on by
  // elapsed ms (every fade ends on its level: 255 in, stopped out), the
  // driver's update.
  void Update(uint32_t elapsed);

  YSOUND_EFFECTSLOT effects[YSOUND_EFFECTS];
  YSOUND_MUSICSLOT musics[YSOUND_MUSICS];
  YSOUND_CHANNEL soundChannels[YSOUND_SOUNDCHANNELS];
  YSOUND_CHANNEL musicChannels[YSOUND_MUSICCHANNELS];
  void* driver;  // null: none
  uint8_t soundVolume, musicVolume;
  uint8_t open;
  uint8_t suspended;
  uint8_t muted;

 private:
  template <typename Name>
  uint32_t LoadFile(bool music, uint32_t slot, const Name* file);
  // A new driver handle loaded with data into an emptied slot's fields.
  uint32_t LoadInto(bool music, void*& handle, void*& kept, void* data, uint32_t size);
  bool SoundPlays(const YSOUND_CHANNEL& c) const;
  bool MusicPlays(const YSOUND_CHANNEL& c) const;
  void StopSoundNow(uint32_t channel);
  void StopMusicNow(uint32_t channel);
  void StopRule(YSOUND_CHANNEL& c, bool music, uint32_t channel, uint32_t flags, uint32_t duration);
  // The stop rule for every channel that plays a loaded slot, of the given
  // slot and channel number (-1: any).
  void StopWhere(bool music, int64_t slot, int64_t channel, uint32_t flags, uint32_t duration);
  void FreeChannels();
};
