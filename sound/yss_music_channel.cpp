#include "sound/yss_music_channel.h"

#include <algorithm>
#include <cstring>

#include "sound/yss_speaker.h"
#include "sound/yss_tables.h"
#include "sound/yss_utility.h"

using namespace yss_module;

namespace {

// The period of note + semitones, kept inside the note's finetune row.
uint32_t ShiftedNote(uint32_t note, uint32_t semitones) {
  const uint32_t row = note / kYssNotes;
  uint32_t column = note % kYssNotes + semitones;
  if (column >= kYssNotes) column = kYssNotes - 1;
  return row * kYssNotes + column;
}

}  // namespace

yssMusicChannel::yssMusicChannel()
    : patterns_(nullptr),
      orders_(nullptr),
      songLength_(0),
      voiceCount_(0),
      pattern_(0),
      rowOffset_(0),
      orderPosition_(0),
      restartPosition_(0),
      samplesPerTick_(0),
      sampleCounter_(0),
      ticksPerRow_(6),
      tick_(6),
      nextOrder_(kNoJump),
      nextRowOffset_(kNoJump),
      patternDelay_(0),
      tickRate_(50),
      ending_(0) {
  std::memset(voices_, 0, sizeof voices_);
  std::memset(samples_, 0, sizeof samples_);
  for (auto& v : voices_) {
    v.vibratoSpeed = 9;
    v.vibratoDepth = 2;
  }
}

// Periods from a cell, a slide, a vibrato or a finetune row below 0 reach past
// 1712 or below 0: the step and note tables are only read inside their range.
uint32_t yssMusicChannel::stepFor(uint32_t period) const {
  return owner_->stepTable_[period > kYssMaxPeriod ? kYssMaxPeriod : period];
}

uint32_t yssMusicChannel::noteFor(uint32_t period) const {
  return owner_->noteTable_[period > kYssMaxPeriod ? kYssMaxPeriod : period];
}

void yssMusicChannel::volume(unsigned int v) {
  yssSoundLock lock(owner_);
  yssChannel::volume(v);
  effectiveVolume_ = (owner_ ? owner_->volumeMusics() : 64) * volume_ >> 6;
  for (auto& voice : voices_) voice.voiceVolume = voiceVolumeFor(voice.noteVolume);
}

void yssMusicChannel::pan(unsigned int p) {
  yssSoundLock lock(owner_);
  yssChannel::pan(p);
  const uint32_t d = ((255 - pan_) * 64) >> 8;
  for (uint32_t v = 0; v < kMaxVoices; ++v) voices_[v].voicePan = (v & 1) ? 192 - d : 64 + d;
}

void yssMusicChannel::position(unsigned int u) {
  yssSoundLock lock(owner_);
  const uint32_t order = u >> 6;
  if (data_ == nullptr || order >= songLength_) return;
  orderPosition_ = order;
  pattern_ = orders_[order];
  rowOffset_ = (u & 63) * voiceCount_;
  ending_ = 0;  // the song goes on from there
}

unsigned int yssMusicChannel::position() const {
  yssSoundLock lock(owner_);
  // A channel that never played a module has no voices to divide by.
  return voiceCount_ ? orderPosition_ * 64 + rowOffset_ / voiceCount_ : 0;
}

unsigned int yssMusicChannel::length() const { return data_ ? songLength_ * 64 : 0; }

