/*
 * Plays sound effects and music held in numbered slots through the sound driver, and keeps one
 * record per driver channel for fading and stopping. Open must come first; every load, play and
 * volume call answers or does nothing while closed. A slot owns the driver handle and, when the
 * driver keeps file pointers, the loaded data. Play and stop calls set a channel record's fade
 * mode, elapsed time and duration, and Update, called once a frame with the milliseconds passed,
 * steps those fades, sends channel volumes and stops channels whose fade-out ends. Suspend, Resume
 * and SetMute share the suspended flag.
 */
#include "framework/ymod_sound.h"

#include "foundation/ymod_file.h"
#include "foundation/ymod_memory.h"
#include "framework/ysound_driver.h"

namespace {

constexpr uint8_t kStartVolume = 96;
constexpr uint8_t kFullLevel = 255;
// A sound file is read whole into memory: no larger than this.
constexpr uint32_t kMaxFileBytes = 64u << 20;
// Fades are counted in signed milliseconds.
constexpr uint32_t kMaxDuration = 0x7FFFFFFF;

// StopRule reads both bits set, or neither, as a stop at once.
constexpr uint32_t kFadeBits = YSOUND_FADEIN | YSOUND_FADEOUT;
constexpr int64_t kScoreFull = 1024;
constexpr int64_t kScoreKeep = 16384;

// Keeps durations within int32 range, since elapsed is a signed 32-bit count.
uint32_t Bounded(uint32_t duration) { return duration > kMaxDuration ? kMaxDuration : duration; }

// Resets the record to its empty form; a negative slot is what SoundPlays, MusicPlays and the
// free-channel search in PlayMusic read as a free channel.
void Free(YSOUND_CHANNEL& c) { c = YSOUND_CHANNEL{-1, 0, 0, 0, 0}; }

uint8_t Level(const YSOUND_CHANNEL& c) {
  // Example: elapsed 250 of duration 1000 gives level 63. Update calls this only when 0 < elapsed
  // < duration, so duration is never 0 here.
  return static_cast<uint8_t>(static_cast<int64_t>(c.elapsed) * kFullLevel / c.duration);
}

// The score of a music channel that plays and is not fading out; the lowest plays.
int64_t Score(const YSOUND_CHANNEL& c) {
  // Fade-in progress is scaled to 0-1024, and a kept channel adds 16384, so any channel not kept
  // wins over a kept one. Example: 250 of 1000 ms scores 256, below a full music's 1024. During a
  // cross-fade's silent start elapsed is negative: -100 of 800 scores -128.
  const int64_t progress =
      (c.fadeMode & YSOUND_FADEIN) && c.duration != 0 ? static_cast<int64_t>(c.elapsed) * kScoreFull / c.duration
                                                      : kScoreFull;
  return progress + (c.keep ? kScoreKeep : 0);
}

}  // namespace

ClassYSound::ClassYSound()
    : effects(), musics(), driver(nullptr), soundVolume(0), musicVolume(0), open(0), suspended(0), muted(0) {
  // Channel records start free, since the driver plays nothing yet.
  FreeChannels();
}

ClassYSound::~ClassYSound() { Close(); }

void ClassYSound::FreeChannels() {
  for (YSOUND_CHANNEL& c : soundChannels) Free(c);
  for (YSOUND_CHANNEL& c : musicChannels) Free(c);
}

bool ClassYSound::SoundPlays(const YSOUND_CHANNEL& c) const {
  // A record counts as playing only while its slot still holds a handle, so records of freed slots
  // are ignored.
  return c.slot >= 0 && static_cast<uint32_t>(c.slot) < YSOUND_EFFECTS && effects[c.slot].sound != nullptr;
}

bool ClassYSound::MusicPlays(const YSOUND_CHANNEL& c) const {
  return c.slot >= 0 && static_cast<uint32_t>(c.slot) < YSOUND_MUSICS && musics[c.slot].music != nullptr;
}

void ClassYSound::StopSoundNow(uint32_t channel) {
  YSOUND_CHANNEL& c = soundChannels[channel];
  // The record is freed even when the driver is not asked to stop.
  if (SoundPlays(c)) YSound_StopSound(driver, effects[c.slot].sound, static_cast<int32_t>(channel));
  Free(c);
}

void ClassYSound::StopMusicNow(uint32_t channel) {
  YSOUND_CHANNEL& c = musicChannels[channel];
  if (MusicPlays(c)) YSound_StopMusic(driver, musics[c.slot].music, static_cast<int32_t>(channel));
  Free(c);
}

