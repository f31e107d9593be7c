// The whole game as the program runs it: the framework's entry (ycMain) with
// the game's own factory and screens, headless on the virtual clock, on the
// game's content packs. A replay of a key script from start-up through the
// loading screen, the title, a new game, the map and level 1 (won), back to
// the title with a new high score, to Quit (also with every save failing,
// and what the message line then shows); when a notice of start-up shows;
// and a soak under seeded random keys for half an hour of game time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/cevent.h"
#include "game/gamecfg.h"
#include "platform/host.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kPacks = VOSTREL_PACK_DIR;
const char* const kPackNames[] = {"gfx.ypk", "sfx.ypk", "bgm.ypk", "misc.ypk", "levels.ypk", "instant.ypk"};

// A folder with the game's packs in res/, made the current folder for the
// life of the object.
struct GameFolder {
  TempDir dir;
  char previous[4096] = {};
  GameFolder() {
    EXPECT_NE(nullptr, getcwd(previous, sizeof previous));
    mkdir(dir.file("res").c_str(), 0755);
    for (const char* name : kPackNames) WriteFile(dir.file(std::string("res/") + name), ReadFile(kPacks + "/" + name));
    EXPECT_EQ(0, chdir(dir.path().c_str()));
    setenv("VOSTREL_SOUND", "null", 1);
  }
  ~GameFolder() { EXPECT_EQ(0, chdir(previous)); }
};

// One run of the program; the passes it ran.
uint32_t RunProgram(const std::vector<std::string>& options) {
  ycHostRunReset();
  std::vector<std::string> args = {"vostrel", "--headless"};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  EXPECT_EQ(0, ycMain(static_cast<int>(argv.size()), argv.data()));
  return ycHostRunPasses();
}

// "game.cfg" as the game loads it: false when it is missing or its sums fail.
bool LoadCfg(uint8_t cfg[kGameCfgSize]) {
  const std::string bytes = ReadFile("game.cfg");
  if (bytes.size() != kGameCfgSize) return false;
  std::memcpy(cfg, bytes.data(), kGameCfgSize);
  return GameCfg_Valid(cfg);
}

// Frames of the whole-game replay kept as pictures: the loading screen, the
// title, the map, level 1 under way, the map again, the name entry.
const char* const kCheckedFrames = "150,700,960,1500,2200,2500,2900,3300,3900";
const std::string kFrameSums = std::string(VOSTREL_SOURCE_DIR) + "/tests/game/data/whole_game.sums";

// "frameNNNNN.bmp CRC" for every picture of the list and "game.cfg CRC", one
// a line: the same on every build of the program.
std::string FrameSums() {
  std::string text;
  std::stringstream list(kCheckedFrames);
  std::string frame;
  std::vector<std::string> names;
  while (std::getline(list, frame, ',')) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%05u.bmp", static_cast<unsigned>(std::stoul(frame)));
    names.push_back(std::string("frames/") + name);
  }
  names.push_back("game.cfg");
  for (const std::string& name : names) {
    const std::string bytes = ReadFile(name);
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    char line[64];
    std::snprintf(line, sizeof line, " %08lx %zu\n", static_cast<unsigned long>(crc), bytes.size());
    text += name + line;
  }
  return text;
}

// "a,a+step,...", up to to: frames to dump.
std::string EveryNth(uint32_t from, uint32_t to, uint32_t step) {
  std::string list;
  for (uint32_t f = from; f <= to; f += step) list += (list.empty() ? "" : ",") + std::to_string(f);
  return list;
}

// The rows of a picture the run dumped (24 bits, bottom-up, 320 x 240), the
// top row first; none when it is not such a picture.
std::vector<std::string> PictureRows(const std::string& path) {
  const std::string b = ReadFile(path);
  const auto u32 = [&b](size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
  };
  constexpr uint32_t kW = 320, kH = 240, kStride = kW * 3;
  if (b.size() < 54 || b.compare(0, 2, "BM") != 0 || u32(18) != kW || u32(22) != kH || uint8_t(b[28]) != 24 ||
      u32(10) > b.size() || b.size() - u32(10) < kStride * kH)
    return {};
  std::vector<std::string> rows;
  for (uint32_t y = 0; y < kH; ++y) rows.push_back(b.substr(u32(10) + (kH - 1 - y) * kStride, kStride));
  return rows;
}

