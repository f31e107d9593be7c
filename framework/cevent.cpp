// The instance object's own functions (the display's two, ycInstGetWindow
// and ycInstGetWindowRect, are the platform layer's: platform/cinstance.cpp).
#include "framework/cevent.h"

#include <new>

#include "foundation/ymod_std.h"
#include "platform/cwindow.h"

namespace {

// A null source empties the text. Otherwise StrCpy's capacity rule keeps at most units - 1 units
// plus the terminator, for example 127 for an error message.
void CopyBounded(char16_t* dst, const char16_t* src, uint32_t units) {
  if (src == nullptr)
    dst[0] = 0;
  else
    ClassYStd::StrCpy(dst, src, static_cast<int32_t>(units));
}

}  // namespace

YC_INSTANCEOBJ* ycInstCreate(int32_t& error, int) {
  error = 0;
  // The nothrow form returns null instead of throwing on failure; error stays 0 either way.
  auto* instance = new (std::nothrow) YC_INSTANCEOBJ();  // every field 0, both texts empty
  return instance;
}

// Deleting null does nothing, so this accepts the null that ycInstCreate can return.
void ycInstDelete(YC_INSTANCEOBJ* instance) { delete instance; }

void ycInstExit(YC_INSTANCEOBJ* instance) {
  // A null instance is ignored here and in the setters below.
  if (instance != nullptr) instance->running = 0;
}

bool ycInstSetGlobal(YC_INSTANCEOBJ* instance, uintptr_t value, uint32_t index) {
  // The instance has 16 global slots, indices 0 to 15.
  if (instance == nullptr || index > 15) return false;
  instance->globals[index] = value;
  return true;
}

uintptr_t ycInstGetGlobal(YC_INSTANCEOBJ* instance, uint32_t index) {
  // An index out of range or a null instance reads as 0, which looks the same as a stored 0.
  return instance != nullptr && index <= 15 ? instance->globals[index] : 0;
}

void ycInstSetReturnvalue(YC_INSTANCEOBJ* instance, int32_t value) {
  if (instance != nullptr) instance->returnValue = value;
}

void ycInstGetCommandline(YC_INSTANCEOBJ* instance, char16_t* out) {
  if (instance != nullptr && out != nullptr) CopyBounded(out, instance->commandLine, YC_COMMANDLINE);
}

void ycInstSetCommandline(YC_INSTANCEOBJ* instance, const char16_t* text) {
  if (instance != nullptr) CopyBounded(instance->commandLine, text, YC_COMMANDLINE);
}

void ycInstSetErrorMessage(YC_INSTANCEOBJ* instance, const char16_t* text) {
  if (instance != nullptr) CopyBounded(instance->errorMessage, text, YC_ERRORMESSAGE);
}

void ycInstSustainBacklight(YC_INSTANCEOBJ* instance, bool on) {
  // The console's backlight stays on by itself: the request is only kept.
  if (instance != nullptr && instance->backlight != static_cast<uint8_t>(on)) instance->backlight = on;
}

void ycInstMinimize(YC_INSTANCEOBJ*) { ycWinMinimize(); }

uint32_t ycInstNativeCallback(YC_INSTANCEOBJ*) { return 0; }
uint32_t ycInstEventFromButton(YC_INSTANCEOBJ*) { return 0; }
void ycInstAdjustWindow(YC_INSTANCEOBJ*) {}
void ycInstDestroyWindow(YC_INSTANCEOBJ*) {}
void ycInstStatusMsg(YC_INSTANCEOBJ*, const char16_t*) {}
void yciHandleKeyClick(YC_INSTANCEOBJ*) {}
void yciHandleKeyLock(YC_INSTANCEOBJ*) {}

// Fills a four-int array in left, top, right, bottom order, the same order as SetRect's fields.
void yciInstSetRect(int32_t* rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (rect == nullptr) return;
  rect[0] = left;
  rect[1] = top;
  rect[2] = right;
  rect[3] = bottom;
}
