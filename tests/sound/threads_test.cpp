// The writer thread: it runs, stops and pauses as asked, paces a device that
// does not block, feeds the OSS driver's device (a FIFO here) with exactly the
// bytes the mixer produced, and the WAV driver with a whole song.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/cexit.h"
#include "sound/yss_gp2x.h"
#include "tests/sound/yss_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Counter {
  std::atomic<int> calls{0};
  static void Fill(void* user, unsigned char* buffer, int bytes) {
    auto* self = static_cast<Counter*>(user);
    const int n = self->calls.fetch_add(1);
    for (int i = 0; i < bytes; ++i) buffer[i] = uint8_t(n * 7 + i);
  }
};

bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (Clock::now() > end) return false;
    SleepMs(1);
  }
  return true;
}

TEST(WriterThread, RunsUntilCloseAndNotAfter) {
  yssNullDriver d;
  Counter c;
  AudioSpec spec{44100, 0x12, 2};
  ASSERT_EQ(0, d.open(&spec, 8820, &Counter::Fill, &c));
  ASSERT_TRUE(WaitFor([&] { return c.calls.load() >= 3; }));
  EXPECT_EQ(0, d.close());
  const int after = c.calls.load();
  SleepMs(50);
  EXPECT_EQ(after, c.calls.load()) << "no callback once close has returned";
  EXPECT_EQ(YSS_DRIVER_NOT_OPEN, d.close());
}

TEST(WriterThread, SuspendStopsTheCallbacks) {
  yssNullDriver d;
  Counter c;
  AudioSpec spec{22050, 0x21, 1};
  ASSERT_EQ(0, d.open(&spec, 1323, &Counter::Fill, &c));
  ASSERT_TRUE(WaitFor([&] { return c.calls.load() >= 2; }));
  d.suspend();
  // A pass that had already looked at the flag finishes: take the lock once
  // to wait for it.
  d.enterCriticalSection();
  d.leaveCriticalSection();
  SleepMs(5);
  const int paused = c.calls.load();
  SleepMs(80);
  EXPECT_EQ(paused, c.calls.load());
  d.resume();
  EXPECT_TRUE(WaitFor([&] { return c.calls.load() > paused; }));
}

// A device whose writes wait for the test's word: a pass can be held in the
// middle of its write.
class GateDriver final : public yssFragmentDriver {
 public:
  ~GateDriver() override { shutdown(); }
  void release() {
    std::lock_guard<std::mutex> g(m_);
    open_ = true;
    cv_.notify_all();
  }
  bool waitForWrite() {
    std::unique_lock<std::mutex> g(m_);
    return cv_.wait_for(g, std::chrono::seconds(10), [&] { return writing_; });
  }
  std::atomic<int> writesDone{0};

 private:
  int openDevice() override { return 0; }
  void closeDevice() override {}
  bool paced() const override { return false; }
  bool writeDevice(const uint8_t*, uint32_t) override {
    std::unique_lock<std::mutex> g(m_);
    writing_ = true;
    cv_.notify_all();
    cv_.wait(g, [&] { return open_; });
    writesDone.fetch_add(1);
    return true;
  }
  std::mutex m_;
  std::condition_variable cv_;
  bool writing_ = false;
  bool open_ = false;
};

// suspend() waits for the pass that is writing: once it returns, that
// fragment is out and no other is mixed or written.
TEST(WriterThread, SuspendWaitsForThePassInProgress) {
  GateDriver d;
  Counter c;
  AudioSpec spec{22050, 0x21, 1};
  ASSERT_EQ(0, d.open(&spec, 1323, &Counter::Fill, &c));
  ASSERT_TRUE(d.waitForWrite());
  std::atomic<bool> returned{false};
  std::thread suspender([&] {
    d.suspend();
    returned.store(true);
  });
  // While the write is held, suspend has no business returning.
  EXPECT_FALSE(WaitFor([&] { return returned.load(); }, 100));
  d.release();
  suspender.join();
  EXPECT_EQ(1, d.writesDone.load()) << "the pass in progress finished before suspend returned";
  const int mixed = c.calls.load();
  SleepMs(20);
  EXPECT_EQ(mixed, c.calls.load());
  EXPECT_EQ(1, d.writesDone.load());
  d.resume();
  EXPECT_TRUE(WaitFor([&] { return d.writesDone.load() > 1; }));
  d.close();
}

