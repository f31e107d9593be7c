// The framework's configuration records, the engine component block YCD and
// the application base class ClassYarv: the records the display and the
// surfaces read. The framework fills them at start-up; here they are plain
// data, laid out field by field as the framework keeps them.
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

// Start-up record handed to the application factory.
struct YARVSTARTUP {
  uint32_t param;
  char commandLine[4096];
  uint32_t result;
};

// The application's start data inside ClassYarv.
struct YARVDATA {
  uint32_t param;
  char16_t wideText[512];
  char commandLine[4096];
  uint32_t result;
  uint32_t reserved1;
  uint32_t reserved2;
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

// Application base class. The display holds the application in
// ClassYDisplay.application and tells it when the display's buffers were made
// anew; the application's other callbacks belong to the framework.
class ClassYarv {
 public:
  virtual ~ClassYarv();
  // Called by the display after an orientation or size change re-created its
  // buffers. Does nothing here.
  virtual void OnDisplayChange(ClassYDisplay* display);
};