uint32_t ClassYSound::Open(uint32_t rate, uint8_t bits, bool stereo) {
  Close();
  // Close leaves driver null, so every Open makes a new driver.
  if (driver == nullptr) driver = YSound_NewDriver();
  if (driver == nullptr) return YSOUND_FAILED;
  // open is set before the driver is opened so the volume setters, which return while closed, act
  // below.
  open = 1;
  suspended = 0;
  muted = 0;
  // The cached volumes are zeroed so SetSoundVolume(96) is not skipped by its equality check and
  // always reaches the driver.
  soundVolume = musicVolume = 0;
  const uint32_t result = YSound_Open(driver, rate, bits, stereo, YSOUND_SOUNDCHANNELS, YSOUND_MUSICCHANNELS);
  if (result != 0) {
    Close();
    return result;
  }
  SetSoundVolume(kStartVolume);
  SetMusicVolume(kStartVolume);
  FreeChannels();
  return YSOUND_OK;
}

uint32_t ClassYSound::Open() {
  // 16-bit output first; on failure 8-bit, whose result is returned.
  const uint32_t result = Open(44100, 16, true);
  return result == 0 ? 0 : Open(44100, 8, true);
}

void ClassYSound::Close() {
  if (driver == nullptr) return;
  if (open) {
    // Channels are stopped before the driver closes and slots are freed after it; the slot frees
    // then find no playing channels left.
    for (uint32_t i = 0; i < YSOUND_SOUNDCHANNELS; ++i) StopSoundNow(i);
    for (uint32_t i = 0; i < YSOUND_MUSICCHANNELS; ++i) StopMusicNow(i);
    YSound_Close(driver);
    for (uint32_t i = 0; i < YSOUND_EFFECTS; ++i) FreeSoundEffect(i);
    for (uint32_t i = 0; i < YSOUND_MUSICS; ++i) FreeMusic(i);
    open = 0;
  }
  YSound_FreeDriver(driver);
  driver = nullptr;
}

// On success the handle goes to handle and data becomes the module's: kept in the slot when the
// driver keeps file pointers, else freed at once.
uint32_t ClassYSound::LoadInto(bool music, void*& handle, void*& kept, void* data, uint32_t size) {
  void* fresh = music ? YSound_NewMusic(driver) : YSound_NewSound(driver);
  if (fresh == nullptr) return YSOUND_FAILED;
  const uint32_t result =
      music ? YSound_LoadMusic(driver, fresh, data, size) : YSound_LoadSound(driver, fresh, data, size);
  if (result != 0) {
    // The handle goes with the failed load; data stays the caller's.
    if (music)
      YSound_FreeMusic(driver, fresh);
    else
      YSound_FreeSound(driver, fresh);
    return result;
  }
  handle = fresh;
  if (YSound_KeepFilePointers())
    kept = data;
  else
    ClassYMemory::DeAlloc(data);
  return YSOUND_OK;
}

uint32_t ClassYSound::LoadSoundEffect(uint32_t slot, void* data, uint32_t size) {
  if (!open) return YSOUND_NOTOPEN;
  if (slot >= YSOUND_EFFECTS) return YSOUND_BADSLOT;
  // The old contents go first, so a failed load leaves the slot empty.
  FreeSoundEffect(slot);
  YSOUND_EFFECTSLOT& e = effects[slot];
  e.playedThisFrame = 0;
  return LoadInto(false, e.sound, e.data, data, size);
}

uint32_t ClassYSound::LoadMusic(uint32_t slot, void* data, uint32_t size) {
  if (!open) return YSOUND_NOTOPEN;
  if (slot >= YSOUND_MUSICS) return YSOUND_BADSLOT;
  FreeMusic(slot);
  return LoadInto(true, musics[slot].music, musics[slot].data, data, size);
}

template <typename Name>
uint32_t ClassYSound::LoadFile(bool music, uint32_t slot, const Name* file) {
  // A closed module or a bad slot answers before the file is read.
  if (!open) return YSOUND_NOTOPEN;
  if (slot >= (music ? YSOUND_MUSICS : YSOUND_EFFECTS)) return YSOUND_BADSLOT;
  ClassYFile f;
  if (file == nullptr || !f.Open(file, 1)) return YSOUND_FAILED;
  const uint32_t size = f.Size(static_cast<const char16_t*>(nullptr));
  if (size == 0) return YSOUND_FAILED;
  // The size check comes before the allocation, so a larger file reports no memory without trying
  // to allocate.
  if (size > kMaxFileBytes) return YSOUND_NOMEMORY;
  void* block = ClassYMemory::Alloc(size);
  if (block == nullptr) return YSOUND_NOMEMORY;
  if (!f.Read(block, size)) {
    ClassYMemory::DeAlloc(block);
    return YSOUND_FAILED;
  }
  f.Close();
  const uint32_t result = music ? LoadMusic(slot, block, size) : LoadSoundEffect(slot, block, size);
  // LoadInto only takes the block on success, so it is freed here on failure.
  if (result != 0) ClassYMemory::DeAlloc(block);
  return result;
}

