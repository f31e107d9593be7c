#include "sound/yss_sound.h"

#include <cstdlib>
#include <cstring>

#include "sound/yss_speaker.h"
#include "sound/yss_utility.h"

using yss_detail::Le16;
using yss_detail::Le32;
using yss_detail::LeS16;

namespace {

// WAV layout: "fmt " must stand at offset 12; its body starts at 20.
constexpr uint32_t kFmtId = 12;
constexpr uint32_t kFmtBody = 20;
constexpr uint32_t kPcmFmtBytes = 16;
constexpr uint32_t kAdpcmFmtBytes = 50;  // up to the last coefficient pair

// Format tags: only PCM and MS-ADPCM are played. WAVE_FORMAT_EXTENSIBLE
// names its encoding by a sub-format GUID at fmt byte 24, which for PCM is
// the PCM tag followed by the fixed tail below.
constexpr uint32_t kTagPcm = 1;
constexpr uint32_t kTagMsAdpcm = 2;
constexpr uint32_t kTagExtensible = 0xFFFE;
constexpr uint32_t kExtensibleFmtBytes = 40;
const uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Whether 8- or 16-bit data of this fmt body are PCM: mu-law, A-law, float
// and the rest would play as loud noise.
bool IsPcm(const uint8_t* fmt, uint32_t fmtBytes) {
  const uint32_t tag = Le16(fmt);
  if (tag == kTagPcm) return true;
  return tag == kTagExtensible && fmtBytes >= kExtensibleFmtBytes &&
         std::memcmp(fmt + 24, kPcmSubFormat, sizeof kPcmSubFormat) == 0;
}

const int32_t kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                 768, 614, 512, 409, 307, 230, 230, 230};

// Keeps the step size and every product in range whatever a damaged block
// feeds the decoder; valid streams stay far below it.
constexpr int32_t kMaxDelta = 0x7FFFFFFF / 768;

// The prediction is the weighted sum shifted right by 8 bits, rounding
// toward minus infinity, as the encoders that make these files (the system
// codec, sox, libsndfile) compute it; dividing by 256 toward zero instead
// drifts by more than a hundred on real files. Written as a floor division
// so that it does not rest on how the compiler shifts negative numbers.
int64_t ShiftRight8(int64_t v) { return v >= 0 ? v / 256 : -((255 - v) / 256); }

}  // namespace

yssSound::yssSound()
    : yssData(128, 0, 1),
      eightBit_(1),
      stereo_(0),
      frameCount_(0),
      maxplaybacks_(-1),
      waveFormat_(),
      samplesPerBlock_(0),
      coefficientCount_(0),
      coefficients_(),
      decoderState_() {}

yssSound::~yssSound() { destroy(); }

void yssSound::destroy() {
  if (dropData()) frameCount_ = 0;
}

int yssSound::load(const void* image, unsigned int size, bool copy) {
  destroy();
  if (image == nullptr) return -10;
  return parse(static_cast<const uint8_t*>(image), size, copy, false);
}

int yssSound::load(const char* path) {
  destroy();
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  const int rc = yss_detail::ReadWholeFile(path, &bytes, &size);
  if (rc != 0) return rc;
  const int parsed = parse(bytes, size, true, true);
  std::free(bytes);
  return parsed;
}

// One bounded walk over the image: every offset is checked against size
// before it is read, in 64 bits.
int yssSound::parse(const uint8_t* image, uint32_t size, bool copy, bool fromFile) {
  if (size < kFmtBody || std::memcmp(image + kFmtId, "fmt ", 4) != 0) return -300;
  const uint32_t fmtSize = Le32(image + 16);
  const uint8_t* fmt = image + kFmtBody;
  const uint32_t fmtBytes = fmtSize < size - kFmtBody ? fmtSize : size - kFmtBody;
  if (fmtBytes < kPcmFmtBytes) return -100;
  const uint32_t tag = Le16(fmt + 0);
  const uint32_t channels = Le16(fmt + 2);
  const uint32_t rate = Le32(fmt + 4);
  const uint32_t bits = Le16(fmt + 14);
  if ((bits != 4 && bits != 8 && bits != 16) || (channels != 1 && channels != 2)) return -100;
  if (bits != 4 && !IsPcm(fmt, fmtBytes)) return -100;
  if (rate == 0) return -100;  // no pitch to play it at

  // Chunks are padded to even sizes, the fmt chunk too.
  uint64_t at = uint64_t(kFmtBody) + fmtSize + (fmtSize & 1);
  uint32_t chunkSize = 0;
  for (;;) {
    if (at + 8 > size) return -300;
    chunkSize = Le32(image + at + 4);
    if (std::memcmp(image + at, "data", 4) == 0) break;
    at += 8 + uint64_t(chunkSize) + (chunkSize & 1);
  }
  at += 8;
  // A data chunk that claims more than the image holds is cut to what is there.
  const uint32_t dataBytes = uint64_t(chunkSize) <= size - at ? chunkSize : uint32_t(size - at);
  if (fromFile && dataBytes == 0) return -300;
  const uint8_t* chunk = image + at;

  baseFrequency_ = rate;
  if (bits == 4) {
    if (tag != kTagMsAdpcm || init_MSADPCM(fmt, fmtBytes) != 0) return -100;
    unsigned char* pcm = const_cast<unsigned char*>(chunk);
    unsigned int pcmBytes = dataBytes;
    if (decode_MSADPCM(&pcm, &pcmBytes, false) != 0) return -100;
    data_ = pcm;
    ownsData_ = 1;
    eightBit_ = 0;
    frameCount_ = pcmBytes / 2;
  } else {
    if (takeData(chunk, dataBytes, copy) != 0) return -10;
    eightBit_ = bits == 8 ? 1 : 0;
    frameCount_ = bits == 8 ? dataBytes : dataBytes / 2;
  }
  stereo_ = channels == 2 ? 1 : 0;
  if (stereo_) frameCount_ /= 2;
  frequency_ = baseFrequency_;
  speed_ = 128;
  return 0;
}

