// The framework class ClassYarv, from which every application derives, and
// the start-up records. The configuration records and the engine component
// block YCD that the lower layers read are foundation/records/yarvrecords.h.
//
// An application is a class derived from ClassYarv that overrides the
// callbacks it needs, and a factory the program links:
//   ClassYarv* YarvMain(YARVSTARTUP* startup);  // new application, or null
// The platform instance (framework/cevent.h) calls the factory on core event
// 16 and drives the object through OnCoreEvent from then on: start-up
// (StartFramework, StartDisplay), one MainLoop a frame, shut-down.
#pragma once
#include <cstdint>

#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_device.h"
#include "foundation/ymod_file.h"
#include "foundation/ymod_ini.h"
#include "foundation/ymod_math.h"
#include "foundation/ymod_memory.h"
#include "foundation/ymod_vtimer.h"
#include "foundation/yrect.h"
#include "framework/ymod_console.h"
#include "framework/ymod_input.h"
#include "framework/ymod_sound.h"
#include "graphics/ymod_dsp.h"
#include "platform/cinstance.h"  // YC_WINDOWSTYLE, YC_INSTANCEOBJ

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

// Tilt emulation: tilt readings turned into direction keys and an emulated
// stylus (OnCoreEvent, code 264).
struct YARVTILT {
  uint8_t stylusEmulation;
  uint8_t keyEmulation;
  uint8_t stylusHeld;
  uint8_t keyActive;  // key emulation ran on the last reading
  int32_t lastX, lastY;  // the last reading, relative to the centre
  int32_t previousThresholdX, previousThresholdY;
  int32_t thresholdX, thresholdY;
  int32_t stylusRange;  // the reading that maps to the border of the stylus area
  int32_t centreX, centreY;  // rest position, raw units (32 per callback unit)
  // The direction keys the emulation holds down: bit 0 left, 1 up, 2 right,
  // 3 down. Releases go out for these keys only.
  uint8_t heldKeys;
};

// Application statuses (ClassYarv::status).
enum : uint8_t {
  YARV_RUNNING = 0,
  YARV_INACTIVE = 1,
  YARV_SUSPENDED = 2,
  YARV_STARTING = 3,
  YARV_CLOSING = 4,
  YARV_ENDED = 255,
};

// Start-up failures (errorText). errorText holds 256 units with the
// terminator: longer texts are cut.
constexpr uint32_t YARV_ERRORTEXT = 256;
extern const char kYarvBadRotation[];        // "Unknown display rotation"
extern const char kYarvLowFps[];             // "FPS can't be locked below 5"
extern const char kYarvNoWindow[];           // "Can't create window"
extern const char kYarvNoDisplayDevice[];    // "Couldn't open the display device"
extern const char kYarvDisplayRefused[];     // "Display couldn't be opened by YARVLIB"
extern const char kYarvDisplayBadParams[];   // "Display has received invalid parameters"

// The framework class. Its 22 virtual slots are the application's callbacks
// and the destructor pair; the display reaches the application through the
// listener's part of them (the destructor pair and OnDisplayChange), which
// therefore come first in the table. Every default does nothing and answers 0.
class ClassYarv : public ClassYDisplayListener {
 public:
  ClassYarv();
  ClassYarv(const ClassYarv&) = delete;
  ClassYarv& operator=(const ClassYarv&) = delete;

  // 0, 1: start-up, after the defaults are set; non-zero ends start-up with
  // that result (no window, no OnExit).
  virtual int OnFrameworkConfig(YFRAMEWORKCONFIG* config);
  virtual int OnDisplayConfig(YDISPLAYCONFIG* config);
  // 2: before the loaders are registered and the display opens; non-zero
  // ends start-up (OnExit follows).
  virtual int OnInit(int param);
  // 3, 4: on entering the suspended status / on coming back from it (or
  // from inactive when that suspends). Results ignored.
  virtual int OnMinimize();
  virtual int OnRestore();
  // 5: after the loaders are registered, before the display opens; non-zero ends start-up.
  virtual int OnPluginLoad(ClassYDisplay* display);
  // 6: after the display opened; non-zero closes it and ends start-up.
  virtual int OnDisplayInit(int param, ClassYDisplay* display);
  // 7: every frame, with the virtual milliseconds since the last. Result ignored.
  virtual int OnNextFrame(ClassYDisplay* display, uint32_t elapsed);
  // 8: on reaching the ended status from closing, before the display and the
  // sound module close; also after a start-up that failed in slot 2, 5 or 6
  // or in opening the display.
  virtual void OnExit(int param);
  // 9-16: input, while running (keys already turned to the display's orientation).
  virtual void OnButtonDown(uint32_t key, YBUTTONLIST* buttons);
  virtual void OnButtonUp(uint32_t key, YBUTTONLIST* buttons);
  virtual void OnWheel(int32_t amount);
  virtual void OnStylusUp(tagPOINT point);
  virtual void OnStylusDown(tagPOINT point);
  virtual void OnStylusDouble(tagPOINT point);
  virtual void OnStylusMove(tagPOINT point);
  virtual void OnDeviceTilt(int32_t x, int32_t y);
  // 17: core event 0 of a platform that sends native events; its result is the event's.
  virtual int OnNativeEvent(int window, int p1, int p2, int p3);
  // 18, 19.
  ~ClassYarv() override;
  // 20: a network message of connection `connection` (ClassYConnect).
  virtual void OnNetMessage(uint8_t connection, int32_t client, int32_t code, int32_t size, uint8_t* data);
  // 21: the display made its buffers anew (orientation or size change).
  void OnDisplayChange(ClassYDisplay* display) override;