// The first row (from the top) in which two pictures differ; 240 when none
// does, -1 when either is missing.
int32_t FirstDifferingRow(const std::string& a, const std::string& b) {
  const std::vector<std::string> ra = PictureRows(a), rb = PictureRows(b);
  if (ra.empty() || rb.empty()) return -1;
  int32_t y = 0;
  while (y < 240 && ra[static_cast<size_t>(y)] == rb[static_cast<size_t>(y)]) ++y;
  return y;
}

std::string FrameName(const std::string& folder, uint32_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame%05u.bmp", static_cast<unsigned>(frame));
  return folder + name;
}

// The message line's band: the bottom rows of the screen (two lines of the
// game's font and the band's edges, over the title's caption).
constexpr int32_t kBandRows = 40;

TEST(GameRun, AWholeGameFromStartUpToQuitKeepsItsProgressAndHighScore) {
  GameFolder folder;
  WriteFile("keys.txt", ReadFile(std::string(VOSTREL_SOURCE_DIR) + "/tests/game/data/whole_game.keys"));
  mkdir("frames", 0755);
  const uint32_t frames = 4800;
  const uint32_t passes = RunProgram({"--frames", std::to_string(frames), "--seed", "1", "--keys", "keys.txt",
                                      "--dump", kCheckedFrames, "--dump-dir", "frames"});
  // The title's Quit ended it, not the frame limit.
  EXPECT_LT(passes, frames);

  // The same pictures and "game.cfg", bit for bit, on the host and on the
  // console build (VOSTREL_UPDATE_GOLDEN=1 stores new sums after a
  // deliberate change of the content or the game).
  const std::string sums = FrameSums();
  if (std::getenv("VOSTREL_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(kFrameSums, std::ios::binary) << sums;
  } else {
    EXPECT_EQ(ReadFile(kFrameSums), sums) << "new sums (VOSTREL_UPDATE_GOLDEN=1 stores them):\n" << sums;
  }

  uint8_t cfg[kGameCfgSize];
  ASSERT_TRUE(LoadCfg(cfg));
  // Level 1 won: its best score, the path to level 2 revealed, nothing further.
  const uint32_t best = GameCfg_Get32(cfg, CFG_LEVEL_SCORES);
  EXPECT_GT(best, 0u);
  EXPECT_EQ(250, cfg[CFG_LOCATION_PROGRESS]);
  EXPECT_GE(cfg[CFG_LEVEL_PROGRESS + 0], 250);
  EXPECT_EQ(250, cfg[CFG_LEVEL_PROGRESS + 1]);
  EXPECT_EQ(0, cfg[CFG_LEVEL_PROGRESS + 2]);
  for (uint32_t l : {10u, 20u, 30u, 40u}) EXPECT_EQ(250, cfg[CFG_LEVEL_PROGRESS + l]) << l;
  // The game's score (the level's with its bonuses) entered as "qW", in order.
  uint32_t place = 5;
  for (uint32_t i = 0; i < 5; ++i)
    if (std::strncmp(reinterpret_cast<const char*>(cfg + CFG_NAMES + 16 * i), "qW", 3) == 0) place = i;
  ASSERT_LT(place, 5u);
  const uint32_t score = GameCfg_Get32(cfg, CFG_HIGH_SCORES + 4 * place);
  EXPECT_EQ(best, score);
  for (uint32_t i = 0; i + 1 < 5; ++i)
    EXPECT_GE(GameCfg_Get32(cfg, CFG_HIGH_SCORES + 4 * i), GameCfg_Get32(cfg, CFG_HIGH_SCORES + 4 * i + 4));
}

// The whole game again on a disk that fails every save one way (full, or a
// card whose flushes, syncs, closes or renames fail): each save the game
// makes (at the map's reveals, after the level, for the high score, at the
// quitting frame and at exit) fails, the player's file stays byte for byte
// as it was, no temporary file is left, and the failure is told once. The
// ARM build under emulation runs the full disk only.
TEST(GameRun, DeliberateEverySaveFailingLeavesThePlayersFileAsItWas) {
  const struct {
    const char* name;
    void (*fail)();
  } kinds[] = {
      {"flush", [] { ycHostFileFailFlush(1, true); }},
#if !defined(__arm__)
      {"write", [] { ycHostFileFailWrite(1, true); }},
      {"sync", [] { ycHostFileFailSync(1, true); }},
      {"close", [] { ycHostFileFailClose(1, true); }},
      {"rename", [] { ycHostFileFailRename(1, true); }},
#endif
  };
  for (const auto& kind : kinds) {
    GameFolder folder;
    // The defaults as the game saves them: the same game as with no file.
    RunProgram({"--frames", "3"});
    const std::string before = ReadFile("game.cfg");
    ASSERT_EQ(kGameCfgSize, before.size());
    WriteFile("keys.txt", ReadFile(std::string(VOSTREL_SOURCE_DIR) + "/tests/game/data/whole_game.keys"));
    ycHostFileReset();
    kind.fail();
    testing::internal::CaptureStderr();
    const uint32_t passes = RunProgram({"--frames", "4800", "--seed", "1", "--keys", "keys.txt"});
    const std::string told = testing::internal::GetCapturedStderr();
    ycHostFileReset();
    EXPECT_LT(passes, 4800u) << kind.name << ": the game ran to its Quit";
    EXPECT_EQ(before, ReadFile("game.cfg")) << kind.name;
    EXPECT_NE(0, access("game.cfg.new", F_OK)) << kind.name;
    const std::string line = "game.cfg could not be saved: it keeps the game saved before";
    const size_t at = told.find(line);
    ASSERT_NE(std::string::npos, at) << kind.name << ":\n" << told;
    EXPECT_EQ(std::string::npos, told.find("could not be saved", at + line.size())) << kind.name << ":\n" << told;
  }
}

// The whole game with every save failing (a full disk) used to look, frame
// for frame, like the same game on a good disk: only stderr told. The first
// failed save (after level 1, on the map) shows on the message line, once,
// in the words of what "game.cfg" holds (the defaults saved before, or no
// file at all), and changes nothing else: the same game, the same frames
// but the message line's band while it shows.
TEST(GameRun, AFailedSaveIsShownOnTheMessageLine) {
  const uint32_t kStep = 30;
  GameFolder folder;
  // The defaults as the game saves them, and the good-disk run from no file
  // (the same game).
  RunProgram({"--frames", "3"});
  const std::string defaults = ReadFile("game.cfg");
  ASSERT_EQ(kGameCfgSize, defaults.size());
  std::remove("game.cfg");
  WriteFile("keys.txt", ReadFile(std::string(VOSTREL_SOURCE_DIR) + "/tests/game/data/whole_game.keys"));
  const std::vector<std::string> run = {"--frames", "4800", "--seed", "1", "--keys", "keys.txt",
                                        "--dump", EveryNth(kStep, 4500, kStep)};
  auto with = [&run](const char* dumps) {
    mkdir(dumps, 0755);
    std::vector<std::string> args = run;
    args.insert(args.end(), {"--dump-dir", dumps});
    return args;
  };
  const uint32_t goodPasses = RunProgram(with("good"));
  std::vector<std::string> bands;  // the band where the notice first shows, per case
  for (bool fileBefore : {true, false}) {
    const char* const name = fileBefore ? "a saved game before" : "no file before";
    const char* const dumps = fileBefore ? "full_saved" : "full_none";
    if (fileBefore)
      WriteFile("game.cfg", defaults);
    else
      std::remove("game.cfg");
    const std::string before = ReadFile("game.cfg");
    ycHostFileReset();
    ycHostFileFailFlush(1, true);
    testing::internal::CaptureStderr();
    const uint32_t fullPasses = RunProgram(with(dumps));
    const std::string told = testing::internal::GetCapturedStderr();
    ycHostFileReset();
    EXPECT_EQ(goodPasses, fullPasses) << name << ": the notice changed the game";
    EXPECT_NE(std::string::npos, told.find(fileBefore ? "game.cfg could not be saved: it keeps the game saved before"
                                                       : "game.cfg could not be saved: there is no saved game"))
        << name << ":\n" << told;
    EXPECT_EQ(before, ReadFile("game.cfg")) << name;
    std::vector<uint32_t> differing;
    for (uint32_t f = kStep; f < goodPasses; f += kStep) {
      const int32_t row = FirstDifferingRow(FrameName("good", f), FrameName(dumps, f));
      ASSERT_GE(row, 0) << name << ": frame " << f << " missing";
      if (row == 240) continue;
      differing.push_back(f);
      EXPECT_GE(row, 240 - kBandRows) << name << ": frame " << f << " differs above the message line";
    }
    ASSERT_FALSE(differing.empty()) << name << ": no frame shows the failed save";
    // Shown once for its two seconds (120 frames), not at every later save.
    EXPECT_LE(differing.back() - differing.front(), 120u) << name;
    const std::vector<std::string> rows = PictureRows(FrameName(dumps, differing.front()));
    bands.push_back(std::string());
    for (size_t y = 240 - kBandRows; y < 240; ++y) bands.back() += rows[y];
  }
  ASSERT_EQ(2u, bands.size());
  EXPECT_NE(bands[0], bands[1]) << "the same words with and without an earlier saved game";
}

// A notice of start-up (here an unreadable "game.cfg": a folder in its
// place) waits for the title to be up: it used to show on the loading
// screen and over the title's picture dropping in. It shows in the first
// frame in which the title stands in place (its caption's band as it stays),
// and nothing differs from a run without it before that.
TEST(GameRun, ANoticeOfStartUpWaitsForTheTitle) {
  const uint32_t kFrom = 300, kTo = 720, kStep = 3;
  GameFolder folder;
  mkdir("plain", 0755);
  mkdir("told", 0755);
  const std::vector<std::string> run = {"--frames", std::to_string(kTo + 1), "--dump", EveryNth(kFrom, kTo, kStep)};
  auto with = [&run](const char* folder) {
    std::vector<std::string> args = run;
    args.insert(args.end(), {"--dump-dir", folder});
    return args;
  };
  RunProgram(with("plain"));
  std::remove("game.cfg");
  mkdir("game.cfg", 0755);
  RunProgram(with("told"));
  // The title at rest: from this frame on the bottom rows stay as they are
  // at the end of the window.
  const std::vector<std::string> last = PictureRows(FrameName("plain", kTo));
  ASSERT_FALSE(last.empty());
  uint32_t rest = kTo;
  for (uint32_t f = kTo; f >= kFrom; f -= kStep) {
    const std::vector<std::string> rows = PictureRows(FrameName("plain", f));
    ASSERT_FALSE(rows.empty()) << f;
    if (!std::equal(rows.end() - kBandRows, rows.end(), last.end() - kBandRows)) break;
    rest = f;
  }
  ASSERT_GT(rest, kFrom) << "the title was up before the window: start it earlier";
  uint32_t shown = 0;
  for (uint32_t f = kFrom; f <= kTo && shown == 0; f += kStep)
    if (FirstDifferingRow(FrameName("plain", f), FrameName("told", f)) != 240) shown = f;
  EXPECT_EQ(rest, shown) << "the notice showed at frame " << shown << ", the title stood in place at " << rest;
  EXPECT_GE(FirstDifferingRow(FrameName("plain", shown), FrameName("told", shown)), 240 - kBandRows);
  EXPECT_EQ(240, FirstDifferingRow(FrameName("plain", kTo), FrameName("told", kTo))) << "still shown at the end";
}

// The sound of a headless run written to a file (VOSTREL_SOUND=wav:FILE):
// the game time of its frames, not the little real time they took, and the
// same bytes on every run of the same key script from the same "game.cfg".
TEST(GameRun, AHeadlessRunWritesTheSoundOfItsGameTimeTheSameEveryTime) {
  GameFolder folder;
  WriteFile("keys.txt", ReadFile(std::string(VOSTREL_SOURCE_DIR) + "/tests/game/data/whole_game.keys"));
  setenv("VOSTREL_SOUND", "wav:sound.wav", 1);
  std::string first;
  for (int run = 0; run < 2; ++run) {
    std::remove("game.cfg");
    std::remove("sound.wav");
    EXPECT_EQ(600u, RunProgram({"--frames", "600", "--seed", "1", "--keys", "keys.txt"}));
    const std::string wav = ReadFile("sound.wav");
    if (run == 0) first = wav;
    else EXPECT_TRUE(wav == first) << "the second run's sound differs (" << wav.size() << " bytes, not " << first.size() << ")";
  }
  setenv("VOSTREL_SOUND", "null", 1);

  ASSERT_GE(first.size(), 44u);
  const auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(first[at])) | uint32_t(uint8_t(first[at + 1])) << 8 |
           uint32_t(uint8_t(first[at + 2])) << 16 | uint32_t(uint8_t(first[at + 3])) << 24;
  };
  EXPECT_EQ(0, first.compare(0, 4, "RIFF"));
  EXPECT_EQ(0, first.compare(36, 4, "data"));
  const uint32_t bytesPerSecond = u32(28);
  ASSERT_GT(bytesPerSecond, 0u);
  EXPECT_EQ(first.size() - 44, u32(40));
  // 600 frames at 60 a second are 10 s of game time; the loading screen
  // opens the sound in its first frames.
  const double seconds = double(first.size() - 44) / bytesPerSecond;
  EXPECT_GT(seconds, 9.5);
  EXPECT_LE(seconds, 10.05);
  // The title's music is in it.
  EXPECT_NE(std::string::npos, first.find_first_not_of(std::string(1, '\0'), 44));
}

