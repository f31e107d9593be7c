// Fixture writers for the sound tests: modules and WAV images built in code,
// written from the file formats alone (they share nothing with the loaders),
// and a speaker on the pull driver that tests step frame by frame.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sound/yss_host_drivers.h"
#include "sound/yss_speaker.h"

using Bytes = std::vector<uint8_t>;

// --- Modules -------------------------------------------------------------

struct ModSample {
  std::vector<int8_t> data;  // even length: stored in words
  uint8_t finetune = 0;
  uint8_t volume = 64;
  uint16_t loopStartWords = 0;
  uint16_t loopLengthWords = 0;
};

class ModBuilder {
 public:
  explicit ModBuilder(int voices = 4);
  ModBuilder& signature(const char sig[4]);
  ModBuilder& sample(int number, const ModSample& s);
  ModBuilder& orders(const std::vector<uint8_t>& orders);  // sets the song length too
  ModBuilder& songLength(uint8_t n);                      // override the stored byte
  ModBuilder& restart(uint8_t position);
  ModBuilder& cell(int pattern, int row, int voice, int sample, int period, int effect = 0, int param = 0);
  Bytes build() const;
  int voices() const { return voices_; }

 private:
  int voices_;
  char signature_[4];
  ModSample samples_[32];
  std::vector<uint8_t> orders_;
  int songLength_ = -1;
  uint8_t restart_ = 127;
  std::vector<std::pair<size_t, uint32_t>> cells_;  // cell index -> 4 bytes
};

// A module of 4 voices that plays sample 1 (constant 'level') at period 428 on
// voice 0, row 0 of pattern 0, song of one order.
Bytes SimpleModule(int8_t level = 64);

// --- WAV images ------------------------------------------------------------

struct WavFormat {
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t blockAlign = 2;
  uint16_t bits = 16;
  Bytes extra;  // bytes after the 16-byte fmt body (MS-ADPCM fields)
};

struct Chunk {
  std::string id;
  Bytes body;
  uint32_t declaredSize = 0xFFFFFFFF;  // default: body size
};

// RIFF image: "fmt " then the chunks in order (padded to even sizes unless a
// chunk declares its own size).
Bytes MakeWav(const WavFormat& fmt, const std::vector<Chunk>& chunks);
Bytes MakePcmWav(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& data);

// MS-ADPCM: the fmt extension with the seven standard coefficient pairs.
Bytes AdpcmFmtExtra(uint16_t samplesPerBlock, uint16_t coefficientCount = 7);
struct AdpcmHeader {
  uint8_t predictor;
  int16_t delta, sample1, sample2;
};
// One block: headers (one per channel) then the nibbles, two per byte, high first.
Bytes AdpcmBlock(const std::vector<AdpcmHeader>& headers, const std::vector<uint8_t>& nibbles, uint32_t blockAlign);

void PutLe16(Bytes& b, uint32_t v);
void PutLe32(Bytes& b, uint32_t v);
Bytes Pcm16(const std::vector<int16_t>& samples);

// --- A speaker on the pull driver -------------------------------------------

class PullSpeaker {
 public:
  PullSpeaker(unsigned rate = 44100, unsigned bits = 16, bool stereo = true, unsigned musics = 2,
              unsigned sounds = 8);
  yssSpeaker& operator*() { return speaker; }
  yssSpeaker* operator->() { return &speaker; }
  // Mixes n output frames straight through the mixer callback.
  Bytes mix(uint32_t frames);
  // 16-bit output as signed samples (interleaved when stereo).
  std::vector<int16_t> mix16(uint32_t frames);
  yssMusicChannel& music(uint32_t i = 0) { return *speaker.musicChannel(i); }

  yssSpeaker speaker;
  yssPullDriver* driver = nullptr;
  int openResult;
  uint32_t frameBytes;
};
