// The real program (game/vostrel) run headless in folders whose names are
// not plain text: a character beyond 16 bits, a byte that is no UTF-8, a
// "\" (a character of a name to the system) beside a real folder of the
// name it would give with "/", and a folder whose name is longer than a
// name buffer. Each run finds its packs, saves "game.cfg" in its own folder
// and nowhere else, and ends with status 0; its first line names the folder
// by the system's bytes.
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