  // Core events from the platform instance: 16-19 start and end the
  // application, the others are frames and input. The event's result.
  uint32_t OnCoreEvent(void* instance, int code, int p1, int p2, int p3);
  // Event 16: defaults, slots 0 and 1, checks, connections, the window (the
  // application runs inside it). 0; 2 without a window style; 1 for a failed
  // check or window; else the non-zero result of slot 0 or 1.
  uint32_t StartFramework();
  // Event 18: input, timers, slot 2, loaders, slot 5, display, slot 6, then
  // the button loop. 0 after the loop, else the failure's result.
  uint32_t StartDisplay();
  // The pieces of StartFramework as functions of their own; nothing calls them.
  uint32_t CheckConfig();  // 1 passed, 0 failed (errorText set)
  uint32_t InitConfig();   // the defaults; 0
  void InitVars();

  void SetErrorMsg(const char* text);
  void SetErrorMsg(const char16_t* text);
  // Status texts go to the platform, which shows none on this console.
  void SetStatusMsg(const char* text);
  void SetStatusMsg(const char16_t* text);
  uint32_t GetWindowHandle();
  // Soft-label position codes (0, 2, 1, 3 cycle with the display's turns).
  uint8_t GetSoftlabelPosition(uint8_t* second);
  void StartTiltEmulator(int16_t centreX, int16_t centreY, bool stylus, uint32_t range, bool keys,
                         uint32_t threshold);

  // Status and main loop (yarvframe_loop.cpp).
  void ChangeAppStatus(uint8_t newStatus);
  void MainLoop();
  void LockFPS();
  void CalculateFPS();
  void GetFPS(uint32_t& whole, uint32_t& hundredths) const;
  uint32_t GetFPS() const;
  // Suspends now; the platform is asked to minimise at the next frame. The
  // back ends bring the application back: a key press on the console and
  // headless, restoring the window on the host.
  void Minimize();
  // Ends the button loop after its current pass; shut-down follows.
  void Quit();

  // The log (yarvframe_log.cpp): "log.txt" in the current folder, opened,
  // appended to and closed for every entry, so that a program that stops
  // loses nothing. A log that can be neither opened nor created is skipped.
  static void NewLogFile(const char* unused);  // the log made empty; the argument is not used
  // The text without its terminator, then "\r\n" when newline is set.
  static void Log(const char* text, bool newline);
  // Each unit reduced to its low 8 bits.
  static void Log(const char16_t* text, bool newline);
  static void Log(int32_t value, bool newline);  // in decimal
  // NewLogFile and a first entry in one step that keeps the old log when the
  // entry cannot be written (a full disk): true when "log.txt" now holds
  // just the entry.
  static bool LogAfresh(const char* text, bool newline);
  // The log's name, "log.txt", for a run that claims the names it writes.
  static const char* LogName();

  // Input recording and playback (yarvframe_record.cpp). A recording is a
  // buffer of a 16-byte header (little-endian words: header size, capacity,
  // record bytes, the random seed when recording started) and records of
  // frames and input events (big-endian fields). While recording, every
  // frame and every input event the application gets is appended; a full
  // buffer ends recording. While playing back, the recording's events and
  // frames take the place of the live ones (live input is dropped) until
  // its records are used up.
  //
  // Stops recording and playback and starts recording into a buffer of size
  // bytes (the current one when its capacity is size): 1, or 0 below 17
  // bytes or without memory.
  uint32_t StartRecording(uint32_t size);
  void StopRecording();  // recording and playback off; the buffer stays
  const void* GetRecordingData() const;  // null without a buffer
  uint32_t GetRecordingDataSize() const;  // header and records, 0 without a buffer
  void FreeRecording();  // recording and playback off, the buffer freed
  // Plays size bytes of recording back from the next frame: the random seed
  // becomes the recording's, the input starts afresh. The framework plays a
  // copy: data is never written and may go as soon as this returns. 1; 0
  // (nothing changed) for a header that does not fit in size bytes or no
  // memory for the copy.
  uint32_t PlayRecording(const void* data, uint32_t size);
  // Stands in for the live frame while a recording plays: replays the
  // recorded frames whose time the elapsed milliseconds cover, with the
  // events between them.
  void PlayRecordingLoop(uint32_t elapsed);

