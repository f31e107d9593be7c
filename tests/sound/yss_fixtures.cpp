/*
 * Builds the inputs and the hand-stepped speaker that the sound tests use. ModBuilder collects
 * samples, an order list and sparse cells, and lays them out as a MOD image only in build. MakeWav
 * and its helpers write RIFF/WAVE images with little-endian fields, and AdpcmBlock packs
 * per-channel headers and nibbles into one block. PullSpeaker opens a yssSpeaker on a
 * yssPullDriver and mixes on request.
 */
#include "tests/sound/yss_fixtures.h"

#include <algorithm>
#include <cstring>

void PutLe16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

// The low half goes first, so the whole value is little-endian: 0x12345678 becomes 78 56 34 12.
void PutLe32(Bytes& b, uint32_t v) {
  PutLe16(b, v & 0xFFFF);
  PutLe16(b, v >> 16);
}

// MOD sample headers are big-endian, unlike the WAV fields.
static void PutBe16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

Bytes Pcm16(const std::vector<int16_t>& samples) {
  Bytes b;
  for (int16_t s : samples) PutLe16(b, uint16_t(s));
  return b;
}

// The signature follows the voice count: 4 gives "M.K.", 6 gives "6CHN" and 12 gives "12CH". The
// order list starts as a single entry for pattern 0.
ModBuilder::ModBuilder(int voices) : voices_(voices) {
  if (voices == 4) {
    std::memcpy(signature_, "M.K.", 4);
  } else if (voices < 10) {
    signature_[0] = char('0' + voices), std::memcpy(signature_ + 1, "CHN", 3);
  } else {
    signature_[0] = char('0' + voices / 10), signature_[1] = char('0' + voices % 10);
    std::memcpy(signature_ + 2, "CH", 2);
  }
  orders_ = {0};
}

ModBuilder& ModBuilder::signature(const char sig[4]) {
  std::memcpy(signature_, sig, 4);
  return *this;
}

ModBuilder& ModBuilder::sample(int number, const ModSample& s) {
  samples_[number] = s;
  return *this;
}

ModBuilder& ModBuilder::orders(const std::vector<uint8_t>& o) {
  orders_ = o;
  return *this;
}

ModBuilder& ModBuilder::songLength(uint8_t n) {
  songLength_ = n;
  return *this;
}

ModBuilder& ModBuilder::restart(uint8_t position) {
  restart_ = position;
  return *this;
}

ModBuilder& ModBuilder::cell(int pattern, int row, int voice, int sample, int period, int effect, int param) {
  // Cells are numbered pattern by pattern, with 64 rows to a pattern and the voices in row order.
  const size_t index = (size_t(pattern) * 64 + row) * voices_ + voice;
  // Sample 1, period 428 (0x1AC), effect 15 and param 3 pack to 0x01AC1F03. The sample's high
  // nibble shares the first byte with the period's top four bits.
  const uint32_t bytes = uint32_t((sample & 0xF0) | ((period >> 8) & 0x0F)) << 24 | uint32_t(period & 0xFF) << 16 |
                         uint32_t(((sample & 0x0F) << 4) | (effect & 0x0F)) << 8 | uint32_t(param & 0xFF);
  cells_.emplace_back(index, bytes);
  return *this;
}

Bytes ModBuilder::build() const {
  // A 20-byte title, then 31 headers of 30 bytes, song length and restart at 950, orders at 952
  // and the signature at 1080; patterns start at 1084.
  Bytes m(1084, 0);
  std::memcpy(m.data(), "vostrel test module", 19);
  for (int n = 1; n < 32; ++n) {
    uint8_t* h = m.data() + 20 + 30 * (n - 1);
    const ModSample& s = samples_[n];
    // The length is in words, so an odd last byte is left out of the header but still appended.
    PutBe16(h + 22, uint32_t(s.data.size() / 2));
    h[24] = s.finetune;
    h[25] = s.volume;
    PutBe16(h + 26, s.loopStartWords);
    PutBe16(h + 28, s.loopLengthWords);
  }
  // A negative songLength_ means unset, and the order count is used instead.
  m[950] = uint8_t(songLength_ >= 0 ? songLength_ : int(orders_.size()));
  m[951] = restart_;
  for (size_t i = 0; i < orders_.size() && i < 128; ++i) m[952 + i] = orders_[i];
  std::memcpy(m.data() + 1080, signature_, 4);
  uint8_t patterns = 0;
  // Only the orders within the song length set the pattern count, which is their highest number
  // plus one.
  const size_t counted = std::min<size_t>(m[950] > 128 ? 128 : m[950], 128);
  for (size_t i = 0; i < counted; ++i) patterns = std::max(patterns, m[952 + i]);
  const size_t patternBytes = size_t(patterns + 1) * 64 * 4 * voices_;
  m.resize(1084 + patternBytes, 0);
  for (const auto& c : cells_) {
    // A cell beyond the stored patterns is dropped. When two cells share an index, the later one
    // wins.
    if (c.first * 4 + 4 > patternBytes) continue;
    uint8_t* p = m.data() + 1084 + c.first * 4;
    p[0] = uint8_t(c.second >> 24), p[1] = uint8_t(c.second >> 16), p[2] = uint8_t(c.second >> 8),
    p[3] = uint8_t(c.second);
  }
  for (int n = 1; n < 32; ++n)
    for (int8_t v : samples_[n].data) m.push_back(uint8_t(v));
  return m;
}

