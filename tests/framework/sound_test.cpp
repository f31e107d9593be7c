// The engine's sound module against a driver of this test's own behind
// YSound_*, which logs every call and answers as told: open and close, the
// slot rules and the ownership of loaded data, channels, the stop rule,
// fades (every one ending on its level, deliberately: sending levels only
// while elapsed is below the duration leaves fade-ins short of full
// level), music cross-fades, suspension and
// muting; and the null driver's answers.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "foundation/ymod_memory.h"
#include "framework/ymod_sound.h"
#include "framework/ysound_driver.h"
#include "tests/support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using Calls = std::vector<std::string>;

// What the driver was told, and what it answers.
struct Recorder {
  Calls calls;
  bool quiet = false;  // no log (while the heap is counted)
  bool noDriver = false;
  bool keep = false;
  std::deque<uint32_t> openResults;  // one per open; 0 when none left
  uint32_t loadResult = 0;
  std::deque<int32_t> channels;  // one per play; 0 when none left
  std::map<void*, std::string> names;  // live sounds ("s1") and musics ("m1")
  std::map<void*, std::string> data;   // the bytes each load was given
  std::map<void*, const void*> kept;   // keep: the block the driver plays from
  int sounds = 0, musics = 0;
  int driverObject = 0;

  void Log(const std::string& s) {
    if (!quiet) calls.push_back(s);
  }
  std::string Name(void* handle) { return names.count(handle) ? names[handle] : "?"; }
};

Recorder* g_rec = nullptr;

std::string N(uint32_t v) { return std::to_string(v); }
std::string I(int32_t v) { return std::to_string(v); }

int g_pool[64];  // handles made while quiet: no books, no allocation
int g_poolNext = 0, g_poolLive = 0;

void* NewHandle(const char* prefix, int& count) {
  if (g_rec->quiet) {
    ++g_poolLive;
    return &g_pool[g_poolNext++ % 64];
  }
  void* handle = new int(0);
  g_rec->names[handle] = prefix + N(++count);
  g_rec->Log(std::string("new ") + g_rec->names[handle]);
  return handle;
}

void FreeHandle(void* handle) {
  if (handle >= static_cast<void*>(g_pool) && handle < static_cast<void*>(g_pool + 64)) {
    --g_poolLive;
    return;
  }
  g_rec->Log("free " + g_rec->Name(handle));
  auto kept = g_rec->kept.find(handle);
  if (kept != g_rec->kept.end()) {
    // The data the driver kept must still be there: read it whole.
    const std::string& expected = g_rec->data[handle];
    EXPECT_EQ(std::string(static_cast<const char*>(kept->second), expected.size()), expected);
    g_rec->kept.erase(kept);
  }
  g_rec->data.erase(handle);
  g_rec->names.erase(handle);
  delete static_cast<int*>(handle);
}

uint32_t Load(void* handle, const void* bytes, uint32_t size) {
  g_rec->Log("load " + g_rec->Name(handle) + " " + N(size));
  if (g_rec->loadResult != 0 || g_rec->quiet) return g_rec->loadResult;
  g_rec->data[handle] = std::string(static_cast<const char*>(bytes), size);
  if (g_rec->keep) g_rec->kept[handle] = bytes;
  return 0;
}

int32_t NextChannel() {
  if (g_rec->channels.empty()) return 0;
  const int32_t c = g_rec->channels.front();
  g_rec->channels.pop_front();
  return c;
}

