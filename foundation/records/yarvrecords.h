// The framework's configuration records and the engine component block YCD:
// plain data that the framework fills at start-up and the display, the
// surfaces and the 3D models read. They sit below every layer that reads
// them; the framework class itself is framework/yarvframe.h.
#pragma once
#include <cstdint>

class ClassYDisplay;
class ClassYSound;
class ClassYInput;
class ClassYMemory;
class ClassYVTimer;
class ClassYFile;
class ClassYIni;
class ClassYMath;
class ClassYDevice;
class ClassYConsole;
class ClassYConnect;
struct YARVDATA;

// Framework configuration, changed by the application's OnFrameworkConfig.
struct YFRAMEWORKCONFIG {
  uint32_t keyFastForward;  // key code that runs the virtual timer fast while held; 0 none
  uint32_t keySlowMotion;   // key code that runs it slowly while held; 0 none
  uint32_t maxFps;          // frame-rate cap; 0 no cap
  // 0x01 the main loop does not flip; 0x04 Flip waits for the vertical sync;
  // 0x08 no internal font; 0x10 copy the screen into the buffer after Open;
  // 0x20 no tilt-emulation defaults.
  uint32_t flags;
  uint8_t connections;
  uint8_t idleSleep;
  uint8_t minimizeOnInactive;
  uint8_t spare1;
  uint8_t suspendOnInactive;
  uint8_t sustainBacklight;
  uint8_t spare2;
  uint8_t windowOption1;
  uint8_t windowOption2;
};

// Display configuration, changed by the application's OnDisplayConfig.
struct YDISPLAYCONFIG {
  char16_t caption[256];
  uint32_t windowParam[3];
  uint32_t width;  // requested logical size
  uint32_t height;
  uint32_t spare1;
  uint32_t spare2;
  uint8_t displayType;    // video type of the display; 32 the default
  uint8_t bufferType;     // video type of the drawing buffer; 32 the same as the display
  uint8_t orientation;    // 0-3 quarter turns, 4 portrait, 5 landscape, 6 and 7 the system's
  uint8_t spare3;
  uint8_t surfaceMemory;  // low 4 bits: memory type of surfaces whose flags name none
  uint8_t fullScreen;
  uint8_t spare4;
  uint8_t nativeBlit;     // platform blits allowed when a blit does not say
  uint8_t windowOption;
  uint8_t spare5;
  uint8_t rotateSurfaces;  // surfaces keep the display memory's orientation
};

// Engine component block: every display, surface and 3D model reaches the
// engine's modules and the two configuration records through it.
struct YCD {
  uint32_t* frameworkData;
  ClassYDisplay* display;
  ClassYSound* sound;
  ClassYInput* input;
  ClassYVTimer* vtimer;
  ClassYFile* file;
  ClassYIni* ini;
  ClassYMemory* memory;
  ClassYMath* math;
  ClassYDevice* device;
  ClassYConsole* console;
  ClassYConnect* connect[16];
  YFRAMEWORKCONFIG* frameworkConfig;
  YDISPLAYCONFIG* displayConfig;
  YARVDATA* yarvData;
};

// What the display calls on the application it belongs to
// (ClassYDisplay.application). The framework class ClassYarv derives from it,
// so the display reaches the application without knowing the framework.
class ClassYDisplayListener {
 public:
  virtual ~ClassYDisplayListener() = default;
  // After an orientation or size change re-created the display's buffers.
  virtual void OnDisplayChange(ClassYDisplay* display) = 0;
};
