#include "sound/yss_fragment_driver.h"

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kFragmentMs = 20;

bool ValidFormat(uint32_t format) {
  if (format == 0) return false;
  if ((format & 0x01) && (format & 0x10)) return false;  // 8-bit signed
  if ((format & 0x02) && (format & 0x20)) return false;  // 16-bit unsigned
  return true;
}

int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SleepNs(int64_t ns) {
  timespec ts{time_t(ns / 1000000000), long(ns % 1000000000)};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace

yssFragmentDriver::yssFragmentDriver()
    : thread_(),
      threadStarted_(false),
      quit_(0),
      fragmentCount_(0),
      fragmentIndex_(0),
      spec_{0, 0, 0},
      ring_(nullptr),
      frameBytes_(0),
      fragmentBytes_(0),
      ringBytes_(0),
      callback_(nullptr),
      user_(nullptr),
      opened_(0),
      paused_(1),
      deadlineNs_(0),
      fragmentNs_(0) {}

yssFragmentDriver::~yssFragmentDriver() {
  // Only reached open when a concrete driver forgot shutdown(); at least end
  // the thread and release the ring.
  if (opened_) {
    quit_.store(1);
    if (threadStarted_) pthread_join(thread_, nullptr);
    std::free(ring_);
  }
}

int yssFragmentDriver::open(AudioSpec* spec, unsigned int samples, yssAudioCallback callback, void* user) {
  if (opened_) return YSS_DRIVER_ALREADY_OPEN;
  if (spec == nullptr || callback == nullptr) return YSS_DRIVER_NO_ARGUMENT;
  callback_ = callback;
  user_ = user;
  spec_ = *spec;
  // A frequency of 0 would divide by zero below: it is no format.
  if (!ValidFormat(spec_.format) || spec_.channels < 1 || spec_.channels > 2 || spec_.frequency == 0)
    return YSS_DRIVER_BAD_FORMAT;

  const uint64_t bufferMs = uint64_t(samples) * 1000 / spec_.frequency;
  fragmentIndex_ = 0;
  uint64_t count = bufferMs / kFragmentMs;
  fragmentCount_ = uint32_t(count < 3 ? 3 : count > 16 ? 16 : count);
  const uint32_t sampleBytes = (spec_.format & 0x02) ? 2 : 1;
  frameBytes_ = sampleBytes * spec_.channels;
  uint64_t fragment = uint64_t(spec_.frequency) * frameBytes_ * kFragmentMs / 1000;
  fragment = (fragment + 7) & ~uint64_t(7);
  if (fragment == 0) fragment = 8;  // below 50 Hz the exact 20 ms rounds to nothing
  if (fragment * fragmentCount_ > kMaxRingBytes) return YSS_DRIVER_NO_MEMORY;
  fragmentBytes_ = uint32_t(fragment);
  ringBytes_ = fragmentBytes_ * fragmentCount_;
  fragmentNs_ = int64_t(fragmentBytes_ / frameBytes_) * 1000000000 / spec_.frequency;

  ring_ = static_cast<uint8_t*>(std::malloc(ringBytes_));
  if (ring_ == nullptr) return YSS_DRIVER_NO_MEMORY;
  std::memset(ring_, sampleBytes == 2 ? 0x00 : 0x80, ringBytes_);

  // The ring goes with a device that does not open or a thread that does not
  // start: the driver stays closed and holds nothing.
  const int rc = openDevice();
  if (rc != 0) {
    std::free(ring_);
    ring_ = nullptr;
    return rc;
  }
  quit_.store(0);
  deadlineNs_ = 0;
  if (threaded()) {
    if (!startWriter()) {
      closeDevice();
      std::free(ring_);
      ring_ = nullptr;
      return YSS_DRIVER_BAD_FORMAT;
    }
    threadStarted_ = true;
  }
  opened_ = 1;
  paused_.store(0);
  return 0;
}

bool yssFragmentDriver::startWriter() {
  return pthread_create(&thread_, nullptr, &yssFragmentDriver::gp2xThreadProc, this) == 0;
}

int yssFragmentDriver::close() {
  if (!opened_) return YSS_DRIVER_NOT_OPEN;
  quit_.store(1);
  if (threadStarted_) {
    pthread_join(thread_, nullptr);
    threadStarted_ = false;
  }
  opened_ = 0;
  closeDevice();
  std::free(ring_);  // only now: the thread wrote from it until the join
  ring_ = nullptr;
  return 0;
}

void yssFragmentDriver::shutdown() {
  if (opened_) close();
}

void* yssFragmentDriver::gp2xThreadProc(void* driver) {
  if (driver == nullptr) return nullptr;
  auto* self = static_cast<yssFragmentDriver*>(driver);
  while (self->quit_.load() == 0) {
    usleep(50);
    self->pump();
  }
  return nullptr;
}

void yssFragmentDriver::suspend() {
  paused_.store(1);
  std::lock_guard<std::mutex> wait(pass_);
}

const uint8_t* yssFragmentDriver::pump() {
  uint8_t* fragment;
  bool took;
  int64_t writeStart;
  {
    std::lock_guard<std::mutex> pass(pass_);
    if (paused_.load() != 0) return nullptr;
    fragment = ring_ + size_t(fragmentBytes_) * fragmentIndex_;
    lock_.lock();
    callback_(user_, fragment, int(fragmentBytes_));
    lock_.unlock();
    writeStart = paced() ? NowNs() : 0;
    took = writeDevice(fragment, fragmentBytes_);
    if (++fragmentIndex_ == fragmentCount_) fragmentIndex_ = 0;
  }
  // Outside the pass: suspend need not wait out the pacing sleep.
  if (paced()) pace(took, writeStart);
  return fragment;
}

// A device that fails its writes, or takes them without blocking, would let
// the thread mix as fast as it can: the music would race and the thread would
// spin. Hold such a device to real time, allowing the ring's worth of lead
// that a real device buffers. A write that blocked shows the device pacing
// itself, and the clock follows it.
void yssFragmentDriver::pace(bool deviceTookIt, int64_t writeStart) {
  const int64_t now = NowNs();
  if (deviceTookIt && now - writeStart >= 1000000) {
    deadlineNs_ = now;
    return;
  }
  if (deadlineNs_ < now) deadlineNs_ = now;
  deadlineNs_ += fragmentNs_;
  const int64_t ahead = deadlineNs_ - now - fragmentNs_ * int64_t(fragmentCount_);
  if (ahead > 0) SleepNs(ahead);
}
