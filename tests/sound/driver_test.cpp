// Output drivers without a thread: ring geometry, format checks, open and
// close codes, suspend and resume, failure paths that must leave nothing
// behind (LeakSanitizer checks the rings at exit). Then the OSS driver at the
// ends of a FIFO: what it never opens, and what it never waits on for ever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/cexit.h"
#include "sound/yss_gp2x.h"
#include "sound/yss_host_drivers.h"
#include "tests/support/temp_dir.h"

namespace {

struct Calls {
  int count = 0;
  std::vector<int> sizes;
  static void Fill(void* user, unsigned char* buffer, int bytes) {
    auto* self = static_cast<Calls*>(user);
    for (int i = 0; i < bytes; ++i) buffer[i] = uint8_t(self->count + i);
    self->sizes.push_back(bytes);
    ++self->count;
  }
};

struct Geometry {
  uint32_t frequency, format, channels, samples;
  uint32_t fragments, fragmentBytes;
};

TEST(DriverGeometry, FragmentsOfTwentyMillisecondsRoundedToEightBytes) {
  const Geometry cases[] = {
      {44100, 0x12, 2, 8820, 10, 3528},   // 200 ms: 882 frames of 4 bytes
      {22050, 0x21, 1, 1323, 3, 448},     // 60 ms: 441 bytes rounded up
      {44100, 0x12, 2, 1000, 3, 3528},    // below 60 ms: still 3
      {44100, 0x12, 2, 44100, 16, 3528},  // above 320 ms: at most 16
      {11025, 0x12, 1, 2205, 10, 448},    // 441 bytes -> 448
      {8000, 0x21, 1, 8000, 16, 160},
      {48000, 0x02, 2, 9600, 10, 3840},   // 16-bit without a sign bit
  };
  for (const Geometry& g : cases) {
    yssPullDriver d;
    Calls calls;
    AudioSpec spec{g.frequency, g.format, g.channels};
    ASSERT_EQ(0, d.open(&spec, g.samples, &Calls::Fill, &calls)) << g.frequency;
    EXPECT_EQ(g.fragments, d.fragmentCount()) << g.frequency << " " << g.samples;
    EXPECT_EQ(g.fragmentBytes, d.fragmentBytes()) << g.frequency;
    EXPECT_EQ(0u, d.fragmentBytes() % 8);
    EXPECT_EQ(g.fragments * g.fragmentBytes, d.ringBytes());
  }
}

TEST(DriverOpen, RejectsBadFormatsBeforeOpeningAnyDevice) {
  struct Bad {
    AudioSpec spec;
  } cases[] = {{{44100, 0x11, 2}}, {{44100, 0x22, 2}}, {{44100, 0, 2}},
               {{44100, 0x12, 3}}, {{44100, 0x12, 0}}, {{0, 0x12, 2}}};
  for (const Bad& b : cases) {
    // The OSS driver on a path that cannot exist: a device open would be -1
    // too, so check that the ring was never sized either.
    yssGP2X d("/nonexistent/dsp");
    Calls calls;
    AudioSpec spec = b.spec;
    EXPECT_EQ(YSS_DRIVER_BAD_FORMAT, d.open(&spec, 8820, &Calls::Fill, &calls));
    EXPECT_FALSE(d.opened());
    EXPECT_EQ(0u, d.ringBytes()) << b.spec.format;
  }
}

TEST(DriverOpen, MissingArgumentsAndDoubleOpenAndClose) {
  yssPullDriver d;
  Calls calls;
  AudioSpec spec{44100, 0x12, 2};
  EXPECT_EQ(YSS_DRIVER_NO_ARGUMENT, d.open(nullptr, 8820, &Calls::Fill, &calls));
  EXPECT_EQ(YSS_DRIVER_NO_ARGUMENT, d.open(&spec, 8820, nullptr, &calls));
  EXPECT_EQ(YSS_DRIVER_NOT_OPEN, d.close());
  ASSERT_EQ(0, d.open(&spec, 8820, &Calls::Fill, &calls));
  AudioSpec other{22050, 0x21, 1};
  EXPECT_EQ(YSS_DRIVER_ALREADY_OPEN, d.open(&other, 1323, &Calls::Fill, &calls));
  EXPECT_EQ(10u, d.fragmentCount()) << "the running driver is untouched";
  EXPECT_EQ(44100u, d.spec().frequency);
  EXPECT_EQ(0, d.close());
  EXPECT_EQ(YSS_DRIVER_NOT_OPEN, d.close());
  // Reopens with a new ring.
  ASSERT_EQ(0, d.open(&other, 1323, &Calls::Fill, &calls));
  EXPECT_EQ(448u, d.fragmentBytes());
}

TEST(DriverOpen, HugeRatesComputeInSixtyFourBitsAndFailAsMemory) {
  yssPullDriver d;
  Calls calls;
  AudioSpec spec{0xFFFFFFFFu, 0x12, 2};
  EXPECT_EQ(YSS_DRIVER_NO_MEMORY, d.open(&spec, 0xFFFFFFFFu, &Calls::Fill, &calls));
  EXPECT_FALSE(d.opened());
}

TEST(DriverOpen, DeviceThatDoesNotOpenLeavesNoRing) {
  Calls calls;
  AudioSpec spec{44100, 0x12, 2};
  yssFailDriver fail;
  EXPECT_EQ(YSS_DRIVER_BAD_FORMAT, fail.open(&spec, 8820, &Calls::Fill, &calls));
  EXPECT_FALSE(fail.opened());
  yssGP2X missing("/nonexistent/dsp");
  EXPECT_EQ(YSS_DRIVER_BAD_FORMAT, missing.open(&spec, 8820, &Calls::Fill, &calls));
  EXPECT_EQ(0, calls.count);
}

// A writer thread that cannot be started fails the open, with the device
// closed and the ring released.
class NoThreadDriver final : public yssFragmentDriver {
 public:
  ~NoThreadDriver() override { shutdown(); }
  int opens = 0, closes = 0;

