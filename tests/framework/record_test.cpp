// Input recording and playback: the byte format (written and read here by
// hand), the buffer rules, replay through the live path in the live order,
// what the format cannot carry, damaged and truncated recordings, and whole
// headless runs recorded to a file and played back bit for bit.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/demo/ydemo.h"
#include "framework_rig.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Trace = std::vector<std::string>;

// A recording made by hand: the header's four little-endian words, then the
// records as given.
Bytes Recording(const Bytes& records, uint32_t seed = 0, uint32_t capacity = 0) {
  Bytes b;
  auto word = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  word(16);
  word(capacity);
  word(static_cast<uint32_t>(records.size()));
  word(seed);
  b.insert(b.end(), records.begin(), records.end());
  return b;
}

uint32_t Word(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

std::string Point(tagPOINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// An application that logs every input callback with what the input module
// already knows at that moment, and every frame with its time and what the
// input module has queued for it.
class TraceApp : public ClassYarv {
 public:
  explicit TraceApp(Trace* log) : log_(log) {
    InitConfig();
    frameworkConfig.connections = 0;
    input.GetButtonList(&buttonList);
    input.SetDefaultMappings();
    vtimer.Reset();
    vtimer.SetSpeed(1000);
    status = YARV_RUNNING;
  }
  uint32_t Send(int code, int p1 = 0, int p2 = 0, int p3 = 0) { return OnCoreEvent(nullptr, code, p1, p2, p3); }

  void OnButtonDown(uint32_t key, YBUTTONLIST*) override { Add("down " + std::to_string(key) + Held()); }
  void OnButtonUp(uint32_t key, YBUTTONLIST*) override { Add("up " + std::to_string(key) + Held()); }
  void OnWheel(int32_t amount) override { Add("wheel " + std::to_string(amount)); }
  void OnStylusUp(tagPOINT p) override { Add("stylus up " + Point(p) + Click()); }
  void OnStylusDown(tagPOINT p) override { Add("stylus down " + Point(p) + Click()); }
  void OnStylusDouble(tagPOINT p) override { Add("stylus double " + Point(p) + Click()); }
  void OnStylusMove(tagPOINT p) override { Add("stylus move " + Point(p) + Click()); }
  void OnDeviceTilt(int32_t x, int32_t y) override { Add("tilt " + std::to_string(x) + "," + std::to_string(y)); }
  int OnNextFrame(ClassYDisplay*, uint32_t elapsed) override {
    std::string queued;
    Y_INPUTEVENT e;
    while (input.GetKeyEvent(&e)) queued += " k" + std::to_string(e.type) + ":" + std::to_string(e.code);
    while (input.GetClickEvent(&e)) queued += " c" + std::to_string(e.type) + ":" + std::to_string(e.code);
    uint32_t key = 0;
    while (const uint32_t ch = input.GetChar(&key)) queued += " char" + std::to_string(ch);
    int32_t x = 0, y = 0;
    input.GetClickPosition(x, y);
    Add("frame " + std::to_string(elapsed) + queued + " at " + std::to_string(x) + "," + std::to_string(y) +
        " wheel " + std::to_string(input.GetWheelScroll()));
    if (onFrame) onFrame(*this);
    return 0;
  }
  std::function<void(TraceApp&)> onFrame;

 private:
  // Key 13 (A) is mapped to action 0xC5 by default.
  std::string Held() { return " holding " + std::to_string(input.KeyHold(0xC5)); }
  std::string Click() {
    int32_t x = 0, y = 0;
    input.GetClickPosition(x, y);
    return " click " + std::to_string(x) + "," + std::to_string(y);
  }
  void Add(const std::string& s) {
    if (log_ != nullptr) log_->push_back(s);
  }
  Trace* log_;
};

class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetHost(); }
  void TearDown() override {
    g_makeApp = nullptr;
    ResetHost();
  }
};

struct Encoding {
  uint8_t type;
  int32_t a, b, c;
  Bytes bytes;  // empty: nothing written
};