void yssMusicChannel::setup(const yssMusic& music) {
  const uint8_t* image = music.data();
  data_ = image;
  patterns_ = image + kPatterns;
  orders_ = image + kOrders;
  songLength_ = yssMusic::songLength(image);
  voiceCount_ = uint32_t(yssMusic::translatePTSign(reinterpret_cast<const signed char*>(image + kSignature)));
  const int8_t* sampleData =
      reinterpret_cast<const int8_t*>(patterns_ + yssMusic::getNumPattern(image) * voiceCount_ * kRows * 4);
  samples_[0] = yssModuleSample{};
  for (uint32_t n = 1; n < kSamples; ++n) {
    const uint8_t* h = image + kSampleHeaders + kSampleHeaderBytes * (n - 1);
    const uint32_t words = yss_detail::Be16(h + 22);
    yssModuleSample& s = samples_[n];
    s = yssModuleSample{};
    if (words == 0) continue;
    const uint32_t loopWords = yss_detail::Be16(h + 28);
    s.sampleLength = words << 13;
    s.loopStart = yss_detail::Be16(h + 26) << 13;
    s.loopLength = loopWords > 1 ? loopWords << 13 : 0;
    s.finetune = h[24] & 0x0F;  // the header byte's high nibble names no row
    s.defaultVolume = h[25];
    s.sampleData = sampleData;
    sampleData += 2 * words;
  }
  baseFrequency_ = music.baseFrequency();
  frequency_ = music.frequency();
  speed_ = music.speed();
  tickRate_ = 50;
  frequencyChanged_ = 1;
  tick_ = ticksPerRow_ = 6;
  sampleCounter_ = 0;
  orderPosition_ = 0;
  rowOffset_ = 0;
  pattern_ = orders_[0];
  restartPosition_ = image[kRestart];
  if (restartPosition_ == 127 || restartPosition_ >= songLength_) restartPosition_ = 0;
  nextOrder_ = nextRowOffset_ = kNoJump;
  patternDelay_ = 0;
  ending_ = 0;
  pan(music.pan());
  for (auto& v : voices_) {
    v.sample = v.period = v.vibratoPosition = v.offsetMemory = 0;
    v.loopCount = 0;
    v.loopRowOffset = 0;
  }
  looping_ = music.loop() ? 1 : 0;
  volume(music.volume());
}

void yssMusicChannel::workOutSamplesPerTick() {
  // A frequency below 173 Hz makes the tempo factor 0: hold it at 1.
  uint64_t divisor = uint64_t(tickRate_) * ((uint64_t(frequency_) << 8) / 44100);
  if (divisor == 0) divisor = 1;
  const uint64_t frames = ((uint64_t(owner_->rate_) << 16) / divisor) >> 8;
  samplesPerTick_ = frames > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(frames);
}

void yssMusicChannel::engineFrame() {
  if (frequencyChanged_) {
    workOutSamplesPerTick();
    frequencyChanged_ = 0;
  }
  if (tick_ == ticksPerRow_) {
    if (patternDelay_ == 0) {
      if (ending_) return end();  // the last row has been heard whole
      readRow();
      advance();
    } else {
      --patternDelay_;
    }
    tick_ = 0;
  } else if (sampleCounter_ < samplesPerTick_) {
    ++sampleCounter_;
  } else {
    ++tick_;
    sampleCounter_ = 0;
    if (tick_ != ticksPerRow_)
      for (uint32_t v = 0; v < voiceCount_; ++v) tickEffect(voices_[v]);
  }
}

void yssMusicChannel::readRow() {
  const uint8_t* cell = patterns_ + 4 * (pattern_ * voiceCount_ * kRows + rowOffset_);
  for (uint32_t v = 0; v < voiceCount_; ++v, cell += 4) readCell(voices_[v], cell);
}

void yssMusicChannel::readCell(yssModuleVoice& v, const uint8_t* cell) {
  uint32_t sample = (cell[0] & 0xF0) | (cell[2] >> 4);
  const uint32_t period = ((cell[0] & 0x0F) << 8) | cell[1];
  v.effect = cell[2] & 0x0F;
  v.param = cell[3];
  v.paramX = cell[3] >> 4;
  v.paramY = cell[3] & 0x0F;
  if (sample >= kSamples) sample = 0;  // a module has samples 1..31 only
  if (sample != 0) {
    v.sample = sample;
    v.noteVolume = samples_[sample].defaultVolume;
    v.voiceVolume = voiceVolumeFor(v.noteVolume);
  }
  const bool delayed = v.effect == 14 && v.paramX == 13;
  if (period != 0 && v.effect != 3 && v.effect != 5 && !delayed) {
    v.note = noteFor(period) + samples_[v.sample].finetune * kYssNotes;
    v.period = yssPeriodTable[v.note];
    v.samplePosition = 0;
  }
  if (v.sample != 0) v.step = stepFor(v.period);
  rowEffect(v, period);
}

