// The whole game as the program runs it: the framework's entry (ycMain) with
// the game's own factory and screens, headless on the virtual clock, on the
// game's content packs. A replay of a key script from start-up through the
// loading screen, the title, a new game, the map and level 1 (won), back to
// the title with a new high score, to Quit; and a soak under seeded random
// keys for half an hour of game time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
    const size_t at = told.find("could not be saved");
    EXPECT_NE(std::string::npos, at) << kind.name << ":\n" << told;
    EXPECT_EQ(std::string::npos, told.find("could not be saved", at + 1)) << kind.name << ":\n" << told;
  }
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