Bytes SimpleModule(int8_t level) {
  ModSample s;
  s.data.assign(2000, level);
  return ModBuilder(4).sample(1, s).cell(0, 0, 0, 1, 428).build();
}

Bytes MakeWav(const WavFormat& f, const std::vector<Chunk>& chunks) {
  Bytes w = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  // The fmt size counts the extra bytes, and an odd extra gets a pad byte.
  PutLe32(w, uint32_t(16 + f.extra.size()));
  PutLe16(w, f.tag);
  PutLe16(w, f.channels);
  PutLe32(w, f.rate);
  PutLe32(w, f.rate * f.blockAlign);
  PutLe16(w, f.blockAlign);
  PutLe16(w, f.bits);
  w.insert(w.end(), f.extra.begin(), f.extra.end());
  if (f.extra.size() & 1) w.push_back(0);
  for (const Chunk& c : chunks) {
    w.insert(w.end(), c.id.begin(), c.id.begin() + 4);
    // 0xFFFFFFFF means the true body size is written and an odd body is padded. Any other value is
    // written as given, with no pad.
    PutLe32(w, c.declaredSize != 0xFFFFFFFF ? c.declaredSize : uint32_t(c.body.size()));
    w.insert(w.end(), c.body.begin(), c.body.end());
    if ((c.body.size() & 1) && c.declaredSize == 0xFFFFFFFF) w.push_back(0);
  }
  // The RIFF size is patched last, as the total minus its 8-byte chunk head.
  const uint32_t riff = uint32_t(w.size() - 8);
  w[4] = uint8_t(riff), w[5] = uint8_t(riff >> 8), w[6] = uint8_t(riff >> 16), w[7] = uint8_t(riff >> 24);
  return w;
}

Bytes MakePcmWav(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& data) {
  WavFormat f;
  f.channels = channels;
  f.rate = rate;
  f.bits = bits;
  f.blockAlign = uint16_t(channels * bits / 8);
  return MakeWav(f, {Chunk{"data", data}});
}

Bytes AdpcmFmtExtra(uint16_t samplesPerBlock, uint16_t coefficientCount) {
  static const int16_t kPairs[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
  Bytes e;
  PutLe16(e, 32);  // extension size
  PutLe16(e, samplesPerBlock);
  PutLe16(e, coefficientCount);
  for (const auto& p : kPairs) {
    PutLe16(e, uint16_t(p[0]));
    PutLe16(e, uint16_t(p[1]));
  }
  return e;
}

Bytes AdpcmBlock(const std::vector<AdpcmHeader>& h, const std::vector<uint8_t>& nibbles, uint32_t blockAlign) {
  Bytes b;
  // Each header field is written for every channel in turn: all predictors first, then deltas,
  // sample1 and sample2.
  for (const auto& c : h) b.push_back(c.predictor);
  for (const auto& c : h) PutLe16(b, uint16_t(c.delta));
  for (const auto& c : h) PutLe16(b, uint16_t(c.sample1));
  for (const auto& c : h) PutLe16(b, uint16_t(c.sample2));
  for (size_t i = 0; i < nibbles.size(); i += 2)
    b.push_back(uint8_t(nibbles[i] << 4 | (i + 1 < nibbles.size() ? nibbles[i + 1] : 0)));
  // A short block is padded with zeros to blockAlign; a longer one is never cut.
  b.resize(std::max<size_t>(b.size(), blockAlign), 0);
  return b;
}

PullSpeaker::PullSpeaker(unsigned rate, unsigned bits, bool stereo, unsigned musics, unsigned sounds) {
  speaker.driverFactory([this]() { return driver = new yssPullDriver(); });
  openResult = speaker.open(rate, bits, stereo, musics, sounds);
  // Stereo 16-bit gives 4 bytes a frame.
  frameBytes = (stereo ? 2 : 1) * (bits == 8 ? 1 : 2);
}

Bytes PullSpeaker::mix(uint32_t frames) {
  // Bytes the mixer leaves unwritten keep the 0xEE fill, so they stand out.
  Bytes out(size_t(frames) * frameBytes, 0xEE);
  speaker.updateModSFX(out.data(), int(out.size()));
  return out;
}

std::vector<int16_t> PullSpeaker::mix16(uint32_t frames) {
  const Bytes b = mix(frames);
  std::vector<int16_t> s(b.size() / 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(uint16_t(b[2 * i] | b[2 * i + 1] << 8));
  return s;
}