void yssMusicChannel::rowEffect(yssModuleVoice& v, uint32_t cellPeriod) {
  switch (v.effect) {
    case 0:
      if (v.param != 0) {
        v.arpeggioCounter = 0;
        v.arpeggioSteps[0] = v.step;
        v.arpeggioSteps[1] = stepFor(yssPeriodTable[ShiftedNote(v.note, v.paramX)]);
        v.arpeggioSteps[2] = stepFor(yssPeriodTable[ShiftedNote(v.note, v.paramY)]);
      }
      break;
    case 1:
    case 2:
      v.slidePeriod = v.period;
      break;
    case 3:
      if (cellPeriod != 0)
        v.portaTarget = yssPeriodTable[noteFor(cellPeriod) + samples_[v.sample].finetune * kYssNotes];
      else if (v.portaTarget == 0)
        v.portaTarget = yssPeriodTable[v.note];
      if (v.param != 0) v.portaSpeed = v.param;
      break;
    case 4:
      if (v.param != 0) {
        v.vibratoPosition = 0;
        v.vibratoSpeed = v.paramX;
        v.vibratoDepth = v.paramY;
      }
      break;
    case 5:
    case 6:
    case 10:
      v.slideAmount = v.param == 0 ? 0 : v.paramX != 0 ? int32_t(v.paramX) : -int32_t(v.paramY);
      break;
    case 9:
      if (v.param != 0) v.offsetMemory = (v.param * 256) << 12;
      v.samplePosition = v.offsetMemory;
      break;
    case 11:
      if (looping_ || v.param > orderPosition_) {
        nextOrder_ = v.param;
        nextRowOffset_ = 0;
      } else {
        nextOrder_ = songLength_;  // a backward jump ends a module that does not loop
      }
      break;
    case 12:
      v.noteVolume = v.param;
      v.voiceVolume = voiceVolumeFor(v.noteVolume);
      break;
    case 13: {
      uint32_t row = 10 * v.paramX + v.paramY;
      if (row >= kRows) row = 0;  // a break past the pattern's end starts the next at its top
      if (orderPosition_ + 1 < songLength_) {
        nextOrder_ = orderPosition_ + 1;
        nextRowOffset_ = row * voiceCount_;
      } else if (looping_) {
        nextOrder_ = restartPosition_;
        nextRowOffset_ = row * voiceCount_;
      } else {
        nextOrder_ = songLength_;
      }
      break;
    }
    case 14:
      switch (v.paramX) {
        case 6:
          if ((v.loopCount & 0xF0) == 0) {
            if (v.paramY == 0) {
              v.loopRowOffset = uint16_t(rowOffset_);
            } else {
              nextOrder_ = orderPosition_;
              nextRowOffset_ = v.loopRowOffset;
              v.loopCount = uint8_t(0xF0 + v.paramY);
            }
          } else if (v.paramY != 0) {
            const uint32_t left = (v.loopCount & 0x0F) - 1;
            if (left != 0) {
              nextOrder_ = orderPosition_;
              nextRowOffset_ = v.loopRowOffset;
              v.loopCount = uint8_t(0xF0 + left);
            } else {
              v.loopCount = 0;
            }
          }
          break;
        case 10:
          v.noteVolume = v.noteVolume + v.paramY > 64 ? 64 : v.noteVolume + v.paramY;
          v.voiceVolume = voiceVolumeFor(v.noteVolume);
          break;
        case 11:
          v.noteVolume = v.paramY > v.noteVolume ? 0 : v.noteVolume - v.paramY;
          v.voiceVolume = voiceVolumeFor(v.noteVolume);
          break;
        case 12:
          v.cutCounter = v.paramY;
          break;
        case 13:
          v.delayedPeriod = cellPeriod;
          v.delayCounter = v.paramY - 1;  // 0 becomes 0xFFFFFFFF: sounds on tick 1
          break;
        case 14:
          patternDelay_ = v.paramY;
          break;
        default:
          break;
      }
      break;
    case 15:
      if (v.param >= 1 && v.param <= 32) {
        ticksPerRow_ = v.param;
      } else if (v.param >= 33) {
        tickRate_ = v.param * 2 / 5;
        workOutSamplesPerTick();
      }
      break;
    default:
      break;
  }
}

void yssMusicChannel::volumeSlide(yssModuleVoice& v) {
  int32_t volume = int32_t(v.noteVolume) + v.slideAmount;
  v.noteVolume = volume < 0 ? 0 : volume > 64 ? 64 : uint32_t(volume);
  v.voiceVolume = voiceVolumeFor(v.noteVolume);
}

