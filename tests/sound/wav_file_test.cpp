// The WAV driver's file as an output of the run: one that cannot be begun
// leaves the name as it was and fails the run, and no later open (the
// speaker's retry at 8 bits) puts another file over the name; one that
// reaches its limit is kept whole, ends the run and says where its sound
// ends.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cclock.h"
#include "platform/cexit.h"
#include "platform/host.h"
#include "sound/yss_host_drivers.h"
#include "tests/support/temp_dir.h"

namespace wav_file_test {

uint32_t U32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

// The names in a folder.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// What is written to stderr while it lives, through a pipe, which no file
// size limit reaches; the lines told here are far fewer than a pipe holds.
class StderrPipe {
 public:
  StderrPipe() {
    std::fflush(stderr);
    saved_ = dup(2);
    if (pipe(ends_) == 0) {
      dup2(ends_[1], 2);
      close(ends_[1]);
    }
  }
  ~StderrPipe() { take(); }
  std::string take() {
    if (saved_ < 0) return std::string();
    std::fflush(stderr);
    dup2(saved_, 2);  // the pipe's last writer goes: it reads to its end
    close(saved_);
    saved_ = -1;
    std::string said;
    char chunk[1024];
    for (ssize_t n; (n = read(ends_[0], chunk, sizeof chunk)) > 0;) said.append(chunk, size_t(n));
    close(ends_[0]);
    return said;
  }

 private:
  int saved_ = -1;
  int ends_[2] = {-1, -1};
};

// A resource limit of this process, lowered for a scope.
class Limit {
 public:
  Limit(int resource, rlim_t soft) : resource_(resource) {
    getrlimit(resource_, &saved_);
    const rlimit lowered{soft, saved_.rlim_max};
    EXPECT_EQ(0, setrlimit(resource_, &lowered));
  }
  ~Limit() { setrlimit(resource_, &saved_); }

