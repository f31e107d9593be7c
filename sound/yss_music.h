// yssMusic: one tracker module image (31-sample ProTracker layout, 1 to 32
// voices named by its signature). Module layout, big-endian:
//   0 title, 20 + 30*(n-1) header of sample n (n = 1..31: 22 name, u16 length
//   in words, u8 finetune, u8 volume, u16 loop start, u16 loop length),
//   950 song length, 951 restart position, 952 order table[128],
//   1080 signature, 1084 patterns (64 rows of voices cells of 4 bytes each),
//   then the signed 8-bit sample data of samples 1..31 in order.
#pragma once
#include <cstdint>

#include "sound/yss_data.h"

namespace yss_module {
constexpr uint32_t kSampleHeaders = 20;
constexpr uint32_t kSampleHeaderBytes = 30;
constexpr uint32_t kSongLength = 950;
constexpr uint32_t kRestart = 951;
constexpr uint32_t kOrders = 952;
constexpr uint32_t kOrderCount = 128;
constexpr uint32_t kSignature = 1080;
constexpr uint32_t kPatterns = 1084;
constexpr uint32_t kRows = 64;
constexpr uint32_t kSamples = 32;  // sample numbers 1..31; 0 is none
constexpr uint32_t kMaxVoices = 32;
}  // namespace yss_module

class yssMusic : public yssData {
 public:
  yssMusic();
  virtual ~yssMusic();
  yssMusic(const yssMusic&) = delete;
  yssMusic& operator=(const yssMusic&) = delete;

  // 0; -10 null image or no memory; -100 not a module (signature, empty
  // song); -300 shorter than its header says. copy false: the image is the
  // caller's and must outlive every channel playing it.
  int load(const void* image, unsigned int size, bool copy);
  // 0, -200 not opened, -300 empty or short, -10 no memory, -100 not a module.
  int load(const char* path);
  // Stops every channel playing the image, then drops it (freed when owned).
  void destroy();

  // Volume, pan, looping, frequency and speed (the tempo, not the pitch): yssData.
  uint32_t size() const { return size_; }

  // Voice count named by a 4-byte signature, or 0.
  static int translatePTSign(const signed char* signature);
  // 1 + the largest pattern number among the orders played.
  static uint32_t getNumPattern(const uint8_t* image);
  // Orders played: the song length byte, at most the 128 of the table.
  static uint32_t songLength(const uint8_t* image);

 private:
  int take(const uint8_t* image, uint32_t size, bool copy);

  uint32_t size_;
};
