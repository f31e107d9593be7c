#include "platform/cexit.h"

#include <atomic>

namespace {

std::atomic<bool> g_failed{false};

}  // namespace

void ycExitFailed() { g_failed.store(true); }
bool ycExitHasFailed() { return g_failed.load(); }
void ycExitReset() { g_failed.store(false); }
int ycExitStatus(int status) { return status == 0 && g_failed.load() ? 1 : status; }