 protected:
  int openDevice() override { return ++opens, 0; }
  bool writeDevice(const uint8_t*, uint32_t) override { return true; }
  void closeDevice() override { ++closes; }
  bool startWriter() override { return false; }
};

TEST(DriverOpen, FailedThreadStartFailsTheOpen) {
  NoThreadDriver d;
  Calls calls;
  AudioSpec spec{44100, 0x12, 2};
  EXPECT_NE(0, d.open(&spec, 8820, &Calls::Fill, &calls));
  EXPECT_FALSE(d.opened());
  EXPECT_EQ(1, d.opens);
  EXPECT_EQ(1, d.closes);
  EXPECT_EQ(YSS_DRIVER_NOT_OPEN, d.close());
}

TEST(PullDriver, PullsFragmentsInRingOrderAndHonoursSuspend) {
  yssPullDriver d;
  Calls calls;
  AudioSpec spec{22050, 0x21, 1};
  EXPECT_EQ(nullptr, d.pull()) << "closed";
  ASSERT_EQ(0, d.open(&spec, 1323, &Calls::Fill, &calls));
  const uint8_t* first = d.pull();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(1u, d.fragmentIndex());
  const uint8_t* second = d.pull();
  EXPECT_EQ(first + 448, second) << "the next fragment of the ring";
  EXPECT_EQ(std::vector<int>({448, 448}), calls.sizes);
  d.suspend();
  EXPECT_EQ(nullptr, d.pull());
  EXPECT_EQ(2, calls.count) << "no callback while suspended";
  EXPECT_EQ(2u, d.fragmentIndex());
  d.resume();
  const uint8_t* third = d.pull();
  EXPECT_EQ(first + 2 * 448, third) << "resume continues with the next fragment";
  EXPECT_EQ(0u, d.fragmentIndex()) << "three fragments: wraps to the first";
  EXPECT_EQ(uint8_t(2), third[0]) << "the fragment holds what the callback wrote";
}

// What is no device is never written over with raw sound, nor created: the
// driver asks the open descriptor its type, so a file or a disk put in a
// device's place after the start's check is left alone. A socket and a
// folder the system itself will not open for writing.
TEST(DriverOpen, ANameThatIsNoDeviceIsNeverWrittenOrMade) {
  TempDir dir;
  WriteFile(dir.file("notes.txt"), "my notes");
  ASSERT_TRUE(MakeSocket(dir.file("socket")));
  ASSERT_EQ(0, mkdir(dir.file("folder").c_str(), 0755));
  const bool disk = MakeFreeLoopDevice(dir.file("disk"));
  const struct {
    std::string name;
    const char* said;
  } cases[] = {
      {"notes.txt", "it is a file, not a device"},
      {"disk", "it is a block device, not a sound device"},
      {"socket", "No such device or address"},
      {"folder", "Is a directory"},
      {"missing", "No such file or directory"},
  };
  for (const auto& c : cases) {
    if (c.name == "disk" && !disk) continue;
    ycExitReset();
    Calls calls;
    AudioSpec spec{44100, 0x12, 2};
    yssGP2X d(dir.file(c.name).c_str(), true);
    testing::internal::CaptureStderr();
    EXPECT_EQ(YSS_DRIVER_BAD_FORMAT, d.open(&spec, 8820, &Calls::Fill, &calls)) << c.name;
    EXPECT_EQ("vostrel: could not open the sound device " + dir.file(c.name) + ": " + c.said + "\n",
              testing::internal::GetCapturedStderr());
    EXPECT_FALSE(d.opened());
    EXPECT_TRUE(ycExitHasFailed()) << "a device named on purpose fails the run";
  }
  EXPECT_TRUE(ReadFile(dir.file("notes.txt")) == "my notes") << "written over";
  struct stat info {};
  EXPECT_NE(0, stat(dir.file("missing").c_str(), &info));
  ycExitReset();
  if (!disk) GTEST_SKIP() << "no block device: only root makes one, where the loop driver is";
}

using Clock = std::chrono::steady_clock;

// Runs step on a thread of its own and waits up to ten seconds for it. A
// step still waiting then is let go by release, so that a hang fails the
// test instead of holding it. True when it ended by itself.
bool EndsByItself(const std::function<void()>& step, const std::function<void()>& release) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    step();
    done.store(true);
  });
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (!done.load() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool byItself = done.load();
  if (!byItself) release();
  worker.join();
  return byItself;
}

