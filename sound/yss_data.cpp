/*
 * Holds the playback defaults that a sound or module hands to a channel, and manages its image:
 * takeData borrows or copies it, and dropData stops its channels and releases it.
 */
#include "sound/yss_data.h"

#include <cstdlib>
#include <cstring>

#include "sound/yss_speaker.h"
#include "sound/yss_utility.h"

yssData::yssData(uint32_t pan, uint32_t baseFrequency, uint32_t frequency)
    : data_(nullptr),
      ownsData_(0),
      volume_(64),
      looping_(0),
      pan_(pan),
      baseFrequency_(baseFrequency),
      frequency_(frequency),
      speed_(128) {}

yssData::~yssData() = default;

unsigned int yssData::frequency(unsigned int f) {
  frequency_ = f;
  speed_ = yss_detail::SpeedFor(f, baseFrequency_);
  return speed_;
}

void yssData::speed(unsigned int s) {
  speed_ = s;
  frequency_ = yss_detail::FrequencyFor(s, baseFrequency_);
}

int yssData::takeData(const uint8_t* bytes, uint32_t n, bool copy) {
  if (!copy) {
    data_ = bytes;
    ownsData_ = 0;
    return 0;
  }
  // An empty image still gets one byte, so an owned copy is never null and reads as present.
  uint8_t* own = static_cast<uint8_t*>(std::malloc(n ? n : 1));
  if (own == nullptr) return -10;
  std::memcpy(own, bytes, n);
  data_ = own;
  ownsData_ = 1;
  return 0;
}

bool yssData::dropData() {
  if (data_ == nullptr) return false;
  // The image is released from the speaker before the free, so no channel mixes from freed memory.
  yssSpeaker::releaseData(data_);
  if (ownsData_) std::free(const_cast<uint8_t*>(data_));
  data_ = nullptr;
  ownsData_ = 0;
  return true;
}
