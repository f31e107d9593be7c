#include "sound/yss_gp2x.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/cexit.h"

namespace {

// OSS requests, each taking a pointer to an int.
constexpr unsigned long kDspSpeed = 0xC0045002;
constexpr unsigned long kDspSetFormat = 0xC0045005;
constexpr unsigned long kDspStereo = 0xC0045003;
constexpr int kFormatS16LE = 16;
constexpr int kFormatU8 = 8;

// How long a write waits for room before it looks at the quit flag again:
// close waits at most this long for a device that stopped taking sound.
constexpr int kRoomWaitMs = 10;

// The named device whose failed open was told last: the game tries the
// open again in another sample format, and one line is enough. Open runs on
// the thread that opens the speaker.
std::string& ToldDevice() {
  static std::string told;
  return told;
}

// The FIFO that tryDevice opened, held open until a driver of its name takes
// it: closing it would end the sound for its reader (a program that reads
// to the end, as `cat` does) before the sound began. Main thread only.
int g_heldFifo = -1;
std::string g_heldPath;

}  // namespace

int yssGP2X::tryDevice(const char* path) {
  const int fd = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) {
    ::close(fd);
    return 0;
  }
  if (g_heldFifo >= 0) ::close(g_heldFifo);
  g_heldFifo = fd;
  g_heldPath = path;
  return 0;
}

yssGP2X::yssGP2X(const char* devicePath, bool named)
    : path_(devicePath ? devicePath : "/dev/dsp"), named_(named), broken_(false), fd_(-1) {}

int yssGP2X::opendev(char* path, int flags) { return ::open(path, flags); }

int yssGP2X::devclose(int fd) { return ::close(fd); }

const char* yssGP2X::notADevice(unsigned int mode) {
  if (S_ISCHR(mode) || S_ISFIFO(mode)) return nullptr;
  if (S_ISREG(mode)) return "it is a file, not a device";
  if (S_ISDIR(mode)) return "it is a folder, not a device";
  if (S_ISSOCK(mode)) return "it is a socket, not a device";
  if (S_ISBLK(mode)) return "it is a block device, not a sound device";
  return "it is not a device";
}

int yssGP2X::openDevice() {
  broken_ = false;
  // Without waiting: a FIFO that no one reads fails at once (ENXIO). Never
  // created or cut: a name that is no device is left as it was. Its type is
  // asked of the open descriptor, so that nothing swapped in after the
  // start's check is written.
  if (g_heldFifo >= 0 && g_heldPath == path_) {
    fd_ = g_heldFifo;  // its reader has had a writer since the start's check
    g_heldFifo = -1;
  } else {
    fd_ = opendev(&path_[0], O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  if (fd_ < 0) return openFailed(std::strerror(errno));
  struct stat info {};
  const char* unfit = fstat(fd_, &info) != 0 ? std::strerror(errno) : notADevice(info.st_mode);
  if (unfit != nullptr) {
    devclose(fd_);
    fd_ = -1;
    return openFailed(unfit);
  }
  ToldDevice().clear();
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

// A device the user named was asked for: a run without it is not the run
// asked for, and ends as any output that fails does.
int yssGP2X::openFailed(const char* reason) {
  if (named_) {
    if (ToldDevice() != path_)
      std::fprintf(stderr, "vostrel: could not open the sound device %s: %s\n", path_.c_str(), reason);
    ToldDevice() = path_;
    ycExitFailed();
  }
  return YSS_DRIVER_BAD_FORMAT;
}

bool yssGP2X::writeDevice(const uint8_t* bytes, uint32_t count) {
  if (broken_) return false;
  // The whole fragment, as a blocking write would take it: a part the
  // device had no room for waits for room.
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, bytes + done, count - done);
    if (n > 0) {
      done += uint32_t(n);
      continue;
    }
    const int error = n < 0 ? errno : 0;
    if (error == EINTR) continue;
    if (error == EAGAIN) {  // EWOULDBLOCK on Linux
      if (waitForRoom()) continue;
      return false;
    }
    // A reader gone ends the run whichever device it was; any other error
    // only on a device the user named (the console's own device plays on
    // silent, as it always has).
    if (error == EPIPE || (error != 0 && named_)) writeFailed(error);
    return false;  // not retried: a failed write loses the rest of the fragment
  }
  return true;
}

// In short slices that watch the quit and pause flags: a reader that
// stopped reading but keeps its end open must not keep close (which joins
// this thread) or suspend (which waits for the pass) waiting. False when
// closing or suspending (the rest of the fragment is lost, as a failed
// write loses it), or when the descriptor is no longer good.
bool yssGP2X::waitForRoom() {
  while (!quitting() && !paused()) {
    pollfd room{fd_, POLLOUT, 0};
    const int ready = poll(&room, 1, kRoomWaitMs);
    // Room, or an error the next write will tell (a reader gone: EPIPE).
    if (ready > 0) return (room.revents & POLLNVAL) == 0;
    if (ready < 0 && errno != EINTR) return false;
  }
  return false;
}

// The sound can no longer go where it was asked to: the program reading it
// (a FIFO's reader) is gone, or the device the user named fails its writes
// (full, a disk error...). Told once with the system's reason, and the run
// ends as with any output that cannot be written; the thread mixes on at
// the pace of a device that fails its writes, writing nothing.
void yssGP2X::writeFailed(int error) {
  broken_ = true;
  std::fprintf(stderr, "vostrel: could not write to the sound device %s: %s; the run ends here\n", path_.c_str(),
               std::strerror(error));
  ycExitFailed();
}

void yssGP2X::closeDevice() {
  if (fd_ >= 0) devclose(fd_);
  fd_ = -1;
}