  // Members, in order.
  YC_INSTANCEOBJ* instance;
  YC_WINDOWSTYLE* windowStyle;  // owned
  YARVDATA yarvData;
  uint32_t windowHandle;
  YFRAMEWORKCONFIG frameworkConfig;
  YDISPLAYCONFIG displayConfig;
  YARVTILT tilt;
  ClassYDisplay display;
  ClassYSound sound;
  ClassYInput input;
  ClassYMemory memory;
  ClassYVTimer vtimer;
  ClassYFile file;
  ClassYIni ini;
  ClassYMath math;
  ClassYDevice device;
  ClassYConsole console;
  char16_t errorText[YARV_ERRORTEXT];
  uint8_t* recordingBuffer;    // owned
  // Owned: the copy being played back; its capacity word holds the read
  // position (bytes after the header).
  uint8_t* playback;
  uint32_t playbackTime;       // milliseconds not yet replayed
  uint8_t pendingMinimize;
  uint8_t slowMotionHeld;
  uint8_t fastForwardHeld;
  bool recordingActive;
  uint8_t backlightSustained;
  uint32_t measuredFps;   // frames per second x 100
  uint32_t frameCount;    // frames since the last measurement
  uint32_t measureTime;   // real-time ms of the last measurement
  uint32_t paceTarget;    // microseconds: when the next frame is due
  uint32_t paceRemainder; // of the microsecond division, carried
  uint32_t paceClock;     // microseconds of virtual time the limiter has seen
  uint8_t status;
  YCD coreData;
  YBUTTONLIST buttonList;

 private:
  uint32_t OnRunningEvent(int code, int p1, int p2, int p3);
  // Whether a frame runs in full: running, or inactive without suspending.
  bool FramesRun() const;
  void OnKeyEvent(int code, int key);
  void OnStylusEvent(int code, int p1, int32_t x, int32_t y);
  // The live path of each input event from the point where it is turned to
  // the display's orientation on: callbacks, the input module, recording.
  // Playback replays recorded events through these.
  void KeyInput(bool down, uint32_t key);
  void StylusInput(int code, uint8_t button, int32_t x, int32_t y);
  void WheelInput(int32_t amount);
  // Playback: the recorded events before the next recorded frame (at the
  // start of a frame, where live events come), and the end of playback.
  void ReplayRecordedEvents();
  // Appends a record while recording; the record that ends recording (the
  // buffer full) is told to the device back end.
  void AddRecord(uint8_t type, int32_t a, int32_t b, int32_t c);
  void StopPlayback();
  void EndPlayback();
  void OnTiltEvent(int32_t x, int32_t y);
  void OnSystemOrientation(int degrees);
};

// Record types of input recording (yarvframe_record.cpp has the layout).
enum : uint8_t {
  YARV_RECORD_FRAME = 0,      // milliseconds below 256
  YARV_RECORD_FRAME16 = 1,    // milliseconds, 16 bits
  YARV_RECORD_KEYUP = 2,
  YARV_RECORD_KEYDOWN = 3,
  YARV_RECORD_STYLUSUP = 4,
  YARV_RECORD_STYLUSDOWN = 5,
  YARV_RECORD_STYLUSDOUBLE = 6,
  YARV_RECORD_STYLUSMOVE = 7,
  YARV_RECORD_WHEEL = 8,
  YARV_RECORD_TYPES = 9,
};

// Appends one record to a recording buffer: a frame (a: milliseconds; the
// 16-bit type when they need it), a key up or down (a: key code), a stylus
// up, down or double tap (a, b: position, c: button number), a stylus move
// (a, b), a wheel step (a: amount). A record that does not fit in the
// buffer's capacity is not written and ends recording; other types are
// ignored.
void Yarv_AddRecordEvent(uint8_t* buffer, bool& recording, uint8_t type, int32_t a, int32_t b, int32_t c);

// The log's entries as free functions: the same as ClassYarv::Log.
void _ti_yarvlib_log(const char* text, bool newline);
void _ti_yarvlib_log(const char16_t* text, bool newline);
void _ti_yarvlib_log(int32_t value, bool newline);

// The application factory: defined by the program (the game, the demo, a test).
ClassYarv* YarvMain(YARVSTARTUP* startup);
