// Output drivers for machines without the console's sound device. They are
// test instruments as much as stand-ins: the WAV driver keeps every mixed
// fragment for listening or checking, the null driver discards them at the
// pace of a real device, the failing driver makes a speaker run silent, and
// the pull driver hands fragments to a test one at a time without a thread.
#pragma once
#include <cstdio>
#include <string>

#include "platform/coutput.h"
#include "sound/yss_fragment_driver.h"

// Appends every fragment to a PCM WAV file, whose sizes are written at close.
// The file is written beside its name and takes the name only then, whole
// (platform/coutput.h); a file whose writing failed is not kept, one that
// reached the format's 4 GB is, and ends the run there (status 1). A failed
// output fails the run, which ends at its next pass: once it has failed no
// file begins, so that no later open (the speaker's 8-bit retry, the game's
// retries) puts a file with next to nothing in it over the name.
// On a virtual clock (a headless run) the file gets the sound of the time
// that passes on that clock: no writer thread; each step of the clock mixes,
// on the main thread, the whole fragments that the time since open holds, so
// that a run's sound repeats bit for bit like its pictures. Time spent
// suspended is silence. On a real clock a writer thread fills the file at
// real time.
class yssWavDriver final : public yssFragmentDriver {
 public:
  // The most PCM bytes a file can hold: the RIFF size field, 32 bits,
  // counts them and 36 bytes of the header.
  static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

  // realTime false: the writer thread mixes as fast as it can (tests), on
  // either clock. maxDataBytes: a smaller limit, for the tests of a full file.
  explicit yssWavDriver(const char* path, bool realTime = true, uint64_t maxDataBytes = kMaxDataBytes);
  ~yssWavDriver() override { shutdown(); }

  // Following the virtual clock since the last open.
  bool followsClock() const { return followsClock_; }

 protected:
  int openDevice() override;
  bool writeDevice(const uint8_t* bytes, uint32_t count) override;
  void closeDevice() override;
  bool threaded() const override { return !followsClock_; }
  bool paced() const override { return realTime_ && !followsClock_; }

 private:
  static void ClockMoved(void* driver);
  void catchUp();
  void filled();

  std::string path_;
  bool realTime_;
  uint64_t maxDataBytes_;
  YC_OUTFILE file_;
  uint64_t dataBytes_;  // whole fragments, so whole frames
  bool full_;    // a write failed or the file is at its limit: nothing more goes in
  bool broken_;  // a write failed: the file is dropped at close
  bool followsClock_;
  uint64_t clockStart_;     // the clock at open, in microseconds
  uint64_t framesPlayed_;   // frames of clock time written since open
};

// Takes every fragment and drops it, at real-time pace.
class yssNullDriver final : public yssFragmentDriver {
 public:
  ~yssNullDriver() override { shutdown(); }

 protected:
  int openDevice() override { return 0; }
  bool writeDevice(const uint8_t*, uint32_t) override { return true; }
  void closeDevice() override {}
};

// A device that never opens.
class yssFailDriver final : public yssFragmentDriver {
 public:
  ~yssFailDriver() override { shutdown(); }

 protected:
  int openDevice() override { return YSS_DRIVER_BAD_FORMAT; }
  bool writeDevice(const uint8_t*, uint32_t) override { return false; }
  void closeDevice() override {}
};

// No thread: each pull() does on the caller's thread what one pass of the
// writer thread does, and returns the fragment (fragmentBytes() bytes), or
// null while closed or suspended.
class yssPullDriver final : public yssFragmentDriver {
 public:
  ~yssPullDriver() override { shutdown(); }
  const uint8_t* pull() { return opened() ? pump() : nullptr; }

 protected:
  int openDevice() override { return 0; }
  bool writeDevice(const uint8_t*, uint32_t) override { return true; }
  void closeDevice() override {}
  bool threaded() const override { return false; }
  bool paced() const override { return false; }
};

// The SDL2 audio driver of a program that links it (yss_sdl_driver.cpp)
// registers its factory here, with a test of whether it should be the default
// now (a window is open). Null factory: none.
void yssSetSdlDriver(yssDriver* (*create)(), bool (*preferred)());