const YSOUND_DRIVER kRecorder = {
    []() -> void* {
      g_rec->Log("new driver");
      return g_rec->noDriver ? nullptr : &g_rec->driverObject;
    },
    [](void* d) {
      EXPECT_EQ(d, &g_rec->driverObject);
      g_rec->Log("free driver");
    },
    [](void*, uint32_t rate, uint8_t bits, bool stereo, uint32_t sc, uint32_t mc) -> uint32_t {
      g_rec->Log("open " + N(rate) + " " + N(bits) + " " + N(stereo) + " " + N(sc) + " " + N(mc));
      if (g_rec->openResults.empty()) return 0;
      const uint32_t r = g_rec->openResults.front();
      g_rec->openResults.pop_front();
      return r;
    },
    [](void*) { g_rec->Log("close"); },
    [](void*) { g_rec->Log("suspend"); },
    [](void*) { g_rec->Log("resume"); },
    []() { return g_rec->keep; },
    [](void*) { return NewHandle("s", g_rec->sounds); },
    [](void*, void* s, const void* bytes, uint32_t size) { return Load(s, bytes, size); },
    [](void*, void* s) { FreeHandle(s); },
    [](void*) { return NewHandle("m", g_rec->musics); },
    [](void*, void* m, const void* bytes, uint32_t size) { return Load(m, bytes, size); },
    [](void*, void* m) { FreeHandle(m); },
    [](void*, uint8_t v) { g_rec->Log("volume sound " + N(v)); },
    [](void*, uint8_t v) { g_rec->Log("volume music " + N(v)); },
    [](void*, void* s, int32_t a, int8_t b, bool c) {
      const int32_t channel = NextChannel();
      g_rec->Log("play " + g_rec->Name(s) + " " + I(a) + " " + I(b) + " " + N(c) + " -> " + I(channel));
      return channel;
    },
    [](void*, void* m, bool c) {
      const int32_t channel = NextChannel();
      g_rec->Log("play " + g_rec->Name(m) + " " + N(c) + " -> " + I(channel));
      return channel;
    },
    [](void*, void* s, int32_t channel) { g_rec->Log("stop " + g_rec->Name(s) + " " + I(channel)); },
    [](void*, void* m, int32_t channel) { g_rec->Log("stop " + g_rec->Name(m) + " " + I(channel)); },
    [](void*, uint32_t elapsed) { g_rec->Log("update " + N(elapsed)); },
    [](void*, void* s, int32_t channel, uint8_t level) {
      g_rec->Log("level " + g_rec->Name(s) + " " + I(channel) + " " + N(level));
    },
    [](void*, void* m, int32_t channel, uint8_t level) {
      g_rec->Log("level " + g_rec->Name(m) + " " + I(channel) + " " + N(level));
    },
};

// A block of ClassYMemory holding text, as the memory forms take it.
void* Block(const std::string& text) {
  void* b = ClassYMemory::Alloc(static_cast<uint32_t>(text.size()));
  ClassYMemory::Copy(b, text.data(), static_cast<int32_t>(text.size()), false);
  return b;
}

// Bytes the heap has handed out and not taken back; counted only under
// AddressSanitizer (the C library's own count keeps freed blocks in its
// caches). Elsewhere a leak or a second free shows only as a crash or not at all.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapCounted = true;
size_t HeapInUse() { return __sanitizer_get_current_allocated_bytes(); }
#else
constexpr bool kHeapCounted = false;
size_t HeapInUse() { return 0; }
#endif

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_rec = &rec;
    YSound_UseDriver(&kRecorder);
  }
  void TearDown() override {
    sound.Close();
    EXPECT_TRUE(rec.names.empty()) << rec.names.size() << " handles the module never freed";
    EXPECT_EQ(g_poolLive, 0);
    YSound_UseDriver(nullptr);
    g_rec = nullptr;
  }
  // An open module with effects in slots 0 and 1 and music in slots 0 and 1;
  // the log starts empty.
  void OpenLoaded() {
    ASSERT_EQ(sound.Open(), 0u);
    for (uint32_t slot : {0u, 1u}) {
      ASSERT_EQ(sound.LoadSoundEffect(slot, Block("fx"), 2), 0u);
      ASSERT_EQ(sound.LoadMusic(slot, Block("tune"), 4), 0u);
    }
    rec.calls.clear();
  }
  Calls Take() {
    Calls c;
    c.swap(rec.calls);
    return c;
  }

  Recorder rec;
  ClassYSound sound;  // after rec: closed before the recorder goes
};

