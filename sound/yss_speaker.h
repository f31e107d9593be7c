// yssSpeaker: the sound library's mixer. It opens an output driver, owns the
// pools of music and sound channels, starts sounds and modules on free
// channels, keeps the global volumes and, called back on the driver's writer
// thread for every fragment, mixes the playing channels into 8- or 16-bit,
// mono or stereo output with saturation. The game's sound service embeds one.
#pragma once
#include <cstdint>
#include <functional>

#include "sound/yss_channel.h"
#include "sound/yss_driver.h"
#include "sound/yss_music.h"
#include "sound/yss_music_channel.h"
#include "sound/yss_sound.h"
#include "sound/yss_tables.h"

// Flags of playSound and playMusic; without the first, the low 16 bits name
// the channel within the kind's pool.
constexpr unsigned int YSS_FIRST_FREE = 0x10000000;
constexpr unsigned int YSS_START_PAUSED = 0x20000000;

// Result codes.
enum : int {
  YSS_ALREADY_OPEN = -2,
  YSS_NO_DRIVER = -5,
  YSS_NO_MEMORY = -10,
  YSS_CANNOT_PLAY = -1000,
  YSS_BUFFER_TOO_SHORT = -10000,
};

class yssSpeaker {
 public:
  yssSpeaker();
  virtual ~yssSpeaker();
  yssSpeaker(const yssSpeaker&) = delete;
  yssSpeaker& operator=(const yssSpeaker&) = delete;

  // Which driver open creates; empty: yssCreateDefaultDriver(). Takes effect
  // at the next open; the speaker owns and deletes what it returns.
  void driverFactory(std::function<yssDriver*()> factory) { factory_ = std::move(factory); }
  yssDriver* driver() const { return driver_; }

  int bufferLength(int ms);  // 0, -2 when open, -10000 below 60 ms
  int bufferLength() const { return bufferLength_; }

  // bits 8: 8-bit unsigned output, else 16-bit signed. 0, or -2, -5, -10, or
  // the driver's code (-1 also for a rate of 0).
  int open(unsigned int rate, unsigned int bits, bool stereo, unsigned int musicChannels,
           unsigned int soundChannels);
  void close();  // never with the sound lock held
  bool opened() const { return opened_ != 0; }

  // Music channels first, then sound channels; null outside.
  yssChannel* channel(int i);
  unsigned int maxChannelMusics() const { return musicChannelCount_; }
  unsigned int maxChannelSounds() const { return soundChannelCount_; }
  unsigned int playingChannelMusics() const;
  unsigned int playingChannelSounds() const;

  // Channel number, or -1000.
  int playSound(yssSound* sound, unsigned int flags);
  int playMusic(yssMusic* music, unsigned int flags);
  void stopSounds();
  void stopMusics();
  void pauseSounds();
  void unpauseSounds();
  void pauseMusics();
  void unpauseMusics();
  void suspend();
  void resume();
  void volumeSounds(unsigned int v);
  void volumeMusics(unsigned int v);
  unsigned int volumeSounds() const { return soundVolume_; }
  unsigned int volumeMusics() const { return musicVolume_; }

  // The driver's callback; user is the speaker.
  static void audioCallback(void* user, unsigned char* buffer, int bytes);
  // Mixes one fragment; on the writer thread with the sound lock held.
  void updateModSFX(unsigned char* buffer, int bytes);

  // Step and note tables per Amiga period 0..1712 for an output rate.
  void createTables(unsigned int rate);
  static uint32_t findBestNoteIndex(unsigned int period);
  const uint32_t* stepTable() const { return stepTable_; }
  const uint16_t* noteTable() const { return noteTable_; }
  yssMusicChannel* musicChannel(uint32_t i) { return i < musicChannelCount_ ? &musicChannels_[i] : nullptr; }
  yssSoundChannel* soundChannel(uint32_t i) { return i < soundChannelCount_ ? &soundChannels_[i] : nullptr; }

  // Stops, in every open speaker, the channels that play data: called by
  // sounds and musics before their data go.
  static void releaseData(const uint8_t* data);

 private:
  friend class yssMusicChannel;
  friend class yssSoundLock;
  void freePools();
  void stopChannelsPlaying(const uint8_t* data);
  template <typename Channel>
  void applyToAll(Channel* pool, uint32_t count, void (yssChannel::*op)());

  yssDriver* driver_;
  uint8_t opened_;
  uint32_t musicChannelCount_;
  yssMusicChannel* musicChannels_;
  yssMusicChannel** activeMusics_;
  uint32_t soundChannelCount_;
  yssSoundChannel* soundChannels_;
  yssSoundChannel** activeSounds_;
  uint32_t stepTable_[kYssMaxPeriod + 1];
  uint16_t noteTable_[kYssMaxPeriod + 1];
  uint32_t musicVolume_;
  uint32_t soundVolume_;
  uint32_t rate_;
  uint32_t stereo_;
  uint32_t sixteenBit_;
  int32_t bufferLength_;
  std::function<yssDriver*()> factory_;
};