TEST_F(RecordTest, RecordsAreWrittenInTheByteFormat) {
  const Encoding cases[] = {
      {0, 10, 0, 0, {0x00, 0x0A}},
      {0, 255, 0, 0, {0x00, 0xFF}},
      {0, 256, 0, 0, {0x01, 0x01, 0x00}},
      {0, 300, 0, 0, {0x01, 0x01, 0x2C}},
      {0, 70000, 0, 0, {0x01, 0xFF, 0xFF}},
      {1, 7, 0, 0, {0x01, 0x00, 0x07}},
      {3, 13, 0, 0, {0x03, 0x00, 0x0D}},
      {2, 70000, 0, 0, {0x02, 0xFF, 0xFF}},
      {5, -40000, 10, 1, {0x05, 0x00, 0x00, 0x80, 0x0A, 0x01}},
      {4, 40000, -32768, 3, {0x04, 0xFF, 0xFF, 0x00, 0x00, 0x03}},
      {6, 0, 0, 0, {0x06, 0x80, 0x00, 0x80, 0x00, 0x00}},
      {7, -1, 1, 9, {0x07, 0x7F, 0xFF, 0x80, 0x01}},
      {8, 5, 0, 0, {0x08, 0x01}},
      {8, 0, 0, 0, {0x08, 0x01}},
      {8, -5, 0, 0, {0x08, 0x00}},
      {9, 1, 2, 3, {}},
      {255, 1, 2, 3, {}},
  };
  for (const Encoding& e : cases) {
    SCOPED_TRACE("type " + std::to_string(e.type) + " a " + std::to_string(e.a));
    Bytes buffer = Recording({0xEE}, 0, 64);  // one record byte already there
    buffer.resize(64, 0xCC);
    bool recording = true;
    Yarv_AddRecordEvent(buffer.data(), recording, e.type, e.a, e.b, e.c);
    EXPECT_TRUE(recording);
    EXPECT_EQ(Word(&buffer[8]), 1 + e.bytes.size());
    EXPECT_EQ(Bytes(buffer.begin() + 17, buffer.begin() + 17 + e.bytes.size()), e.bytes);
    EXPECT_EQ(buffer[17 + e.bytes.size()], 0xCC);
  }
}

TEST_F(RecordTest, TheBufferKeepsItsCapacityAndAFullBufferEndsRecording) {
  ClassYarv app;
  app.math.SetRandSeed(0x12345678);
  EXPECT_EQ(app.StartRecording(16), 0u);
  EXPECT_EQ(app.GetRecordingData(), nullptr);
  EXPECT_EQ(app.GetRecordingDataSize(), 0u);
  EXPECT_FALSE(app.recordingActive);

  ASSERT_EQ(app.StartRecording(17), 1u);
  const auto* header = static_cast<const uint8_t*>(app.GetRecordingData());
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(Word(header), 16u);
  EXPECT_EQ(Word(header + 4), 17u);
  EXPECT_EQ(Word(header + 8), 0u);
  EXPECT_EQ(Word(header + 12), 0x12345678u);
  EXPECT_EQ(app.GetRecordingDataSize(), 16u);
  // No record (two bytes at least) fits in the one byte left.
  Yarv_AddRecordEvent(app.recordingBuffer, app.recordingActive, 0, 5, 0, 0);
  EXPECT_FALSE(app.recordingActive);
  EXPECT_EQ(app.GetRecordingDataSize(), 16u);

  ASSERT_EQ(app.StartRecording(21), 1u);
  const void* buffer = app.GetRecordingData();
  for (int32_t ms : {1, 2}) Yarv_AddRecordEvent(app.recordingBuffer, app.recordingActive, 0, ms, 0, 0);
  EXPECT_TRUE(app.recordingActive);
  Yarv_AddRecordEvent(app.recordingBuffer, app.recordingActive, 0, 3, 0, 0);  // 21 bytes would be 22
  EXPECT_FALSE(app.recordingActive);
  EXPECT_EQ(app.GetRecordingDataSize(), 20u);
  // The same capacity keeps the buffer and starts it afresh.
  ASSERT_EQ(app.StartRecording(21), 1u);
  EXPECT_EQ(app.GetRecordingData(), buffer);
  EXPECT_EQ(app.GetRecordingDataSize(), 16u);
  app.StopRecording();
  EXPECT_FALSE(app.recordingActive);
  EXPECT_EQ(app.GetRecordingData(), buffer);
  app.FreeRecording();
  EXPECT_EQ(app.GetRecordingData(), nullptr);
}

