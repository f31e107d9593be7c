// "game.cfg" among other things in its folder: a second game saving at
// every step of a save, games killed at every step, leftover temporary
// files, what else may stand at the file's name, opens, status queries and
// reads that fail on the medium, and the block a damaged file leaves.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <functional>
#include <string>
#include <vector>

#include "game/gamecfg.h"
#include "platform/cfile.h"
#include "platform/host.h"
#include "tests/game/storage_faults.h"
#include "tests/support/file_mark.h"
#include "tests/support/in_folder.h"
#include "tests/support/temp_dir.h"

namespace cfg_folder_test {

// A character device at path that no driver answers (its open fails with
// ENXIO; on a file system mounted without devices, EACCES). Only root may
// make one.
bool MakeDeadDevice(const std::string& path) {
  return mknod(path.c_str(), S_IFCHR | 0666, makedev(240, 7)) == 0;
}

bool CanMakeDevices() {
  TempDir scratch;
  return MakeDeadDevice(scratch.file("device"));
}

}  // namespace cfg_folder_test

namespace {

using Block = std::vector<uint8_t>;

Block WithProgress(uint8_t mark) {
  Block cfg(640, 0);
  GameCfg_Reset(cfg.data(), nullptr);
  cfg[600] = mark;
  return cfg;
}

// The file image a save of cfg gives, written in a folder of its own.
std::string SavedImage(Block cfg) {
  TempDir dir;
  EXPECT_TRUE(GameCfg_Save(cfg.data(), dir.file("x").c_str(), dir.file("t").c_str()));
  return ReadFile(dir.file("x"));
}

// Names in the folder starting with prefix.
std::vector<std::string> Entries(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> found;
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return found;
  while (dirent* e = readdir(d))
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) found.push_back(e->d_name);
  closedir(d);
  return found;
}

// Runs body before the nth storage step of this process (open, write, sync,
// close, rename), once; the steps body makes itself are not counted.
struct StepAt {
  uint32_t nth = 0, seen = 0;
  bool inside = false;
  std::function<void()> body;

  static void Hook(const char*, void* data) {
    StepAt& s = *static_cast<StepAt*>(data);
    if (s.inside || ++s.seen != s.nth) return;
    s.inside = true;
    s.body();
    s.inside = false;
  }
  void Install() { ycHostFileStep(&StepAt::Hook, this); }
};