int yssSound::init_MSADPCM(const uint8_t* fmt, uint32_t fmtBytes) {
  if (fmt == nullptr || fmtBytes < kAdpcmFmtBytes) return -1;
  std::memcpy(waveFormat_, fmt, sizeof waveFormat_);
  samplesPerBlock_ = uint16_t(Le16(fmt + 18));
  coefficientCount_ = uint16_t(Le16(fmt + 20));
  if (coefficientCount_ != 7) return -1;
  for (uint32_t i = 0; i < 7; ++i) {
    coefficients_[i][0] = int16_t(LeS16(fmt + 22 + 4 * i));
    coefficients_[i][1] = int16_t(LeS16(fmt + 24 + 4 * i));
  }
  return 0;
}

int16_t yssSound::nibble_MSADPCM(yssAdpcmState& s, const int16_t coefficients[2], uint32_t nibble) {
  nibble &= 0x0F;
  const int64_t signedNibble = nibble >= 8 ? int64_t(nibble) - 16 : int64_t(nibble);
  const int64_t predicted = ShiftRight8(int64_t(s.sample1) * coefficients[0] + int64_t(s.sample2) * coefficients[1]);
  int64_t value = predicted + signedNibble * s.delta;
  value = value < -32768 ? -32768 : value > 32767 ? 32767 : value;
  int64_t delta = int64_t(kAdaptation[nibble]) * s.delta / 256;
  s.delta = int32_t(delta < 16 ? 16 : delta > kMaxDelta ? kMaxDelta : delta);
  s.sample2 = s.sample1;
  s.sample1 = int16_t(value);
  return s.sample1;
}

int yssSound::decode_MSADPCM(unsigned char** data, unsigned int* size, bool freeOld) {
  if (data == nullptr || size == nullptr) return -2;
  const uint32_t channels = Le16(waveFormat_ + 2);
  const uint32_t blockAlign = Le16(waveFormat_ + 12);
  const uint32_t perBlock = samplesPerBlock_;
  // Each block must hold its header and every nibble it promises; blocks
  // start at multiples of the block align whatever padding they carry.
  if ((channels != 1 && channels != 2) || blockAlign == 0 || perBlock < 2) return -2;
  const uint32_t header = 7 * channels;
  const uint32_t nibbles = channels * (perBlock - 2);
  if (uint64_t(header) + (nibbles + 1) / 2 > blockAlign) return -2;

  const uint32_t blocks = *size / blockAlign;  // a trailing part block is dropped
  const uint64_t outBytes = uint64_t(channels) * perBlock * blocks * 2;
  if (outBytes > kMaxDecodedBytes) return -1;
  int16_t* out = static_cast<int16_t*>(std::malloc(outBytes ? size_t(outBytes) : 1));
  if (out == nullptr) return -1;

  const uint8_t* in = *data;
  int16_t* o = out;
  for (uint32_t b = 0; b < blocks; ++b) {
    const uint8_t* p = in + size_t(b) * blockAlign;
    for (uint32_t c = 0; c < channels; ++c) {
      yssAdpcmState& s = decoderState_[c];
      s.predictor = p[c];
      s.delta = LeS16(p + channels + 2 * c);
      s.sample1 = int16_t(LeS16(p + 3 * channels + 2 * c));
      s.sample2 = int16_t(LeS16(p + 5 * channels + 2 * c));
      if (s.predictor >= 7) {
        std::free(out);
        return -2;
      }
    }
    for (uint32_t c = 0; c < channels; ++c) *o++ = decoderState_[c].sample2;
    for (uint32_t c = 0; c < channels; ++c) *o++ = decoderState_[c].sample1;
    const uint8_t* nib = p + header;
    for (uint32_t k = 0; k < nibbles; ++k) {
      const uint32_t n = (k & 1) ? nib[k >> 1] & 0x0F : nib[k >> 1] >> 4;
      yssAdpcmState& s = decoderState_[channels == 2 ? (k & 1) : 0];
      *o++ = nibble_MSADPCM(s, coefficients_[s.predictor], n);
    }
  }
  if (freeOld) std::free(*data);
  *data = reinterpret_cast<unsigned char*>(out);
  *size = uint32_t(outBytes);
  return 0;
}
