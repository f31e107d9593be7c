// The real program (game/vostrel) run headless on copies of the game's packs
// with one pack damaged: missing, empty, cut short, its header zeroed, or
// one entry's stored data damaged. Whatever the damage, the program names
// the pack (and the entry, where one is at fault) on stderr and in
// "log.txt", each line once; it ends with a failing status only where it
// cannot go on (without its pictures), and no sanitizer has anything to say.
// Deliberate: the game once fell back on its defaults without a word, and
// ended with status 0 when its pictures would not load; a player (and
// whoever helps them) could not tell what was wrong.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

const std::string kPacks = VOSTREL_PACK_DIR;
const char* const kPackNames[] = {"gfx.ypk", "sfx.ypk", "bgm.ypk", "misc.ypk", "levels.ypk", "instant.ypk"};

// Title: Adventure, then location 0 and level 1 on the map.
const char* const kLevelKeys = "760 +B\n762 -B\n850 +B\n852 -B\n950 +B\n952 -B\n";
// Title: the instant games, then the first of them (stage 3).
const char* const kInstantKeys = "760 +Down\n762 -Down\n780 +B\n782 -B\n860 +B\n862 -B\n";

enum Damage { MISSING, EMPTY, CUT, HEADER_ZEROED, ENTRY_DAMAGED };
const char* const kDamageNames[] = {"Missing", "Empty", "Cut", "HeaderZeroed", "EntryDamaged"};

struct PackCase {
  const char* pack;
  const char* entry;  // the entry damaged in ENTRY_DAMAGED
  const char* keys;   // null: none
  uint32_t frames;
  int exitStatus;
  // What the lines say of the entry: in every case but a missing pack
  // (whole), and when that entry's data are damaged.
  const char* entryNamed;
  const char* damagedNamed;
};

// The program ends without its pictures; it goes on without the rest.
const PackCase kPackCases[] = {
    {"gfx.ypk", "sheet.bmp", nullptr, 60, 1, "entry \"logo.bmp\"", "entry \"sheet.bmp\""},
    {"misc.ypk", "entinfo.dat", nullptr, 5, 0, "entry \"entinfo.dat\"", "entry \"entinfo.dat\""},
    {"levels.ypk", "level01.lvl", kLevelKeys, 1000, 0, "entry 1", "entry 1 (\"level01.lvl\")"},
    {"instant.ypk", "stage03.lvl", kInstantKeys, 1000, 0, "entry 3", "entry 3 (\"stage03.lvl\")"},
    {"sfx.ypk", "03_hurt.wav", nullptr, 80, 0, nullptr, "entry 3 (\"03_hurt.wav\")"},
    {"bgm.ypk", "1-title.mod", nullptr, 80, 0, nullptr, "entry 1 (\"1-title.mod\")"},
};

uint32_t Le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 4; i-- > 0;) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

// Damages 16 bytes in the middle of the named entry's stored data, found by
// walking the pack's layout here (a 28-byte header with the count at 16;
// the last 4 x count bytes give each record's position; a record holds its
// size, the name at 4 and the stored size at 76, and its data follow it).
bool DamageEntry(std::string& pack, const std::string& name) {
  if (pack.size() < 28) return false;
  const uint32_t count = Le32(pack, 16);
  if (static_cast<uint64_t>(count) * 4 > pack.size()) return false;
  const size_t table = pack.size() - 4 * static_cast<size_t>(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = Le32(pack, table + 4 * i);
    if (static_cast<uint64_t>(at) + 92 > pack.size()) return false;
    if (pack.compare(at + 4, name.size() + 1, name.c_str(), name.size() + 1) != 0) continue;
    const uint64_t data = static_cast<uint64_t>(at) + Le32(pack, at), stored = Le32(pack, at + 76);
    if (stored < 64 || data + stored > pack.size()) return false;
    for (uint64_t k = data + stored / 2; k < data + stored / 2 + 16; ++k)
      pack[k] = static_cast<char>(pack[k] ^ 0x5A);
    return true;
  }
  return false;
}

struct ProgramRun {
  int status = -1;  // the exit status, or -1 when it did not exit by itself
  std::string out, err, log;
};

