#include "sound/yss_gp2x.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// OSS requests, each taking a pointer to an int.
constexpr unsigned long kDspSpeed = 0xC0045002;
constexpr unsigned long kDspSetFormat = 0xC0045005;
constexpr unsigned long kDspStereo = 0xC0045003;
constexpr int kFormatS16LE = 16;
constexpr int kFormatU8 = 8;

}  // namespace

yssGP2X::yssGP2X(const char* devicePath) : path_(devicePath ? devicePath : "/dev/dsp"), fd_(-1) {}

int yssGP2X::opendev(char* path, int flags) { return ::open(path, flags); }

int yssGP2X::devclose(int fd) { return ::close(fd); }

int yssGP2X::openDevice() {
  fd_ = opendev(&path_[0], O_WRONLY);
  if (fd_ < 0) return YSS_DRIVER_BAD_FORMAT;
  // The device may settle on other values; the mixer mixes at the requested
  // rate and format all the same, so the answers are not read.
  int speed = int(spec().frequency);
  int format = (spec().format & 0x02) ? kFormatS16LE : kFormatU8;
  int stereo = spec().channels > 1 ? 1 : 0;
  ioctl(fd_, kDspSpeed, &speed);
  ioctl(fd_, kDspSetFormat, &format);
  ioctl(fd_, kDspStereo, &stereo);
  return 0;
}

bool yssGP2X::writeDevice(const uint8_t* bytes, uint32_t count) {
  // Not retried: a short write loses the rest of the fragment.
  return ::write(fd_, bytes, count) == ssize_t(count);
}

void yssGP2X::closeDevice() {
  if (fd_ >= 0) devclose(fd_);
  fd_ = -1;
}
