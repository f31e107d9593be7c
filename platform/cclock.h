// The real-time clock and the sleep of the main thread. Every reader of real
// time above the platform layer goes through ycClockMicros: the timers
// (ClassYRTimer, ClassYVTimer), the framework's frame limiter and its
// frame-rate measurement. The frame limiter and the suspended main loop are
// the only sleepers (ycClockSleep). The sound library's writer thread paces
// its device with a clock of its own; on a virtual clock an output that stands
// for a device follows this one instead (ycClockFollow).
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

// On a virtual clock no device plays while the program sleeps, so an output
// that stands for one (the sound library's WAV file) follows the clock:
// moved(user) runs after every step of the clock, on the main thread, with
// the new time already on it. One follower at a time. False, and nothing
// kept, on a real clock (the console; a host window) or while another
// follower is set.
bool ycClockFollow(void (*moved)(void* user), void* user);
// Ends the following that user set; any other user: nothing.
void ycClockUnfollow(void* user);