bool WaitUntil(const std::function<bool()>& done) {
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

struct Mixed {
  std::atomic<int> calls{0};
  static void Fill(void* user, unsigned char* buffer, int bytes) {
    for (int i = 0; i < bytes; ++i) buffer[i] = uint8_t(i);
    static_cast<Mixed*>(user)->calls.fetch_add(1);
  }
};

// A FIFO in the OSS device's place, and a reader at its other end that
// reads only when the test says so.
class OssFifo : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, mkfifo(path().c_str(), 0600)); }
  void TearDown() override {
    if (drain_.joinable()) drain_.join();
    if (reader_ >= 0) close(reader_);
  }
  std::string path() const { return dir_.file("dsp"); }
  int openReader() { return reader_ = open(path().c_str(), O_RDONLY | O_NONBLOCK); }
  int buffered() const {
    int bytes = 0;
    return ioctl(reader_, FIONREAD, &bytes) == 0 ? bytes : -1;
  }
  // Reads everything until the writer closes its end (opening the reading
  // end first when there is none), so that a writer waiting on the FIFO
  // goes on.
  void drain() {
    drain_ = std::thread([this] {
      const int fd = reader_ >= 0 ? reader_ : open(path().c_str(), O_RDONLY);
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      uint8_t sink[4096];
      while (read(fd, sink, sizeof sink) > 0) {
      }
      if (fd != reader_) close(fd);
    });
  }

  TempDir dir_;
  int reader_ = -1;
  std::thread drain_;
};