TEST_F(SoundTest, OpenMakesADriverAndSetsBothVolumes) {
  EXPECT_EQ(sound.Open(22050, 8, false), 0u);
  EXPECT_EQ(Take(), (Calls{"new driver", "open 22050 8 0 8 2", "volume sound 96", "volume music 96"}));
  EXPECT_EQ(sound.open, 1);
  // Opening again closes first: a new driver each time.
  EXPECT_EQ(sound.Open(), 0u);
  EXPECT_EQ(Take(), (Calls{"close", "free driver", "new driver", "open 44100 16 1 8 2", "volume sound 96",
                           "volume music 96"}));
  sound.Close();
  EXPECT_EQ(Take(), (Calls{"close", "free driver"}));
  EXPECT_EQ(sound.driver, nullptr);
  sound.Close();
  EXPECT_TRUE(Take().empty());
}

TEST_F(SoundTest, AFailedOpenIsReturnedAndClosesAgain) {
  rec.openResults = {6, 0};
  EXPECT_EQ(sound.Open(), 0u);  // 16 bits refused, 8 bits taken
  EXPECT_EQ(Take(), (Calls{"new driver", "open 44100 16 1 8 2", "close", "free driver", "new driver",
                           "open 44100 8 1 8 2", "volume sound 96", "volume music 96"}));
  rec.openResults = {6, 7};
  EXPECT_EQ(sound.Open(), 7u);
  EXPECT_EQ(sound.open, 0);
  EXPECT_EQ(sound.driver, nullptr);
  rec.noDriver = true;
  EXPECT_EQ(sound.Open(1, 2, true), 1u);
  EXPECT_EQ(sound.open, 0);
}

TEST_F(SoundTest, LoadingFollowsTheSlotRulesAndTheOwnershipContract) {
  // Each load as a caller that follows the contract makes it: a block of
  // ClassYMemory, freed by the caller exactly when the result is not 0.
  struct Load {
    const char* what;
    bool music;
    uint32_t slot;
    uint32_t driverResult;
    bool keep;
    uint32_t result;
  };
  const Load loads[] = {
      {"closed", false, 0, 0, false, 10},
      {"effect slot 256", false, 256, 0, false, 4},
      {"music slot 32", true, 32, 0, false, 4},
      {"effect slot 255", false, 255, 0, false, 0},
      {"music slot 31", true, 31, 0, false, 0},
      {"refused by the driver", false, 3, 9, false, 9},
      {"refused music", true, 3, 9, true, 9},
      {"kept by the driver", false, 4, 0, true, 0},
      {"kept music", true, 4, 0, true, 0},
      {"loaded again over a kept one", false, 4, 0, true, 0},
      {"loaded again over a freed one", false, 255, 0, false, 0},
  };
  bool opened = false;
  for (const Load& l : loads) {
    SCOPED_TRACE(l.what);
    if (!opened && l.result != 10) {
      ASSERT_EQ(sound.Open(), 0u);
      opened = true;
    }
    rec.loadResult = l.driverResult;
    rec.keep = l.keep;
    // The heap is counted where nothing is to be kept; the driver then
    // keeps no books.
    const bool counted = l.result != 0 || !l.keep;
    rec.quiet = counted;
    const size_t before = HeapInUse();
    void* block = Block("abc");
    const uint32_t result = l.music ? sound.LoadMusic(l.slot, block, 3) : sound.LoadSoundEffect(l.slot, block, 3);
    if (result != 0) ClassYMemory::DeAlloc(block);
    const size_t after = HeapInUse();
    rec.quiet = false;
    EXPECT_EQ(result, l.result);
    if (counted && kHeapCounted) {
      EXPECT_EQ(after, before) << "a block was kept, leaked or freed twice";
    }
    if (l.result == 0 && l.keep) {
      EXPECT_EQ(l.music ? sound.musics[l.slot].data : sound.effects[l.slot].data, block);
    }
    if (l.result != 0 && l.result != 4 && l.result != 10) {
      EXPECT_EQ(l.music ? sound.musics[l.slot].music : sound.effects[l.slot].sound, nullptr);
    }
  }
  // A refused load gave back its driver handle; the kept blocks go with
  // their slots (the driver reads them whole as they go: still there).
  sound.FreeSoundEffect(4);
  EXPECT_EQ(sound.effects[4].data, nullptr);
  sound.Close();
  EXPECT_TRUE(rec.names.empty());
  EXPECT_TRUE(rec.kept.empty());
}

