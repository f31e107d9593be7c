/*
 * Reads the platform clock in milliseconds and turns elapsed real time into virtual time at speed
 * thousandths, where 1000 is real time. Update and Increase keep the sub-millisecond rest in
 * remainder, so speed 500 over two 1 ms steps yields 1 virtual ms rather than 0. While suspended,
 * both calls only set the delta to 0.
 */
#include "foundation/ymod_vtimer.h"

#include "platform/cclock.h"

// The platform's clock, so that a virtual clock reaches every timer.
uint32_t ClassYRTimer::Count() { return static_cast<uint32_t>(ycClockMicros() / 1000u); }

void ClassYRTimer::Update() {
  timePrevious = timeNow;
  timeNow = Count();
}

ClassYVTimer::ClassYVTimer()
    : suspended(0),
      timeStart(0),
      timeLastReal(0),
      remainder(0),
      speed(1000),
      virtualPrevious(0),
      virtualTime(0),
      realNow(0),
      realPrevious(0) {}

void ClassYVTimer::Reset() { Reset(ClassYRTimer::Count()); }

void ClassYVTimer::Reset(uint32_t now) {
  suspended = 0;
  timeStart = now;
  timeLastReal = now;
  virtualTime = 0;
  remainder = 0;
}

void ClassYVTimer::Update() { Update(ClassYRTimer::Count()); }

void ClassYVTimer::Update(uint32_t now) {
  realPrevious = realNow;
  realNow = ClassYRTimer::Count();
  if (suspended) {
    virtualPrevious = virtualTime;
    return;
  }
  uint32_t t = remainder + speed * (now - timeLastReal);
  virtualPrevious = virtualTime;
  virtualTime += t / 1000;
  remainder = t % 1000;
  timeLastReal = now;
}

void ClassYVTimer::Increase(uint32_t realMs) {
  if (suspended) {
    virtualPrevious = virtualTime;
    return;
  }
  uint32_t t = remainder + realMs * speed;
  virtualPrevious = virtualTime;
  virtualTime += t / 1000;
  remainder = t % 1000;
}

void ClassYVTimer::Resume() { Resume(ClassYRTimer::Count()); }

void ClassYVTimer::Resume(uint32_t now) {
  if (!suspended) return;
  suspended = 0;
  // Restarting from now keeps the suspended span out of virtual time.
  timeLastReal = now;
}
