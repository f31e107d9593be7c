// Output drivers without a thread: ring geometry, format checks, open and
// close codes, suspend and resume, failure paths that must leave nothing
// behind (LeakSanitizer checks the rings at exit).
#include <gtest/gtest.h>

#include <vector>

#include "sound/yss_gp2x.h"
#include "sound/yss_host_drivers.h"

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

}  // namespace