TEST_F(SoundTest, AFailedLoadLeavesTheSlotEmptyAndFreesTheNewHandle) {
  OpenLoaded();
  rec.loadResult = 3;
  void* block = Block("zz");
  EXPECT_EQ(sound.LoadSoundEffect(0, block, 2), 3u);
  ClassYMemory::DeAlloc(block);
  // The old effect went first, then the new handle with the failed load.
  EXPECT_EQ(Take(), (Calls{"free s1", "new s3", "load s3 2", "free s3"}));
  EXPECT_EQ(sound.effects[0].sound, nullptr);
  EXPECT_EQ(sound.PlaySound(0, 0, 0, false, 0, 0), -1);
}

TEST_F(SoundTest, FilesAreReadWholeAndHandedOver) {
  TempDir dir;
  WriteFile(dir.file("boom.wav"), "RIFF-bytes");
  WriteFile(dir.file("empty.wav"), "");
  EXPECT_EQ(sound.LoadSoundEffect(0, dir.file("boom.wav").c_str()), 10u);  // closed: nothing read
  ASSERT_EQ(sound.Open(), 0u);
  Take();
  EXPECT_EQ(sound.LoadSoundEffect(256, dir.file("boom.wav").c_str()), 4u);
  EXPECT_EQ(sound.LoadMusic(32, dir.wfile("boom.wav").c_str()), 4u);
  EXPECT_EQ(sound.LoadSoundEffect(0, dir.file("missing.wav").c_str()), 1u);
  EXPECT_EQ(sound.LoadSoundEffect(0, dir.file("empty.wav").c_str()), 1u);
  EXPECT_EQ(sound.LoadSoundEffect(0, dir.path().c_str()), 1u);  // a folder
  EXPECT_EQ(sound.LoadSoundEffect(0, static_cast<const char*>(nullptr)), 1u);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(sound.LoadSoundEffect(7, dir.file("boom.wav").c_str()), 0u);
  EXPECT_EQ(sound.LoadMusic(2, dir.wfile("boom.wav").c_str()), 0u);
  EXPECT_EQ(Take(), (Calls{"new s1", "load s1 10", "new m1", "load m1 10"}));
  EXPECT_EQ(rec.data[sound.effects[7].sound], "RIFF-bytes");
  EXPECT_EQ(rec.data[sound.musics[2].music], "RIFF-bytes");
  rec.loadResult = 5;
  EXPECT_EQ(sound.LoadSoundEffect(8, dir.file("boom.wav").c_str()), 5u);  // the block is freed
}

TEST_F(SoundTest, AnEffectPlaysOnceAFrame) {
  OpenLoaded();
  rec.channels = {3, 4};
  EXPECT_EQ(sound.PlaySound(1, -5, -7, false, 0, 0), 3);
  EXPECT_EQ(sound.PlaySound(1, 0, 0, false, 0, 0), -1);
  EXPECT_EQ(Take(), (Calls{"play s2 -5 -7 0 -> 3"}));
  EXPECT_EQ(sound.soundChannels[3].slot, 1);
  sound.Update(16);
  EXPECT_EQ(Take(), (Calls{"update 16"}));
  EXPECT_EQ(sound.PlaySound(1, 0, 0, true, 0, 0), 4);
  EXPECT_EQ(sound.soundChannels[4].keep, 1);
}

