/*
 * Tests ClassYDevice against the host layer: battery readings set through ycHostBattSet map to a
 * level and a status, model and OS names are fixed strings while owner and IMEI are empty, and the
 * clock functions are checked against the C library with TZ set for each case. ZoneTest sets TZ
 * through Use and restores it in TearDown, so zone changes do not leak between tests.
 */
#include "foundation/ymod_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/host.h"

namespace {

TEST(Device, BatteryReadings) {
  struct Case {
    int32_t reading;
    uint8_t level, status;
  } cases[] = {{600, 0, 4}, {750, 127, 4}, {899, 254, 4}, {900, 255, 5}, {599, 0, 4}, {65535, 255, 5}, {-1, 0, 4}};
  ClassYDevice dev;
  for (const Case& c : cases) {
    ycHostBattSet(c.reading);
    // Starting at 99 shows that both outputs are written.
    uint8_t level = 99, status = 99;
    dev.GetBatteryInfo(level, status);
    EXPECT_EQ(c.level, level) << c.reading;
    EXPECT_EQ(c.status, status) << c.reading;
    EXPECT_EQ(c.level, dev.GetBatteryLevel());
    EXPECT_EQ(c.status, dev.GetBatteryStatus());
  }
  // Leaves the stub at a full reading for later tests.
  ycHostBattSet(1000);
}

TEST(Device, Names) {
  ClassYDevice dev;
  char narrow[32];
  char16_t wide[32];
  dev.GetModelName(narrow);
  dev.GetModelName(wide);
  EXPECT_STREQ("GP2X F-100", narrow);
  EXPECT_EQ(std::u16string(u"GP2X F-100"), wide);
  dev.GetOSName(narrow);
  EXPECT_STREQ("Linux", narrow);
  EXPECT_EQ(narrow, dev.GetOwnerName(narrow));
  EXPECT_STREQ("", narrow);
  dev.GetIMEI(wide, true);
  EXPECT_EQ(0, wide[0]);
  EXPECT_EQ(0u, dev.GetModelID());
}

// Time-zone cases run with TZ set for this process only.
class ZoneTest : public ::testing::Test {
 protected:
  void Use(const char* zone) {
    setenv("TZ", zone, 1);
    // tzset makes the C library reread TZ; without it localtime would keep the old zone.
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
};

TEST_F(ZoneTest, LocalTimeOffsetIsTodaysOffset) {
  ClassYDevice dev;
  Use("UTC0");
  EXPECT_EQ(0, dev.LocalTimeOffset());
  Use("EST5");  // five hours west, no daylight saving
  // Five hours west is -5 * 3600 seconds.
  EXPECT_EQ(-18000, dev.LocalTimeOffset());
  // A zone with daylight saving: the offset in force now, not the standard
  // offset plus an hour all year round.
  Use("CET-1CEST,M3.5.0,M10.5.0/3");
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  EXPECT_EQ(local.tm_gmtoff, dev.LocalTimeOffset());
  // Either standard or summer time, depending on today's date.
  EXPECT_TRUE(dev.LocalTimeOffset() == 3600 || dev.LocalTimeOffset() == 7200);
}

TEST_F(ZoneTest, ClockReadings) {
  ClassYDevice dev;
  Use("UTC0");
  uint32_t before = static_cast<uint32_t>(time(nullptr));
  uint32_t stamp = dev.TimestampNow(false);
  uint32_t after = static_cast<uint32_t>(time(nullptr));
  EXPECT_LE(before, stamp);
  EXPECT_GE(after, stamp);
  Use("EST5");
  uint32_t local = dev.TimestampNow(true);
  // The local stamp is the UTC stamp shifted by the zone's offset, here -18000, allowing two
  // seconds for the clock to move between calls.
  EXPECT_NEAR(double(stamp) - 18000, double(local), 2.0);
  uint32_t year;
  uint8_t month, day, hour, minute, second;
  dev.CurrentDate(year, month, day, false);
  dev.CurrentTime(hour, minute, second, false);
  EXPECT_GE(year, 2024u);
  EXPECT_TRUE(month >= 1 && month <= 12);
  EXPECT_TRUE(day >= 1 && day <= 31);
  EXPECT_LT(hour, 24);
  EXPECT_LT(minute, 60);
  // 60 is allowed for a leap second.
  EXPECT_LT(second, 61);
}

}  // namespace
