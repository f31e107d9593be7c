/*
 * Battery reads answer a reading the host sets; any negative reading makes reads fail.
 */
#include "platform/cbattery.h"
#include "platform/host.h"

namespace {
int32_t g_reading = 1000;  // mains power: full
}

void ycHostBattSet(int32_t reading) { g_reading = reading; }

bool ycBattRead(uint16_t& value) {
  if (g_reading < 0) return false;
  value = static_cast<uint16_t>(g_reading);
  return true;
}
