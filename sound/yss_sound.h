// yssSound: one sound effect as PCM frames (8-bit unsigned or 16-bit signed
// little-endian, mono or interleaved stereo) from a WAV image or file. 4-bit
// MS-ADPCM data are decoded to 16-bit at load, so the mixer only reads PCM.
// Also the defaults a channel takes when the sound starts.
#pragma once
#include <cstdint>

#include "sound/yss_data.h"

// One channel's MS-ADPCM decoder state.
struct yssAdpcmState {
  uint8_t predictor;  // coefficient pair 0..6
  int32_t delta;
  int16_t sample1;
  int16_t sample2;
};

class yssSound : public yssData {
 public:
  yssSound();
  virtual ~yssSound();
  yssSound(const yssSound&) = delete;
  yssSound& operator=(const yssSound&) = delete;

  // 0; -10 null image; -100 bad format fields, an encoding other than PCM
  // (tag 1, or WAVE_FORMAT_EXTENSIBLE with the PCM sub-format) for 8 and 16
  // bits or MS-ADPCM (tag 2) for 4 bits, or undecodable MS-ADPCM; -300
  // no "fmt " chunk at offset 12 or no "data" chunk. copy false: 8- and 16-bit
  // data stay in the caller's image, which must outlive every channel playing it.
  int load(const void* image, unsigned int size, bool copy);
  // As above, plus -200 not opened and -300 for an empty "data" chunk; -10
  // no memory.
  int load(const char* path);
  // Stops every channel playing the data, then drops it (freed when owned).
  void destroy();

  // Volume, pan, looping, frequency and speed: yssData.
  void maxplaybacks(int n) { maxplaybacks_ = n; }  // -1: no limit
  int maxplaybacks() const { return maxplaybacks_; }

  uint32_t frameCount() const { return frameCount_; }
  bool eightBit() const { return eightBit_ != 0; }
  bool stereo() const { return stereo_ != 0; }

  // MS-ADPCM. init_MSADPCM reads a fmt chunk body (fmtBytes long): 0, or -1
  // unless it holds the 7 coefficient pairs. decode_MSADPCM replaces *data
  // (*size bytes of blocks) by a malloc'd buffer of 16-bit PCM, freeing the
  // old one (malloc'd) when freeOld: 0, -1 no memory, -2 blocks that do not
  // fit the block align or name no coefficient pair.
  int init_MSADPCM(const uint8_t* fmt, uint32_t fmtBytes);
  int decode_MSADPCM(unsigned char** data, unsigned int* size, bool freeOld);
  static int16_t nibble_MSADPCM(yssAdpcmState& state, const int16_t coefficients[2], uint32_t nibble);

  static constexpr uint32_t kMaxDecodedBytes = 256u << 20;

 private:
  int parse(const uint8_t* image, uint32_t size, bool copy, bool fromFile);

  uint8_t eightBit_;
  uint8_t stereo_;
  uint32_t frameCount_;
  int32_t maxplaybacks_;
  uint8_t waveFormat_[16];
  uint16_t samplesPerBlock_;
  uint16_t coefficientCount_;
  int16_t coefficients_[7][2];
  yssAdpcmState decoderState_[2];
};
