// The platform instance: one per process, made by main and handed to the
// framework and the display. The display only asks it for its window; the
// instance functions that open the devices and run the button loop send core
// events to the framework and live with its dispatcher (framework/cevent.h).
#pragma once
#include <cstdint>

// Window style handed to the window creation.
struct YC_WINDOWSTYLE {
  uint32_t param[3];
  char16_t caption[64];
  uint32_t width;
  uint32_t height;
  uint8_t mode;         // 2 full screen, 1 window
  uint8_t orientation;  // 0 for 6/7, 1 for 4, 2 for 5, 3 for 0-3
  uint8_t reserved1;
  uint8_t reserved2;
  uint8_t option1;
  uint8_t option2;
  uint8_t reserved3;
};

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

// The core-event record, built on the sender's stack.
struct ycEvent {
  uint16_t type;  // the core-event code
  uint32_t param1;
  uint32_t param2;
  uint32_t param3;
};

// The instance's window: on this console the descriptor of "/dev/fb0" opened
// for reading and writing, 0 when no window was created (or no instance).
uint32_t ycInstGetWindow(void* instance);
// Other platforms fill left, top, right and bottom of the window and answer
// non-zero; this one writes nothing and answers 0.
int32_t ycInstGetWindowRect(void* instance, int32_t* rect, bool flag);
