// ClassYarv: start-up and shut-down in answer to the core events 16-19.
#include <new>

#include "foundation/ymod_std.h"
#include "framework/cevent.h"
#include "framework/ymod_connect.h"
#include "graphics/yarvgl.h"
#include "loaders/yldr_register.h"
#include "platform/cfile.h"
#include "platform/cwindow.h"

// Compilation fails if the field cannot hold a whole platform path, so the copy at the window
// event loses nothing.
static_assert(sizeof(YARVDATA::wideText) / sizeof(char16_t) >= YC_MAXPATH, "the program's folder fits");

namespace {

// MainLoop applies the same cap of 16 when it polls.
constexpr uint32_t kMaxConnections = 16;

// The tilt emulation's defaults: stylus on, range 7000, centre (0, 675) in
// callback units (21600 raw), keys off, thresholds 3000.
constexpr int16_t kTiltCentreY = 675;
constexpr uint32_t kTiltRange = 7000;
constexpr uint32_t kTiltThreshold = 3000;

// Values above 7 never arrive here, because CheckConfig rejects them first; 6 and 7 map to 0, 4 to
// 1, 5 to 2, and 0 to 3 all map to 3.
uint8_t StyleOrientation(uint8_t orientation) {
  switch (orientation) {
    case 6: case 7: return 0;
    case 4: return 1;
    case 5: return 2;
    default: return 3;
  }
}

}  // namespace

// START must store the instance before StartFramework uses it. A nonzero result from StartDisplay
// exits the instance, yet these cases still return 1.
uint32_t ClassYarv::OnCoreEvent(void* platformInstance, int code, int p1, int p2, int p3) {
  switch (code) {
    case YC_EVENT_START:
      instance = static_cast<YC_INSTANCEOBJ*>(platformInstance);
      StartFramework();
      return 1;
    case YC_EVENT_EXIT:
      ycInstSetReturnvalue(static_cast<YC_INSTANCEOBJ*>(platformInstance), static_cast<int32_t>(yarvData.result));
      return 1;
    case YC_EVENT_WINDOW: {
      windowHandle = ycInstGetWindow(instance);
      // The platform's path buffer is a whole path long; the copy keeps to the field.
      char16_t folder[YC_MAXPATH];
      ycFGetBinaryPath(folder);
      ClassYStd::StrCpy(yarvData.wideText, folder, sizeof yarvData.wideText / sizeof(char16_t));
      if (StartDisplay() != 0) ycInstExit(instance);
      return 1;
    }
    case YC_EVENT_CLOSING:
      // ENDED runs OnExit and closes the display and sound only if the status is CLOSING by then.
      ChangeAppStatus(YARV_CLOSING);
      ChangeAppStatus(YARV_ENDED);
      return 1;
    default:
      return OnRunningEvent(code, p1, p2, p3);
  }
}

// The structures are zeroed first so that every field not set here is 0. The application's
// OnFrameworkConfig and OnDisplayConfig may then override any of these defaults.
uint32_t ClassYarv::InitConfig() {
  frameworkConfig = YFRAMEWORKCONFIG{};
  frameworkConfig.maxFps = 60;
  frameworkConfig.connections = 1;
  frameworkConfig.idleSleep = 1;
  frameworkConfig.minimizeOnInactive = 1;
  frameworkConfig.suspendOnInactive = 1;
  frameworkConfig.sustainBacklight = 1;
  frameworkConfig.windowOption1 = 1;
  displayConfig = YDISPLAYCONFIG{};
  ClassYStd::StrCpy(displayConfig.caption, "YARVLIB Application", sizeof displayConfig.caption / sizeof(char16_t));
  displayConfig.width = 240;
  displayConfig.height = 320;
  displayConfig.displayType = 32;
  displayConfig.bufferType = 32;
  displayConfig.surfaceMemory = 1;
  displayConfig.fullScreen = 1;
  displayConfig.nativeBlit = 1;
  displayConfig.windowOption = 1;
  displayConfig.rotateSurfaces = 1;
  return 0;
}

void ClassYarv::InitVars() {
  windowHandle = 0;
  measuredFps = frameCount = measureTime = 0;
  paceTarget = paceRemainder = paceClock = 0;
  // STARTING is accepted from any status, so a restart always begins here.
  ChangeAppStatus(YARV_STARTING);
  pendingMinimize = 0;
  slowMotionHeld = fastForwardHeld = 0;
  recordingActive = false;
  tilt = YARVTILT{};
}

uint32_t ClassYarv::CheckConfig() {
  if (displayConfig.orientation > 7) {
    SetErrorMsg(kYarvBadRotation);
    return 0;
  }
  // A maxFps of 0 means unlimited pacing in LockFPS; 1 to 4 are rejected, and 5 or more are
  // accepted.
  if (frameworkConfig.maxFps >= 1 && frameworkConfig.maxFps <= 4) {
    SetErrorMsg(kYarvLowFps);
    return 0;
  }
  if (YarvGL_Use()) {
    displayConfig.windowParam[2] = 0;
    displayConfig.windowOption = 0;
  }
  return 1;
}

