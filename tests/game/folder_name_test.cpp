// The real program (game/vostrel) run headless in folders whose names are
// not plain text: a character beyond 16 bits, a byte that is no UTF-8, a
// "\" (a character of a name to the system) beside a real folder of the
// name it would give with "/", a folder whose name is longer than a name
// buffer, and folders whose names leave too little room in one for the
// names of the game's files in them. Each run finds its packs, saves
// "game.cfg" in its own folder and nowhere else, and ends with status 0;
// its first line names the folder by the system's bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "game/gamecfg.h"
#include "platform/cfile.h"
#include "tests/game/program_run.h"
#include "tests/support/temp_dir.h"

namespace program_folder_names {

struct Outcome {
  int status = -1;  // the exit status, or -1 when it did not exit by itself
  std::string err;
};

// Runs the program headless for a few hundred frames in folder, with more
// arguments and a sound output when given; stderr goes to errName (outside
// the folder, which must hold only what the run made). One still running
// after a minute is killed (status -1).
Outcome RunIn(const std::string& folder, const std::string& errName, std::vector<std::string> more = {},
              const std::string& sound = "null") {
  const pid_t child = fork();
  if (child == 0) {
    const int err = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int none = open("/dev/null", O_WRONLY);
    if (err < 0 || none < 0 || dup2(none, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.c_str()) != 0) _exit(127);
    setenv("VOSTREL_SOUND", sound.c_str(), 1);
    more.insert(more.begin(), {"--frames", "300"});
    program_run::ExecHeadless(more);
  }
  Outcome outcome;
  outcome.status = program_run::Wait(child).status;
  outcome.err = ReadFile(errName);
  return outcome;
}

off_t SizeOf(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// The folder and the missing ones above it under base; name's "/" separate.
bool MakeFolders(const std::string& base, const std::string& name) {
  for (size_t at = name.find('/');; at = name.find('/', at + 1)) {
    const std::string part = base + "/" + name.substr(0, at);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) return true;
  }
}

// What a folder holds, "." and ".." aside.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return {"(cannot be listed)"};
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  return names;
}

struct Case {
  const char* what;
  std::string folder;  // under the test's folder; parents made
  std::string decoy;   // a real folder that a misread name would reach; "" when none
};

// Deliberate: the working folder's name once went through a conversion that
// kept only characters of up to three UTF-8 bytes, read bytes that are no
// UTF-8 as other characters and took a "\" in it for a separator: the
// program looked for its packs in another folder, ended with status 1, and
// saved into that other folder when it existed.
TEST(ProgramFolderName, DeliberateAFolderOfAnyNameHoldsTheRunAndItsSavedGame) {
  const Case cases[] = {
      {"a character beyond 16 bits", "p-\xF0\x9F\x98\x80", "p-\xEF\x98\x80"},
      {"a byte that is no UTF-8", "caf\xE9", ""},
      {"a stray continuation byte", "x\xA9y", "x\xC2\xA9y"},
      {"an overlong form and a cut-short sequence", "o\xC0\xAF-\xE2\x82", ""},
      {"a backslash beside the folder it would name with /", "a\\b", "a/b"},
      {"a backslash that ends a folder's name", "c\\/d", "c/d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string folder = dir.file(c.folder);
    ASSERT_TRUE(MakeFolders(dir.path(), c.folder));
    if (!c.decoy.empty()) {
      ASSERT_TRUE(MakeFolders(dir.path(), c.decoy));
    }
    ASSERT_EQ(0, symlink(VOSTREL_PACK_DIR, (folder + "/res").c_str()));
    const Outcome run = RunIn(folder, dir.file("stderr.txt"));
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(std::string::npos, run.err.find("cannot be opened")) << run.err;
    EXPECT_EQ(std::string::npos, run.err.find("Sanitizer")) << run.err;
    EXPECT_EQ(std::string::npos, run.err.find("runtime error")) << run.err;
    // The first line names the folder by the system's bytes.
    EXPECT_NE(std::string::npos, run.err.find("pictures go to " + folder + "/frames/\n")) << run.err;
    EXPECT_EQ(640, SizeOf(folder + "/game.cfg")) << run.err;
    EXPECT_EQ(-1, SizeOf(folder + "/game.cfg.new"));
    if (!c.decoy.empty()) {
      EXPECT_EQ(std::vector<std::string>{}, Entries(dir.file(c.decoy)));
    }
    // What it saved it loads: a second run starts from it and saves again.
    const Outcome again = RunIn(folder, dir.file("stderr.txt"));
    EXPECT_EQ(0, again.status) << again.err;
    EXPECT_EQ(std::string::npos, again.err.find("game.cfg")) << again.err;
    EXPECT_EQ(640, SizeOf(folder + "/game.cfg"));
  }
}

// Deliberate: a working folder whose name does not fit a name buffer (with
// room for the names in it) was once cut short, which names another folder.
// The program now takes its names relative to the working folder itself.
TEST(ProgramFolderName, DeliberateAFolderWhoseNameIsLongerThanANameBufferHoldsTheRun) {
  TempDir dir;
  std::string folder = dir.path();
  std::string decoy;
  while (folder.size() < 700) {
    folder += "/" + std::string(100, 'l');
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    // The folder a name cut to 510 bytes would name.
    if (decoy.empty() && folder.size() > 510) {
      decoy = folder.substr(0, 510);
      ASSERT_EQ(0, mkdir(decoy.c_str(), 0755));
    }
  }
  ASSERT_EQ(0, symlink(VOSTREL_PACK_DIR, (folder + "/res").c_str()));
  const Outcome run = RunIn(folder, dir.file("stderr.txt"));
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("cannot be opened")) << run.err;
  EXPECT_EQ(640, SizeOf(folder + "/game.cfg")) << run.err;
  EXPECT_EQ(std::vector<std::string>{}, Entries(decoy));
}

