// A process of the framework run inside a test: the factory YarvMain (each
// framework test program links framework_rig.cpp) makes whatever application
// the test names, and RunProcess sends the events main sends. LogApp records
// every callback it gets, in order, as text.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/cevent.h"
#include "platform/cclock.h"
#include "platform/host.h"

// What YarvMain answers; null answers null.
extern std::function<ClassYarv*(YARVSTARTUP*)> g_makeApp;

// Events 16 and 17 on a new instance, as ycMain sends them after taking the
// arguments; answers the instance's return value. The host runner keeps the
// settings the test gave it (ycHostRun*).
int RunProcess();

// The program's own way in: ycMain with the arguments after the program's
// name (options for the runner, the rest for the application).
int RunMain(std::vector<std::string> args);

// A headless run on the virtual clock from 0 with no script, dumps or limit,
// a default panel and no injected failures.
void ResetHost();

class LogApp : public ClassYarv {
 public:
  explicit LogApp(std::vector<std::string>* log) : log_(log) {}
  ~LogApp() override {
    if (onDestroy) onDestroy(*this);
    Add("~");
  }

  int OnFrameworkConfig(YFRAMEWORKCONFIG* c) override;
  int OnDisplayConfig(YDISPLAYCONFIG* c) override;
  int OnInit(int param) override;
  int OnMinimize() override;
  int OnRestore() override;
  int OnPluginLoad(ClassYDisplay* d) override;
  int OnDisplayInit(int param, ClassYDisplay* d) override;
  int OnNextFrame(ClassYDisplay* d, uint32_t elapsed) override;
  void OnExit(int param) override;
  void OnButtonDown(uint32_t key, YBUTTONLIST* b) override;
  void OnButtonUp(uint32_t key, YBUTTONLIST* b) override;
  void OnWheel(int32_t amount) override;
  void OnStylusUp(tagPOINT p) override;
  void OnStylusDown(tagPOINT p) override;
  void OnStylusDouble(tagPOINT p) override;
  void OnStylusMove(tagPOINT p) override;
  void OnDeviceTilt(int32_t x, int32_t y) override;
  int OnNativeEvent(int window, int p1, int p2, int p3) override;
  void OnNetMessage(uint8_t connection, int32_t client, int32_t code, int32_t size, uint8_t* data) override;
  void OnDisplayChange(ClassYDisplay* d) override;

  // Results the callbacks answer, by name ("OnInit" ...); 0 when not named.
  std::function<int(const std::string&)> answer;
  // Changes the records in OnFrameworkConfig / OnDisplayConfig.
  std::function<void(YFRAMEWORKCONFIG*)> changeFramework;
  std::function<void(YDISPLAYCONFIG*)> changeDisplay;
  // Runs in OnNextFrame after it was logged (frame counts from 1).
  std::function<void(LogApp&, uint32_t frame)> onFrame;
  // Runs first in the destructor: what a test wants to keep of the object.
  std::function<void(LogApp&)> onDestroy;
  // Log key callbacks ("down 5", "up 13"); off: only their count.
  bool logKeys = true;
  uint32_t frames = 0;
  uint32_t keyEvents = 0;
  std::vector<uint32_t> elapsed;

 private:
  void Add(const std::string& entry) {
    if (log_ != nullptr) log_->push_back(entry);
  }
  int Answer(const std::string& name) { return answer ? answer(name) : 0; }
  std::vector<std::string>* log_;
};
