// The host's window front: an optional back end that shows the host panel in
// a desktop window and reads the PC keyboard (cwindow_sdl.cpp, in programs
// that link SDL2). cwindow_host.cpp is its only caller, once a pass.
#pragma once
#include <cstdint>

struct YC_WINDOWFRONT {
  // A window of the panel's size times scale; false when no display can be had.
  bool (*open)(uint32_t width, uint32_t height, uint32_t scale, const char* caption);
  void (*close)();
  // Handles the window's events. keys: the keypad keys held now, bit k - 1
  // for key code k. Answers YC_PASS_LAST when the window was closed,
  // YC_PASS_RESTORED when it came back from being minimised.
  uint32_t (*poll)(uint32_t& keys);
  // Shows the panel: rows of pitch bytes, 8, 16 (5:6:5), 24 or 32 bits a pixel.
  void (*present)(const unsigned char* pixels, uint32_t width, uint32_t height, uint32_t pitch, uint32_t bits);
  void (*minimize)();
};

// Set by the front's own file when the program links it; null: headless only.
void ycHostSetWindowFront(const YC_WINDOWFRONT* front);
