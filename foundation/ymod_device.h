// ClassYDevice: battery, clock, time zone and model information of the
// handheld. Stateless; one instance lives in the application (YCD.device).
#pragma once
#include <cstdint>

class ClassYDevice {
 public:
  void GetBatteryInfo(uint8_t& level, uint8_t& status);  // status 4 below 900, else 5
  uint8_t GetBatteryLevel();
  uint8_t GetBatteryStatus();

  void CurrentTime(uint8_t& hour, uint8_t& minute, uint8_t& second, bool local);
  void CurrentDate(uint32_t& year, uint8_t& month, uint8_t& day, bool local);
  // Seconds since 1970 from one reading of the clock; with local true, local
  // time counted as if it were UTC.
  uint32_t TimestampNow(bool local);
  // Seconds local time is ahead of UTC right now (daylight saving included).
  int32_t LocalTimeOffset();

  void GetModelName(char16_t* buffer);
  void GetModelName(char* buffer);
  void GetOSName(char16_t* buffer);
  void GetOSName(char* buffer);
  char16_t* GetOwnerName(char16_t* buffer);
  char* GetOwnerName(char* buffer);
  char16_t* GetIMEI(char16_t* buffer, bool flag);
  char* GetIMEI(char* buffer, bool flag);
  uint32_t GetModelID() { return 0; }

  // The level and status a raw battery reading gives.
  static void BatteryFromReading(uint16_t reading, uint8_t& level, uint8_t& status);
};
