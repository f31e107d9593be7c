// The platform instance: the process entry, the instance object with its
// yc* functions, the core events and their dispatcher, the window creation
// that opens the devices, and the button loop in which the whole program
// runs. Everything above (ClassYarv) is reached only through core events:
//   main -> ycMain: event 16 (GoYarvMain makes the application; StartFramework
//   -> ycInstCreateWindow: event 18 (StartDisplay -> ycInstStartLoop: keys
//   256/257 and one frame event 1 per pass, until ycInstExit; event 20),
//   event 19), event 17 (the return value; the application is deleted),
//   then the hand-over to the menu program.
// Events are handled synchronously and nested. Main thread only.
#pragma once
#include <cstdint>

#include "framework/yarvframe.h"
#include "platform/cinstance.h"  // YC_INSTANCEOBJ, ycEvent, ycInstGetWindow, ycInstGetWindowRect

// Core-event codes (parameters and meaning in ClassYarv::OnCoreEvent).
enum : uint16_t {
  YC_EVENT_NATIVE = 0,
  YC_EVENT_FRAME = 1,
  YC_EVENT_APPID = 2,
  YC_EVENT_TIMER = 3,
  YC_EVENT_START = 16,
  YC_EVENT_EXIT = 17,
  YC_EVENT_WINDOW = 18,
  YC_EVENT_CLOSING = 19,
  YC_EVENT_LOOPENDED = 20,
  YC_EVENT_ORIENTATION = 21,
  YC_EVENT_STATUS = 22,
  YC_EVENT_ACCEPTED = 24,
  YC_EVENT_KEYDOWN = 256,
  YC_EVENT_KEYUP = 257,
  YC_EVENT_CHAR = 258,
  YC_EVENT_STYLUSUP = 259,
  YC_EVENT_STYLUSDOWN = 260,
  YC_EVENT_STYLUSDOUBLE = 261,
  YC_EVENT_STYLUSMOVE = 262,
  YC_EVENT_WHEEL = 263,
  YC_EVENT_TILT = 264,
};

// The application id answered to event 2.
constexpr uint32_t YarvGetUIDNr = 0x10202C78;

// The units of the instance's texts, terminator included: longer texts are cut.
constexpr uint32_t YC_COMMANDLINE = 4096;
constexpr uint32_t YC_ERRORMESSAGE = 128;

// The process: makes the instance, joins the arguments (after the device
// back end took its own, ycWinArguments) with blanks into the command line,
// sends events 16 and 17, deletes the instance and hands over to the menu
// program. Answers the application's return value when the hand-over comes
// back (always on the host).
int ycMain(int argc, char** argv);

// Dispatches one core event: code 2 answers the application id, 16 creates
// the application (GoYarvMain) and starts it, every other code goes to the
// application object in global 0 (17 then deletes it). The event's result.
uint32_t ycOnEvent(YC_INSTANCEOBJ* instance, ycEvent* event);
// Builds the start-up record, calls the factory YarvMain and copies the
// record into the new application's YARVDATA. The application or null;
// result gets the factory's result.
ClassYarv* GoYarvMain(YC_INSTANCEOBJ* instance, uint32_t param, int32_t* result);
void CollectYarvCoreData(YC_INSTANCEOBJ* instance, YARVDATA* data, YARVSTARTUP* startup);

// Opens the devices, maps the register block and sends event 18 (the
// application runs inside it) and then 19. 0; 3 when "/dev/fb0" or "/dev/mem"
// does not open or the block does not map (nothing is left open).
uint32_t ycInstCreateWindow(YC_INSTANCEOBJ* instance, YC_WINDOWSTYLE* style);
// The button loop: per pass the keypad registers, an event 256/257 for every
// key that changed (rising key codes) and a frame event 1, until ycInstExit;
// then event 20. Answers 0.
uint32_t ycInstStartLoop(YC_INSTANCEOBJ* instance);

// An instance as ycMain makes it, or null; error 0. ycInstDelete frees it.
YC_INSTANCEOBJ* ycInstCreate(int32_t& error, int unused);
void ycInstDelete(YC_INSTANCEOBJ* instance);
void ycInstExit(YC_INSTANCEOBJ* instance);  // the button loop ends after its pass
bool ycInstSetGlobal(YC_INSTANCEOBJ* instance, uintptr_t value, uint32_t index);  // false above 15
uintptr_t ycInstGetGlobal(YC_INSTANCEOBJ* instance, uint32_t index);             // 0 above 15
void ycInstSetReturnvalue(YC_INSTANCEOBJ* instance, int32_t value);
// out needs YC_COMMANDLINE units.
void ycInstGetCommandline(YC_INSTANCEOBJ* instance, char16_t* out);
void ycInstSetCommandline(YC_INSTANCEOBJ* instance, const char16_t* text);
void ycInstSetErrorMessage(YC_INSTANCEOBJ* instance, const char16_t* text);
void ycInstSustainBacklight(YC_INSTANCEOBJ* instance, bool on);
// The application asked to be minimised: the back end may hide its window.
void ycInstMinimize(YC_INSTANCEOBJ* instance);
// Calls of other platforms that do nothing (or answer 0) here.
uint32_t ycInstNativeCallback(YC_INSTANCEOBJ* instance);
uint32_t ycInstEventFromButton(YC_INSTANCEOBJ* instance);
void ycInstAdjustWindow(YC_INSTANCEOBJ* instance);
void ycInstDestroyWindow(YC_INSTANCEOBJ* instance);
void ycInstStatusMsg(YC_INSTANCEOBJ* instance, const char16_t* text);
void yciHandleKeyClick(YC_INSTANCEOBJ* instance);
void yciHandleKeyLock(YC_INSTANCEOBJ* instance);
void yciInstSetRect(int32_t* rect, int32_t left, int32_t top, int32_t right, int32_t bottom);