// Seeded random presses, held 1 to 40 frames, mostly the joystick and the
// two main buttons; a new key every 2 to 30 frames.
std::string RandomKeys(uint32_t seed, uint32_t frames) {
  static const char* const kKeys[] = {"Left", "Right", "Up",    "Down", "Left", "Right", "B", "Y", "B",
                                      "Y",    "A",     "X",     "L",    "R",    "Start", "Select", "UpLeft", "DownRight"};
  std::mt19937 random(seed);
  std::string text;
  for (uint32_t f = 1; f < frames;) {
    const char* key = kKeys[random() % (sizeof kKeys / sizeof kKeys[0])];
    const uint32_t hold = 1 + random() % 40;
    text += std::to_string(f) + " +" + key + "\n" + std::to_string(f + hold) + " -" + key + "\n";
    f += 2 + random() % 29;
  }
  return text;
}

// Half an hour of game time (60 frames a second), natively also under the
// sanitizers (about 15 s); the ARM build under emulation runs two minutes of
// the same.
#if defined(__arm__)
constexpr uint32_t kSoakFrames = 7200;
#else
constexpr uint32_t kSoakFrames = 108000;
#endif

TEST(GameRun, SoakUnderRandomKeys) {
  GameFolder folder;
  // Random keys quit the game now and then: it starts again on the same
  // "game.cfg", as a player would, until the frames are used up.
  uint32_t total = 0, runs = 0;
  while (total < kSoakFrames) {
    const uint32_t left = kSoakFrames - total;
    WriteFile("keys.txt", RandomKeys(1000 + runs, left));
    const uint32_t passes = RunProgram({"--frames", std::to_string(left), "--seed", std::to_string(runs + 1),
                                        "--keys", "keys.txt"});
    ASSERT_GT(passes, 0u);
    total += passes;
    ++runs;
    uint8_t cfg[kGameCfgSize];
    ASSERT_TRUE(LoadCfg(cfg)) << "run " << runs;
    ASSERT_LT(runs, 200u);
  }
  EXPECT_GE(total, kSoakFrames);
}

}  // namespace