uint32_t ClassYSound::LoadSoundEffect(uint32_t slot, const char16_t* file) { return LoadFile(false, slot, file); }
uint32_t ClassYSound::LoadSoundEffect(uint32_t slot, const char* file) { return LoadFile(false, slot, file); }
uint32_t ClassYSound::LoadMusic(uint32_t slot, const char16_t* file) { return LoadFile(true, slot, file); }
uint32_t ClassYSound::LoadMusic(uint32_t slot, const char* file) { return LoadFile(true, slot, file); }

void ClassYSound::FreeSoundEffect(uint32_t slot) {
  if (slot >= YSOUND_EFFECTS || effects[slot].sound == nullptr) return;
  // Flags 0 stop every channel of the slot without a fade before the handle goes.
  StopWhere(false, slot, -1, 0, 0);  // at once
  YSOUND_EFFECTSLOT& e = effects[slot];
  YSound_FreeSound(driver, e.sound);
  ClassYMemory::DeAlloc(e.data);
  e = YSOUND_EFFECTSLOT{nullptr, nullptr, 0};
}

void ClassYSound::FreeMusic(uint32_t slot) {
  if (slot >= YSOUND_MUSICS || musics[slot].music == nullptr) return;
  StopWhere(true, slot, -1, 0, 0);
  YSOUND_MUSICSLOT& m = musics[slot];
  YSound_FreeMusic(driver, m.music);
  ClassYMemory::DeAlloc(m.data);
  m = YSOUND_MUSICSLOT{nullptr, nullptr};
}

// a and b go only to the driver; c lets the sound play while suspended and is stored as the
// record's keep.
int32_t ClassYSound::PlaySound(uint32_t slot, int32_t a, int8_t b, bool c, uint32_t flags, uint32_t duration) {
  if (!open || (suspended && !c)) return -1;
  // A slot plays at most once a frame; Update clears playedThisFrame.
  if (slot >= YSOUND_EFFECTS || effects[slot].sound == nullptr || effects[slot].playedThisFrame) return -1;
  YSOUND_EFFECTSLOT& e = effects[slot];
  const int32_t channel = YSound_PlaySound(driver, e.sound, a, b, c);
  if (channel < 0) return -1;
  if (channel >= static_cast<int32_t>(YSOUND_SOUNDCHANNELS)) {
    // A channel the module keeps no record of could never be faded or stopped.
    YSound_StopSound(driver, e.sound, channel);
    return -1;
  }
  e.playedThisFrame = 1;
  YSOUND_CHANNEL& record = soundChannels[channel];
  record.slot = static_cast<int32_t>(slot);
  record.keep = c;
  // Only the fade-in flag counts for effects; without it elapsed equals duration, which Update
  // reads as full level.
  record.fadeMode = flags & YSOUND_FADEIN;
  record.duration = Bounded(duration);
  if (record.fadeMode) {
    record.elapsed = 0;
    YSound_ChannelSoundVolume(driver, e.sound, channel, 0);
  } else {
    record.elapsed = static_cast<int32_t>(record.duration);
  }
  return channel;
}