// Devices that fail every write, or take every write at once, are held to
// real time: in t ms the thread mixes about t / 20 fragments plus the ring's
// lead, where it would otherwise mix one every 50 us (thousands). The bound
// allows twice that: on a loaded machine a write the scheduler holds up for
// over a millisecond looks like a device pacing itself, and lets the next
// fragment through at once.
TEST(WriterThread, DevicesThatDoNotBlockArePaced) {
  for (const char* path : {"/dev/full", "/dev/null"}) {
    yssGP2X d(path);
    Counter c;
    AudioSpec spec{44100, 0x12, 2};
    const auto start = Clock::now();
    ASSERT_EQ(0, d.open(&spec, 2646, &Counter::Fill, &c)) << path;  // 60 ms: 3 fragments
    SleepMs(200);
    d.close();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_GE(c.calls.load(), 3) << path;
    EXPECT_LE(c.calls.load(), 2 * (ms / 20 + 3)) << path << " after " << ms << " ms";
  }
}

// A FIFO in place of "/dev/dsp": the reader sees every fragment, in order.
class Fifo {
 public:
  Fifo() : path_(dir_.file("dsp")) {
    EXPECT_EQ(0, mkfifo(path_.c_str(), 0600));
    // Open the reading end first (without blocking), so the driver's
    // write-only open finds a reader.
    fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  }
  ~Fifo() {
    if (drain_.joinable()) drain_.join();
    close(fd_);
  }
  const char* path() const { return path_.c_str(); }
  int fd() const { return fd_; }
  Bytes read(size_t n) {
    Bytes out(n);
    size_t got = 0;
    while (got < n) {
      const ssize_t r = ::read(fd_, out.data() + got, n - got);
      if (r <= 0) break;
      got += size_t(r);
    }
    out.resize(got);
    return out;
  }
  // Keeps reading until the writer closes, so that close never waits on a full pipe.
  void drain() {
    drain_ = std::thread([this] {
      uint8_t sink[4096];
      while (::read(fd_, sink, sizeof sink) > 0) {
      }
    });
  }

 private:
  TempDir dir_;
  std::string path_;
  int fd_;
  std::thread drain_;
};

TEST(OssDriver, WritesEveryFragmentInOrderToTheDevice) {
  Fifo fifo;
  yssGP2X d(fifo.path());
  Counter c;
  AudioSpec spec{22050, 0x21, 1};
  ASSERT_EQ(0, d.open(&spec, 1323, &Counter::Fill, &c));
  const uint32_t frag = d.fragmentBytes();
  const Bytes got = fifo.read(6 * frag);
  fifo.drain();
  d.close();
  ASSERT_EQ(6u * frag, got.size());
  for (uint32_t n = 0; n < 6; ++n)
    for (uint32_t i = 0; i < frag; ++i) ASSERT_EQ(uint8_t(n * 7 + i), got[n * frag + i]) << n << " " << i;
}

// A reader slower than real time: the FIFO (room for one fragment) stays
// full, and the writes find no room (EAGAIN) again and again. Each waits for
// room: every fragment arrives whole and in order, none dropped. A device
// named on purpose that is only full is no failure either.
TEST(OssDriver, ASlowReaderGetsEveryFragmentWholeAndInOrder) {
  Fifo fifo;
  ASSERT_GE(fcntl(fifo.fd(), F_SETPIPE_SZ, 4096), 0);
  ycExitReset();
  yssGP2X d(fifo.path(), true);
  Counter c;
  AudioSpec spec{44100, 0x12, 2};
  testing::internal::CaptureStderr();
  ASSERT_EQ(0, d.open(&spec, 2646, &Counter::Fill, &c));  // 60 ms: 3 fragments of 3528 bytes
  const uint32_t frag = d.fragmentBytes();
  // The first fragment fills the FIFO; the second is mixed, and its write
  // finds no room.
  int buffered = 0;
  ASSERT_TRUE(WaitFor([&] { return ioctl(fifo.fd(), FIONREAD, &buffered) == 0 && buffered >= int(frag); }));
  ASSERT_TRUE(WaitFor([&] { return c.calls.load() >= 2; }));
  // 256 bytes every 2 ms: some 70% of real time.
  const uint32_t fragments = 12;
  Bytes got;
  while (got.size() < fragments * frag) {
    uint8_t chunk[256];
    const ssize_t n = ::read(fifo.fd(), chunk, std::min<size_t>(sizeof chunk, fragments * frag - got.size()));
    if (n <= 0) break;
    got.insert(got.end(), chunk, chunk + n);
    SleepMs(2);
  }
  fifo.drain();
  d.close();
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_FALSE(ycExitHasFailed());
  ASSERT_EQ(fragments * frag, got.size());
  for (uint32_t n = 0; n < fragments; ++n)
    for (uint32_t i = 0; i < frag; ++i)
      ASSERT_EQ(uint8_t(n * 7 + i), got[n * frag + i]) << "fragment " << n << " byte " << i;
}

