/*
 * Provides the host clock, which is either the monotonic system clock or a virtual clock kept in
 * one shared Clock, where a sleep only advances the stored time. On the virtual clock, each
 * nonzero step, whether by sleep or by ycHostClockAdvance, calls the single follower registered
 * through ycClockFollow after the new time is already stored.
 */
#include <errno.h>
#include <time.h>

#include "platform/cclock.h"
#include "platform/host.h"

namespace {

struct Clock {
  bool virtualClock = false;
  uint64_t now = 0;  // the virtual clock's microseconds
  void (*moved)(void*) = nullptr;  // the follower (ycClockFollow)
  void* user = nullptr;
};

Clock& TheClock() {
  static Clock clock;
  return clock;
}

void Moved() {
  const Clock& c = TheClock();
  if (c.virtualClock && c.moved != nullptr) c.moved(c.user);
}

}  // namespace

void ycHostClockSetVirtual(bool on, uint64_t start) {
  TheClock().virtualClock = on;
  TheClock().now = start;
}

bool ycHostClockIsVirtual() { return TheClock().virtualClock; }

void ycHostClockAdvance(uint64_t micros) {
  TheClock().now += micros;
  if (micros != 0) Moved();
}

uint64_t ycClockMicros() {
  const Clock& c = TheClock();
  if (c.virtualClock) return c.now;
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void ycClockSleep(uint32_t micros) {
  Clock& c = TheClock();
  if (c.virtualClock) {
    c.now += micros;
    if (micros != 0) Moved();
    return;
  }
  if (micros == 0) return;
  struct timespec ts;
  ts.tv_sec = micros / 1000000u;
  ts.tv_nsec = static_cast<long>(micros % 1000000u) * 1000;
  // An interrupted sleep resumes with the remaining time that nanosleep wrote back into ts.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

bool ycClockFollow(void (*moved)(void*), void* user) {
  Clock& c = TheClock();
  // A follower is kept only on the virtual clock and only while none is set; a null callback is
  // refused.
  if (!c.virtualClock || moved == nullptr || c.moved != nullptr) return false;
  c.moved = moved;
  c.user = user;
  return true;
}

void ycClockUnfollow(void* user) {
  Clock& c = TheClock();
  if (c.moved == nullptr || c.user != user) return;
  c.moved = nullptr;
  c.user = nullptr;
}