// Deliberate: the device was once opened blocking, as the console's device
// always was; a FIFO whose reader had left by then (after the start's check)
// held the game in its open for ever, past the first SIGTERM. It is opened
// without blocking: no reader, no device, at once. A device named on
// purpose fails the run, told once though the game tries again in another
// format; the console's own device, missing, leaves the game silent.
TEST_F(OssFifo, DeliberateAFifoWithoutAReaderFailsTheOpenAtOnce) {
  for (const bool named : {false, true}) {
    ycExitReset();
    testing::internal::CaptureStderr();
    for (int attempt = 0; attempt < 2; ++attempt) {
      Mixed mixed;
      AudioSpec spec{44100, 0x12, 2};
      yssGP2X d(path().c_str(), named);
      int rc = 0;
      EXPECT_TRUE(EndsByItself([&] { rc = d.open(&spec, 8820, &Mixed::Fill, &mixed); }, [&] { drain(); }))
          << "the open waited for a reader";
      EXPECT_EQ(YSS_DRIVER_BAD_FORMAT, rc);
      EXPECT_FALSE(d.opened());
      EXPECT_EQ(YSS_DRIVER_NOT_OPEN, d.close());
      if (drain_.joinable()) {
        d.close();
        drain_.join();
      }
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(named ? "vostrel: could not open the sound device " + path() + ": No such device or address\n" : "",
              said);
    EXPECT_EQ(named, ycExitHasFailed());
  }
  ycExitReset();
}

// Deliberate: the device is written without blocking. A reader that stops
// reading but keeps its end open once held the writer in its write, and so
// close (which waits for the writer) for ever; suspend (the game minimised,
// or its sound turned off) waits for the writer's pass too. The writer waits
// for room in short slices, and gives up when the driver closes or is
// suspended.
TEST_F(OssFifo, DeliberateAReaderThatStopsReadingDoesNotHoldCloseOrSuspend) {
  ASSERT_GE(openReader(), 0);
  ASSERT_GE(fcntl(reader_, F_SETPIPE_SZ, 4096), 0);  // one fragment fills it
  Mixed mixed;
  AudioSpec spec{44100, 0x12, 2};
  yssGP2X d(path().c_str());
  ASSERT_EQ(0, d.open(&spec, 8820, &Mixed::Fill, &mixed));
  // Full, and the second fragment mixed: its write finds no room.
  ASSERT_TRUE(WaitUntil([&] { return buffered() >= int(d.fragmentBytes()) && mixed.calls.load() >= 2; }));
  EXPECT_TRUE(EndsByItself([&] { d.suspend(); }, [&] { drain(); })) << "suspend waited for the reader";
  d.resume();
  ASSERT_TRUE(WaitUntil([&] { return mixed.calls.load() >= 3; })) << "resumed, the writer mixes and waits again";
  EXPECT_TRUE(EndsByItself([&] { d.close(); }, [&] { drain(); })) << "close waited for the reader";
  EXPECT_FALSE(d.opened());
}

// The reader leaves in the middle (the program playing the sound quit): the
// write fails with EPIPE (the run ignores SIGPIPE, as this test does). That
// is said once and fails the run; nothing more is written, and the thread
// mixes on at the pace of a device that fails its writes, not as fast as it
// can.
TEST_F(OssFifo, AReaderThatLeavesIsToldOnceAndNothingMoreIsWritten) {
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(0, sigaction(SIGPIPE, &ignore, &before));
  ycExitReset();
  ASSERT_GE(openReader(), 0);
  Mixed mixed;
  AudioSpec spec{44100, 0x12, 2};
  yssGP2X d(path().c_str());
  testing::internal::CaptureStderr();
  ASSERT_EQ(0, d.open(&spec, 2646, &Mixed::Fill, &mixed));  // 60 ms: 3 fragments
  ASSERT_TRUE(WaitUntil([&] { return buffered() > 0; }));
  close(reader_);
  reader_ = -1;
  EXPECT_TRUE(WaitUntil([] { return ycExitHasFailed(); }));
  // A new reader gets nothing more (what was left unread stays in the
  // FIFO), while the thread goes on mixing.
  ASSERT_GE(openReader(), 0);
  const int left = buffered();
  const int mixedThen = mixed.calls.load();
  const auto start = Clock::now();
  EXPECT_TRUE(WaitUntil([&] { return mixed.calls.load() >= mixedThen + 5; }));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_LE(mixed.calls.load() - mixedThen, ms / 20 + 3 + 2) << "after " << ms << " ms";
  EXPECT_EQ(left, buffered());
  d.close();
  EXPECT_EQ("vostrel: could not write to the sound device " + path() + ": Broken pipe; the run ends here\n",
            testing::internal::GetCapturedStderr());
  sigaction(SIGPIPE, &before, nullptr);
  ycExitReset();
}

// Deliberate: a write that failed once lost its fragment without a word on
// any device. A device the user named that fails its writes (full here) is
// told once with the system's reason, fails the run, and is written no more
// (another write would fail and be told again); the console's own device
// plays on silent, as it always has.
TEST(OssDevice, DeliberateOnlyANamedDeviceThatFailsItsWritesFailsTheRunToldOnce) {
  for (const bool named : {false, true}) {
    ycExitReset();
    Mixed mixed;
    AudioSpec spec{44100, 0x12, 2};
    yssGP2X d("/dev/full", named);
    testing::internal::CaptureStderr();
    ASSERT_EQ(0, d.open(&spec, 2646, &Mixed::Fill, &mixed));  // 60 ms: 3 fragments
    EXPECT_TRUE(WaitUntil([&] { return mixed.calls.load() >= 6; })) << "the thread mixes on";
    d.close();
    EXPECT_EQ(named ? "vostrel: could not write to the sound device /dev/full: No space left on device; the run "
                      "ends here\n"
                    : "",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(named, ycExitHasFailed());
  }
  ycExitReset();
}

}  // namespace
