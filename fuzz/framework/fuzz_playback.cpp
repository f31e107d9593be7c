// Playback of an arbitrary recording: the framework must refuse a header
// that does not fit, replay what it can through the live input path, stop at
// the end, at a record cut short and at an unknown type, and never read past
// the recording or write into it.
#include <vector>

#include "framework/yarvframe.h"
#include "platform/host.h"

namespace {

// Drains what the replay gave the input module every frame, as an
// application would.
class Drain : public ClassYarv {
 public:
  int OnNextFrame(ClassYDisplay*, uint32_t) override {
    Y_INPUTEVENT e;
    while (input.GetKeyEvent(&e) || input.GetClickEvent(&e)) {
    }
    input.GetWheelScroll();
    return 0;
  }
};

}  // namespace

// The framework's process entry wants an application factory; this target makes none.
ClassYarv* YarvMain(YARVSTARTUP*) { return nullptr; }

// The elapsed time of the last frames: each covers the longest recorded frame.
constexpr uint32_t kLongest = 65535;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    ycHostClockSetVirtual(true, 0);  // the frame limiter's waits cost nothing
    return true;
  }();
  (void)once;
  // The bytes on their own, so that reading past them is caught.
  const std::vector<uint8_t> recording(data, data + size);
  Drain app;
  app.InitConfig();
  app.frameworkConfig.connections = 0;
  app.frameworkConfig.maxFps = 0;
  app.frameworkConfig.idleSleep = 0;
  app.frameworkConfig.flags |= 0x01;  // no display to flip
  app.frameworkConfig.keyFastForward = 13;
  app.frameworkConfig.keySlowMotion = 14;
  app.input.GetButtonList(&app.buttonList);
  app.input.SetDefaultMappings();
  app.vtimer.Reset();
  app.status = YARV_RUNNING;
  if (app.PlayRecording(recording.data(), static_cast<uint32_t>(size)) == 0) return 0;
  for (int pass = 0; pass < 8 && app.playback != nullptr; ++pass) app.MainLoop();
  // Every call replays a record or ends playback.
  for (size_t turn = 0; turn <= size && app.playback != nullptr; ++turn) app.PlayRecordingLoop(kLongest);
  if (app.playback != nullptr) __builtin_trap();
  return 0;
}
