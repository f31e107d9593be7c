// Runs a piece of a test as a user without privileges. Root reads and
// writes files whatever their mode, and CI runs as root: there the body runs
// in a child process that has dropped to user and group 65534 (nobody)
// before it opens anything. Elsewhere it runs in place. The body reports by
// its result (0 for success); GoogleTest's checks are not used in the child.
#pragma once
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

constexpr int kUnprivilegedNoDrop = 250;   // the child could not drop its privileges
constexpr int kUnprivilegedNoChild = 251;  // no child, or it did not end by itself

// In a child of root's: becomes user and group 65534 (nobody) for good.
inline bool DropToNobody() {
  const uid_t nobody = 65534;
  return setgroups(0, nullptr) == 0 && setresgid(nobody, nobody, nobody) == 0 &&
         setresuid(nobody, nobody, nobody) == 0 && geteuid() != 0;
}

inline int RunUnprivileged(const std::function<int()>& body) {
  if (geteuid() != 0) return body();
  const pid_t child = fork();
  if (child < 0) return kUnprivilegedNoChild;
  if (child == 0) {
    if (!DropToNobody()) _exit(kUnprivilegedNoDrop);
    // _exit: the child leaves the parent's test run and leak check alone.
    _exit(body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return kUnprivilegedNoChild;
  return WEXITSTATUS(status);
}
