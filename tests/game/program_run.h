// Runs of the real program (game/vostrel) by tests that start it as a
// player or a script would: the child's side (exec with --headless first)
// and the parent's wait, which kills a run that has not ended after a
// minute so that a program that hangs fails its test instead of hanging it.
// The including test program defines VOSTREL_PROGRAM, the program's path.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace program_run {

// In the forked child, its descriptors and environment set: runs the
// program headless with args; never returns (127 when the exec fails).
[[noreturn]] inline void ExecHeadless(const std::vector<std::string>& args) {
  std::vector<std::string> all = {VOSTREL_PROGRAM, "--headless"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(VOSTREL_PROGRAM, argv.data());
  _exit(127);
}

struct Ended {
  bool exited = false;  // ended by itself, not by a signal or the kill
  int status = -1;      // its exit status when it exited, else -1
  int signal = 0;       // the signal that ended it, 0 when none
};

// Waits for child (the wait polls every 10 ms, tries times); one still
// running then is killed and waited for, and counts as neither exited nor
// signalled.
inline Ended Wait(pid_t child, int tries = 6000) {
  Ended ended;
  if (child <= 0) return ended;
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < tries && (done = waitpid(child, &status, WNOHANG)) == 0; ++i) usleep(10000);
  if (done != child) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return ended;
  }
  ended.exited = WIFEXITED(status);
  ended.status = ended.exited ? WEXITSTATUS(status) : -1;
  ended.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return ended;
}

}  // namespace program_run
