// A music channel plays one module: once per output frame the mixer runs its
// engine (rows, ticks, effects, song order) and then mixes its voices.
#pragma once
#include <cstdint>

#include "sound/yss_channel.h"
#include "sound/yss_music.h"

// State of one module voice.
struct yssModuleVoice {
  uint32_t note;         // index into the period table (finetune row included)
  uint32_t period;
  uint32_t sample;       // 0 = none
  uint32_t step;         // 20.12 bytes per output frame
  uint32_t noteVolume;
  uint32_t voiceVolume;  // effectiveVolume * noteVolume >> 6
  uint32_t effect, paramX, paramY, param;
  uint32_t samplePosition;  // 20.12 bytes
  uint32_t voicePan;
  int32_t slideAmount;
  uint32_t slidePeriod;
  uint32_t portaTarget;
  uint32_t portaSpeed;
  uint32_t arpeggioCounter;
  uint32_t arpeggioSteps[3];
  uint32_t vibratoPosition;  // 0..63
  uint32_t vibratoSpeed;
  uint32_t vibratoDepth;
  uint32_t delayCounter;
  uint32_t delayedPeriod;
  uint32_t cutCounter;
  uint8_t loopCount;  // 0xF0 | remaining while a pattern loop runs
  uint16_t loopRowOffset;
  uint32_t offsetMemory;  // 20.12
};

// One of the module's samples, by sample number.
struct yssModuleSample {
  uint32_t sampleLength;  // bytes << 12
  uint32_t loopStart;
  uint32_t loopLength;    // 0: no loop
  uint32_t defaultVolume;
  uint32_t finetune;      // period-table row 0..15
  const int8_t* sampleData;  // null: no sample
};

class yssMusicChannel : public yssChannel {
 public:
  yssMusicChannel();
  using yssChannel::volume;
  void volume(unsigned int v) override;
  using yssChannel::pan;
  void pan(unsigned int p) override;
  // order * 64 + row
  void position(unsigned int u) override;
  unsigned int position() const override;
  unsigned int length() const override;

  // Read-only view of the engine, for tests and tools (single-threaded use).
  const yssModuleVoice& voice(uint32_t v) const { return voices_[v & 31]; }
  const yssModuleSample& sampleInfo(uint32_t n) const { return samples_[n & 31]; }
  uint32_t voiceCount() const { return voiceCount_; }
  uint32_t orderPosition() const { return orderPosition_; }
  uint32_t pattern() const { return pattern_; }
  uint32_t row() const { return voiceCount_ ? rowOffset_ / voiceCount_ : 0; }
  uint32_t tick() const { return tick_; }
  uint32_t ticksPerRow() const { return ticksPerRow_; }
  uint32_t samplesPerTick() const { return samplesPerTick_; }
  uint32_t sampleCounter() const { return sampleCounter_; }
  uint32_t tickRate() const { return tickRate_; }
  uint32_t patternDelay() const { return patternDelay_; }

 private:
  friend class yssSpeaker;
  static constexpr uint32_t kNoJump = 0xFFFFFF;

  void setup(const yssMusic& music);  // under the sound lock
  // Adds frames output frames to left (and right); stops at the song's end.
  template <bool Stereo>
  void render(int32_t* left, int32_t* right, uint32_t frames);
  void engineFrame();
  void workOutSamplesPerTick();
  void readRow();
  void readCell(yssModuleVoice& v, const uint8_t* cell);
  void rowEffect(yssModuleVoice& v, uint32_t cellPeriod);
  void tickEffect(yssModuleVoice& v);
  void volumeSlide(yssModuleVoice& v);
  void advance();
  void end() { stoppedFlag_ = 1, pausedFlag_ = 0; }
  // The row just read is the song's last: it plays through (with its
  // pattern delay) and the channel stops at the next row time.
  void endAfterThisRow() { ending_ = 1, nextOrder_ = kNoJump; }
  uint32_t stepFor(uint32_t period) const;
  uint32_t noteFor(uint32_t period) const;
  uint32_t voiceVolumeFor(uint32_t noteVolume) const { return effectiveVolume_ * noteVolume >> 6; }

  const uint8_t* patterns_;
  const uint8_t* orders_;
  uint32_t songLength_;
  uint32_t voiceCount_;
  uint32_t pattern_;
  uint32_t rowOffset_;  // row * voiceCount_
  uint32_t orderPosition_;
  uint32_t restartPosition_;
  uint32_t samplesPerTick_;
  uint32_t sampleCounter_;
  uint32_t ticksPerRow_;
  uint32_t tick_;
  yssModuleVoice voices_[yss_module::kMaxVoices];
  yssModuleSample samples_[yss_module::kSamples];
  uint32_t nextOrder_;
  uint32_t nextRowOffset_;
  uint32_t patternDelay_;
  uint32_t tickRate_;  // ticks per second at 44100
  uint8_t ending_;     // the last row is playing
};