// The program in folder with args; stdout and stderr kept.
ProgramRun RunProgram(const std::string& folder, const std::vector<std::string>& args) {
  ProgramRun run;
  const std::string outName = folder + "/stdout.txt", errName = folder + "/stderr.txt";
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.c_str()) != 0) _exit(127);
    setenv("VOSTREL_SOUND", "null", 1);
    std::vector<char*> argv;
    std::vector<std::string> all = {VOSTREL_PROGRAM, "--headless"};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(VOSTREL_PROGRAM, argv.data());
    _exit(127);
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = ReadFile(outName);
  run.err = ReadFile(errName);
  run.log = ReadFile(folder + "/log.txt");
  return run;
}

std::vector<std::string> Lines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at = text.find(end); at != std::string::npos; at = text.find(end, from)) {
    lines.push_back(text.substr(from, at - from));
    from = at + end.size();
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

bool Mentions(const std::vector<std::string>& lines, const std::string& a, const std::string& b) {
  for (const std::string& line : lines)
    if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) return true;
  return false;
}

struct DeliberateDamagedPack : testing::TestWithParam<std::tuple<size_t, Damage>> {};

TEST_P(DeliberateDamagedPack, IsToldWithItsEntryOnceAndEndsTheProgramOnlyWithoutPictures) {
  const PackCase& c = kPackCases[std::get<0>(GetParam())];
  const Damage damage = std::get<1>(GetParam());
  TempDir dir;
  ASSERT_EQ(0, mkdir(dir.file("res").c_str(), 0755));
  for (const char* name : kPackNames) {
    std::string bytes = ReadFile(kPacks + "/" + name);
    ASSERT_GT(bytes.size(), 28u) << name;
    if (std::string(name) == c.pack) {
      if (damage == MISSING) continue;
      if (damage == EMPTY) bytes.clear();
      if (damage == CUT) bytes.resize(bytes.size() / 2);
      if (damage == HEADER_ZEROED) bytes.replace(0, 28, 28, '\0');
      if (damage == ENTRY_DAMAGED) {
        ASSERT_TRUE(DamageEntry(bytes, c.entry)) << c.entry;
      }
    }
    WriteFile(dir.file(std::string("res/") + name), bytes);
  }
  std::vector<std::string> args = {"--seed", "1", "--frames", std::to_string(c.frames)};
  if (c.keys != nullptr) {
    WriteFile(dir.file("keys.txt"), c.keys);
    args.insert(args.end(), {"--keys", "keys.txt"});
  }
  const ProgramRun run = RunProgram(dir.path(), args);
  const std::string context = "stderr:\n" + run.err + "stdout:\n" + run.out;

  EXPECT_EQ(c.exitStatus, run.status) << context;
  EXPECT_EQ(std::string::npos, run.err.find("Sanitizer")) << context;
  EXPECT_EQ(std::string::npos, run.err.find("runtime error")) << context;

  // Every line on stderr but the run's first and last is a report, told
  // once, and the log holds the same.
  std::vector<std::string> told;
  std::set<std::string> seen;
  for (const std::string& line : Lines(run.err, "\n")) {
    ASSERT_EQ(0u, line.rfind("vostrel: ", 0)) << context;
    if (line.rfind("vostrel: running headless ", 0) == 0 || line.rfind("vostrel: headless run of ", 0) == 0)
      continue;
    told.push_back(line.substr(9));
    EXPECT_TRUE(seen.insert(told.back()).second) << "told twice: " << line;
  }
  EXPECT_EQ(told, Lines(run.log, "\r\n")) << "log.txt:\n" << run.log;

  const std::string pack = std::string("res/") + c.pack;
  ASSERT_FALSE(told.empty()) << context;
  EXPECT_TRUE(Mentions(told, pack, "")) << context;
  if (damage == ENTRY_DAMAGED) {
    EXPECT_TRUE(Mentions(told, pack, c.damagedNamed)) << context;
  } else if (damage != MISSING && c.entryNamed != nullptr) {
    EXPECT_TRUE(Mentions(told, pack, c.entryNamed)) << context;
  }
  if (c.exitStatus != 0) {
    EXPECT_TRUE(Mentions(told, "the game ends", "")) << context;
  }
}

std::string CaseName(const testing::TestParamInfo<std::tuple<size_t, Damage>>& info) {
  std::string pack = kPackCases[std::get<0>(info.param)].pack;
  pack = pack.substr(0, pack.find('.'));
  return pack + kDamageNames[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryPack, DeliberateDamagedPack,
                         testing::Combine(testing::Range<size_t>(0, sizeof kPackCases / sizeof kPackCases[0]),
                                          testing::Values(MISSING, EMPTY, CUT, HEADER_ZEROED, ENTRY_DAMAGED)),
                         CaseName);

}  // namespace
