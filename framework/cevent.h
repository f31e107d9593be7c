// The platform instance and the instance functions the display calls.
#pragma once
#include <cstdint>

#include "framework/yarvframe.h"

// One per process, made by main.
struct YC_INSTANCEOBJ {
  int32_t memFile;           // descriptor of "/dev/mem"
  int32_t fbFile;            // descriptor of "/dev/fb0"
  void* registers;           // the mapped register block
  uint32_t window;           // the framebuffer descriptor once the window exists; 0 before
  YC_WINDOWSTYLE windowStyle;
  char16_t commandLine[4096];
  char16_t errorMessage[128];
  uintptr_t globals[16];     // global 0 holds the application object while one exists
  int32_t returnValue;
  uint8_t running;           // 1 while the button loop runs
  uint8_t backlight;
};

// The instance's window: on this console the descriptor of "/dev/fb0" opened
// for reading and writing, 0 when no window was created (or no instance).
uint32_t ycInstGetWindow(void* instance);
// Other platforms fill left, top, right and bottom of the window and answer
// non-zero; this one writes nothing and answers 0.
int32_t ycInstGetWindowRect(void* instance, int32_t* rect, bool flag);
