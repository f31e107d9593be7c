// yssData: what a sound effect and a music module share, written once: the
// image they play (owned or borrowed) and the defaults a channel takes when
// it starts playing them (volume, pan, looping, frequency and speed).
#pragma once
#include <cstdint>

class yssData {
 public:
  void volume(unsigned int v) { volume_ = v > 64 ? 64 : v; }
  unsigned int volume() const { return volume_; }
  void pan(unsigned int p) { pan_ = p > 255 ? 255 : p; }
  unsigned int pan() const { return pan_; }
  void loop(bool on) { looping_ = on ? 1 : 0; }
  bool loop() const { return looping_ != 0; }
  // Frequency and speed (128 the base frequency) set each other: a sound's
  // pitch, a music's tempo. frequency(f) returns the new speed.
  unsigned int frequency(unsigned int f);
  unsigned int frequency() const { return frequency_; }
  void speed(unsigned int s);
  unsigned int speed() const { return speed_; }
  uint32_t baseFrequency() const { return baseFrequency_; }

  const uint8_t* data() const { return data_; }

 protected:
  yssData(uint32_t pan, uint32_t baseFrequency, uint32_t frequency);
  ~yssData();
  yssData(const yssData&) = delete;
  yssData& operator=(const yssData&) = delete;

  // The image from here on: a malloc'd copy of the n bytes when copy, else the
  // caller's bytes. 0, or -10 when the copy cannot be made.
  int takeData(const uint8_t* bytes, uint32_t n, bool copy);
  // Stops every channel playing the image, then drops it (freed when owned).
  // False when there was none.
  bool dropData();

  const uint8_t* data_;
  uint8_t ownsData_;
  uint32_t volume_;
  uint8_t looping_;
  uint32_t pan_;
  uint32_t baseFrequency_;
  uint32_t frequency_;
  uint32_t speed_;
};