// The fragments the pull driver gets for the same start: the given count, or
// with untilSilent up to the one in which the last channel stopped.
Bytes PullRender(const std::function<void(yssSpeaker&)>& start, size_t fragments, bool untilSilent = false) {
  PullSpeaker s(44100, 16, true);
  start(*s);
  Bytes out;
  for (size_t i = 0; i < fragments; ++i) {
    if (untilSilent && s->playingChannelMusics() + s->playingChannelSounds() == 0) break;
    const uint8_t* f = s.driver->pull();
    out.insert(out.end(), f, f + s.driver->fragmentBytes());
  }
  return out;
}

// Fragments of all-zero bytes before the first sound.
size_t SilentFragments(const Bytes& b, size_t frag) {
  size_t n = 0;
  while ((n + 1) * frag <= b.size() &&
         std::all_of(b.begin() + n * frag, b.begin() + (n + 1) * frag, [](uint8_t v) { return v == 0; }))
    ++n;
  return n;
}

TEST(OssDriver, TheDeviceGetsExactlyWhatTheMixerProduced) {
  std::vector<int16_t> wave;
  for (int i = 0; i < 8000; ++i) wave.push_back(int16_t((i * 37) % 20000 - 10000));
  const Bytes image = MakePcmWav(1, 22050, 16, Pcm16(wave));
  yssSound snd;
  ASSERT_EQ(0, snd.load(image.data(), uint32_t(image.size()), false));
  snd.pan(40);
  const auto start = [&](yssSpeaker& s) { s.playSound(&snd, YSS_FIRST_FREE); };
  const Bytes want = PullRender(start, 10);

  Fifo fifo;
  yssSpeaker speaker;
  speaker.driverFactory([&]() { return new yssGP2X(fifo.path()); });
  ASSERT_EQ(0, speaker.open(44100, 16, true, 2, 8));
  start(speaker);  // begins at a fragment boundary: the mixer runs under the lock
  const uint32_t frag = 3528;
  Bytes got;
  while (got.size() < 64 * frag) {
    const Bytes more = fifo.read(frag);
    got.insert(got.end(), more.begin(), more.end());
    if (SilentFragments(got, frag) * frag + want.size() <= got.size()) break;
  }
  fifo.drain();
  speaker.close();
  const size_t lead = SilentFragments(got, frag) * frag;
  ASSERT_GE(got.size(), lead + want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin() + lead));
}

