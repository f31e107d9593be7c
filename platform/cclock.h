// The real-time clock and the sleep of the main thread. Every reader of real
// time above the platform layer goes through ycClockMicros: the timers
// (ClassYRTimer, ClassYVTimer), the framework's frame limiter and its
// frame-rate measurement. The frame limiter and the suspended main loop are
// the only sleepers (ycClockSleep). The sound library's writer thread paces
// its device with a clock of its own.
//
// Console: the system clock and usleep. Host: the same, or a virtual clock
// (platform/host.h) on which a sleep takes no time and only advances the
// clock, so that a headless run is repeatable.
// Main thread only.
#pragma once
#include <cstdint>

// Microseconds of the clock; only differences are meaningful.
uint64_t ycClockMicros();
// Waits the given microseconds (0: returns at once).
void ycClockSleep(uint32_t micros);
