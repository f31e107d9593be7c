#include "foundation/ymod_device.h"

#include <ctime>

#include "foundation/ymod_std.h"
#include "platform/cbattery.h"

namespace {

const char16_t kModelName[] = u"GP2X F-100";
const char16_t kOSName[] = u"Linux";

struct tm BreakDown(time_t now, bool local) {
  struct tm t{};
  if (local)
    localtime_r(&now, &t);
  else
    gmtime_r(&now, &t);
  return t;
}

}  // namespace

void ClassYDevice::BatteryFromReading(uint16_t reading, uint8_t& level, uint8_t& status) {
  if (reading >= 900) {
    level = 255;
    status = 5;
  } else if (reading >= 600) {
    level = static_cast<uint8_t>((reading * 255u - 153000u) / 300u);
    status = 4;
  } else {
    level = 0;
    status = 4;
  }
}

void ClassYDevice::GetBatteryInfo(uint8_t& level, uint8_t& status) {
  uint16_t reading = 0;
  ycBattRead(reading);
  BatteryFromReading(reading, level, status);
}

uint8_t ClassYDevice::GetBatteryLevel() {
  uint8_t level, status;
  GetBatteryInfo(level, status);
  return level;
}

uint8_t ClassYDevice::GetBatteryStatus() {
  uint8_t level, status;
  GetBatteryInfo(level, status);
  return status;
}

void ClassYDevice::CurrentTime(uint8_t& hour, uint8_t& minute, uint8_t& second, bool local) {
  struct tm t = BreakDown(time(nullptr), local);
  hour = static_cast<uint8_t>(t.tm_hour);
  minute = static_cast<uint8_t>(t.tm_min);
  second = static_cast<uint8_t>(t.tm_sec);
}

void ClassYDevice::CurrentDate(uint32_t& year, uint8_t& month, uint8_t& day, bool local) {
  struct tm t = BreakDown(time(nullptr), local);
  year = static_cast<uint32_t>(t.tm_year + 1900);
  month = static_cast<uint8_t>(t.tm_mon + 1);
  day = static_cast<uint8_t>(t.tm_mday);
}

uint32_t ClassYDevice::TimestampNow(bool local) {
  // One reading, so that date and time belong to the same moment.
  struct tm t = BreakDown(time(nullptr), local);
  Y_DATETIME d;
  d.year = static_cast<uint32_t>(t.tm_year + 1900);
  d.month = static_cast<uint8_t>(t.tm_mon + 1);
  d.day = static_cast<uint8_t>(t.tm_mday);
  d.hour = static_cast<uint8_t>(t.tm_hour);
  d.minute = static_cast<uint8_t>(t.tm_min);
  d.second = static_cast<uint8_t>(t.tm_sec);
  return ClassYStd::DateTimeToTimestamp(&d);
}

int32_t ClassYDevice::LocalTimeOffset() {
  time_t now = time(nullptr);
  struct tm local = BreakDown(now, true);
  return static_cast<int32_t>(local.tm_gmtoff);
}

void ClassYDevice::GetModelName(char16_t* buffer) { ClassYStd::StrCpy(buffer, kModelName, -1); }
void ClassYDevice::GetModelName(char* buffer) { ClassYStd::StrCpy(buffer, kModelName, -1); }
void ClassYDevice::GetOSName(char16_t* buffer) { ClassYStd::StrCpy(buffer, kOSName, -1); }
void ClassYDevice::GetOSName(char* buffer) { ClassYStd::StrCpy(buffer, kOSName, -1); }

char16_t* ClassYDevice::GetOwnerName(char16_t* buffer) {
  buffer[0] = 0;
  return buffer;
}
char* ClassYDevice::GetOwnerName(char* buffer) {
  buffer[0] = 0;
  return buffer;
}
char16_t* ClassYDevice::GetIMEI(char16_t* buffer, bool) {
  buffer[0] = 0;
  return buffer;
}
char* ClassYDevice::GetIMEI(char* buffer, bool) {
  buffer[0] = 0;
  return buffer;
}
