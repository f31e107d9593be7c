// The real program (game/vostrel) under a file size limit of 0 (ulimit -f
// 0): every write to a file fails. It once died at its first write (SIGXFSZ,
// status 153), a part-written temporary file left beside "game.cfg".
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/gamecfg.h"
#include "tests/game/program_run.h"
#include "tests/support/temp_dir.h"

namespace file_size_limit_test {

struct LimitedRun {
  bool exited = false;   // ended by itself, not by a signal or the test's kill
  int status = -1;       // its exit status when it exited
  int signal = 0;        // the signal that ended it
  std::string err;
};

// Runs the program headless in folder (its packs linked in as res/) under
// a file size limit of 0. Its stderr comes through a pipe, which no such
// limit touches. A run that has not ended after a minute is killed.
LimitedRun RunLimited(const std::string& folder, const std::vector<std::string>& args) {
  LimitedRun run;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return run;
  const pid_t child = fork();
  if (child == 0) {
    const int none = open("/dev/null", O_WRONLY);
    if (none < 0 || dup2(none, 1) < 0 || dup2(pipeEnds[1], 2) < 0 || chdir(folder.c_str()) != 0) _exit(127);
    close(pipeEnds[0]);
    signal(SIGXFSZ, SIG_DFL);
    const rlimit noFileGrows{0, 0};
    if (setrlimit(RLIMIT_FSIZE, &noFileGrows) != 0) _exit(126);
    setenv("VOSTREL_SOUND", "null", 1);
    program_run::ExecHeadless(args);
  }
  close(pipeEnds[1]);
  if (child < 0) {
    close(pipeEnds[0]);
    return run;
  }
  // Reads stderr until the program closes it (at its end), a minute at most.
  pollfd readable{pipeEnds[0], POLLIN, 0};
  char buffer[4096];
  for (int waited = 0; waited < 600;) {
    const int ready = poll(&readable, 1, 100);
    if (ready == 0) {
      ++waited;
      continue;
    }
    const ssize_t n = ready > 0 ? read(pipeEnds[0], buffer, sizeof buffer) : -1;
    if (n <= 0) break;
    run.err.append(buffer, static_cast<size_t>(n));
  }
  close(pipeEnds[0]);
  const program_run::Ended ended = program_run::Wait(child, 100);
  run.exited = ended.exited;
  run.status = ended.status;
  run.signal = ended.signal;
  return run;
}

// Names in folder that start with prefix.
std::vector<std::string> Entries(const std::string& folder, const char* prefix) {
  std::vector<std::string> found;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strncmp(e->d_name, prefix, std::strlen(prefix)) == 0) found.push_back(e->d_name);
    closedir(d);
  }
  return found;
}

// A saved game that a whole run would change (the run saves when it ends).
// The game runs to its end, the save fails with EFBIG and is told as any
// failed save, "game.cfg" keeps its bytes and no temporary file is left.
// The status is 1: the picture of the last frame, which a headless run
// always writes, could not be written, and an output that cannot be written
// fails the run; the failed save alone is the player's notice and leaves
// the status alone.
TEST(ProgramFileSizeLimit, DeliberateAWholeRunEndsAndTellsTheFailedSaveAndGameCfgKeepsItsBytes) {
  TempDir dir;
  ASSERT_EQ(0, symlink(VOSTREL_PACK_DIR, dir.file("res").c_str()));
  uint8_t block[kGameCfgSize] = {};
  GameCfg_Reset(block, nullptr);
  block[600] = 7;
  ASSERT_TRUE(GameCfg_Save(block, dir.file("game.cfg").c_str(), dir.file("game.cfg.new").c_str()));
  const std::string before = ReadFile(dir.file("game.cfg"));
  ASSERT_EQ(kGameCfgSize, before.size());

  const LimitedRun run = RunLimited(dir.path(), {"--seed", "1", "--frames", "200"});
  SCOPED_TRACE("stderr:\n" + run.err);
  EXPECT_EQ(0, run.signal) << "ended by a signal";
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("vostrel: could not write frames/frame00199.bmp: File too large"));
  EXPECT_NE(std::string::npos, run.err.find("vostrel: game.cfg could not be saved: it keeps the game saved before\n"));
  EXPECT_EQ(before, ReadFile(dir.file("game.cfg")));
  EXPECT_EQ(std::vector<std::string>{}, Entries(dir.path(), "game.cfg.new"));
  EXPECT_EQ(std::vector<std::string>{}, Entries(dir.file("frames"), "frame"));
}

}  // namespace file_size_limit_test
