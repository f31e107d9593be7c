// Broken-down dates: UTC vectors against the calendar, and local time
// consistent with the local offset.
#include <gtest/gtest.h>

#include "platform/cdate.h"

namespace {

TEST(DateFromSeconds, UtcVectors) {
  struct Case {
    int64_t seconds;
    Y_DATETIME want;
  } cases[] = {
      {0, {1970, 1, 1, 0, 0, 0}},
      {951782400, {2000, 2, 29, 0, 0, 0}},      // leap day of a century leap year
      {1234567890, {2009, 2, 13, 23, 31, 30}},
      {2147483648, {2038, 1, 19, 3, 14, 8}},     // past 32-bit time
      {-1, {1969, 12, 31, 23, 59, 59}},
  };
  for (const Case& c : cases) {
    Y_DATETIME d{};
    ycDateFromSeconds(c.seconds, false, d);
    EXPECT_EQ(c.want.year, d.year) << c.seconds;
    EXPECT_EQ(c.want.month, d.month) << c.seconds;
    EXPECT_EQ(c.want.day, d.day) << c.seconds;
    EXPECT_EQ(c.want.hour, d.hour) << c.seconds;
    EXPECT_EQ(c.want.minute, d.minute) << c.seconds;
    EXPECT_EQ(c.want.second, d.second) << c.seconds;
  }
}

TEST(DateFromSeconds, LocalTimeIsUtcShiftedByTheLocalOffset) {
  const int64_t t = 1234567890;
  Y_DATETIME local{}, shifted{};
  ycDateFromSeconds(t, true, local);
  ycDateFromSeconds(t + ycDateLocalOffset(t), false, shifted);
  EXPECT_EQ(shifted.year, local.year);
  EXPECT_EQ(shifted.month, local.month);
  EXPECT_EQ(shifted.day, local.day);
  EXPECT_EQ(shifted.hour, local.hour);
  EXPECT_EQ(shifted.minute, local.minute);
  EXPECT_EQ(shifted.second, local.second);
}

}  // namespace
