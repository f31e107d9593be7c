/*
 * Breaks seconds since 1970 into dates and local UTC offsets through the reentrant C library
 * calls.
 */
#include "platform/cdate.h"

#include <ctime>

void ycDateFromSeconds(int64_t seconds, bool local, Y_DATETIME& out) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm tmv;
  if ((local ? localtime_r(&t, &tmv) : gmtime_r(&t, &tmv)) == nullptr) {
    // Falls back to the epoch so out never keeps fields from an earlier call.
    out = Y_DATETIME{1970, 1, 1, 0, 0, 0};
    return;
  }
  // tm_year counts from 1900 and tm_mon from 0, hence the corrections.
  out.year = static_cast<uint32_t>(tmv.tm_year + 1900);
  out.month = static_cast<uint8_t>(tmv.tm_mon + 1);
  out.day = static_cast<uint8_t>(tmv.tm_mday);
  out.hour = static_cast<uint8_t>(tmv.tm_hour);
  out.minute = static_cast<uint8_t>(tmv.tm_min);
  out.second = static_cast<uint8_t>(tmv.tm_sec);
}

int32_t ycDateLocalOffset(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm tmv;
  if (localtime_r(&t, &tmv) == nullptr) return 0;
  return static_cast<int32_t>(tmv.tm_gmtoff);
}
