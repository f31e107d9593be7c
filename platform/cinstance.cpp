/*
 * Answers the display's window queries from the instance that main made.
 */
#include "platform/cinstance.h"

uint32_t ycInstGetWindow(void* instance) {
  return instance != nullptr ? static_cast<YC_INSTANCEOBJ*>(instance)->window : 0;
}

int32_t ycInstGetWindowRect(void*, int32_t*, bool) { return 0; }
