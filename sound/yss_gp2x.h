// The console's output driver: the OSS device "/dev/dsp", written from the
// writer thread in 20 ms fragments. The device is opened and written without
// blocking, so that nothing at the other end can hold the program for ever (a
// FIFO without a reader, or one whose reader stopped reading): a write that
// finds the device full waits for room in short slices, and that wait paces
// the thread as a blocking write did.
#pragma once
#include <string>

#include "sound/yss_fragment_driver.h"

class yssGP2X final : public yssFragmentDriver {
 public:
  // devicePath: "/dev/dsp" on the console; tests hand a FIFO in its place
  // (its sample-format requests then fail, and their results are never used).
  // named: the user asked for this device (VOSTREL_SOUND=oss:DEVICE), so one
  // that does not open, or fails a write, fails the run, said on stderr; the
  // console's own device, missing or failing its writes, leaves the game
  // silent. A FIFO whose reader left fails the run either way.
  explicit yssGP2X(const char* devicePath = "/dev/dsp", bool named = false);
  ~yssGP2X() override { shutdown(); }

  // Thin wrappers over the system calls, as the device code has always had.
  static int opendev(char* path, int flags);
  static int devclose(int fd);

  // Why a file of this type (stat's st_mode) can be no sound device, or null
  // when it can: a character device, or a FIFO that pipes the sound to
  // another program. Anything else would be written over with raw sound.
  static const char* notADevice(unsigned int mode);
  // Before the run: whether the device at path opens for writing, without
  // waiting (0, or the system's error number). A FIFO stays open for the
  // driver of that name to take, so that its reader is never told the
  // sound has ended before it began.
  static int tryDevice(const char* path);

 protected:
  int openDevice() override;
  bool writeDevice(const uint8_t* bytes, uint32_t count) override;
  void closeDevice() override;

 private:
  int openFailed(const char* reason);
  bool waitForRoom();
  void writeFailed(int error);

  std::string path_;
  bool named_;
  bool broken_;  // a write failed for good (writeFailed): nothing more is written
  int fd_;
};