int32_t ClassYSound::PlayMusic(uint32_t slot, bool c, uint32_t flags, uint32_t duration) {
  if (!open || (suspended && !c)) return -1;
  // The slot first: a music that cannot play leaves the playing one alone.
  if (slot >= YSOUND_MUSICS || musics[slot].music == nullptr) return -1;
  duration = Bounded(duration);
  // Without cross-fade, every music channel stops first unless YSOUND_KEEPPLAYING is set.
  if (!(flags & YSOUND_CROSSFADE)) {
    if (!(flags & YSOUND_KEEPPLAYING))
      for (uint32_t i = 0; i < YSOUND_MUSICCHANNELS; ++i) StopMusicNow(i);
  } else {
    // Fade-outs start only when some music is still playing without one; channels already fading
    // out stop at once, and the rest all fade out over the new duration.
    bool any = false;
    for (const YSOUND_CHANNEL& m : musicChannels) any = any || (MusicPlays(m) && !(m.fadeMode & YSOUND_FADEOUT));
    if (any) {
      for (uint32_t i = 0; i < YSOUND_MUSICCHANNELS; ++i)
        if (MusicPlays(musicChannels[i]) && (musicChannels[i].fadeMode & YSOUND_FADEOUT)) StopMusicNow(i);
      for (YSOUND_CHANNEL& m : musicChannels) {
        if (!MusicPlays(m)) continue;
        m.fadeMode = YSOUND_FADEOUT;
        m.elapsed = static_cast<int32_t>(duration);
        m.duration = duration;
      }
    }
    // Room for the new music: the last free channel, else the first one
    // not asked to be kept, else the second.
    uint32_t room = YSOUND_MUSICCHANNELS;
    // The loop keeps overwriting room, so the highest free index wins.
    for (uint32_t i = 0; i < YSOUND_MUSICCHANNELS; ++i)
      if (musicChannels[i].slot < 0) room = i;
    for (uint32_t i = 0; room == YSOUND_MUSICCHANNELS && i < YSOUND_MUSICCHANNELS; ++i)
      if (!musicChannels[i].keep) room = i;
    if (room == YSOUND_MUSICCHANNELS) room = 1;
    StopMusicNow(room);
    flags |= YSOUND_FADEIN;
  }
  YSOUND_MUSICSLOT& m = musics[slot];
  const int32_t channel = YSound_PlayMusic(driver, m.music, c);
  if (channel < 0) return -1;
  if (channel >= static_cast<int32_t>(YSOUND_MUSICCHANNELS)) {
    YSound_StopMusic(driver, m.music, channel);
    return -1;
  }
  YSOUND_CHANNEL& record = musicChannels[channel];
  record.slot = static_cast<int32_t>(slot);
  record.keep = c;
  record.fadeMode = flags & YSOUND_FADEIN;
  record.duration = duration;
  if (record.fadeMode) {
    // A cross-fade starts with a silent eighth of its time.
    record.elapsed = (flags & YSOUND_CROSSFADE) ? -static_cast<int32_t>(duration / 8) : 0;
    YSound_ChannelMusicVolume(driver, m.music, channel, 0);
  } else {
    record.elapsed = static_cast<int32_t>(duration);
  }
  return channel;
}

void ClassYSound::StopRule(YSOUND_CHANNEL& c, bool music, uint32_t channel, uint32_t flags, uint32_t duration) {
  // With only fade-out set, elapsed counts down from duration, and with only fade-in it counts up
  // from 0; Update then steps either one.
  const uint32_t fade = flags & kFadeBits;
  if (fade == 0 || fade == kFadeBits) {
    if (music)
      StopMusicNow(channel);
    else
      StopSoundNow(channel);
    return;
  }
  c.duration = Bounded(duration);
  c.fadeMode = fade;
  c.elapsed = fade == YSOUND_FADEOUT ? static_cast<int32_t>(c.duration) : 0;
}

// Slots and channels are signed 64-bit so -1 can mean any, while a uint32 argument widens without
// turning negative and never matches every slot.
void ClassYSound::StopWhere(bool music, int64_t slot, int64_t channel, uint32_t flags, uint32_t duration) {
  YSOUND_CHANNEL* channels = music ? musicChannels : soundChannels;
  const uint32_t count = music ? YSOUND_MUSICCHANNELS : YSOUND_SOUNDCHANNELS;
  for (uint32_t i = 0; i < count; ++i) {
    YSOUND_CHANNEL& c = channels[i];
    if (!(music ? MusicPlays(c) : SoundPlays(c)) || (slot >= 0 && c.slot != slot) || (channel >= 0 && i != channel))
      continue;
    StopRule(c, music, i, flags, duration);
  }
}

void ClassYSound::StopSound(uint32_t slot, uint32_t flags, uint32_t duration) {
  StopWhere(false, slot, -1, flags, duration);
}
void ClassYSound::StopSoundAll(uint32_t flags, uint32_t duration) { StopWhere(false, -1, -1, flags, duration); }
void ClassYSound::StopSoundChannel(uint32_t channel, uint32_t flags, uint32_t duration) {
  StopWhere(false, -1, channel, flags, duration);
}
void ClassYSound::StopMusic(uint32_t slot, uint32_t flags, uint32_t duration) {
  StopWhere(true, slot, -1, flags, duration);
}
void ClassYSound::StopMusicAll(uint32_t flags, uint32_t duration) { StopWhere(true, -1, -1, flags, duration); }
void ClassYSound::StopMusicChannel(uint32_t channel, uint32_t flags, uint32_t duration) {
  StopWhere(true, -1, channel, flags, duration);
}