TEST_F(SoundTest, PlaySoundRefusals) {
  struct Refusal {
    const char* what;
    uint32_t slot;
    bool c;
    bool suspend;
    int32_t driverChannel;
    Calls calls;
  };
  const Refusal cases[] = {
      {"slot 256", 256, false, false, 0, {}},
      {"an empty slot", 5, false, false, 0, {}},
      {"suspended", 0, false, true, 0, {}},
      {"no channel from the driver", 0, false, false, -1, {"play s1 0 0 0 -> -1"}},
      // A channel past the module's records is stopped at once.
      {"channel 8 from the driver", 0, false, false, 8, {"play s1 0 0 0 -> 8", "stop s1 8"}},
      {"channel 1000 from the driver", 0, false, false, 1000, {"play s1 0 0 0 -> 1000", "stop s1 1000"}},
  };
  OpenLoaded();
  for (const Refusal& r : cases) {
    SCOPED_TRACE(r.what);
    if (r.suspend) sound.Suspend();
    rec.channels = {r.driverChannel};
    Take();
    EXPECT_EQ(sound.PlaySound(r.slot, 0, 0, r.c, 0, 0), -1);
    EXPECT_EQ(Take(), r.calls);
    sound.Resume();
    sound.Update(1);
  }
  for (const YSOUND_CHANNEL& c : sound.soundChannels) EXPECT_EQ(c.slot, -1);
  // Suspended, a play with c goes through; closed, nothing does.
  sound.Suspend();
  rec.channels = {2};
  EXPECT_EQ(sound.PlaySound(0, 0, 0, true, 0, 0), 2);
  sound.Close();
  EXPECT_EQ(sound.PlaySound(0, 0, 0, true, 0, 0), -1);
  EXPECT_EQ(sound.PlayMusic(0, true, 0, 0), -1);
}

// The levels the driver was sent for a channel.
std::vector<int> Levels(const Calls& calls, const std::string& handle, int channel = 0) {
  std::vector<int> levels;
  const std::string prefix = "level " + handle + " " + std::to_string(channel) + " ";
  for (const std::string& c : calls)
    if (c.rfind(prefix, 0) == 0) levels.push_back(std::stoi(c.substr(prefix.size())));
  return levels;
}

TEST_F(SoundTest, DeliberateAFadeInRisesOverItsTimeAndEndsOnFullLevel) {
  OpenLoaded();
  ASSERT_EQ(sound.PlaySound(0, 0, 0, false, YSOUND_FADEIN, 1000), 0);
  for (int i = 0; i < 12; ++i) sound.Update(100);
  // elapsed x 255 / duration after each 100 ms, then the full level once
  // elapsed reaches the duration, then nothing more. The departure: sending
  // levels only while elapsed is below the duration, a fade-in would stop
  // short of full level (and one shorter than a frame at 0).
  std::vector<int> expected = {0};
  for (int t = 100; t < 1000; t += 100) expected.push_back(t * 255 / 1000);
  expected.push_back(255);
  EXPECT_EQ(Levels(Take(), "s1"), expected);
  EXPECT_EQ(sound.soundChannels[0].fadeMode, 0u);
}

TEST_F(SoundTest, DeliberateAFadeInShorterThanAFrameStillEndsOnFullLevel) {
  OpenLoaded();
  for (uint32_t duration : {0u, 10u, 16u}) {
    SCOPED_TRACE(duration);
    sound.StopSoundAll(0, 0);
    sound.Update(16);
    Take();
    ASSERT_EQ(sound.PlaySound(0, 0, 0, false, YSOUND_FADEIN, duration), 0);
    sound.Update(16);
    sound.Update(16);
    EXPECT_EQ(Levels(Take(), "s1"), (std::vector<int>{0, 255}));
  }
}

