/*
 * Plays the game's sound effects and looping music through a yssSpeaker mixer, from pack entries
 * loaded into buffers this object owns. Initialize records the volumes and the sound-off switch
 * and opens the output; LoadSfxFiles and LoadBgmFiles fill the slots, where entry i becomes id
 * i+1. Music has two roles, current and fading, and each keeps a wanted id, a sounding id and a
 * channel. A tune asked for while it cannot sound therefore starts later through StartWanted.
 * Update, called each frame, opens an output not yet opened, follows the off switch and advances
 * both fades; Cleanup, also run by the destructor, closes the output and frees every buffer.
 */
#include "game/sound.h"

#include <cstdio>

#include "foundation/ymod_file.h"
#include "foundation/ymod_memory.h"
#include "foundation/ymod_vtimer.h"
#include "game/report.h"

// bits 0 makes Open try 16 bits and then 8. A channel of -1 means none is kept. The clock and pack
// names are plain fields that can be replaced before use.
ClassSound::ClassSound()
    : coreData(nullptr),
      rate(44100),
      bits(0),
      stereo(1),
      musicChannels(2),
      soundChannels(8),
      sfxData{},
      bgmData{},
      sfxFound(0),
      bgmFound(0),
      sfxVolume(0),
      bgmVolume(0),
      lastUpdate(0),
      sfxLastPlayed{},
      fadeIn(0),
      fadeOut(0),
      channelCurrent(-1),
      channelFading(-1),
      playingCurrent(0),
      playingFading(0),
      bgmCurrent(0),
      bgmFading(0),
      opened(0),
      suspended(0),
      soundOff(0),
      failed(0),
      openTried(0),
      openTriedAt(0),
      timeSource(&ClassYRTimer::Count),
      sfxPackName("res\\sfx.ypk"),
      bgmPackName("res\\bgm.ypk") {}

ClassSound::~ClassSound() { Cleanup(); }

uint32_t ClassSound::Initialize(uint8_t off, uint32_t effectVolume, uint32_t musicVolume, YCD* ycd) {
  // failed sticks: after one failed open every call returns 0, and Update never tries again.
  if (failed) return 0;
  // A second call while open changes nothing, not even the volumes.
  if (opened) return 1;
  if (ycd != nullptr) coreData = ycd;
  const uint32_t now = timeSource();
  // Seeding every effect with now holds each one back for its first kRepeatGuardMs (80 ms).
  for (uint32_t& t : sfxLastPlayed) t = now;
  lastUpdate = now;
  sfxVolume = effectVolume;
  bgmVolume = musicVolume;
  soundOff = off != 0 ? 1 : 0;
  // With sound off nothing opens; Update opens the output once the switch turns on.
  if (soundOff) return 1;
  if (Open()) return 1;
  failed = 1;
  return 0;
}

uint32_t ClassSound::Open() {
  if (failed || soundOff) return 0;
  if (opened) return 1;
  int rc;
  // A nonzero rc is a refusal, so 16 bits falls back to 8.
  if (bits == 0) {
    rc = speaker.open(rate, 16, stereo != 0, musicChannels, soundChannels);
    if (rc != 0) rc = speaker.open(rate, 8, stereo != 0, musicChannels, soundChannels);
  } else {
    rc = speaker.open(rate, bits, stereo != 0, musicChannels, soundChannels);
  }
  if (rc != 0) return 0;
  // Volumes set while closed are applied only here.
  speaker.volumeSounds(sfxVolume);
  speaker.volumeMusics(bgmVolume);
  suspended = 0;
  opened = 1;
  return 1;
}

// found is set before any entry loads, so an entry that fails keeps its id. A pack that opens but
// is not valid is reported and loads 0 entries, yet 1 is still returned.
uint32_t ClassSound::LoadPack(const char* name, uint32_t slots, uint8_t** data, uint32_t& found, bool isMusic) {
  ClassYFile pack;
  const char* silent = isMusic ? "the game plays without music" : "the game plays without sound effects";
  if (!pack.Open(name, 1)) {  // packs are only read
    GameReport_Data(name, nullptr, GAMEDATA_NOT_OPEN, silent);
    return 0;
  }
  if (!pack.PackValid()) GameReport_Data(name, nullptr, GAMEDATA_NOT_PACK, silent);
  uint32_t count = pack.PackValid() ? pack.PackContainFiles() : 0;
  // A pack of 30 effects loads only the first 24.
  if (count > slots) count = slots;
  found = count;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* read = nullptr;
    uint32_t size = 0;
    YMemoryBlock<uint8_t> bytes;
    const uint32_t got = pack.PackGetFileData(read, size, i);
    // Only an entry that loads is handed to data[i] by Release; otherwise bytes keeps it.
    if (got == YPK_OK) bytes.Reset(read);
    // The sounds play from the pack's buffer; its size bounds every read.
    const int rc = bytes.Get() == nullptr ? -1
                   : isMusic              ? music[i].load(bytes.Get(), size, false)
                                          : sfx[i].load(bytes.Get(), size, false);
    data[i] = rc == 0 ? bytes.Release() : nullptr;  // a failed entry keeps its id, which then plays nothing
    if (rc != 0) {
      // A read that worked but did not load is GAMEDATA_UNUSABLE; a read error is classified by
      // GameReport_ReadFault.
      const uint8_t fault = got == YPK_OK ? uint8_t{GAMEDATA_UNUSABLE} : GameReport_ReadFault(pack, got, i);
      ReportEntry(pack, name, i, fault, isMusic);
    }
  }
  pack.Close();
  return 1;
}

