// Playback channels. A speaker owns two pools of them: music channels, each
// playing one module, and sound channels, each playing one sample. The game
// thread starts and changes them; the writer thread mixes them. Every
// operation that changes a channel takes its speaker's sound lock.
#pragma once
#include <cstdint>

class yssSpeaker;
namespace yss_detail {
struct SoundMixer;
}

class yssChannel {
 public:
  yssChannel();
  virtual ~yssChannel() {}
  yssChannel(const yssChannel&) = delete;
  yssChannel& operator=(const yssChannel&) = delete;

  void play(bool paused);
  void stop();
  void pause();   // when not stopped
  void resume();  // when not stopped
  bool playing() const;
  bool paused() const;

  virtual void volume(unsigned int v);  // 0..64
  unsigned int volume() const { return effectiveVolume_; }
  virtual void pan(unsigned int p);  // 0..255, 128 the centre
  unsigned int pan() const { return pan_; }
  unsigned int frequency(unsigned int f);  // returns the new speed
  unsigned int frequency() const { return frequency_; }
  void speed(unsigned int s);  // 128 = natural
  unsigned int speed() const { return speed_; }
  void loop(bool on);
  bool loop() const { return looping_ != 0; }

  virtual void position(unsigned int) {}
  virtual unsigned int position() const { return 0; }
  virtual unsigned int length() const { return 0; }

 protected:
  friend class yssSpeaker;
  bool isFree() const { return stoppedFlag_ && !pausedFlag_; }
  bool isPlaying() const { return !stoppedFlag_ && !pausedFlag_; }

  yssSpeaker* owner_;
  uint32_t volume_;           // as last set
  uint32_t effectiveVolume_;  // global volume of the kind * volume_ >> 6
  uint32_t pan_;
  uint8_t looping_;
  uint8_t pausedFlag_;
  uint8_t stoppedFlag_;
  uint32_t baseFrequency_;
  uint32_t frequency_;
  uint8_t frequencyChanged_;
  uint32_t speed_;
  const uint8_t* data_;
};

class yssSoundChannel : public yssChannel {
 public:
  yssSoundChannel();
  using yssChannel::volume;
  void volume(unsigned int v) override;
  // Source position u << shift() in 24.8 frames (shift 8 for 8-bit, 9 for
  // 16-bit sources, one more for stereo), and back.
  void position(unsigned int u) override;
  unsigned int position() const override;
  unsigned int length() const override;

 private:
  friend class yssSpeaker;
  friend struct yss_detail::SoundMixer;
  uint32_t shift() const { return (eightBit_ ? 8u : 9u) + (stereoSource_ ? 1u : 0u); }

  uint32_t step_;      // 24.8 frames per output frame
  uint32_t position_;  // 24.8 frames
  uint32_t length_;    // frames << 8
  uint8_t eightBit_;   // unsigned 8-bit source, else signed 16-bit little-endian
  uint8_t stereoSource_;
};

// Holds a speaker's sound lock for a scope; nothing when the speaker has no
// driver (closed: then no writer thread runs either).
class yssSoundLock {
 public:
  explicit yssSoundLock(const yssSpeaker* speaker);
  ~yssSoundLock();
  yssSoundLock(const yssSoundLock&) = delete;
  yssSoundLock& operator=(const yssSoundLock&) = delete;

 private:
  class yssDriver* driver_;
};