TEST_F(SoundTest, TheStopRule) {
  OpenLoaded();
  rec.channels = {0, 1, 2};
  sound.PlaySound(0, 0, 0, false, 0, 0);
  sound.PlaySound(1, 0, 0, false, 0, 0);
  sound.Update(1);
  sound.PlaySound(0, 0, 0, false, 0, 0);
  Take();
  // Both bits, or neither: at once, every channel of the slot.
  sound.StopSound(0, 3, 500);
  EXPECT_EQ(Take(), (Calls{"stop s1 0", "stop s1 2"}));
  EXPECT_EQ(sound.soundChannels[0].slot, -1);
  EXPECT_EQ(sound.soundChannels[1].slot, 1);
  // Fading out over 500 ms, then stopped.
  sound.StopSoundChannel(1, YSOUND_FADEOUT, 500);
  for (int i = 0; i < 5; ++i) sound.Update(100);
  EXPECT_EQ(Take(), (Calls{"level s2 1 204", "update 100", "level s2 1 153", "update 100", "level s2 1 102",
                           "update 100", "level s2 1 51", "update 100", "stop s2 1", "update 100"}));
  EXPECT_EQ(sound.soundChannels[1].slot, -1);
  // The fade-in bit alone starts again from silence.
  rec.channels = {5};
  sound.PlaySound(1, 0, 0, false, 0, 0);
  sound.StopSoundAll(YSOUND_FADEIN, 200);
  EXPECT_EQ(sound.soundChannels[5].fadeMode, 1u);
  EXPECT_EQ(sound.soundChannels[5].elapsed, 0);
  sound.Update(100);
  sound.Update(100);
  EXPECT_EQ(Levels(Take(), "s2", 5), (std::vector<int>{127, 255}));
  // Channels past the records, slots past the table, free channels: nothing.
  sound.StopSoundChannel(8, 0, 0);
  sound.StopSoundChannel(0, 0, 0);
  sound.StopSound(256, 0, 0);
  sound.StopMusicChannel(2, 0, 0);
  sound.StopMusic(32, 0, 0);
  EXPECT_TRUE(Take().empty());
  // Freeing an effect stops its channels first.
  sound.FreeSoundEffect(1);
  EXPECT_EQ(Take(), (Calls{"stop s2 5", "free s2"}));
}

// Deliberate: the new music's slot is checked first; stopping the music
// playing before finding that the new one cannot play would leave silence.
TEST_F(SoundTest, DeliberatePlayMusicChecksItsSlotBeforeStoppingTheMusic) {
  OpenLoaded();
  rec.channels = {0};
  ASSERT_EQ(sound.PlayMusic(0, false, 0, 0), 0);
  Take();
  EXPECT_EQ(sound.PlayMusic(32, false, 0, 0), -1);
  EXPECT_EQ(sound.PlayMusic(5, false, YSOUND_CROSSFADE, 100), -1);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(sound.MusicPlaying(), 0);
  // A new music stops the one playing, unless asked to keep it.
  rec.channels = {1};
  EXPECT_EQ(sound.PlayMusic(1, false, YSOUND_KEEPPLAYING, 0), 1);
  EXPECT_EQ(Take(), (Calls{"play m2 0 -> 1"}));
  rec.channels = {0};
  EXPECT_EQ(sound.PlayMusic(1, false, 0, 0), 0);
  EXPECT_EQ(Take(), (Calls{"stop m1 0", "stop m2 1", "play m2 0 -> 0"}));
  rec.channels = {2};
  EXPECT_EQ(sound.PlayMusic(0, false, 0, 0), -1);
  EXPECT_EQ(Take(), (Calls{"stop m2 0", "play m1 0 -> 2", "stop m1 2"}));
  EXPECT_EQ(sound.MusicPlaying(), -1);
}