TEST_F(RecordTest, PlaybackReplaysTheFramesItsTimeCovers) {
  Trace log;
  TraceApp app(&log);
  // Frame 10 ms, key down 13, frame 10 ms.
  const Bytes rec = Recording({0x00, 10, 0x03, 0x00, 13, 0x00, 10}, 77);
  ASSERT_EQ(app.PlayRecording(rec.data(), static_cast<uint32_t>(rec.size())), 1u);
  EXPECT_EQ(app.math.GetRandSeed(), 77u);
  app.PlayRecordingLoop(16);
  EXPECT_EQ(log, (Trace{"frame 10 at 0,0 wheel 0", "down 13 holding 0"}));
  EXPECT_EQ(app.playbackTime, 6u);
  ASSERT_NE(app.playback, nullptr);
  app.PlayRecordingLoop(3);  // 9 ms: the frame waits
  EXPECT_EQ(log.size(), 2u);
  app.PlayRecordingLoop(1);
  EXPECT_EQ(log.back(), "frame 10 k1:197 k1:213 at 0,0 wheel 0");  // A's two default actions
  EXPECT_EQ(app.playback, nullptr);  // used up
}

// Sends one live input event, or a frame for code 1.
struct Step {
  int code, p1, p2, p3;
};

Trace LiveThenReplayed(const std::vector<Step>& steps, Trace* live) {
  ResetHost();
  TraceApp recorder(live);
  EXPECT_EQ(recorder.StartRecording(4096), 1u);
  size_t frames = 0;
  for (const Step& s : steps) {
    recorder.Send(s.code, s.p1, s.p2, s.p3);
    if (s.code == YC_EVENT_FRAME) ++frames;
  }
  EXPECT_TRUE(recorder.recordingActive);
  const Bytes rec(static_cast<const uint8_t*>(recorder.GetRecordingData()),
                  static_cast<const uint8_t*>(recorder.GetRecordingData()) + recorder.GetRecordingDataSize());
  ResetHost();
  Trace replayed;
  TraceApp player(&replayed);
  EXPECT_EQ(player.PlayRecording(rec.data(), static_cast<uint32_t>(rec.size())), 1u);
  for (size_t i = 0; i < frames; ++i) player.Send(YC_EVENT_FRAME);
  EXPECT_EQ(player.playback, nullptr);
  return replayed;
}

TEST_F(RecordTest, EveryEventReplaysThroughTheLivePathInTheLiveOrder) {
  const std::vector<Step> steps = {
      {YC_EVENT_FRAME, 0, 0, 0},
      {YC_EVENT_KEYDOWN, 13, 0, 0},
      {YC_EVENT_FRAME, 0, 0, 0},
      {YC_EVENT_STYLUSDOWN, 0, 5, 6},
      {YC_EVENT_STYLUSDOUBLE, 0, -7, 8},
      {YC_EVENT_STYLUSUP, 1, 9, 10},
      {YC_EVENT_STYLUSMOVE, 0, 11, 12},
      {YC_EVENT_FRAME, 0, 0, 0},
      {YC_EVENT_WHEEL, 1, 0, 0},
      {YC_EVENT_WHEEL, -1, 0, 0},
      {YC_EVENT_WHEEL, -1, 0, 0},
      {YC_EVENT_KEYUP, 13, 0, 0},
      {YC_EVENT_FRAME, 0, 0, 0},
      {YC_EVENT_FRAME, 0, 0, 0},
  };
  Trace live;
  const Trace replayed = LiveThenReplayed(steps, &live);
  // The callback comes before the input module takes the key, a double tap
  // is a press and a double tap, the button of an up is kept.
  EXPECT_EQ(live[1], "down 13 holding 0");
  EXPECT_EQ(live[4], "stylus down -7,8 click 5,6");
  EXPECT_EQ(live[5], "stylus double -7,8 click 5,6");
  EXPECT_EQ(replayed, live);
}