// Numbers are 1-based to match the ids: i = 2 reports entry 3 and says that sound effect 3 stays
// silent.
void ClassSound::ReportEntry(ClassYFile& pack, const char* name, uint32_t i, uint8_t fault, bool isMusic) {
  YPK_FILEINFO info;
  char entry[96];
  if (pack.PackGetFileInfo(&info, i, false))
    std::snprintf(entry, sizeof entry, "entry %u (\"%s\")", static_cast<unsigned>(i + 1), info.name);
  else
    std::snprintf(entry, sizeof entry, "entry %u", static_cast<unsigned>(i + 1));
  char consequence[48];
  std::snprintf(consequence, sizeof consequence, "%s %u stays silent", isMusic ? "music" : "sound effect",
                static_cast<unsigned>(i + 1));
  GameReport_Data(name, entry, fault, consequence);
}

uint32_t ClassSound::LoadSfxFiles() {
  // Releasing first frees the earlier load and clears its ids before the reload.
  ReleaseSounds();
  return LoadPack(sfxPackName, kSfxSlots, sfxData, sfxFound, false);
}

uint32_t ClassSound::LoadBgmFiles() {
  ReleaseMusic();
  return LoadPack(bgmPackName, kBgmSlots, bgmData, bgmFound, true);
}

void ClassSound::ReleaseSounds() {
  for (uint32_t i = 0; i < kSfxSlots; ++i) {
    sfx[i].destroy();  // stops the channels that play from the buffer first
    ClassYMemory::DeAlloc(sfxData[i]);
    sfxData[i] = nullptr;
  }
  sfxFound = 0;
}

void ClassSound::ReleaseMusic() {
  for (uint32_t i = 0; i < kBgmSlots; ++i) {
    music[i].destroy();
    ClassYMemory::DeAlloc(bgmData[i]);
    bgmData[i] = nullptr;
  }
  bgmFound = 0;
}

void ClassSound::PlaySfx(uint32_t id) {
  // Ids are 1-based: sfxFound 24 accepts 1..24.
  if (!opened || id == 0 || id > sfxFound || sfxVolume == 0 || soundOff) return;
  // DeltaTime's unsigned subtraction survives the clock wrapping: last 4294967290 and now 30 give
  // 36, which is under 80, so the effect is dropped.
  if (DeltaTime(timeSource(), sfxLastPlayed[id - 1]) < kRepeatGuardMs) return;
  speaker.playSound(&sfx[id - 1], YSS_FIRST_FREE);
  sfxLastPlayed[id - 1] = timeSource();
}

void ClassSound::SetChannelVolume(int32_t channel, uint32_t level) {
  // Levels 0..1000 scale to the channel's 0..64: 500 gives 32.
  if (yssChannel* c = speaker.channel(channel)) c->volume(level * 64 / kFadeFull);
}

void ClassSound::StartMusic(bool current) {
  const uint16_t id = current ? bgmCurrent : bgmFading;
  if (id == 0 || id > bgmFound) return;
  const int channel = speaker.playMusic(&music[id - 1], YSS_FIRST_FREE);
  uint16_t& playing = current ? playingCurrent : playingFading;
  int32_t& kept = current ? channelCurrent : channelFading;
  // Both the sounding id and the channel are cleared, so StartWanted can try this role again.
  if (channel < 0) {  // refused (an entry that did not load): nothing sounds
    playing = 0;
    kept = -1;
    return;
  }
  playing = id;
  kept = channel;
  // The channel starts at the tune's own volume: bring it to its fade level
  // before the writer mixes a fragment at full volume.
  SetChannelVolume(channel, current ? fadeIn : fadeOut);
}

// Only roles that are wanted but not sounding are started; tunes already playing are left alone.
void ClassSound::StartWanted() {
  if (bgmCurrent != 0 && playingCurrent == 0) StartMusic(true);
  if (bgmFading != 0 && playingFading == 0) StartMusic(false);
}

void ClassSound::StopSounding() {
  if (playingFading != 0)
    if (yssChannel* c = speaker.channel(channelFading)) c->stop();
  if (playingCurrent != 0)
    if (yssChannel* c = speaker.channel(channelCurrent)) c->stop();
  // The wanted ids stay, so StartWanted can restart both roles.
  playingFading = playingCurrent = 0;
}

