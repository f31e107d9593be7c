// The console's output driver: the OSS device "/dev/dsp", written from the
// writer thread in 20 ms fragments; the blocking write paces the thread.
#pragma once
#include <string>

#include "sound/yss_fragment_driver.h"

class yssGP2X final : public yssFragmentDriver {
 public:
  // devicePath: "/dev/dsp" on the console; tests hand a FIFO in its place
  // (its sample-format requests then fail, and their results are never used).
  explicit yssGP2X(const char* devicePath = "/dev/dsp");
  ~yssGP2X() override { shutdown(); }

  // Thin wrappers over the system calls, as the device code has always had.
  static int opendev(char* path, int flags);
  static int devclose(int fd);

 protected:
  int openDevice() override;
  bool writeDevice(const uint8_t* bytes, uint32_t count) override;
  void closeDevice() override;

 private:
  std::string path_;
  int fd_;
};
