/*
 * Implements the game thread's channel controls. Each call takes the owner's sound lock, so the
 * writer thread's mixing never sees a change half made. Play, stop, pause and resume move two
 * flags, and a channel is free when it is stopped and not paused. Frequency and speed are each
 * derived from the other through the base frequency. Sound channels keep position and length in
 * 24.8 frames and convert them through shift().
 */
#include "sound/yss_channel.h"

#include "sound/yss_speaker.h"
#include "sound/yss_utility.h"

yssChannel::yssChannel()
    : owner_(nullptr),
      volume_(64),
      effectiveVolume_(64),
      pan_(128),
      looping_(0),
      pausedFlag_(0),
      stoppedFlag_(1),
      baseFrequency_(0),
      frequency_(0),
      frequencyChanged_(1),
      speed_(128),
      data_(nullptr) {}

void yssChannel::play(bool paused) {
  yssSoundLock lock(owner_);
  pausedFlag_ = paused ? 1 : 0;
  stoppedFlag_ = 0;
}

void yssChannel::stop() {
  yssSoundLock lock(owner_);
  pausedFlag_ = 0;
  stoppedFlag_ = 1;
}

void yssChannel::pause() {
  yssSoundLock lock(owner_);
  // A stopped channel stays unpaused, so the speaker still counts it as free.
  if (!stoppedFlag_) pausedFlag_ = 1;
}

void yssChannel::resume() {
  yssSoundLock lock(owner_);
  if (!stoppedFlag_) pausedFlag_ = 0;
}

// The mixer stops channels on the writer thread: read the flags under the lock.
bool yssChannel::playing() const {
  yssSoundLock lock(owner_);
  return isPlaying();
}

bool yssChannel::paused() const {
  yssSoundLock lock(owner_);
  return pausedFlag_ != 0;
}

void yssChannel::volume(unsigned int v) {
  yssSoundLock lock(owner_);
  volume_ = v > 64 ? 64 : v;
}

void yssChannel::pan(unsigned int p) {
  yssSoundLock lock(owner_);
  pan_ = p > 255 ? 255 : p;
}

unsigned int yssChannel::frequency(unsigned int f) {
  yssSoundLock lock(owner_);
  frequency_ = f;
  speed_ = yss_detail::SpeedFor(f, baseFrequency_);
  frequencyChanged_ = 1;
  return speed_;
}

void yssChannel::speed(unsigned int s) {
  yssSoundLock lock(owner_);
  speed_ = s;
  frequency_ = yss_detail::FrequencyFor(s, baseFrequency_);
  frequencyChanged_ = 1;
}

void yssChannel::loop(bool on) {
  yssSoundLock lock(owner_);
  looping_ = on ? 1 : 0;
}

yssSoundChannel::yssSoundChannel() : step_(0), position_(0), length_(0), eightBit_(1), stereoSource_(0) {}

void yssSoundChannel::volume(unsigned int v) {
  yssSoundLock lock(owner_);
  yssChannel::volume(v);
  // The sound lock is recursive, so the base call's nested lock is fine. For example, a sound
  // volume of 32 and volume_ 64 give 32 * 64 >> 6 = 32. With no owner, the global volume counts as
  // 64.
  effectiveVolume_ = (owner_ ? owner_->volumeSounds() : 64) * volume_ >> 6;
}

void yssSoundChannel::position(unsigned int u) {
  yssSoundLock lock(owner_);
  // For example, a 16-bit stereo source has shift 10, so u = 100 stores 102400.
  position_ = u << shift();
}

unsigned int yssSoundChannel::position() const {
  yssSoundLock lock(owner_);
  return position_ >> shift();
}

unsigned int yssSoundChannel::length() const { return length_ >> shift(); }