// The fade-out starts from the level the current tune had reached: fadeIn 600 fades from 600. Only
// one tune can fade, so an older one stops at once.
void ClassSound::FadeCurrentOut() {
  if (playingFading != 0)
    if (yssChannel* c = speaker.channel(channelFading)) c->stop();
  fadeOut = fadeIn;
  channelFading = channelCurrent;
  bgmFading = bgmCurrent;
  playingFading = playingCurrent;
  bgmCurrent = playingCurrent = 0;
}

void ClassSound::PlayBgm(uint32_t id) {
  const bool known = id >= 1 && id <= bgmFound;
  // While closed only the wish is kept; there is nothing to fade.
  if (!opened) {
    fadeOut = 0;
    bgmFading = 0;
    // An unknown id (0 among them) withdraws the wish, as it stops the music
    // when open.
    bgmCurrent = known ? static_cast<uint16_t>(id) : 0;
    fadeIn = 0;
    return;
  }
  // The same tune already sounding is not restarted.
  if (id != 0 && playingCurrent == id) return;
  if (bgmCurrent != 0) FadeCurrentOut();
  if (!known) return;
  music[id - 1].loop(true);
  // A new tune rises from 0 to kFadeFull over Update's elapsed time.
  fadeIn = 0;
  bgmCurrent = static_cast<uint16_t>(id);
  if (suspended || soundOff || bgmVolume == 0) return;  // starts once it can
  StartMusic(true);
}

void ClassSound::StopBgm() {
  if (opened && bgmCurrent != 0) FadeCurrentOut();
}

void ClassSound::VolumeSfx(uint32_t volume) {
  sfxVolume = volume;
  if (opened) speaker.volumeSounds(volume);
}

void ClassSound::VolumeBgm(uint32_t volume) {
  const uint32_t previous = bgmVolume;
  bgmVolume = volume;
  // Crossing to or from 0 starts or stops the music channels; other changes only set the mixer
  // volume.
  if (opened && !soundOff) {
    if (previous == 0 && volume != 0)
      StartWanted();
    else if (previous != 0 && volume == 0)
      StopSounding();  // the wishes stay
  }
  if (opened) speaker.volumeMusics(volume);
}

void ClassSound::Update(uint8_t off) {
  const uint32_t now = timeSource();
  const uint32_t elapsed = DeltaTime(now, lastUpdate);
  if (!opened && off == 0) {
    // Retries are spaced: after a try at 5000, calls before 6000 return. lastUpdate is then left
    // unchanged.
    if (failed || (openTried && DeltaTime(now, openTriedAt) < kOpenRetryMs)) return;
    openTried = 1;
    openTriedAt = now;
    soundOff = 0;
    // A failed open here does not set failed, so Update keeps retrying.
    if (!Open()) return;
    if (bgmCurrent != 0) {
      // The wanted tune starts from silence; nothing else was sounding.
      fadeIn = 0;
      if (bgmVolume != 0) StartMusic(true);
    }
  }
  if (soundOff != (off != 0 ? 1 : 0)) {
    if (off == 0) {
      speaker.resume();
      if (bgmVolume != 0) StartWanted();
      soundOff = 0;
    } else {
      if (opened) {
        if (bgmVolume != 0) StopSounding();
        speaker.suspend();
      }
      soundOff = 1;
    }
  }
  if (bgmCurrent != 0) {
    // Written so the sum cannot overflow: fadeIn 900 with elapsed 150 gives 150 >= 100, so 1000. A
    // full fade-in takes 1000 ms.
    fadeIn = elapsed >= kFadeFull - fadeIn ? kFadeFull : fadeIn + elapsed;
    if (playingCurrent != 0) SetChannelVolume(channelCurrent, fadeIn);
  }
  if (bgmFading != 0) {
    // The fade-out runs at half speed, 2000 ms from full: 1000 with 40 ms elapsed gives 980.
    const uint32_t fall = elapsed / 2;
    fadeOut = fadeOut > fall ? fadeOut - fall : 0;
    // At 0 the fading role is cleared and its channel stopped.
    if (fadeOut == 0) {
      if (playingFading != 0)
        if (yssChannel* c = speaker.channel(channelFading)) c->stop();
      playingFading = bgmFading = 0;
    } else if (playingFading != 0) {
      SetChannelVolume(channelFading, fadeOut);
    }
  }
  lastUpdate = now;
}

void ClassSound::Suspend() {
  if (!opened || suspended || soundOff) return;
  speaker.suspend();
  suspended = 1;
}

void ClassSound::Resume() {
  if (!opened || !suspended || soundOff) return;
  speaker.resume();
  suspended = 0;
  // Music asked for while suspended waited for this.
  if (bgmVolume != 0) StartWanted();
}

void ClassSound::Cleanup() {
  if (opened) {
    // Closing with music current moves that tune into the fading role before the output closes.
    FadeCurrentOut();
    speaker.close();  // the library's own calls above took and left the lock
    opened = 0;
  }
  playingCurrent = playingFading = 0;  // nothing sounds on a closed output
  ReleaseSounds();
  ReleaseMusic();
}
