// Broken-down dates: UTC vectors against the calendar, and local time
// consistent with the local offset.
#include <gtest/gtest.h>

#include <tuple>

#include "platform/cdate.h"

namespace {

std::tuple<uint32_t, int, int, int, int, int> Fields(const Y_DATETIME& d) {
  return {d.year, d.month, d.day, d.hour, d.minute, d.second};
}

Y_DATETIME At(int64_t seconds, bool local) {
  Y_DATETIME d{};
  ycDateFromSeconds(seconds, local, d);
  return d;
}

TEST(DateFromSeconds, UtcVectors) {
  struct Case {
    int64_t seconds;
    Y_DATETIME want;
  } cases[] = {
      {0, {1970, 1, 1, 0, 0, 0}},
      {951782400, {2000, 2, 29, 0, 0, 0}},  // leap day of a century leap year
      {1234567890, {2009, 2, 13, 23, 31, 30}},
      {2147483648, {2038, 1, 19, 3, 14, 8}},  // past 32-bit time
      {-1, {1969, 12, 31, 23, 59, 59}},
  };
  for (const Case& c : cases) EXPECT_EQ(Fields(c.want), Fields(At(c.seconds, false))) << c.seconds;
}

TEST(DateFromSeconds, LocalTimeIsUtcShiftedByTheLocalOffset) {
  const int64_t t = 1234567890;
  EXPECT_EQ(Fields(At(t + ycDateLocalOffset(t), false)), Fields(At(t, true)));
}

}  // namespace