// Title: Adventure, then location 0 and level 1 on the map ("res\levels.ypk").
const char* const kLevelKeys = "760 +B\n762 -B\n850 +B\n852 -B\n950 +B\n952 -B\n";
// Title: the instant games, then the first of them ("res\instant.ypk").
const char* const kInstantKeys = "760 +Down\n762 -Down\n780 +B\n782 -B\n860 +B\n862 -B\n";

// The save's temporary name, with the longest process id, is the longest
// name the game joins to its folder.
static_assert(std::char_traits<char>::length(kGameCfgTempName) + sizeof ".4294967295" - 1 <= YC_MAXJOINEDNAME,
              "the folder leaves room for the save's temporary name");

// A folder under base whose whole name is length bytes long, made of parts
// a name may hold.
std::string FolderOfLength(const std::string& base, size_t length) {
  std::string folder = base;
  while (folder.size() < length) {
    const size_t left = length - folder.size();
    folder += "/" + std::string(left > 250 ? 200 : left - 1, 'n');
    if (mkdir(folder.c_str(), 0755) != 0) ADD_FAILURE() << "cannot make " << folder;
  }
  return folder;
}

// Folders whose names fill a name buffer all but the room for the names in
// them. Named in full up to 510 bytes, a folder of 493 to 510 bytes once
// held a run that saved no game (its temporary name did not fit), from 499
// read no entity table, and from 505 found no packs and told of a
// "game.cfg" that "cannot be read" where there was none. A folder that
// leaves no room for the longest name is now "./", as a longer one is:
// every run opens the packs (the first level's or, in turn, the first
// instant game's too), saves "game.cfg" in its folder and nowhere else, and
// ends with status 0.
TEST(ProgramFolderName, AFolderOfAnyLengthUpToANameBufferHoldsTheRunAndItsSavedGame) {
  constexpr size_t kLastNamed = YC_MAXPATH - 2 - YC_MAXJOINEDNAME;  // its "/" and the longest name fill the buffer
  // Either side of the edge, the lengths that failed, the last length once
  // named and the first that never was.
  const size_t lengths[] = {480, kLastNamed, kLastNamed + 1, 493, 495, 499, 503, 505, 510, 511};
  for (size_t i = 0; i < sizeof lengths / sizeof lengths[0]; ++i) {
    const size_t length = lengths[i];
    SCOPED_TRACE("a folder of " + std::to_string(length) + " bytes");
    TempDir dir;
    ASSERT_LT(dir.path().size() + 2, static_cast<size_t>(480));
    const std::string folder = FolderOfLength(dir.path(), length);
    ASSERT_EQ(length, folder.size());
    ASSERT_EQ(0, symlink(VOSTREL_PACK_DIR, (folder + "/res").c_str()));
    const std::string keys = dir.file("keys.txt");
    WriteFile(keys, i % 2 == 0 ? kLevelKeys : kInstantKeys);
    const Outcome run = RunIn(folder, dir.file("stderr.txt"), {"--frames", "1000", "--keys", keys});
    EXPECT_EQ(0, run.status) << run.err;
    for (const char* fault : {"cannot be", "could not be saved", "entity table is empty", "Sanitizer", "runtime error"})
      EXPECT_EQ(std::string::npos, run.err.find(fault)) << fault << " told:\n" << run.err;
    EXPECT_EQ(640, SizeOf(folder + "/game.cfg")) << run.err;
    for (const std::string& name : Entries(folder)) EXPECT_NE(0u, name.rfind("game.cfg.new", 0)) << name;
    const std::string parent = folder.substr(0, folder.rfind('/'));
    EXPECT_EQ(std::vector<std::string>{folder.substr(parent.size() + 1)}, Entries(parent));
  }
}

// The outputs named on the command line go where their bytes say, from a
// folder whose name holds a "\", and the messages name them by those bytes.
TEST(ProgramFolderName, OutputsNamedByAnyBytesGoWhereTheyAreNamed) {
  TempDir dir;
  const std::string folder = dir.file("w\\x");
  ASSERT_TRUE(MakeFolders(dir.path(), "w\\x"));
  ASSERT_TRUE(MakeFolders(dir.path(), "w/x"));
  ASSERT_EQ(0, symlink(VOSTREL_PACK_DIR, (folder + "/res").c_str()));
  const std::string pictures = "d\xE9\\p\xF0\x9F\x98\x80", recording = "r\xE9\\.rec", sound = "s\xE9\\x.wav";
  const Outcome run = RunIn(folder, dir.file("stderr.txt"), {"--dump-dir", pictures, "--record", recording},
                            "wav:" + sound);
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_GT(SizeOf(folder + "/" + pictures + "/frame00299.bmp"), 0) << run.err;
  EXPECT_GT(SizeOf(folder + "/" + recording), 0) << run.err;
  EXPECT_GT(SizeOf(folder + "/" + sound), 0) << run.err;
  EXPECT_EQ(640, SizeOf(folder + "/game.cfg"));
  EXPECT_EQ(std::vector<std::string>{}, Entries(dir.file("w/x")));
  EXPECT_NE(std::string::npos, run.err.find("pictures go to " + folder + "/" + pictures + "/\n")) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("input recorded in " + recording + " (")) << run.err;
}

}  // namespace program_folder_names
