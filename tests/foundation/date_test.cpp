/*
 * Tests conversion between Y_DATETIME fields and unsigned 32-bit seconds since 1970 in UTC. Fixed
 * vectors cover clamping to 0 and the largest stamp, timegm and gmtime_r act as references across
 * leap years and 2100, a sweep checks that stamp-to-date-to-stamp is lossless, and two cases check
 * the 2100 leap rule and months outside 1 to 12.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "foundation/ymod_std.h"

namespace {

Y_DATETIME D(uint32_t y, uint8_t mo, uint8_t d, uint8_t h = 0, uint8_t mi = 0, uint8_t s = 0) {
  return Y_DATETIME{y, mo, d, h, mi, s};
}

// Worked: 2000-03-01 is 10957 days for 1970 to 1999 (seven leap years) plus 31 + 29 for January
// and February 2000, 11017 days times 86400 is 951868800; dates before 1970 and day 0 of January
// 1970 both give 0.
TEST(Dates, Vectors) {
  struct Case {
    Y_DATETIME date;
    uint32_t stamp;
  } cases[] = {
      {D(1970, 1, 1), 0},          {D(1970, 1, 2), 86400},         {D(1969, 12, 31), 0},
      {D(2000, 3, 1), 951868800},  {D(1971, 1, 1), 31536000},      {D(1972, 2, 29), 68169600},
      {D(1970, 1, 0), 0},          {D(2106, 2, 7, 6, 28, 15), 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    Y_DATETIME d = c.date;
    EXPECT_EQ(c.stamp, ClassYStd::DateTimeToTimestamp(&d)) << d.year << "-" << int(d.month) << "-" << int(d.day);
  }
}

// Against the C library's own UTC conversion, across leap years and 2100.
TEST(Dates, AgreeWithTimegm) {
  for (uint32_t y : {1970u, 1999u, 2000u, 2024u, 2038u, 2099u, 2100u, 2101u}) {
    for (uint8_t m = 1; m <= 12; ++m) {
      for (uint8_t d : {1, 15, 28}) {
        struct tm t{};
        t.tm_year = static_cast<int>(y) - 1900;
        t.tm_mon = m - 1;
        t.tm_mday = d;
        t.tm_hour = 13;
        t.tm_min = 7;
        t.tm_sec = 59;
        // Every year tested stays below 2106, so timegm's result fits the unsigned 32-bit stamp.
        uint32_t expected = static_cast<uint32_t>(timegm(&t));
        Y_DATETIME date = D(y, m, d, 13, 7, 59);
        ASSERT_EQ(expected, ClassYStd::DateTimeToTimestamp(&date)) << y << "-" << int(m) << "-" << int(d);
        Y_DATETIME back{};
        ClassYStd::TimestampToDateTime(&back, expected);
        ASSERT_EQ(y, back.year);
        ASSERT_EQ(m, back.month);
        ASSERT_EQ(d, back.day);
        ASSERT_EQ(13, back.hour);
        ASSERT_EQ(7, back.minute);
        ASSERT_EQ(59, back.second);
      }
    }
  }
}

TEST(Dates, EveryStampRoundTrips) {
  // Steps of 604806 seconds, just over a week, so the time of day drifts from one sample to the
  // next; about 7100 samples cover the whole 32-bit range.
  for (uint64_t t = 0; t <= 0xFFFFFFFFull; t += 86399ull * 7 + 13) {
    Y_DATETIME d{};
    ClassYStd::TimestampToDateTime(&d, static_cast<uint32_t>(t));
    ASSERT_EQ(static_cast<uint32_t>(t), ClassYStd::DateTimeToTimestamp(&d)) << t;
    time_t tt = static_cast<time_t>(t);
    struct tm g;
    gmtime_r(&tt, &g);
    ASSERT_EQ(static_cast<uint32_t>(g.tm_year + 1900), d.year) << t;
    ASSERT_EQ(g.tm_mday, d.day) << t;
  }
}

TEST(Dates, Feb29Of2100DoesNotExist) {
  Y_DATETIME march = D(2100, 3, 1);
  Y_DATETIME feb28 = D(2100, 2, 28);
  // 2100 divides by 100 and not by 400, so it is not a leap year and February 28 is followed
  // directly by March 1.
  EXPECT_EQ(86400u, ClassYStd::DateTimeToTimestamp(&march) - ClassYStd::DateTimeToTimestamp(&feb28));
}

TEST(Dates, MonthsOutOfRange) {
  Y_DATETIME m0 = D(1970, 0, 1), m1 = D(1970, 1, 1), m13 = D(1970, 13, 1), m12 = D(1970, 12, 1);
  // Month 0 counts as January and month 13 as December.
  EXPECT_EQ(ClassYStd::DateTimeToTimestamp(&m1), ClassYStd::DateTimeToTimestamp(&m0));
  EXPECT_EQ(ClassYStd::DateTimeToTimestamp(&m12), ClassYStd::DateTimeToTimestamp(&m13));
}

}  // namespace
