#include "sound/yss_host_drivers.h"

#include <cstdio>
#include <vector>

#include "platform/cclock.h"
#include "platform/cexit.h"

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

// The file was asked for: a failure to write it is told, with the system's
// reason, and fails the run.
void WavFailed(const std::string& path, const char* reason) {
  std::fprintf(stderr, "vostrel: could not write the sound file %s: %s\n", path.c_str(), reason);
  ycExitFailed();
}

}  // namespace

yssWavDriver::yssWavDriver(const char* path, bool realTime, uint64_t maxDataBytes)
    : path_(path ? path : ""),
      realTime_(realTime),
      maxDataBytes_(maxDataBytes < kMaxDataBytes ? maxDataBytes : kMaxDataBytes),
      file_(),
      dataBytes_(0),
      full_(false),
      broken_(false),
      followsClock_(false),
      clockStart_(0),
      framesPlayed_(0) {}

int yssWavDriver::openDevice() {
  // The run ends at its next pass, and its failure was told.
  if (ycExitHasFailed()) return YSS_DRIVER_BAD_FORMAT;
  const int error = ycOutBegin(file_, path_.c_str());
  if (error != 0) {
    WavFailed(path_, ycOutReason(error));
    return YSS_DRIVER_BAD_FORMAT;
  }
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
  const int written = ycOutWrite(file_, h, sizeof h);
  if (written != 0) {
    WavFailed(path_, ycOutReason(written));
    ycOutAbandon(file_);
    return YSS_DRIVER_BAD_FORMAT;
  }
  full_ = false;
  broken_ = false;
  // Only a file that is to play at real time follows the virtual clock;
  // open runs on the main thread, where the clock lives.
  followsClock_ = realTime_ && ycClockFollow(&yssWavDriver::ClockMoved, this);
  clockStart_ = followsClock_ ? ycClockMicros() : 0;
  framesPlayed_ = 0;
  return 0;
}

bool yssWavDriver::writeDevice(const uint8_t* bytes, uint32_t count) {
  if (full_) return false;
  // Only whole fragments go in, so the file ends on a whole one.
  if (dataBytes_ + count > maxDataBytes_) {
    filled();
    return false;
  }
  const int error = ycOutWrite(file_, bytes, count);
  if (error != 0) {
    WavFailed(path_, ycOutReason(error));
    full_ = true;
    broken_ = true;
    return false;
  }
  dataBytes_ += count;
  return true;
}

// Full, as the input recording can be: the run ends with status 1, and the
// file, written whole up to here, is kept (closeDevice).
void yssWavDriver::filled() {
  full_ = true;
  const uint64_t hundredths = dataBytes_ / frameBytes() * 100 / spec().frequency;
  const uint64_t seconds = hundredths / 100;
  std::fprintf(stderr,
               "vostrel: the sound file %s is full (a WAV file holds at most 4 GB): its sound ends at "
               "%u:%02u:%02u.%02u; the run ends here\n",
               path_.c_str(), unsigned(seconds / 3600), unsigned(seconds / 60 % 60), unsigned(seconds % 60),
               unsigned(hundredths % 100));
  ycExitFailed();
}

void yssWavDriver::ClockMoved(void* driver) { static_cast<yssWavDriver*>(driver)->catchUp(); }

// Mixes and writes every whole fragment of the clock time since open that is
// not in the file yet. A suspended driver mixes nothing, and its time is
// written as silence, as a device that gets no data plays it.
void yssWavDriver::catchUp() {
  const uint64_t now = ycClockMicros();
  if (now < clockStart_) {  // the clock was set back: start counting from here
    clockStart_ = now;
    framesPlayed_ = 0;
    return;
  }
  const uint64_t due = (now - clockStart_) * spec().frequency / 1000000u;
  const uint32_t fragmentFrames = fragmentBytes() / frameBytes();
  if (due < framesPlayed_) framesPlayed_ = due;
  std::vector<uint8_t> silence;
  while (!full_ && due - framesPlayed_ >= fragmentFrames) {
    if (pump() == nullptr) {
      if (silence.empty()) silence.assign(fragmentBytes(), (spec().format & 0x02) ? 0x00 : 0x80);
      writeDevice(silence.data(), fragmentBytes());
    }
    framesPlayed_ += fragmentFrames;
  }
}

void yssWavDriver::closeDevice() {
  if (followsClock_) {
    ycClockUnfollow(this);
    followsClock_ = false;
  }
  if (file_.descriptor < 0) return;
  if (broken_) {
    // Told when the write failed; a file cut short is not the run's sound.
    ycOutAbandon(file_);
    return;
  }
  uint8_t sizes[8];
  PutU32(sizes, uint32_t(dataBytes_ + kWavHeaderBytes - 8));
  PutU32(sizes + 4, uint32_t(dataBytes_));
  int error = ycOutWriteAt(file_, 4, sizes, 4);
  if (error == 0) error = ycOutWriteAt(file_, 40, sizes + 4, 4);
  if (error == 0) {
    error = ycOutCommit(file_);
  } else {
    ycOutAbandon(file_);
  }
  if (error != 0) WavFailed(path_, ycOutReason(error));
}
