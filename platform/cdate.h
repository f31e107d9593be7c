// Broken-down dates for the file status calls (cfile.cpp) and the device
// clock (ClassYDevice): the one place that reads the C library's struct tm.
#pragma once
#include <cstdint>

#include "platform/ytypes.h"

// seconds since 1970 (UTC) as local time or UTC; 1970-01-01 00:00:00 when the
// C library cannot break the moment down.
void ycDateFromSeconds(int64_t seconds, bool local, Y_DATETIME& out);
// Seconds that local time is ahead of UTC at that moment (daylight saving
// included); 0 when the C library cannot tell.
int32_t ycDateLocalOffset(int64_t seconds);
