#include "platform/cexit.h"

#include <signal.h>

#include <atomic>

namespace {

std::atomic<bool> g_failed{false};

// The disposition of SIGXFSZ before the run ignored it.
struct sigaction g_fileSizeAction;
bool g_fileSizeIgnored = false;

}  // namespace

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
