#include <sys/time.h>
#include <unistd.h>

#include "platform/cclock.h"

uint64_t ycClockMicros() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<uint64_t>(tv.tv_sec) * 1000000u + static_cast<uint64_t>(tv.tv_usec);
}

void ycClockSleep(uint32_t micros) {
  if (micros != 0) usleep(micros);
}

// The console's clock is real: its sound device plays while the program sleeps.
bool ycClockFollow(void (*)(void*), void*) { return false; }

void ycClockUnfollow(void*) {}
