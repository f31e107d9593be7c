#include "framework_rig.h"

std::function<ClassYarv*(YARVSTARTUP*)> g_makeApp;

ClassYarv* YarvMain(YARVSTARTUP* startup) { return g_makeApp ? g_makeApp(startup) : nullptr; }

int RunProcess() {
  int32_t error = 0;
  YC_INSTANCEOBJ* instance = ycInstCreate(error, 0);
  if (instance == nullptr) return -1;
  ycEvent event{YC_EVENT_START, 0, 0, 0};
  ycOnEvent(instance, &event);
  event.type = YC_EVENT_EXIT;
  ycOnEvent(instance, &event);
  const int result = instance->returnValue;
  ycInstDelete(instance);
  return result;
}

int RunMain(std::vector<std::string> args) {
  args.insert(args.begin(), "vostrel");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  return ycMain(static_cast<int>(args.size()), argv.data());
}

void ResetHost() {
  ycHostRunReset();
  ycHostDspReset();
}

int LogApp::OnFrameworkConfig(YFRAMEWORKCONFIG* c) {
  Add("OnFrameworkConfig");
  if (changeFramework) changeFramework(c);
  return Answer("OnFrameworkConfig");
}

int LogApp::OnDisplayConfig(YDISPLAYCONFIG* c) {
  Add("OnDisplayConfig");
  c->width = 320;
  c->height = 240;
  if (changeDisplay) changeDisplay(c);
  return Answer("OnDisplayConfig");
}

int LogApp::OnInit(int) {
  Add("OnInit");
  return Answer("OnInit");
}

int LogApp::OnMinimize() {
  Add("OnMinimize");
  return Answer("OnMinimize");
}

int LogApp::OnRestore() {
  Add("OnRestore");
  return Answer("OnRestore");
}

int LogApp::OnPluginLoad(ClassYDisplay*) {
  Add("OnPluginLoad");
  return Answer("OnPluginLoad");
}

int LogApp::OnDisplayInit(int, ClassYDisplay*) {
  Add("OnDisplayInit");
  return Answer("OnDisplayInit");
}

int LogApp::OnNextFrame(ClassYDisplay*, uint32_t ms) {
  Add("OnNextFrame");
  elapsed.push_back(ms);
  ++frames;
  if (onFrame) onFrame(*this, frames);
  return Answer("OnNextFrame");
}

void LogApp::OnExit(int) { Add("OnExit"); }

void LogApp::OnButtonDown(uint32_t key, YBUTTONLIST*) {
  ++keyEvents;
  if (logKeys) Add("down " + std::to_string(key));
}

void LogApp::OnButtonUp(uint32_t key, YBUTTONLIST*) {
  ++keyEvents;
  if (logKeys) Add("up " + std::to_string(key));
}

void LogApp::OnWheel(int32_t amount) { Add("OnWheel " + std::to_string(amount)); }

namespace {
std::string Point(tagPOINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
}  // namespace

void LogApp::OnStylusUp(tagPOINT p) { Add("OnStylusUp " + Point(p)); }
void LogApp::OnStylusDown(tagPOINT p) { Add("OnStylusDown " + Point(p)); }
void LogApp::OnStylusDouble(tagPOINT p) { Add("OnStylusDouble " + Point(p)); }
void LogApp::OnStylusMove(tagPOINT p) { Add("OnStylusMove " + Point(p)); }

void LogApp::OnDeviceTilt(int32_t x, int32_t y) {
  Add("OnDeviceTilt " + std::to_string(x) + "," + std::to_string(y));
}

int LogApp::OnNativeEvent(int window, int p1, int p2, int p3) {
  Add("OnNativeEvent " + std::to_string(p1) + "," + std::to_string(p2) + "," + std::to_string(p3));
  return Answer("OnNativeEvent");
}

void LogApp::OnNetMessage(uint8_t, int32_t, int32_t, int32_t, uint8_t*) { Add("OnNetMessage"); }

void LogApp::OnDisplayChange(ClassYDisplay*) { Add("OnDisplayChange"); }