TEST_F(SoundTest, ACrossFade) {
  OpenLoaded();
  rec.channels = {0};
  ASSERT_EQ(sound.PlayMusic(0, false, 0, 0), 0);
  Take();
  rec.channels = {1};
  ASSERT_EQ(sound.PlayMusic(1, false, YSOUND_CROSSFADE, 800), 1);
  // The free channel 1 makes room; the new music starts silent, a tenth of
  // its fade (100 ms) before it rises.
  EXPECT_EQ(Take(), (Calls{"play m2 0 -> 1", "level m2 1 0"}));
  EXPECT_EQ(sound.musicChannels[0].fadeMode, 2u);
  EXPECT_EQ(sound.musicChannels[1].elapsed, -100);
  // The new music is the one playing: the old one fades out.
  EXPECT_EQ(sound.MusicPlaying(), 1);
  for (int i = 0; i < 10; ++i) sound.Update(100);
  const Calls calls = Take();
  std::vector<int> out, in;
  for (const std::string& c : calls) {
    if (c.rfind("level m1 0 ", 0) == 0) out.push_back(std::stoi(c.substr(11)));
    if (c.rfind("level m2 1 ", 0) == 0) in.push_back(std::stoi(c.substr(11)));
  }
  EXPECT_EQ(out, (std::vector<int>{223, 191, 159, 127, 95, 63, 31}));
  EXPECT_EQ(in, (std::vector<int>{31, 63, 95, 127, 159, 191, 223, 255}));
  EXPECT_NE(std::find(calls.begin(), calls.end(), "stop m1 0"), calls.end());
  EXPECT_EQ(sound.musicChannels[0].slot, -1);
  EXPECT_EQ(sound.MusicPlaying(), 1);
  // A cross-fade while both channels play: the first not kept makes room,
  // the other fades out.
  rec.channels = {0, 1};
  sound.PlayMusic(0, true, 0, 0);
  sound.PlayMusic(1, false, YSOUND_KEEPPLAYING, 0);
  Take();
  rec.channels = {1};
  ASSERT_EQ(sound.PlayMusic(1, false, YSOUND_CROSSFADE, 400), 1);
  EXPECT_EQ(Take(), (Calls{"stop m2 1", "play m2 0 -> 1", "level m2 1 0"}));
  EXPECT_EQ(sound.musicChannels[0].fadeMode, 2u);
  // Another at once: the channel fading out stops, the one fading in fades
  // out, the free one takes the new music.
  rec.channels = {0};
  ASSERT_EQ(sound.PlayMusic(0, false, YSOUND_CROSSFADE, 400), 0);
  EXPECT_EQ(Take(), (Calls{"stop m1 0", "play m1 0 -> 0", "level m1 0 0"}));
  EXPECT_EQ(sound.musicChannels[1].fadeMode, 2u);
  EXPECT_EQ(sound.MusicPlaying(), 0);
}