int32_t ClassYSound::MusicPlaying() const {
  if (!open) return -1;
  int32_t best = -1;
  int64_t bestScore = 0;
  for (uint32_t i = 0; i < YSOUND_MUSICCHANNELS; ++i) {
    const YSOUND_CHANNEL& m = musicChannels[i];
    if (!MusicPlays(m) || (m.fadeMode & YSOUND_FADEOUT)) continue;
    const int64_t score = Score(m);
    // The strict comparison keeps the lower channel on equal scores.
    if (best < 0 || score < bestScore) {
      best = static_cast<int32_t>(i);
      bestScore = score;
    }
  }
  return best < 0 ? -1 : musicChannels[best].slot;
}

void ClassYSound::SetSoundVolume(uint8_t volume) {
  // The driver is called only when the volume changes.
  if (!open || volume == soundVolume) return;
  YSound_VolumeSound(driver, volume);
  soundVolume = volume;
}

void ClassYSound::SetMusicVolume(uint8_t volume) {
  if (!open || volume == musicVolume) return;
  YSound_VolumeMusic(driver, volume);
  musicVolume = volume;
}

void ClassYSound::Suspend() {
  if (open && !suspended) YSound_Suspend(driver);
  // The flag is set even while closed, and PlaySound and PlayMusic then refuse calls without c.
  suspended = 1;
}

void ClassYSound::Resume() {
  // While muted, only SetMute(false) lifts the suspension.
  if (muted) return;
  if (open && suspended) YSound_Resume(driver);
  suspended = 0;
}

void ClassYSound::SetMute(bool on) {
  if (!open) return;
  // Muting suspends the driver only when it is not already suspended; unmuting resumes and clears
  // both flags.
  if (on && !muted) {
    if (!suspended) YSound_Suspend(driver);
    muted = suspended = 1;
  } else if (!on && muted) {
    muted = 0;
    if (suspended) YSound_Resume(driver);
    suspended = 0;
  }
}

void ClassYSound::Update(uint32_t elapsed) {
  if (!open) return;
  // Reset first, so each slot may play once in the new frame.
  for (YSOUND_EFFECTSLOT& e : effects) e.playedThisFrame = 0;
  for (uint32_t k = 0; k < YSOUND_SOUNDCHANNELS + YSOUND_MUSICCHANNELS; ++k) {
    const bool music = k >= YSOUND_SOUNDCHANNELS;
    const uint32_t i = music ? k - YSOUND_SOUNDCHANNELS : k;
    YSOUND_CHANNEL& c = music ? musicChannels[i] : soundChannels[i];
    // Channels without a fade are left to the driver.
    if (!(music ? MusicPlays(c) : SoundPlays(c)) || (c.fadeMode & kFadeBits) == 0) continue;
    void* handle = music ? musics[c.slot].music : effects[c.slot].sound;
    auto send = [&](uint8_t level) {
      if (music)
        YSound_ChannelMusicVolume(driver, handle, static_cast<int32_t>(i), level);
      else
        YSound_ChannelSoundVolume(driver, handle, static_cast<int32_t>(i), level);
    };
    if (c.fadeMode & YSOUND_FADEIN) {
      const int64_t next = static_cast<int64_t>(c.elapsed) + elapsed;
      // Example: elapsed 990 of 1000 with a 16 ms frame ends the fade and sends 255.
      if (next >= c.duration) {
        // Every fade-in ends on full level, also one shorter than a frame.
        c.elapsed = static_cast<int32_t>(c.duration);
        c.fadeMode &= ~YSOUND_FADEIN;
        send(kFullLevel);
        continue;
      }
      c.elapsed = static_cast<int32_t>(next);
    } else {
      // A fade-out stops the channel once what is left is no more than this frame, so a duration
      // of 0 stops it on the next Update.
      if (c.elapsed < 0 || static_cast<uint32_t>(c.elapsed) <= elapsed) {
        if (music)
          StopMusicNow(i);
        else
          StopSoundNow(i);
        continue;
      }
      c.elapsed -= static_cast<int32_t>(elapsed);
    }
    // Example: a fade-out of 1000 at 1000 after a 16 ms frame is at 984 and sends level 250.
    if (c.elapsed > 0 && static_cast<uint32_t>(c.elapsed) < c.duration) send(Level(c));
  }
  // The driver gets the frame time after every channel volume is set.
  YSound_Update(driver, elapsed);
}