// Where the format cannot carry what the live path needs, the replay
// differs, case by case. Deliberate: a wheel amount of 0 is not recorded; the
// format would carry it as a step up, and replayed it would scroll.
TEST_F(RecordTest, DeliberateWhatTheFormatCannotCarryIsNotReplayed) {
  // Each case: live events between two frames, and the callbacks that the
  // replay gets instead of the live ones.
  struct Case {
    const char* what;
    std::vector<Step> events;
    Trace liveOnly;      // callbacks of the live run the replay lacks or changes
    Trace replayedOnly;  // what the replay gets in their place
  };
  const Case cases[] = {
      {"a wheel step keeps only its direction", {{YC_EVENT_WHEEL, 3, 0, 0}}, {"wheel 3"}, {"wheel 1"}},
      {"a wheel amount of 0 is not recorded", {{YC_EVENT_WHEEL, 0, 0, 0}}, {"wheel 0"}, {}},
      {"a stylus move keeps no button", {{YC_EVENT_STYLUSMOVE, 2, 4, 5}}, {}, {"stylus move 4,5 click 0,0"}},
      {"positions keep 16 bits", {{YC_EVENT_STYLUSDOWN, 0, -40000, 40000}},
       {"stylus down -40000,40000 click 0,0"}, {"stylus down -32768,32767 click 0,0"}},
      {"characters are not recorded", {{YC_EVENT_CHAR, 'q', 13, 0}}, {}, {}},
      {"tilt readings are not recorded", {{YC_EVENT_TILT, 320, 640, 0}}, {"tilt 10,20"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Step> steps = {{YC_EVENT_FRAME, 0, 0, 0}};
    steps.insert(steps.end(), c.events.begin(), c.events.end());
    steps.push_back({YC_EVENT_FRAME, 0, 0, 0});
    Trace live;
    Trace replayed = LiveThenReplayed(steps, &live);
    auto strip = [](Trace log, const Trace& out) {
      for (const std::string& s : out) {
        auto it = std::find(log.begin(), log.end(), s);
        EXPECT_NE(it, log.end()) << s;
        if (it != log.end()) log.erase(it);
      }
      return log;
    };
    live = strip(live, c.liveOnly);
    replayed = strip(replayed, c.replayedOnly);
    // The frames still differ where the input module saw what was not carried.
    ASSERT_EQ(live.size(), replayed.size());
    for (size_t i = 0; i + 1 < live.size(); ++i) EXPECT_EQ(live[i], replayed[i]);
    if (std::string(c.what) == "characters are not recorded") {
      EXPECT_NE(live.back().find("char113"), std::string::npos) << live.back();
      EXPECT_EQ(replayed.back().find("char"), std::string::npos) << replayed.back();
    }
  }
}

// Deliberate: live input waits while a recording plays; mixed into the
// recorded input it would make the replay a different run.
TEST_F(RecordTest, DeliberateLiveInputWaitsWhileARecordingPlays) {
  Trace log;
  TraceApp app(&log);
  // Key 13 goes down in the second frame and up in the third.
  const Bytes rec = Recording({0x00, 0, 0x03, 0x00, 13, 0x00, 0, 0x02, 0x00, 13, 0x00, 0});
  ASSERT_EQ(app.PlayRecording(rec.data(), static_cast<uint32_t>(rec.size())), 1u);
  app.Send(YC_EVENT_KEYDOWN, 14);
  app.Send(YC_EVENT_STYLUSDOWN, 0, 1, 1);
  app.Send(YC_EVENT_WHEEL, 1);
  app.Send(YC_EVENT_CHAR, 'x', 14);
  app.Send(YC_EVENT_TILT, 0, 0);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(app.input.eventCount, 0);
  EXPECT_EQ(app.input.charCount, 0);
  for (int i = 0; i < 3; ++i) app.Send(YC_EVENT_FRAME);
  EXPECT_EQ(app.playback, nullptr);
  // Only the recording's key came through; after it the live keys do again.
  for (const std::string& entry : log) EXPECT_EQ(entry.find("14"), std::string::npos) << entry;
  EXPECT_NE(std::find(log.begin(), log.end(), "down 13 holding 0"), log.end());
  app.Send(YC_EVENT_KEYDOWN, 14);
  EXPECT_EQ(log.back(), "down 14 holding 0");
}

// Deliberate: the plain loop replays the events before a frame inside the
// frame, after its timer step, and replays nothing while no time is left: a
// time-warp key then changes the wrong frame's time, and a frame of 0 ms
// waits for a later frame. The events come at the start of the frame instead,
// where live events come, and a frame of 0 ms replays at once.
TEST_F(RecordTest, DeliberateEventsReplayBeforeTheFrameTheyPrecede) {
  auto run = [](const Bytes* play, Bytes* recorded) {
    ResetHost();
    Trace log;
    TraceApp app(&log);
    app.frameworkConfig.keyFastForward = 13;
    app.frameworkConfig.keySlowMotion = 14;
    if (play != nullptr) app.PlayRecording(play->data(), static_cast<uint32_t>(play->size()));
    if (recorded != nullptr) app.StartRecording(1024);
    const int keys[][2] = {{0, 0}, {YC_EVENT_KEYDOWN, 13}, {0, 0}, {0, 0}, {YC_EVENT_KEYUP, 13},
                           {YC_EVENT_KEYDOWN, 14}, {0, 0}, {YC_EVENT_KEYUP, 14}, {0, 0}};
    for (const auto& k : keys) {
      if (k[0] != 0) app.Send(k[0], k[1]);
      app.Send(YC_EVENT_FRAME);
      log.push_back("frame |");  // the pass ends
    }
    if (recorded != nullptr)
      recorded->assign(static_cast<const uint8_t*>(app.GetRecordingData()),
                       static_cast<const uint8_t*>(app.GetRecordingData()) + app.GetRecordingDataSize());
    Trace frames;
    for (const std::string& s : log)
      if (s.rfind("frame", 0) == 0) frames.push_back(s.substr(0, s.find(' ', 6)));
    return frames;
  };
  Bytes rec;
  const Trace live = run(nullptr, &rec);
  // Fast forward and slow motion showed in the frame times: the first
  // frame of each is a 60 Hz frame at 2.5 and 0.4 times the speed.
  ASSERT_EQ(live.size(), 18u);
  EXPECT_EQ(live[2], "frame 40");
  EXPECT_EQ(live[10], "frame 6");
  // Played back pass for pass: each pass replays the frame it recorded,
  // which it can only when the warp key's event came before its timer.
  EXPECT_EQ(run(&rec, nullptr), live);
}

TEST_F(RecordTest, DamagedHeadersAreRefused) {
  struct Bad {
    const char* what;
    Bytes bytes;
    uint32_t size;
  };
  Bytes shortHeader = Recording({});
  shortHeader[0] = 15;
  Bytes beyond = Recording({0x00, 1, 0x00, 1});
  beyond[8] = 5;
  Bytes hugeRecords = Recording({0x00, 1});
  std::memset(&hugeRecords[8], 0xFF, 4);
  Bytes hugeHeader = Recording({0x00, 1});
  std::memset(&hugeHeader[0], 0xFF, 4);
  const Bad cases[] = {
      {"fewer than 16 bytes", Recording({}), 15},
      {"a header size below 16", shortHeader, 16},
      {"records past the size", beyond, 20},
      {"records past the size by 4 GB", hugeRecords, 18},
      {"a header past the size", hugeHeader, 18},
      {"a size that cuts the records", Recording({0x00, 1, 0x00, 1}), 19},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.what);
    ClassYarv app;
    app.math.SetRandSeed(5);
    // Exactly the bytes given, so that reading past them is caught.
    Bytes exact(b.bytes.begin(), b.bytes.begin() + std::min<size_t>(b.size, b.bytes.size()));
    EXPECT_EQ(app.PlayRecording(exact.data(), b.size), 0u);
    EXPECT_EQ(app.playback, nullptr);
    EXPECT_EQ(app.math.GetRandSeed(), 5u);
  }
  ClassYarv app;
  EXPECT_EQ(app.PlayRecording(nullptr, 100), 0u);
}

TEST_F(RecordTest, PlaybackEndsAtTheEndAndAtARecordItCannotRead) {
  struct Case {
    const char* what;
    Bytes records;
    uint32_t replayed;  // recorded frames replayed before live frames resume
  };
  const Case cases[] = {
      {"time left after the last record", {0x00, 5}, 1},
      {"an unknown record type", {0x00, 5, 0x09, 0x00, 5}, 1},
      {"a record cut short", {0x00, 5, 0x00, 5, 0x03, 0x00}, 2},
      {"a stylus record cut short", {0x05, 0x80, 0x00, 0x80}, 0},
      {"no records", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Trace log;
    TraceApp app(&log);
    const Bytes rec = Recording(c.records);
    // Played from exactly its bytes: nothing past them is read.
    std::vector<uint8_t> exact(rec);
    ASSERT_EQ(app.PlayRecording(exact.data(), static_cast<uint32_t>(exact.size())), 1u);
    for (int i = 0; i < 4 && app.playback != nullptr; ++i) app.PlayRecordingLoop(8);
    EXPECT_EQ(app.playback, nullptr);
    EXPECT_EQ(log, Trace(c.replayed, "frame 5 at 0,0 wheel 0"));
    // Live frames come again.
    log.clear();
    app.Send(YC_EVENT_FRAME);
    EXPECT_EQ(log.size(), 1u);
  }
}

TEST_F(RecordTest, ARecordingInReadOnlyMemoryPlaysAndIsNeverWritten) {
  const Bytes rec = Recording({0x00, 3, 0x03, 0x00, 13, 0x00, 4});
  const long page = 4096;
  void* map = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  std::memcpy(map, rec.data(), rec.size());
  ASSERT_EQ(mprotect(map, page, PROT_READ), 0);
  Trace log;
  {
    TraceApp app(&log);
    ASSERT_EQ(app.PlayRecording(map, static_cast<uint32_t>(rec.size())), 1u);
    app.PlayRecordingLoop(7);
    EXPECT_EQ(app.playback, nullptr);
  }
  EXPECT_EQ(log, (Trace{"frame 3 at 0,0 wheel 0", "down 13 holding 0", "frame 4 k1:197 k1:213 at 0,0 wheel 0"}));
  EXPECT_EQ(std::memcmp(map, rec.data(), rec.size()), 0);
  munmap(map, page);
}

TEST_F(RecordTest, ACallbackMayStopOrRestartPlayback) {
  const Bytes first = Recording({0x00, 1, 0x00, 1, 0x00, 1});
  const Bytes second = Recording({0x00, 2, 0x00, 2});
  Trace log;
  TraceApp app(&log);
  int frames = 0;
  app.onFrame = [&](TraceApp& a) {
    if (++frames == 1) a.PlayRecording(second.data(), static_cast<uint32_t>(second.size()));
    if (frames == 3) a.StopRecording();
  };
  ASSERT_EQ(app.PlayRecording(first.data(), static_cast<uint32_t>(first.size())), 1u);
  app.PlayRecordingLoop(3);  // the first frame restarts playback: its time is gone with it
  app.PlayRecordingLoop(4);  // two frames of the second; the second of them stops it
  EXPECT_EQ(log, (Trace{"frame 1 at 0,0 wheel 0", "frame 2 at 0,0 wheel 0", "frame 2 at 0,0 wheel 0"}));
  EXPECT_EQ(app.playback, nullptr);
}

int Main(std::vector<std::string> args) { return RunMain(std::move(args)); }

TEST_F(RecordTest, ARecordedRunPlaysBackBitForBitFromTheCommandLine) {
  TempDir dir;
  g_makeApp = [](YARVSTARTUP*) { return new ClassYDemo(); };
  const std::string script = dir.file("keys.txt");
  WriteFile(script, "3 +Right\n20 -Right +Down\n24 +A\n25 -A\n33 -Down +Left\n40 -Left\n");
  const std::string rec = dir.file("run.rec");
  const std::string dumps = "0,1,4,21,25,34,47";
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(Main({"--headless", "--keys", script, "--frames", "48", "--seed", "4242", "--dump", dumps,
                  "--dump-dir", dir.file("live"), "--record", rec}),
            0);
  // Played with no keys and another seed: the recording brings its own.
  ASSERT_EQ(Main({"--headless", "--frames", "48", "--seed", "1", "--dump", dumps, "--dump-dir",
                  dir.file("replay"), "--play", rec}),
            0);
  const std::string messages = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("input recorded in " + rec), std::string::npos) << messages;
  EXPECT_EQ(ycHostRunDumpsWritten(), 7u);

  const std::string file = ReadFile(rec);
  ASSERT_GE(file.size(), 16u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  EXPECT_EQ(Word(bytes), 16u);
  EXPECT_EQ(Word(bytes + 8), file.size() - 16);
  EXPECT_EQ(Word(bytes + 12), 4242u);
  size_t frames = 0;
  for (size_t at = 16; at < file.size();) {
    const uint8_t type = bytes[at];
    ASSERT_LE(type, 8) << "at " << at;
    frames += type <= 1;
    at += type == 0 || type == 8 ? 2 : type <= 3 ? 3 : type == 7 ? 5 : 6;
  }
  EXPECT_EQ(frames, 48u);

  for (const char* frame : {"00000", "00001", "00004", "00021", "00025", "00034", "00047"}) {
    const std::string leaf = std::string("/frame") + frame + ".bmp";
    const std::string live = ReadFile(dir.file("live") + leaf);
    ASSERT_FALSE(live.empty()) << leaf;
    EXPECT_TRUE(live == ReadFile(dir.file("replay") + leaf)) << leaf << " differs";
  }
  // The square moved: the run was not still.
  EXPECT_NE(ReadFile(dir.file("live") + "/frame00004.bmp"), ReadFile(dir.file("live") + "/frame00034.bmp"));
}

// Bytes of each record type, the type byte included (read by hand).
size_t RecordBytes(uint8_t type) { return type == 0 || type == 8 ? 2 : type <= 3 ? 3 : type == 7 ? 5 : 6; }

// Deliberate: a full buffer ends recording silently, and a run once went on
// and said "input recorded" as if the file held all of it. A run that was
// asked for the recording ends with the frame that no longer fits, says so,
// and fails (status 1), as for any output that cannot be written.
TEST_F(RecordTest, DeliberateARecordingThatFillsItsBufferEndsTheRunThereAndSaysSo) {
  TempDir dir;
  g_makeApp = [](YARVSTARTUP*) { return new ClassYDemo(); };
  const std::string script = dir.file("keys.txt");
  WriteFile(script, "3 +Right\n8 -Right +A\n10 -A\n");
  const std::string whole = dir.file("whole.rec"), cut = dir.file("cut.rec");
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(Main({"--headless", "--keys", script, "--frames", "20", "--dump", "100", "--dump-dir", dir.file("pics"),
                  "--record", whole}),
            0);
  const std::string all = ReadFile(whole);
  // The buffer holds the records up to frame 9's and no more: frame 10's
  // events (A comes up) and frame do not fit.
  size_t room = 16;
  for (size_t frames = 0; frames < 10 && room < all.size(); room += RecordBytes(static_cast<uint8_t>(all[room])))
    frames += static_cast<uint8_t>(all[room]) <= 1;
  ASSERT_LT(room, all.size());
  ycHostRunRecordCapacity(static_cast<uint32_t>(room));
  EXPECT_EQ(Main({"--headless", "--keys", script, "--frames", "20", "--dump", "100", "--dump-dir", dir.file("pics"),
                  "--record", cut}),
            1);
  const std::string messages = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ycHostRunPasses(), 11u);
  const std::string size = std::to_string(room);
  EXPECT_NE(messages.find("vostrel: could not record frame 10: the recording " + cut + " holds at most " + size +
                          " bytes; the run ends here\n"),
            std::string::npos)
      << messages;
  EXPECT_NE(messages.find("vostrel: input recorded in " + cut + " (" + size +
                          " bytes) until the recording was full at frame 10\n"),
            std::string::npos)
      << messages;
  EXPECT_EQ(messages.find("vostrel: input recorded in " + cut + " (" + size + " bytes)\n"), std::string::npos);
  // What it holds is the run up to that frame, byte for byte.
  const std::string held = ReadFile(cut);
  ASSERT_EQ(held.size(), room);
  EXPECT_EQ(Word(reinterpret_cast<const uint8_t*>(held.data()) + 8), room - 16);
  EXPECT_EQ(held.substr(16), all.substr(16, room - 16));
}

// A recording the framework could not even start (no buffer) is told, and
// fails the run; it once ended without a word, and no file.
TEST_F(RecordTest, ARecordingThatCouldNotStartIsTold) {
  TempDir dir;
  g_makeApp = [](YARVSTARTUP*) { return new ClassYDemo(); };
  const std::string rec = dir.file("run.rec");
  ycHostRunRecordCapacity(16);  // below any recording: refused as a failed allocation is
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Main({"--headless", "--frames", "3", "--dump", "100", "--dump-dir", dir.file("pics"), "--record", rec}),
            1);
  const std::string messages = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("vostrel: could not write the recording " + rec + ": no buffer could be made for it\n"),
            std::string::npos)
      << messages;
  EXPECT_EQ(ycHostRunPasses(), 3u);
  struct stat info {};
  EXPECT_NE(0, lstat(rec.c_str(), &info));
}