void yssMusicChannel::tickEffect(yssModuleVoice& v) {
  switch (v.effect) {
    case 0:
      if (v.param != 0) {
        if (++v.arpeggioCounter == 3) v.arpeggioCounter = 0;
        v.step = v.arpeggioSteps[v.arpeggioCounter];
      }
      break;
    case 1:
      v.slidePeriod = v.slidePeriod < 13 + v.param ? 13 : v.slidePeriod - v.param;
      v.period = v.slidePeriod;
      v.step = stepFor(v.period);
      break;
    case 2:
      v.slidePeriod = v.slidePeriod + v.param > kYssMaxPeriod ? kYssMaxPeriod : v.slidePeriod + v.param;
      v.period = v.slidePeriod;
      v.step = stepFor(v.period);
      break;
    case 3:
    case 5:
      if (v.portaTarget != 0) {
        if (v.period < v.portaTarget)
          v.period = v.portaTarget - v.period <= v.portaSpeed ? v.portaTarget : v.period + v.portaSpeed;
        else
          v.period = v.period - v.portaTarget <= v.portaSpeed ? v.portaTarget : v.period - v.portaSpeed;
      }
      v.step = stepFor(v.period);
      if (v.effect == 5) volumeSlide(v);
      break;
    case 4:
    case 6: {
      const uint32_t delta = v.vibratoDepth * yssVibratoSine[v.vibratoPosition & 31] >> 7;
      const uint32_t period =
          v.vibratoPosition < 32 ? v.period + delta : (v.period > delta ? v.period - delta : 0);
      v.step = stepFor(period);
      v.vibratoPosition += v.vibratoSpeed;
      if (v.vibratoPosition > 63) v.vibratoPosition -= 64;
      if (v.effect == 6) volumeSlide(v);
      break;
    }
    case 10:
      volumeSlide(v);
      break;
    case 14:
      if (v.paramX == 12) {
        if (v.cutCounter != 0) --v.cutCounter;
        if (v.cutCounter == 0) v.voiceVolume = 0;
      } else if (v.paramX == 13) {
        if (v.delayCounter == 0xFFFFFFFFu) {
          v.period = v.delayedPeriod;
          v.step = stepFor(v.period);
          v.delayCounter = kNoJump;  // done
        } else if (v.delayCounter != kNoJump) {
          --v.delayCounter;
        }
      }
      break;
    default:
      break;
  }
}

// After a row is read. At the song's end (its last row, a jump or break past
// the last order, a backward jump without looping) a module that does not
// loop stays on the row just read, which then plays through.
void yssMusicChannel::advance() {
  if (nextOrder_ == kNoJump) {
    if (rowOffset_ + voiceCount_ < voiceCount_ * kRows) {
      rowOffset_ += voiceCount_;
      return;
    }
    uint32_t order = orderPosition_ + 1;
    if (order >= songLength_) {
      if (!looping_) return endAfterThisRow();
      order = restartPosition_;
    }
    rowOffset_ = 0;
    orderPosition_ = order;
    pattern_ = orders_[orderPosition_];
    return;
  }
  if (nextOrder_ >= songLength_) return endAfterThisRow();
  orderPosition_ = nextOrder_;
  pattern_ = orders_[orderPosition_];
  rowOffset_ = nextRowOffset_;
  nextOrder_ = kNoJump;
}

namespace {

// A voice's walk through its sample over one span, in locals: the sums in
// memory could alias the voice and the sample as far as the compiler knows,
// and every store into them would make it load these again.
struct SampleWalk {
  const int8_t* data;
  uint32_t position, step;  // 20.12 bytes
  uint32_t loopStart, loopLength, loopEnd, sampleLength, limit;
  int32_t toLeft, toRight;  // the voice's weights (mono: toLeft alone)

