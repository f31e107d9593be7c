// ClassYSound: the engine's own sound module, held by value in ClassYarv.
// The framework suspends and resumes it with the application's status,
// updates it every frame and closes it when the application ends. This form
// holds the module's state and those four operations; it is never opened
// (no driver, no slots yet), so they change nothing but the state below.
// Main thread only.
#pragma once
#include <cstdint>

class ClassYSound {
 public:
  ClassYSound();
  ~ClassYSound();  // Close
  ClassYSound(const ClassYSound&) = delete;
  ClassYSound& operator=(const ClassYSound&) = delete;

  // Without a driver nothing happens; else every channel stops, the driver
  // closes and goes.
  void Close();
  // suspended = 1, also while closed (the driver pauses only while open).
  void Suspend();
  // Nothing while muted; else suspended = 0 (the driver resumes while open).
  void Resume();
  // Fades and the driver's update, while open.
  void Update(uint32_t elapsed);

  void* driver;  // null: none
  uint8_t open;
  uint8_t suspended;
  uint8_t muted;
};
