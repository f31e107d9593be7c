#include "platform/cexit.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> g_failed{false};

// The disposition of SIGXFSZ before the run ignored it.
struct sigaction g_fileSizeAction;
bool g_fileSizeIgnored = false;

}  // namespace

int ycExitProbeOutput(const char* file) {
  int descriptor = open(file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor >= 0) {
    close(descriptor);
    unlink(file);
    return 0;
  }
  if (errno != EEXIST) return errno;
  descriptor = open(file, O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  close(descriptor);
  return 0;
}

void ycExitFailed() { g_failed.store(true); }
bool ycExitHasFailed() { return g_failed.load(); }
void ycExitReset() { g_failed.store(false); }
int ycExitStatus(int status) { return status == 0 && g_failed.load() ? 1 : status; }

void ycExitIgnoreFileSizeLimit(bool ignore) {
  if (ignore == g_fileSizeIgnored) return;
  if (ignore) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    g_fileSizeIgnored = sigaction(SIGXFSZ, &action, &g_fileSizeAction) == 0;
  } else {
    sigaction(SIGXFSZ, &g_fileSizeAction, nullptr);
    g_fileSizeIgnored = false;
  }
}