  // Folds a position past the loop's end back into the loop (a sample
  // offset can put it several loop lengths past, never past the loop
  // itself); false once the voice is silent, its position kept.
  bool Ready() {
    if (position >= loopEnd) position = loopStart + (position - loopStart) % loopLength;
    return position < sampleLength;
  }
  // Frames, of at most most, before the position reaches the loop's end or
  // the sample's.
  uint32_t Run(uint32_t most) const {
    return step != 0 ? std::min(most, (limit - position + step - 1) / step) : most;
  }
  int32_t Next() {
    const int32_t sample = data[position >> 12];
    position += step;
    return sample;
  }
};

template <bool Stereo>
SampleWalk WalkOf(const yssModuleVoice& v, const yssModuleSample& s) {
  const int32_t e = int32_t(v.voiceVolume);
  const int32_t toRight = (e * int32_t(v.voicePan)) >> 8;
  SampleWalk w;
  w.data = s.sampleData;
  w.position = v.samplePosition;
  w.step = v.step;
  w.loopStart = s.loopStart;
  w.loopLength = s.loopLength;
  w.loopEnd = s.loopLength != 0 ? s.loopStart + s.loopLength : 0xFFFFFFFFu;
  w.sampleLength = s.sampleLength;
  w.limit = std::min(w.loopEnd, s.sampleLength);
  w.toLeft = Stereo ? 2 * (e - toRight) : e;
  w.toRight = Stereo ? 2 * toRight : 0;
  return w;
}

template <bool Stereo>
void MixOne(SampleWalk& a, int32_t* left, int32_t* right, uint32_t frames) {
  for (uint32_t i = 0; i < frames;) {
    if (!a.Ready()) return;
    const uint32_t run = a.Run(frames - i);
    for (const uint32_t stop = i + run; i < stop; ++i) {
      const int32_t sample = a.Next();
      left[i] += sample * a.toLeft;
      if (Stereo) right[i] += sample * a.toRight;
    }
  }
}

// Two voices at once: both are added up before the sums in memory are read
// and written, once a frame instead of once a voice.
template <bool Stereo>
void MixTwo(SampleWalk& a, SampleWalk& b, int32_t* left, int32_t* right, uint32_t frames) {
  for (uint32_t i = 0; i < frames;) {
    const bool readyA = a.Ready(), readyB = b.Ready();
    if (!readyA || !readyB) {  // one is silent from here: the other alone
      if (readyA) MixOne<Stereo>(a, left + i, right + i, frames - i);
      if (readyB) MixOne<Stereo>(b, left + i, right + i, frames - i);
      return;
    }
    const uint32_t run = b.Run(a.Run(frames - i));
    for (const uint32_t stop = i + run; i < stop; ++i) {
      const int32_t sa = a.Next(), sb = b.Next();
      left[i] += sa * a.toLeft + sb * b.toLeft;
      if (Stereo) right[i] += sa * a.toRight + sb * b.toRight;
    }
  }
}

}  // namespace

// Between two engine events (a row time or a tick boundary) the engine only
// counts frames: the voices are mixed over such spans, two voices at a time.
// The sums are the same as frame by frame, since every voice adds on its own.
template <bool Stereo>
void yssMusicChannel::render(int32_t* left, int32_t* right, uint32_t frames) {
  SampleWalk walks[kMaxVoices];
  yssModuleVoice* walking[kMaxVoices];
  uint32_t i = 0;
  while (i < frames) {
    if (stoppedFlag_ || pausedFlag_) return;
    engineFrame();
    if (stoppedFlag_) return;
    uint32_t span = 1;
    if (tick_ != ticksPerRow_ && sampleCounter_ < samplesPerTick_) {
      const uint32_t counting = std::min(samplesPerTick_ - sampleCounter_, frames - i - 1);
      sampleCounter_ += counting;
      span += counting;
    }
    uint32_t count = 0;
    for (uint32_t n = 0; n < voiceCount_; ++n) {
      yssModuleVoice& v = voices_[n];
      const yssModuleSample& s = samples_[v.sample];
      if (s.sampleData == nullptr) continue;
      walks[count] = WalkOf<Stereo>(v, s);
      walking[count++] = &v;
    }
    uint32_t k = 0;
    for (; k + 1 < count; k += 2) MixTwo<Stereo>(walks[k], walks[k + 1], left + i, right + i, span);
    if (k < count) MixOne<Stereo>(walks[k], left + i, right + i, span);
    for (k = 0; k < count; ++k) walking[k]->samplePosition = walks[k].position;
    i += span;
  }
}

template void yssMusicChannel::render<false>(int32_t*, int32_t*, uint32_t);
template void yssMusicChannel::render<true>(int32_t*, int32_t*, uint32_t);
