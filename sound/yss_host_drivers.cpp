#include "sound/yss_host_drivers.h"

namespace {

void PutU16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
  PutU16(p, v & 0xFFFF);
  PutU16(p + 2, v >> 16);
}

constexpr uint32_t kWavHeaderBytes = 44;
// The RIFF size field is 32 bits: stop appending before it overflows.
constexpr uint64_t kMaxWavData = 0xFFFFFFFFull - kWavHeaderBytes;

}  // namespace

yssWavDriver::yssWavDriver(const char* path, bool realTime)
    : path_(path ? path : ""), realTime_(realTime), file_(nullptr), dataBytes_(0) {}

int yssWavDriver::openDevice() {
  file_ = std::fopen(path_.c_str(), "wb");
  if (file_ == nullptr) return YSS_DRIVER_BAD_FORMAT;
  dataBytes_ = 0;
  // 8-bit WAV samples are unsigned and 16-bit ones signed little-endian,
  // exactly the mixer's two output formats.
  const uint32_t bits = (spec().format & 0x02) ? 16 : 8;
  uint8_t h[kWavHeaderBytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  PutU32(h + 16, 16);
  PutU16(h + 20, 1);  // PCM
  PutU16(h + 22, spec().channels);
  PutU32(h + 24, spec().frequency);
  PutU32(h + 28, spec().frequency * frameBytes());
  PutU16(h + 32, frameBytes());
  PutU16(h + 34, bits);
  h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
  PutU32(h + 4, kWavHeaderBytes - 8);
  if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) {
    std::fclose(file_);
    file_ = nullptr;
    return YSS_DRIVER_BAD_FORMAT;
  }
  return 0;
}

bool yssWavDriver::writeDevice(const uint8_t* bytes, uint32_t count) {
  if (dataBytes_ + count > kMaxWavData) return false;
  if (std::fwrite(bytes, 1, count, file_) != count) return false;
  dataBytes_ += count;
  return true;
}

void yssWavDriver::closeDevice() {
  if (file_ == nullptr) return;
  uint8_t size[4];
  PutU32(size, uint32_t(dataBytes_ + kWavHeaderBytes - 8));
  std::fseek(file_, 4, SEEK_SET);
  std::fwrite(size, 1, 4, file_);
  PutU32(size, uint32_t(dataBytes_));
  std::fseek(file_, 40, SEEK_SET);
  std::fwrite(size, 1, 4, file_);
  std::fclose(file_);
  file_ = nullptr;
}
