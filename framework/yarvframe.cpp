// ClassYarv: construction, destruction, the default callbacks and the small
// services. Start-up is yarvframe_start.cpp, the status and main loop
// yarvframe_loop.cpp, the running events yarvframe_events.cpp.
#include "framework/yarvframe.h"

#include <new>

#include "foundation/ymod_std.h"
#include "framework/cevent.h"
#include "framework/ymod_connect.h"

const char kYarvBadRotation[] = "Unknown display rotation";
const char kYarvLowFps[] = "FPS can't be locked below 5";
const char kYarvNoWindow[] = "Can't create window";
const char kYarvNoDisplayDevice[] = "Couldn't open the display device";
const char kYarvDisplayRefused[] = "Display couldn't be opened by YARVLIB";
const char kYarvDisplayBadParams[] = "Display has received invalid parameters";

namespace {
// Status texts are widened into this many units, terminator included.
constexpr uint32_t kStatusUnits = 256;
}  // namespace

ClassYarv::ClassYarv()
    : instance(nullptr),
      windowStyle(new (std::nothrow) YC_WINDOWSTYLE()),
      yarvData(),
      windowHandle(0),
      frameworkConfig(),
      displayConfig(),
      tilt(),
      errorText(),
      recordingBuffer(nullptr),
      playback(nullptr),
      playbackTime(0),
      pendingMinimize(0),
      slowMotionHeld(0),
      fastForwardHeld(0),
      recordingActive(false),
      backlightSustained(0),
      measuredFps(0),
      frameCount(0),
      measureTime(0),
      paceTarget(0),
      paceRemainder(0),
      paceClock(0),
      status(YARV_STARTING),
      coreData(),
      buttonList() {
  coreData.frameworkData = &windowHandle;
  coreData.display = &display;
  coreData.sound = &sound;
  coreData.input = &input;
  coreData.vtimer = &vtimer;
  coreData.file = &file;
  coreData.ini = &ini;
  coreData.memory = &memory;
  coreData.math = &math;
  coreData.device = &device;
  coreData.console = &console;
  coreData.frameworkConfig = &frameworkConfig;
  coreData.displayConfig = &displayConfig;
  coreData.yarvData = &yarvData;
  display.application = this;
}

ClassYarv::~ClassYarv() {
  delete windowStyle;
  windowStyle = nullptr;
  for (ClassYConnect*& connection : coreData.connect) {
    delete connection;
    connection = nullptr;
  }
  FreeRecording();
  if (backlightSustained) ycInstSustainBacklight(instance, false);
  // The modules go in reverse order of construction: console ... display.
  // The display goes last but frees its surfaces through the memory module,
  // which is gone by then: an application deleted with its display still
  // open (start-up never reached event 19) closes it here first.
  display.Close();
}

int ClassYarv::OnFrameworkConfig(YFRAMEWORKCONFIG*) { return 0; }
int ClassYarv::OnDisplayConfig(YDISPLAYCONFIG*) { return 0; }
int ClassYarv::OnInit(int) { return 0; }
int ClassYarv::OnMinimize() { return 0; }
int ClassYarv::OnRestore() { return 0; }
int ClassYarv::OnPluginLoad(ClassYDisplay*) { return 0; }
int ClassYarv::OnDisplayInit(int, ClassYDisplay*) { return 0; }
int ClassYarv::OnNextFrame(ClassYDisplay*, uint32_t) { return 0; }
void ClassYarv::OnExit(int) {}
void ClassYarv::OnButtonDown(uint32_t, YBUTTONLIST*) {}
void ClassYarv::OnButtonUp(uint32_t, YBUTTONLIST*) {}
void ClassYarv::OnWheel(int32_t) {}
void ClassYarv::OnStylusUp(tagPOINT) {}
void ClassYarv::OnStylusDown(tagPOINT) {}
void ClassYarv::OnStylusDouble(tagPOINT) {}
void ClassYarv::OnStylusMove(tagPOINT) {}
void ClassYarv::OnDeviceTilt(int32_t, int32_t) {}
int ClassYarv::OnNativeEvent(int, int, int, int) { return 0; }
void ClassYarv::OnNetMessage(uint8_t, int32_t, int32_t, int32_t, uint8_t*) {}
void ClassYarv::OnDisplayChange(ClassYDisplay*) {}

void ClassYarv::SetErrorMsg(const char* text) {
  if (text == nullptr) text = "";
  ClassYStd::StrCpy(errorText, text, YARV_ERRORTEXT);
}

void ClassYarv::SetErrorMsg(const char16_t* text) {
  if (text == nullptr) text = u"";
  ClassYStd::StrCpy(errorText, text, YARV_ERRORTEXT);
}

void ClassYarv::SetStatusMsg(const char* text) {
  char16_t wide[kStatusUnits];
  ClassYStd::StrCpy(wide, text != nullptr ? text : "", kStatusUnits);
  ycInstStatusMsg(instance, wide);
}

void ClassYarv::SetStatusMsg(const char16_t* text) { ycInstStatusMsg(instance, text); }

uint32_t ClassYarv::GetWindowHandle() { return ycInstGetWindow(instance); }

uint8_t ClassYarv::GetSoftlabelPosition(uint8_t* second) {
  // One quarter turn moves a code one step along 0, 2, 1, 3.
  static const uint8_t kCycle[4] = {0, 2, 1, 3};
  const uint32_t turns = display.orientation & 3;
  if (second != nullptr) *second = kCycle[(1 + turns) & 3];
  return kCycle[turns];
}

void ClassYarv::StartTiltEmulator(int16_t centreX, int16_t centreY, bool stylus, uint32_t range, bool keys,
                                  uint32_t threshold) {
  // A range of 0 would divide by zero in the stylus mapping, and one above
  // the signed range would turn negative: such a call changes nothing.
  if (range == 0 || range > 0x7FFFFFFFu) return;
  tilt.stylusEmulation = stylus;
  tilt.stylusRange = static_cast<int32_t>(range);
  tilt.centreX = centreX * 32;
  tilt.centreY = centreY * 32;
  tilt.thresholdX = tilt.thresholdY = static_cast<int32_t>(threshold);
  tilt.keyEmulation = keys;
  if (tilt.keyActive == 0) tilt.previousThresholdX = tilt.previousThresholdY = static_cast<int32_t>(threshold);
}