 private:
  int resource_;
  rlimit saved_{};
};

int LowestFreeDescriptor() {
  const int fd = dup(0);
  close(fd);
  return fd;
}

// Every fragment mixed gets the next bytes of one count, so that what is in
// the file shows which fragments went in.
void Count(void* user, unsigned char* buffer, int bytes) {
  auto* next = static_cast<uint32_t*>(user);
  for (int i = 0; i < bytes; ++i) buffer[i] = uint8_t(++*next * 7);
}

std::string Counted(uint32_t bytes) {
  std::string s;
  for (uint32_t next = 0; s.size() < bytes;) s += char(uint8_t(++next * 7));
  return s;
}

struct VirtualClock {
  explicit VirtualClock(uint64_t start) { ycHostClockSetVirtual(true, start); }
  ~VirtualClock() { ycHostClockSetVirtual(false, 0); }
};

// The run's failure state is the process's: each test starts and ends clean.
class WavOutputFile : public testing::Test {
 protected:
  void SetUp() override { ycExitReset(); }
  void TearDown() override { ycExitReset(); }
};

struct BeginFault {
  const char* what;
  int resource;
  rlim_t limit;  // 0: the lowest free descriptor
  const char* reason;
};

// Deliberate: the name once lost its file when the first open failed and
// the speaker's retry at 8 bits opened a second file, which took the name
// with only a header in it when the run ended a pass later.
TEST_F(WavOutputFile, DeliberateAFileThatCannotBeginLeavesTheNameAndNoLaterOpenReplacesIt) {
  const BeginFault faults[] = {
      {"the header cannot be written (a file size limit)", RLIMIT_FSIZE, 16, "File too large"},
      {"no temporary file can be made (no descriptor left)", RLIMIT_NOFILE, 0, "Too many open files"},
  };
  ycExitIgnoreWriteSignals(true);
  for (const BeginFault& f : faults) {
    SCOPED_TRACE(f.what);
    ycExitReset();
    TempDir dir;
    const std::string path = dir.file("x.wav");
    const std::string earlier = Counted(5000);
    WriteFile(path, earlier);
    uint32_t next = 0;
    StderrPipe err;
    {
      Limit limit(f.resource, f.limit != 0 ? f.limit : rlim_t(LowestFreeDescriptor()));
      yssWavDriver first(path.c_str(), false);
      AudioSpec spec{44100, 0x12, 2};
      EXPECT_EQ(YSS_DRIVER_BAD_FORMAT, first.open(&spec, 8820, Count, &next));
    }
    EXPECT_TRUE(ycExitHasFailed());
    // The fault has passed when the speaker tries again at 8 bits.
    {
      yssWavDriver second(path.c_str(), false);
      AudioSpec spec{44100, 0x21, 2};
      EXPECT_EQ(YSS_DRIVER_BAD_FORMAT, second.open(&spec, 8820, Count, &next));
    }
    EXPECT_EQ("vostrel: could not write the sound file " + path + ": " + f.reason + "\n", err.take());
    EXPECT_TRUE(ReadFile(path) == earlier) << "the name holds what it held";
    EXPECT_EQ(std::vector<std::string>{"x.wav"}, Names(dir.path())) << "no temporary file is left";
  }
  ycExitIgnoreWriteSignals(false);
}

struct FullCase {
  const char* what;
  AudioSpec spec;
  uint32_t fragmentBytes;
  uint32_t fragments;  // that fit: the limit is half a fragment more
  uint32_t seconds;    // of clock time run, more than the fragments hold
  const char* endsAt;
};

// On the virtual clock, so that the fragments go in on this thread.
TEST_F(WavOutputFile, AFullFileIsKeptWholeAndEndsTheRunSayingWhereItsSoundEnds) {
  const FullCase cases[] = {
      {"44.1 kHz 16-bit stereo: 20 ms fragments", {44100, 0x12, 2}, 3528, 10, 1, "0:00:00.20"},
      // Eight frames to a fragment at one frame a second: hours of sound in
      // a few KB.
      {"1 Hz 8-bit mono: 8 s fragments", {1, 0x21, 1}, 8, 500, 4100, "1:06:40.00"},
  };
  for (const FullCase& c : cases) {
    SCOPED_TRACE(c.what);
    ycExitReset();
    TempDir dir;
    const std::string path = dir.file("x.wav");
    WriteFile(path, "an earlier run's sound");
    VirtualClock clock(1000000);
    uint32_t next = 0;
    StderrPipe err;
    {
      const uint64_t limit = uint64_t(c.fragments) * c.fragmentBytes + c.fragmentBytes / 2;
      yssWavDriver driver(path.c_str(), true, limit);
      AudioSpec spec = c.spec;
      ASSERT_EQ(0, driver.open(&spec, 8820, Count, &next));
      ASSERT_EQ(c.fragmentBytes, driver.fragmentBytes());
      ASSERT_TRUE(driver.followsClock());
      for (uint32_t s = 0; s < c.seconds; ++s) ycClockSleep(1000000);
      EXPECT_TRUE(ycExitHasFailed()) << "the run ends";
      EXPECT_EQ(0, driver.close());
    }
    EXPECT_EQ("vostrel: the sound file " + path + " is full (a WAV file holds at most 4 GB): its sound ends at " +
                  c.endsAt + "; the run ends here\n",
              err.take());
    const std::string file = ReadFile(path);
    const uint32_t data = c.fragments * c.fragmentBytes;
    ASSERT_EQ(44u + data, file.size()) << "whole fragments, as many as fit";
    EXPECT_EQ(0, file.compare(0, 4, "RIFF"));
    EXPECT_EQ(36u + data, U32(file, 4));
    EXPECT_EQ(0, file.compare(8, 8, "WAVEfmt "));
    EXPECT_EQ(c.spec.frequency, U32(file, 24));
    EXPECT_EQ(0, file.compare(36, 4, "data"));
    EXPECT_EQ(data, U32(file, 40));
    EXPECT_TRUE(file.compare(44, std::string::npos, Counted(data)) == 0) << "the first fragments mixed";
    EXPECT_EQ(std::vector<std::string>{"x.wav"}, Names(dir.path())) << "no temporary file is left";
  }
}

}  // namespace wav_file_test
