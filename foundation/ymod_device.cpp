/*
 * Reports battery, clock, time-zone and model information for the handheld, with no state kept
 * between calls. The battery getters take one raw reading each and pass it through the static
 * BatteryFromReading, so the level and status from GetBatteryInfo come from the same reading. The
 * date and time getters each read the clock once through Now, so their fields come from the same
 * second. The model and OS names are fixed strings, and the owner name and IMEI are always written
 * as empty strings.
 */
#include "foundation/ymod_device.h"

#include <ctime>

#include "foundation/ymod_std.h"
#include "platform/cbattery.h"
#include "platform/cdate.h"

namespace {

const char16_t kModelName[] = u"GP2X F-100";
const char16_t kOSName[] = u"Linux";

// One reading of the clock, so that date and time belong to the same moment.
Y_DATETIME Now(bool local) {
  Y_DATETIME d;
  ycDateFromSeconds(time(nullptr), local, d);
  return d;
}

}  // namespace

// From 600 to 899 the level rises linearly from 0; e.g. a reading of 750 gives (191250 - 153000) /
// 300 = 127, and 899 gives 254. Readings of 900 and above give 255.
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

// Each call takes a fresh reading, so a level and a status fetched separately may come from
// different readings.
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
  const Y_DATETIME d = Now(local);
  hour = d.hour;
  minute = d.minute;
  second = d.second;
}

void ClassYDevice::CurrentDate(uint32_t& year, uint8_t& month, uint8_t& day, bool local) {
  const Y_DATETIME d = Now(local);
  year = d.year;
  month = d.month;
  day = d.day;
}

// The date is converted in one piece, so date and time cannot straddle a second boundary.
uint32_t ClassYDevice::TimestampNow(bool local) {
  const Y_DATETIME d = Now(local);
  return ClassYStd::DateTimeToTimestamp(&d);
}

int32_t ClassYDevice::LocalTimeOffset() {
  return ycDateLocalOffset(time(nullptr));
}

void ClassYDevice::GetModelName(char16_t* buffer) { ClassYStd::StrCpy(buffer, kModelName, -1); }
void ClassYDevice::GetModelName(char* buffer) { ClassYStd::StrCpy(buffer, kModelName, -1); }
void ClassYDevice::GetOSName(char16_t* buffer) { ClassYStd::StrCpy(buffer, kOSName, -1); }
void ClassYDevice::GetOSName(char* buffer) { ClassYStd::StrCpy(buffer, kOSName, -1); }

// Always writes an empty string and returns the same buffer.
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