TEST(WavDriver, PlaysAModuleAndTwoEffectsIntoAFile) {
  ModSample tone;
  for (int i = 0; i < 64; ++i) tone.data.push_back(int8_t(i < 32 ? 50 : -50));
  tone.loopStartWords = 0, tone.loopLengthWords = 32;
  ModBuilder b(4);
  b.sample(1, tone).orders({0, 0});
  b.cell(0, 0, 0, 1, 428, 15, 1).cell(0, 0, 1, 1, 214).cell(0, 8, 2, 1, 320);  // one tick per row
  b.cell(0, 16, 0, 0, 0, 13, 0);  // each order plays rows 0..16
  const Bytes modImage = b.build();
  yssMusic music;
  ASSERT_EQ(0, music.load(modImage.data(), uint32_t(modImage.size()), false));
  std::vector<int16_t> ping, pong;
  for (int i = 0; i < 3000; ++i) ping.push_back(int16_t(i % 100 * 200)), pong.push_back(int16_t(-(i % 50) * 300));
  const Bytes pingImage = MakePcmWav(1, 22050, 16, Pcm16(ping));
  const Bytes pongImage = MakePcmWav(1, 44100, 16, Pcm16(pong));
  yssSound a, c;
  ASSERT_EQ(0, a.load(pingImage.data(), uint32_t(pingImage.size()), false));
  ASSERT_EQ(0, c.load(pongImage.data(), uint32_t(pongImage.size()), false));
  a.pan(0);
  const auto start = [&](yssSpeaker& s) {
    // One lock around the three starts: they begin on the same fragment.
    s.driver()->enterCriticalSection();
    EXPECT_EQ(0, s.playMusic(&music, YSS_FIRST_FREE));
    EXPECT_EQ(2, s.playSound(&a, YSS_FIRST_FREE));
    EXPECT_EQ(3, s.playSound(&c, YSS_FIRST_FREE));
    s.driver()->leaveCriticalSection();
  };

  TempDir dir;
  const std::string path = dir.file("out.wav");
  yssSpeaker speaker;
  speaker.driverFactory([&]() { return new yssWavDriver(path.c_str(), false); });
  ASSERT_EQ(0, speaker.open(44100, 16, true, 2, 8));
  start(speaker);
  ASSERT_TRUE(WaitFor([&] { return speaker.playingChannelMusics() + speaker.playingChannelSounds() == 0; }));
  speaker.close();

  const std::string file = ReadFile(path);
  ASSERT_GE(file.size(), 44u);
  const auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(file[at])) | uint32_t(uint8_t(file[at + 1])) << 8 |
           uint32_t(uint8_t(file[at + 2])) << 16 | uint32_t(uint8_t(file[at + 3])) << 24;
  };
  EXPECT_EQ(0, file.compare(0, 4, "RIFF"));
  EXPECT_EQ(file.size() - 8, u32(4));
  EXPECT_EQ(0, file.compare(8, 8, "WAVEfmt "));
  EXPECT_EQ(16u, u32(16));
  EXPECT_EQ(0x00020001u, u32(20)) << "PCM, stereo";
  EXPECT_EQ(44100u, u32(24));
  EXPECT_EQ(44100u * 4, u32(28));
  EXPECT_EQ(0x00100004u, u32(32)) << "4-byte frames of 16 bits";
  EXPECT_EQ(0, file.compare(36, 4, "data"));
  EXPECT_EQ(file.size() - 44, u32(40));
  const Bytes pcm(file.begin() + 44, file.end());
  ASSERT_EQ(0u, pcm.size() % 3528);

  // Everything after the leading silence is the song and the two effects,
  // exactly as the pull driver renders them, then silence.
  const Bytes want = PullRender(start, 1000, true);
  ASSERT_GT(want.size(), 10u * 3528) << "the song lasts 34 rows of about 20 ms";
  const size_t lead = SilentFragments(pcm, 3528) * 3528;
  ASSERT_GE(pcm.size(), lead + want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), pcm.begin() + lead));
  EXPECT_TRUE(std::all_of(pcm.begin() + lead + want.size(), pcm.end(), [](uint8_t v) { return v == 0; }));
}

TEST(SpeakerThreads, GameThreadChangesWhileTheWriterMixes) {
  const Bytes image = MakePcmWav(1, 44100, 16, Pcm16(std::vector<int16_t>(2000, 1000)));
  const Bytes mod = SimpleModule();
  yssSpeaker speaker;
  speaker.driverFactory([]() { return new yssNullDriver(); });
  ASSERT_EQ(0, speaker.open(44100, 16, true, 2, 8));
  for (int round = 0; round < 30; ++round) {
    auto* snd = new yssSound();
    ASSERT_EQ(0, snd->load(image.data(), uint32_t(image.size()), true));
    yssMusic music;
    ASSERT_EQ(0, music.load(mod.data(), uint32_t(mod.size()), true));
    const int ch = speaker.playSound(snd, YSS_FIRST_FREE);
    speaker.playMusic(&music, YSS_FIRST_FREE);
    speaker.channel(ch)->pan(round * 8);
    speaker.volumeSounds(round * 2);
    speaker.volumeMusics(64 - round);
    speaker.channel(0)->position(3);
    SleepMs(2);
    delete snd;  // stops its channel under the lock before its data go
    if (round % 5 == 0) speaker.stopSounds();
  }  // each music is unloaded at the end of its round the same way
  speaker.suspend();
  speaker.resume();
  speaker.close();
}

// The host build's choice, made by VOSTREL_SOUND (each test runs in its own
// process, so the variable stays with this one).
TEST(DefaultDriver, HostChoiceFollowsTheEnvironment) {
  TempDir dir;
  const std::string wav = "wav:" + dir.file("game.wav");
  struct Case {
    const char* choice;
    int open;
  } cases[] = {{"fail", YSS_DRIVER_BAD_FORMAT}, {"null", 0}, {wav.c_str(), 0}, {"oss:/nonexistent/dsp", -1}};
  for (const Case& c : cases) {
    setenv("VOSTREL_SOUND", c.choice, 1);
    yssSpeaker speaker;
    EXPECT_EQ(c.open, speaker.open(44100, 16, true, 2, 8)) << c.choice;
    EXPECT_EQ(c.open == 0, speaker.opened()) << c.choice;
    speaker.close();
  }
  EXPECT_GE(ReadFile(dir.file("game.wav")).size(), 44u) << "the WAV driver wrote its file";
  unsetenv("VOSTREL_SOUND");
}

}  // namespace
