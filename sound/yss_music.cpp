/*
 * Loads a tracker module image, from memory or from a whole file, after checking its signature,
 * its song length and that every pattern and sample byte the header implies lies inside the image.
 * A valid image goes to yssData through takeData, and the default frequency and speed are set.
 * Each load first calls destroy, so a failed load leaves no image.
 */
#include "sound/yss_music.h"

#include <cstdlib>
#include <cstring>

#include "sound/yss_speaker.h"
#include "sound/yss_utility.h"

using namespace yss_module;

yssMusic::yssMusic()
    : yssData(255, 44100, 44100), size_(0) {}

yssMusic::~yssMusic() { destroy(); }

void yssMusic::destroy() {
  if (dropData()) size_ = 0;
}

int yssMusic::translatePTSign(const signed char* s) {
  if (s == nullptr) return 0;
  // Two signature forms: M and K at 0 and 2 give 4 voices; else a C at 1 or 2 after one or two
  // digits, as "8CHN" gives 8 and "16CH" gives 16.
  if (s[0] == 'M' && s[2] == 'K') return 4;
  if (s[1] != 'C' && s[2] != 'C') return 0;
  const int d0 = yssUtility::getDigit(s[0]);
  if (d0 < 0) return 0;
  const int d1 = yssUtility::getDigit(s[1]);
  return d1 < 0 ? d0 : d0 * 10 + d1;
}

uint32_t yssMusic::songLength(const uint8_t* image) {
  const uint32_t n = image[kSongLength];
  // Held to the table's size, so order reads never pass it.
  return n > kOrderCount ? kOrderCount : n;
}

uint32_t yssMusic::getNumPattern(const uint8_t* image) {
  uint32_t highest = 0;
  const uint32_t n = songLength(image);
  for (uint32_t i = 0; i < n; ++i)
    if (image[kOrders + i] > highest) highest = image[kOrders + i];
  return highest + 1;
}

int yssMusic::load(const void* image, unsigned int size, bool copy) {
  destroy();
  if (image == nullptr) return -10;
  return take(static_cast<const uint8_t*>(image), size, copy);
}

int yssMusic::load(const char* path) {
  destroy();
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  int rc = yss_detail::ReadWholeFile(path, &bytes, &size);
  if (rc != 0) return rc;
  if (size == 0) return -300;
  // Taken without a copy; on failure nothing owns the buffer yet, so it is freed here.
  rc = take(bytes, size, false);
  if (rc != 0) {
    std::free(bytes);
    return rc;
  }
  ownsData_ = 1;  // the file's buffer is the image
  return 0;
}

// Every size the player will ever read from is checked here, once: the
// sample and pattern data the header implies must all be in the image.
int yssMusic::take(const uint8_t* image, uint32_t size, bool copy) {
  if (size < kPatterns) return -300;
  const int voices = translatePTSign(reinterpret_cast<const signed char*>(image + kSignature));
  if (voices == 0) return -100;
  if (songLength(image) == 0) return -100;  // nothing to play, and no pattern to start in
  // For 4 voices and highest pattern 1: 1084 + 2*4*64*4 = 3132, plus each sample's words doubled;
  // 64 bits keep the sum from wrapping.
  uint64_t total = kPatterns + uint64_t(getNumPattern(image)) * uint32_t(voices) * kRows * 4;
  for (uint32_t n = 1; n < kSamples; ++n)
    total += 2 * uint64_t(yss_detail::Be16(image + kSampleHeaders + kSampleHeaderBytes * (n - 1) + 22));
  if (total > size) return -300;

  if (takeData(image, uint32_t(total), copy) != 0) return -10;
  size_ = uint32_t(total);
  baseFrequency_ = frequency_ = 44100;
  speed_ = 128;
  return 0;
}