TEST_F(SoundTest, MusicPlayingScoresTheChannels) {
  OpenLoaded();
  EXPECT_EQ(sound.MusicPlaying(), -1);
  struct Pair {
    YSOUND_CHANNEL a, b;
    int32_t slot;
  };
  const Pair cases[] = {
      {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, 0},        // a tie: the first
      {{0, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, 1},        // c counts against
      {{0, 100, 50, 1, 0}, {1, 0, 0, 0, 0}, 0},     // half faded in: 512
      {{0, 100, 50, 2, 0}, {1, 0, 0, 0, 1}, 1},     // fading out does not count
      {{0, 100, 50, 2, 0}, {1, 100, 5, 2, 0}, -1},  // nothing left
      {{-1, 0, 0, 0, 0}, {5, 0, 0, 0, 0}, -1},      // free, and an empty slot
  };
  for (const Pair& p : cases) {
    sound.musicChannels[0] = p.a;
    sound.musicChannels[1] = p.b;
    EXPECT_EQ(sound.MusicPlaying(), p.slot);
  }
  for (YSOUND_CHANNEL& c : sound.musicChannels) c.slot = -1;
}

TEST_F(SoundTest, SuspendResumeAndMute) {
  sound.Suspend();
  EXPECT_EQ(sound.suspended, 1);  // also while closed
  sound.Resume();
  EXPECT_EQ(sound.suspended, 0);
  sound.SetMute(true);  // only while open
  EXPECT_EQ(sound.muted, 0);
  ASSERT_EQ(sound.Open(), 0u);
  Take();
  sound.Suspend();
  sound.Suspend();
  sound.Resume();
  sound.SetMute(true);
  sound.Suspend();
  sound.Resume();  // while muted: stays suspended
  EXPECT_EQ(sound.suspended, 1);
  sound.SetMute(false);
  EXPECT_EQ(sound.suspended, 0);
  sound.Suspend();
  sound.SetMute(true);  // already suspended: no second call
  sound.SetMute(false);
  EXPECT_EQ(Take(), (Calls{"suspend", "resume", "suspend", "resume", "suspend", "resume"}));
  // Volumes go to the driver when they change.
  sound.SetSoundVolume(96);
  sound.SetMusicVolume(40);
  sound.SetMusicVolume(40);
  EXPECT_EQ(Take(), (Calls{"volume music 40"}));
  sound.Close();
  sound.SetSoundVolume(1);
  EXPECT_EQ(Take(), (Calls{"close", "free driver"}));
}

TEST_F(SoundTest, CloseStopsAndFreesEverything) {
  OpenLoaded();
  rec.channels = {6, 1};
  sound.PlaySound(1, 0, 0, false, 0, 0);
  sound.PlayMusic(0, false, 0, 0);
  Take();
  sound.Close();
  EXPECT_EQ(Take(), (Calls{"stop s2 6", "stop m1 1", "close", "free s1", "free s2", "free m1", "free m2",
                           "free driver"}));
  EXPECT_EQ(sound.open, 0);
  sound.Update(5);
  EXPECT_EQ(sound.LoadMusic(0, nullptr, 0), 10u);
  EXPECT_EQ(sound.MusicPlaying(), -1);
  EXPECT_TRUE(Take().empty());
}

TEST(SoundNullDriver, AcceptsEverythingAndPlaysNothing) {
  YSound_UseDriver(nullptr);
  void* d = YSound_NewDriver();
  EXPECT_EQ(d, reinterpret_cast<void*>(1));
  EXPECT_EQ(YSound_Open(d, 44100, 16, true, 8, 2), 0u);
  EXPECT_FALSE(YSound_KeepFilePointers());
  EXPECT_EQ(YSound_NewSound(d), reinterpret_cast<void*>(1));
  EXPECT_EQ(YSound_NewMusic(d), reinterpret_cast<void*>(1));
  EXPECT_EQ(YSound_LoadSound(d, d, nullptr, 0), 0u);
  EXPECT_EQ(YSound_LoadMusic(d, d, nullptr, 0), 0u);
  EXPECT_EQ(YSound_PlaySound(d, d, 0, 0, false), 0);
  EXPECT_EQ(YSound_PlayMusic(d, d, false), 0);
  // The module over it: loads take their blocks, plays answer channel 0.
  ClassYSound sound;
  ASSERT_EQ(sound.Open(), 0u);
  EXPECT_EQ(sound.LoadSoundEffect(0, Block("x"), 1), 0u);
  EXPECT_EQ(sound.LoadMusic(0, Block("y"), 1), 0u);
  EXPECT_EQ(sound.PlaySound(0, 0, 0, false, YSOUND_FADEIN, 50), 0);
  EXPECT_EQ(sound.PlayMusic(0, false, 0, 0), 0);
  sound.Update(60);
  EXPECT_EQ(sound.soundChannels[0].fadeMode, 0u);
  sound.Close();
}

}  // namespace
