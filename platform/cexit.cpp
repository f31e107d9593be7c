/*
 * Keeps a process-wide failure flag that turns a zero exit status into 1. It can also ignore
 * SIGXFSZ and SIGPIPE, restoring their saved dispositions later.
 */
#include "platform/cexit.h"

#include <signal.h>

#include <atomic>

namespace {

std::atomic<bool> g_failed{false};

// The signals a failed write raises, and their dispositions before the run
// ignored them.
constexpr int kWriteSignals[] = {SIGXFSZ, SIGPIPE};
constexpr int kWriteSignalCount = sizeof kWriteSignals / sizeof kWriteSignals[0];
struct sigaction g_writeActions[kWriteSignalCount];
bool g_writeIgnored[kWriteSignalCount] = {};

}  // namespace

void ycExitFailed() { g_failed.store(true); }
bool ycExitHasFailed() { return g_failed.load(); }
void ycExitReset() { g_failed.store(false); }
// Only a success status is overridden; for example, status 3 stays 3 even after a failure.
int ycExitStatus(int status) { return status == 0 && g_failed.load() ? 1 : status; }

void ycExitIgnoreWriteSignals(bool ignore) {
  for (int i = 0; i < kWriteSignalCount; ++i) {
    if (ignore == g_writeIgnored[i]) continue;
    if (ignore) {
      struct sigaction action {};
      action.sa_handler = SIG_IGN;
      sigemptyset(&action.sa_mask);
      // A signal counts as ignored only if sigaction succeeded, so a restore never reinstalls an
      // unsaved disposition.
      g_writeIgnored[i] = sigaction(kWriteSignals[i], &action, &g_writeActions[i]) == 0;
    } else {
      sigaction(kWriteSignals[i], &g_writeActions[i], nullptr);
      g_writeIgnored[i] = false;
    }
  }
}