// Returns 0 on success, 2 without a window style, 1 for a rejected configuration or a failed
// window, or the application's own nonzero result. Defaults come first, then the application's
// changes, then the check, and only after that the style, connections and window.
uint32_t ClassYarv::StartFramework() {
  if (windowStyle == nullptr) return 2;
  InitConfig();
  InitVars();
  int result = OnFrameworkConfig(&frameworkConfig);
  if (result != 0) return static_cast<uint32_t>(result);
  result = OnDisplayConfig(&displayConfig);
  if (result != 0) return static_cast<uint32_t>(result);
  if (CheckConfig() == 0) return 1;
  console.LinkInstance(instance, static_cast<int>(yarvData.param));

  YC_WINDOWSTYLE& style = *windowStyle;
  style = YC_WINDOWSTYLE{};
  for (int i = 0; i < 3; ++i) style.param[i] = displayConfig.windowParam[i];
  // The caption is cut to the style's 64 units; the configured one need not
  // be terminated within its 256.
  char16_t caption[sizeof displayConfig.caption / sizeof(char16_t) + 1];
  uint32_t n = 0;
  for (; n + 1 < sizeof caption / sizeof caption[0] && displayConfig.caption[n] != 0; ++n)
    caption[n] = displayConfig.caption[n];
  caption[n] = 0;
  ClassYStd::StrCpy(style.caption, caption, sizeof style.caption / sizeof(char16_t));
  style.width = displayConfig.width;
  style.height = displayConfig.height;
  style.mode = displayConfig.fullScreen ? 2 : 1;
  style.orientation = StyleOrientation(displayConfig.orientation);
  style.option1 = frameworkConfig.windowOption1;
  style.option2 = frameworkConfig.windowOption2;

  if (frameworkConfig.connections != 0) {
    if (frameworkConfig.connections > kMaxConnections) frameworkConfig.connections = kMaxConnections;
    for (uint32_t i = 0; i < frameworkConfig.connections; ++i) {
      // Any connection from an earlier start is deleted first. With nothrow, a failed allocation
      // leaves a null slot, and MainLoop skips null slots.
      delete coreData.connect[i];
      coreData.connect[i] = new (std::nothrow) ClassYConnect();
      if (coreData.connect[i] != nullptr) coreData.connect[i]->SetConnectID(static_cast<uint8_t>(i));
    }
  }

  // Results 0 and 1 count as created; 2 and above fail.
  if (ycInstCreateWindow(instance, windowStyle) >= 2) {
    SetErrorMsg(kYarvNoWindow);
    return 1;
  }
  return 0;
}

// The order matters. The seed and any playback or recording are set before OnInit, so the
// application's first random number and first input already belong to them. Loaders are registered
// before OnPluginLoad, and a failed OnDisplayInit closes the display it opened.
uint32_t ClassYarv::StartDisplay() {
  input.GetButtonList(&buttonList);
  input.SetDefaultMappings();
  vtimer.Reset();
  vtimer.SetSpeed(1000);
  math.Init();
  // A run that asked for a fixed seed gets it once the clock's seed is in.
  uint32_t seed = 0;
  // A fixed seed replaces the one math.Init chose; a playback started just below replaces it again
  // with the recording's seed.
  if (ycWinFixedSeed(seed)) math.SetRandSeed(seed);
  // A recording asked for by the back end starts before the application
  // draws its first random number or gets its first input.
  const uint8_t* recorded = nullptr;
  uint32_t recordedSize = 0, capacity = 0;
  // A playback takes precedence over a recording request.
  if (ycWinPlayback(recorded, recordedSize))
    PlayRecording(recorded, recordedSize);
  else if (ycWinRecordRequested(capacity))
    StartRecording(capacity);

  int result = OnInit(static_cast<int>(yarvData.param));
  if (result != 0) return static_cast<uint32_t>(result);
  RegisterDisplayLoaders(&display);
  result = OnPluginLoad(&display);
  if (result != 0) return static_cast<uint32_t>(result);
  // Results 2 and above 4 set no message but still fail the start.
  const uint32_t opened = display.Open(instance, windowStyle, &coreData);
  switch (opened) {
    case 0: break;
    case 1: SetErrorMsg(kYarvNoDisplayDevice); break;
    case 3: SetErrorMsg(kYarvDisplayRefused); break;
    case 4: SetErrorMsg(kYarvDisplayBadParams); break;
    default: break;
  }
  if (opened != 0) return opened;
  result = OnDisplayInit(static_cast<int>(yarvData.param), &display);
  if (result != 0) {
    display.Close();
    return static_cast<uint32_t>(result);
  }
  SetStatusMsg("Running YARVLIB...");
  ChangeAppStatus(YARV_RUNNING);
  // Unless flags has 0x20 set, the tilt emulator starts with stylus emulation on and key emulation
  // off.
  if (!(frameworkConfig.flags & 0x20)) StartTiltEmulator(0, kTiltCentreY, true, kTiltRange, false, kTiltThreshold);
  ycInstStartLoop(instance);
  // The recording is handed to the back end only after ycInstStartLoop returns.
  if (ycWinRecordRequested(capacity)) ycWinRecordingDone(GetRecordingData(), GetRecordingDataSize());
  return 0;
}