// Another game: a process of its own that saves block into the folder and
// ends, or is killed (ends at once, cleaning up nothing) before step killAt
// of its save (0: never).
void OtherGame(const std::string& path, const std::string& temp, const Block& block, uint32_t killAt) {
  const pid_t child = fork();
  if (child == 0) {
    StepAt kill;
    kill.nth = killAt;
    kill.body = [] { _exit(9); };
    kill.Install();
    Block cfg = block;
    _exit(GameCfg_Save(cfg.data(), path.c_str(), temp.c_str()) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(killAt == 0 ? 0 : 9, WEXITSTATUS(status));
}

// Two games in one folder once shared "game.cfg.new": one emptied (O_TRUNC)
// the file the other had written and synced, the other renamed the empty
// file over "game.cfg", and a kill of the first left 0 bytes. Each game now
// writes a temporary file of its own. Game A saves; before each of its
// steps game B saves whole, or is killed at one of its own steps, and A
// then finishes or is killed there. "game.cfg" is always one whole block:
// A's when A finished (its rename came last), else B's when B finished,
// else the old one. The leftovers of killed games go at the next start.
TEST(GameCfgFolder, TwoGamesInterleavedAndKilledAtEveryStepLeaveOneWholeFile) {
  TempDir dir;
  const std::string path = dir.file("game.cfg"), temp = dir.file("game.cfg.new");
  const Block old = WithProgress(1), a = WithProgress(2), b = WithProgress(3);
  const std::string oldImage = SavedImage(old), aImage = SavedImage(a), bImage = SavedImage(b);

  // The steps of one save.
  ycHostFileReset();
  StepAt count;
  count.nth = 0xFFFFFFFF;
  count.body = [] {};
  count.Install();
  WriteFile(path, oldImage);
  Block cfg = a;
  ASSERT_TRUE(GameCfg_Save(cfg.data(), path.c_str(), temp.c_str()));
  const uint32_t steps = count.seen;
  ycHostFileReset();
  ASSERT_GE(steps, 5u) << "open, write, sync, close, rename";

  for (uint32_t n = 1; n <= steps; ++n)
    for (uint32_t bKilledAt = 0; bKilledAt <= steps; ++bKilledAt)
      for (bool aKilled : {false, true}) {
        const std::string what = "B at A's step " + std::to_string(n) +
                                 (bKilledAt != 0 ? ", B killed at its step " + std::to_string(bKilledAt) : "") +
                                 (aKilled ? ", then A killed" : "");
        WriteFile(path, oldImage);
        bool aSaved = false;
        const pid_t gameA = fork();
        if (gameA == 0) {
          StepAt between;
          between.nth = n;
          between.body = [&] {
            OtherGame(path, temp, b, bKilledAt);
            if (aKilled) _exit(9);
          };
          between.Install();
          Block mine = a;
          _exit(GameCfg_Save(mine.data(), path.c_str(), temp.c_str()) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(gameA, waitpid(gameA, &status, 0)) << what;
        ASSERT_TRUE(WIFEXITED(status)) << what;
        aSaved = WEXITSTATUS(status) == 0;
        EXPECT_EQ(!aKilled, aSaved) << what << ": A's save answers " << WEXITSTATUS(status);

        const std::string now = ReadFile(path);
        const std::string& expected = !aKilled ? aImage : bKilledAt == 0 ? bImage : oldImage;
        EXPECT_EQ(expected, now) << what;
        Block loaded(640, 0);
        EXPECT_EQ(GAMECFG_LOADED, GameCfg_Load(loaded.data(), path.c_str(), nullptr)) << what;

        // Whatever the killed games left beside it goes at the next start.
        GameCfg_RemoveLeftovers(temp.c_str());
        EXPECT_EQ(std::vector<std::string>{}, Entries(dir.path(), "game.cfg.new")) << what;
      }
}

// Leftovers: the fixed name of older builds and the names of games that no
// longer run go; a running game's save in progress stays, and so do
// folders and names that only look alike.
TEST(GameCfgFolder, OnlyTheTemporaryFilesOfGamesThatNoLongerRunAreRemoved) {
  TempDir dir, outside;
  const std::string temp = dir.file("game.cfg.new");
  const std::string notes = outside.file("notes.txt");
  WriteFile(notes, "the player's notes");
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_EQ(ended, waitpid(ended, nullptr, 0));
  const pid_t alive = fork();
  if (alive == 0) {
    pause();
    _exit(0);
  }
  const std::string running = std::to_string(alive);
  const std::string self = std::to_string(getpid()), gone = std::to_string(ended);

  WriteFile(temp, "older build");
  WriteFile(temp + "." + gone, "killed game");
  ASSERT_EQ(0, symlink(notes.c_str(), (temp + ".2147483646").c_str()));  // an id no process has
  WriteFile(temp + "." + running, "a running game's save");
  WriteFile(temp + "." + self, "this game's own");
  ASSERT_EQ(0, mkdir((temp + ".1").c_str(), 0755));
  WriteFile(dir.file("game.cfg.newer"), "x");
  WriteFile(temp + ".12x", "x");
  WriteFile(temp + ".", "x");
  EXPECT_EQ(3u, GameCfg_RemoveLeftovers(temp.c_str()));
  std::vector<std::string> left = Entries(dir.path(), "game.cfg.new");
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {"game.cfg.new.", "game.cfg.new.1", "game.cfg.new.12x",
                                       "game.cfg.new." + running, "game.cfg.new." + self, "game.cfg.newer"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, left);
  EXPECT_EQ("the player's notes", ReadFile(notes));
  kill(alive, SIGKILL);
  waitpid(alive, nullptr, 0);
}

// A folder marked append-only takes a new file but never lets it be renamed
// or removed: each save left its temporary file there for good, and failed.
// The save fails before it makes anything, and succeeds once unmarked:
// named with its folder, and by its bare name in the working folder, as the
// game names it.
TEST(GameCfgFolder, DeliberateASaveInAFolderThatLetsNoFileBeRenamedFailsAndLeavesNothing) {
  for (const bool bare : {false, true}) {
    SCOPED_TRACE(bare ? "game.cfg in the working folder" : "kept/game.cfg");
    TempDir dir;
    ASSERT_EQ(0, mkdir(dir.file("kept").c_str(), 0755));
    InFolder here(bare ? dir.file("kept") : dir.path());
    const std::string path = bare ? "game.cfg" : dir.file("kept/game.cfg");
    const std::string temp = path + ".new";
    Block old = WithProgress(1), cfg = WithProgress(2);
    ASSERT_TRUE(GameCfg_Save(old.data(), path.c_str(), temp.c_str()));
    const std::string before = ReadFile(path);
    FileMark marked(dir.file("kept"), FS_APPEND_FL);
    if (!marked.set()) GTEST_SKIP() << "the file system or the user cannot mark a folder append-only";
    const bool saved = GameCfg_Save(cfg.data(), path.c_str(), temp.c_str());
    const std::vector<std::string> left = Entries(dir.file("kept"), "");
    marked.Clear();
    EXPECT_FALSE(saved);
    EXPECT_EQ((std::vector<std::string>{".", "..", "game.cfg"}), [&] {
      std::vector<std::string> sorted = left;
      std::sort(sorted.begin(), sorted.end());
      return sorted;
    }());
    EXPECT_EQ(before, ReadFile(path));
    EXPECT_TRUE(GameCfg_Save(cfg.data(), path.c_str(), temp.c_str()));
    EXPECT_EQ(SavedImage(cfg), ReadFile(path));
  }
}

// What may stand at "game.cfg", loaded, then saved over where that is
// allowed. A link is read through (a link to a file loads it) but never
// written through: the save replaces the link in the folder, and the file
// it pointed to keeps its bytes. Nothing that is not a regular file is read
// or waited on (a FIFO with no writer once hung the start for ever).
TEST(GameCfgFolder, DeliberateWhatStandsAtTheNameDecidesTheLoadAndNoLinkIsWrittenThrough) {
  TempDir dir, outside;
  const std::string path = dir.file("game.cfg"), temp = dir.file("game.cfg.new");
  const std::string kept = SavedImage(WithProgress(7));
  const std::string target = outside.file("elsewhere.cfg");
  const bool devices = cfg_folder_test::CanMakeDevices();
  struct Case {
    const char* what;
    std::function<void()> make;
    uint8_t found;
    bool device = false;
  } cases[] = {
      {"a file", [&] { WriteFile(path, kept); }, GAMECFG_LOADED},
      {"a link to a file", [&] { WriteFile(target, kept), symlink(target.c_str(), path.c_str()); }, GAMECFG_LOADED},
      {"a link to a damaged file",
       [&] { WriteFile(target, kept.substr(0, 600)), symlink(target.c_str(), path.c_str()); }, GAMECFG_DAMAGED},
      {"a dangling link", [&] { symlink(target.c_str(), path.c_str()); }, GAMECFG_MISSING},
      // Only a name that does not exist is missing; a link loop (ELOOP), a
      // socket (ENXIO) and a device whose open fails are there, unreadable.
      {"a link to itself", [&] { symlink(path.c_str(), path.c_str()); }, GAMECFG_UNREADABLE},
      {"a link loop of two", [&] { symlink(target.c_str(), path.c_str()), symlink(path.c_str(), target.c_str()); },
       GAMECFG_UNREADABLE},
      {"a socket", [&] { EXPECT_TRUE(MakeSocket(path)); }, GAMECFG_UNREADABLE},
      {"a device whose open fails", [&] { EXPECT_TRUE(cfg_folder_test::MakeDeadDevice(path)); }, GAMECFG_UNREADABLE,
       true},
      {"a link to a device whose open fails",
       [&] {
         EXPECT_TRUE(cfg_folder_test::MakeDeadDevice(target));
         symlink(target.c_str(), path.c_str());
       },
       GAMECFG_UNREADABLE, true},
      {"a folder", [&] { mkdir(path.c_str(), 0755); }, GAMECFG_UNREADABLE},
      {"a FIFO", [&] { mkfifo(path.c_str(), 0644); }, GAMECFG_UNREADABLE},
      {"a link to /dev/zero", [&] { symlink("/dev/zero", path.c_str()); }, GAMECFG_UNREADABLE},
      {"a link to /dev/null", [&] { symlink("/dev/null", path.c_str()); }, GAMECFG_UNREADABLE},
      {"a link to a folder", [&] { symlink(outside.path().c_str(), path.c_str()); }, GAMECFG_UNREADABLE},
  };
  for (const Case& c : cases) {
    if (c.device && !devices) {
      std::cout << "skipped \"" << c.what << "\": no device can be made here (mknod needs root)\n";
      continue;
    }
    unlink(path.c_str());
    rmdir(path.c_str());
    unlink(target.c_str());
    c.make();
    struct stat placed {}, targetPlaced {};
    lstat(path.c_str(), &placed);
    lstat(target.c_str(), &targetPlaced);
    const std::string targetBefore = ReadFile(target);
    const bool targetExisted = access(target.c_str(), F_OK) == 0;
    Block cfg(640, 0x5A);
    alarm(20);  // a load that waits ends the test here
    EXPECT_EQ(c.found, GameCfg_Load(cfg.data(), path.c_str(), nullptr)) << c.what;
    alarm(0);
    EXPECT_EQ(c.found == GAMECFG_LOADED ? 7 : 0, cfg[600]) << c.what;
    if (c.found == GAMECFG_LOADED || c.found == GAMECFG_MISSING) {
      // A save replaces what is there with a file of the folder.
      Block next = WithProgress(8);
      EXPECT_TRUE(GameCfg_Save(next.data(), path.c_str(), temp.c_str())) << c.what;
      struct stat st;
      ASSERT_EQ(0, lstat(path.c_str(), &st)) << c.what;
      EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
      EXPECT_EQ(SavedImage(WithProgress(8)), ReadFile(path)) << c.what;
    } else {
      // Neither moved aside nor replaced by the load.
      struct stat now {};
      EXPECT_EQ(0, lstat(path.c_str(), &now)) << c.what;
      EXPECT_EQ(placed.st_ino, now.st_ino) << c.what;
      EXPECT_EQ(placed.st_mode, now.st_mode) << c.what;
    }
    EXPECT_EQ(targetBefore, ReadFile(target)) << c.what << ": the file outside the folder is unchanged";
    EXPECT_EQ(targetExisted, access(target.c_str(), F_OK) == 0) << c.what;
    struct stat targetNow {};
    lstat(target.c_str(), &targetNow);
    EXPECT_EQ(targetPlaced.st_ino, targetNow.st_ino) << c.what;
  }
  EXPECT_EQ(std::vector<std::string>{}, Entries(dir.path(), "game.cfg.new"));
}

// What may stand at the temporary names: the fixed name of older builds
// (never opened, removed as a leftover) and this process's own name (removed
// before the save, never followed). The save goes through, and the file a
// link points to outside the folder keeps its bytes; only a folder full of
// files at the own name stops it.
TEST(GameCfgFolder, DeliberateWhatStandsAtATemporaryNameIsNeverWrittenThrough) {
  TempDir dir, outside;
  const std::string path = dir.file("game.cfg"), temp = dir.file("game.cfg.new");
  const std::string own = temp + "." + std::to_string(getpid());
  const std::string notes = outside.file("notes.txt");
  const std::string oldImage = SavedImage(WithProgress(1));
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    bool ownStopsTheSave;
  } cases[] = {
      {"a file", [&](const std::string& at) { WriteFile(at, "stale"); }, false},
      {"a link to a file", [&](const std::string& at) { symlink(notes.c_str(), at.c_str()); }, false},
      {"a dangling link", [&](const std::string& at) { symlink(outside.file("none").c_str(), at.c_str()); }, false},
      {"a FIFO", [&](const std::string& at) { mkfifo(at.c_str(), 0644); }, false},
      {"a link to /dev/null", [&](const std::string& at) { symlink("/dev/null", at.c_str()); }, false},
      {"a folder with a file",
       [&](const std::string& at) { mkdir(at.c_str(), 0755), WriteFile(at + "/inside", "x"); }, true},
  };
  for (const Case& c : cases)
    for (bool atOwn : {false, true}) {
      const std::string what = std::string(c.what) + (atOwn ? " at the own name" : " at the older name");
      const std::string at = atOwn ? own : temp;
      WriteFile(notes, "the player's notes");
      WriteFile(path, oldImage);
      c.make(at);
      if (!atOwn) GameCfg_RemoveLeftovers(temp.c_str());
      Block cfg = WithProgress(2);
      alarm(20);
      const bool saved = GameCfg_Save(cfg.data(), path.c_str(), temp.c_str());
      alarm(0);
      EXPECT_EQ(!(atOwn && c.ownStopsTheSave), saved) << what;
      EXPECT_EQ(saved ? SavedImage(WithProgress(2)) : oldImage, ReadFile(path)) << what;
      EXPECT_EQ("the player's notes", ReadFile(notes)) << what;
      EXPECT_NE(0, access(outside.file("none").c_str(), F_OK)) << what;
      if (c.ownStopsTheSave) {
        EXPECT_EQ("x", ReadFile(at + "/inside")) << what;
        unlink((at + "/inside").c_str());
        rmdir(at.c_str());
      } else {
        EXPECT_EQ(std::vector<std::string>{}, Entries(dir.path(), "game.cfg.new")) << what;
      }
    }
}

// A file whose read fails on the medium is unreadable, not damaged: it is
// neither moved aside nor written over (a damaged one would be). So too a
// short file, which would be damaged if it read: its failed read says
// nothing of what it holds.
TEST(GameCfgFolder, AFileWhoseReadFailsIsUnreadable) {
  TempDir dir;
  const std::string path = dir.file("game.cfg");
  const std::string whole = SavedImage(WithProgress(6));
  for (const std::string& image : {whole, whole.substr(0, 320)}) {
    const bool isWhole = image.size() == whole.size();
    const uint8_t readable = isWhole ? GAMECFG_LOADED : GAMECFG_DAMAGED;
    WriteFile(path, image);
    ycHostFileReset();
    Block cfg(640, 0);
    ASSERT_EQ(readable, GameCfg_Load(cfg.data(), path.c_str(), nullptr));
    // The open's pack-header probes, then the block.
    const uint32_t reads = kStorageRead.count();
    ASSERT_GE(reads, 2u);
    for (uint32_t n = 1; n <= reads; ++n)
      for (bool every : {false, true}) {
        const std::string what = std::string(isWhole ? "whole" : "short") + ", read " + std::to_string(n) +
                                 (every ? " and after" : "");
        ycHostFileReset();
        kStorageRead.fail(n, every);
        const uint8_t found = GameCfg_Load(cfg.data(), path.c_str(), nullptr);
        ycHostFileReset();
        // The probe may fail alone: the block still reads.
        const bool blockFailed = n == reads || every;
        EXPECT_EQ(blockFailed ? uint8_t{GAMECFG_UNREADABLE} : readable, found) << what;
        EXPECT_EQ(found == GAMECFG_LOADED ? 6 : 0, cfg[600]) << what;
        EXPECT_EQ(image, ReadFile(path)) << what;
      }
  }
}

// Only a name that does not exist is missing (ENOENT, or ENOTDIR: a file
// where a folder of the path should be); an open that fails for any other
// reason leaves the file unreadable, whatever a status query then says. A
// status query that fails said "missing" once (the first open and stat of a
// valid file failing with EIO had it written over).
TEST(GameCfgFolder, DeliberateOnlyANameThatDoesNotExistIsMissing) {
  TempDir dir;
  const std::string path = dir.file("game.cfg");
  const std::string image = SavedImage(WithProgress(6));
  WriteFile(path, image);
  const struct {
    int32_t error;
    uint8_t found;
  } cases[] = {
      {ENOENT, GAMECFG_MISSING}, {ENOTDIR, GAMECFG_MISSING},   {EIO, GAMECFG_UNREADABLE},
      {ENXIO, GAMECFG_UNREADABLE}, {ELOOP, GAMECFG_UNREADABLE}, {EACCES, GAMECFG_UNREADABLE},
      {EPERM, GAMECFG_UNREADABLE}, {ENODEV, GAMECFG_UNREADABLE}, {EMFILE, GAMECFG_UNREADABLE},
      {ENFILE, GAMECFG_UNREADABLE}, {ENOMEM, GAMECFG_UNREADABLE}, {EINTR, GAMECFG_UNREADABLE},
      {ENAMETOOLONG, GAMECFG_UNREADABLE}, {EOVERFLOW, GAMECFG_UNREADABLE}, {ESTALE, GAMECFG_UNREADABLE},
  };
  for (const auto& c : cases)
    for (bool statusFails : {false, true}) {
      const std::string what = std::string(strerror(c.error)) + (statusFails ? ", every status query failing" : "");
      Block cfg(640, 0x5A);
      ycHostFileReset();
      ycHostFileFailOpen(1, c.error);
      if (statusFails) ycHostFileFailStatus(1, EIO, true);
      EXPECT_EQ(c.found, GameCfg_Load(cfg.data(), path.c_str(), nullptr)) << what;
      ycHostFileReset();
      EXPECT_EQ(0, cfg[600]) << what;
      EXPECT_EQ(image, ReadFile(path)) << what;
    }
  // The open goes through and the status of the open file fails: not read.
  ycHostFileReset();
  Block cfg(640, 0);
  ASSERT_EQ(GAMECFG_LOADED, GameCfg_Load(cfg.data(), path.c_str(), nullptr));
  const uint32_t statuses = ycHostFileStatuses();
  ASSERT_GE(statuses, 1u);
  for (uint32_t n = 1; n <= statuses; ++n) {
    ycHostFileReset();
    ycHostFileFailStatus(n, EIO, true);
    EXPECT_EQ(GAMECFG_UNREADABLE, GameCfg_Load(cfg.data(), path.c_str(), nullptr)) << "status query " << n;
    ycHostFileReset();
    EXPECT_EQ(0, cfg[600]) << "status query " << n;
  }
  EXPECT_EQ(image, ReadFile(path));
}

// The reset names only some fields and keeps the rest of the block; a
// damaged file's bytes in the rest once stayed and were saved with fresh
// sums as if valid. Whatever the block held and whatever the file was, a
// load that finds no valid block leaves exactly what a fresh folder gives:
// zeros, then the defaults.
TEST(GameCfgFolder, DeliberateALoadWithoutAValidBlockLeavesNothingOfTheFile) {
  TempDir dir;
  const std::string path = dir.file("game.cfg");
  Block fresh(640, 0);
  GameCfg_Reset(fresh.data(), nullptr);
  const std::string good = SavedImage(WithProgress(9));
  std::string flipped = good;
  for (size_t i : {1u, 17u, 19u, 81u, 83u, 99u, 311u, 639u}) flipped[i] = static_cast<char>(0xEE);
  const struct {
    const char* what;
    std::function<void()> make;
    uint8_t found;
  } cases[] = {
      {"damaged", [&] { WriteFile(path, flipped); }, GAMECFG_DAMAGED},
      {"short", [&] { WriteFile(path, std::string(639, '\xEE')); }, GAMECFG_DAMAGED},
      {"other bytes", [&] { WriteFile(path, std::string(640, '\x5A')); }, GAMECFG_DAMAGED},
      {"missing", [&] { unlink(path.c_str()); }, GAMECFG_MISSING},
  };
  for (const auto& c : cases) {
    c.make();
    Block cfg(640, 0xA5);  // a block that held something before
    EXPECT_EQ(c.found, GameCfg_Load(cfg.data(), path.c_str(), nullptr)) << c.what;
    EXPECT_EQ(fresh, cfg) << c.what;
  }
}

}  // namespace