// The pictures and the recording are written through temporary files of
// the process's own: a link planted at the fixed name earlier runs used, or
// at this process's own temporary name, keeps its target's bytes, and the
// temporary file of another run that still goes on is left alone.
TEST_F(RecordTest, ARunsOutputsNeverWriteThroughALinkBesideThem) {
  TempDir dir, outside;
  g_makeApp = [](YARVSTARTUP*) { return new ClassYDemo(); };
  const std::string picture = dir.file("frame00001.bmp"), rec = dir.file("run.rec");
  const std::string own = ".new." + std::to_string(getpid());
  const std::string planted[] = {picture + ".part", picture + own, rec + ".part", rec + own};
  for (size_t i = 0; i < 4; ++i) {
    const std::string target = outside.file("target" + std::to_string(i));
    WriteFile(target, "the player's");
    ASSERT_EQ(0, symlink(target.c_str(), planted[i].c_str()));
  }
  WriteFile(rec + ".new.1", "another run's, in progress");  // the first process always runs
  WriteFile(rec + ".new.2147483000", "a killed run's");     // no process has that id
  WriteFile(picture + ".new.2147483000", "a killed run's");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Main({"--headless", "--frames", "2", "--dump", "1", "--dump-dir", dir.path(), "--record", rec}), 0);
  const std::string messages = ::testing::internal::GetCapturedStderr();
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ("the player's", ReadFile(outside.file("target" + std::to_string(i)))) << i;
  struct stat info {};
  ASSERT_EQ(0, lstat(picture.c_str(), &info));
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(ReadFile(picture).size(), 54u + 320 * 240 * 3);
  ASSERT_EQ(0, lstat(rec.c_str(), &info));
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(Word(reinterpret_cast<const uint8_t*>(ReadFile(rec).data())), 16u);
  // The old fixed names are nobody's now: left as they are. This run's own
  // are gone, and so are those of runs that were killed.
  EXPECT_EQ(0, lstat(planted[0].c_str(), &info));
  EXPECT_EQ(0, lstat(planted[2].c_str(), &info));
  EXPECT_NE(0, lstat(planted[1].c_str(), &info));
  EXPECT_NE(0, lstat(planted[3].c_str(), &info));
  EXPECT_EQ("another run's, in progress", ReadFile(rec + ".new.1"));
  EXPECT_NE(0, lstat((rec + ".new.2147483000").c_str(), &info));
  EXPECT_NE(0, lstat((picture + ".new.2147483000").c_str(), &info));
}

TEST_F(RecordTest, ARecordedRunGivesTheApplicationTheSameCallbacks) {
  TempDir dir;
  const std::string rec = dir.file("calls.rec");
  Trace runs[2];
  for (int run = 0; run < 2; ++run) {
    ResetHost();
    if (run == 0) {
      uint32_t bad = 0;
      ASSERT_TRUE(ycHostRunKeyScript("2 +A\n4 -A +Start\n5 +Select\n7 -Start -Select\n", &bad));
      ycHostRunRecord(rec.c_str());
    } else {
      ASSERT_TRUE(ycHostRunPlay(rec.c_str()));
    }
    ycHostRunFrameLimit(10);
    g_makeApp = [&runs, run](YARVSTARTUP*) {
      auto* app = new LogApp(&runs[run]);
      app->changeFramework = [](YFRAMEWORKCONFIG* c) { c->keyFastForward = 9; };
      app->onFrame = [&runs, run](LogApp& a, uint32_t) {
        runs[run].push_back("elapsed " + std::to_string(a.elapsed.back()) + " random " +
                            std::to_string(a.math.Rand()));
      };
      return app;
    };
    RunProcess();
  }
  ASSERT_GT(runs[0].size(), 30u);
  EXPECT_EQ(runs[1], runs[0]);
  EXPECT_NE(std::find(runs[0].begin(), runs[0].end(), "down 13"), runs[0].end());
  // A file that holds no recording is refused.
  WriteFile(dir.file("bad.rec"), std::string("\x10\0\0\0\0\0\0\0\xFF\0\0\0\0\0\0\0", 16));
  EXPECT_FALSE(ycHostRunPlay(dir.file("bad.rec").c_str()));
  EXPECT_FALSE(ycHostRunPlay(dir.file("missing.rec").c_str()));
}

TEST_F(RecordTest, RecordAndPlayOptionsAreChecked) {
  TempDir dir;
  bool made = false;
  g_makeApp = [&](YARVSTARTUP*) {
    made = true;
    return nullptr;
  };
  WriteFile(dir.file("ok.rec"), std::string(reinterpret_cast<const char*>(Recording({0x00, 1}).data()), 18));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Main({"--play", dir.file("missing.rec")}), 2);
  EXPECT_EQ(Main({"--record"}), 2);
  EXPECT_EQ(Main({"--play", dir.file("ok.rec"), "--record", dir.file("out.rec")}), 2);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("do not go together"), std::string::npos) << errors;
  EXPECT_FALSE(made);
  ::testing::internal::CaptureStdout();
  Main({"--help"});
  const std::string help = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(help.find("--record FILE"), std::string::npos);
  EXPECT_NE(help.find("--play FILE"), std::string::npos);
}

}  // namespace
