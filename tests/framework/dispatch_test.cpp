// The core events of a running application: keys, stylus, wheel,
// characters, native and timer events, orientation, and the tilt emulation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework_rig.h"
#include "graphics/ypixelformat.h"

namespace {

using Log = std::vector<std::string>;

struct Running {
  Log log;
  LogApp app{&log};

  Running() {
    app.InitConfig();
    app.input.GetButtonList(&app.buttonList);
    app.input.SetDefaultMappings();
    app.status = YARV_RUNNING;
  }
  uint32_t Send(int code, int p1 = 0, int p2 = 0, int p3 = 0) { return app.OnCoreEvent(nullptr, code, p1, p2, p3); }
};

TEST(Dispatch, KeysReachTheApplicationThenTheInputModule) {
  Running r;
  r.app.frameworkConfig.keyFastForward = 24;
  r.app.frameworkConfig.keySlowMotion = 23;
  EXPECT_EQ(r.Send(YC_EVENT_KEYDOWN, 24), 1u);
  EXPECT_EQ(r.log, (Log{"down 24"}));
  EXPECT_EQ(r.app.input.KeyHold(0xA4), 1u);
  EXPECT_EQ(r.app.fastForwardHeld, 1);
  r.Send(YC_EVENT_KEYDOWN, 23);
  EXPECT_EQ(r.app.slowMotionHeld, 1);
  r.Send(YC_EVENT_KEYUP, 24);
  EXPECT_EQ(r.app.fastForwardHeld, 0);
  EXPECT_EQ(r.app.input.KeyHold(0xA4), 0u);
  EXPECT_EQ(r.log, (Log{"down 24", "down 23", "up 24"}));
}

TEST(Dispatch, KeysOfAnApplicationNotRunningAreDroppedAndEndTheTimeWarp) {
  Running r;
  r.app.status = YARV_INACTIVE;
  r.app.fastForwardHeld = r.app.slowMotionHeld = 1;
  r.Send(YC_EVENT_KEYDOWN, 13);
  EXPECT_TRUE(r.log.empty());
  EXPECT_EQ(r.app.input.eventCount, 0);
  EXPECT_EQ(r.app.fastForwardHeld, 0);
  EXPECT_EQ(r.app.slowMotionHeld, 0);
}

TEST(Dispatch, KeyCodesBelowOneAreIgnored) {
  Running r;
  for (int key : {0, -1, -100}) EXPECT_EQ(r.Send(YC_EVENT_KEYDOWN, key), 1u);
  EXPECT_TRUE(r.log.empty());
  EXPECT_EQ(r.app.input.eventCount, 0);
}

TEST(Dispatch, StylusButtons) {
  Running r;
  // The first button (p1 0) and unknown ones call the application.
  r.Send(YC_EVENT_STYLUSDOUBLE, 0, 10, 20);
  r.Send(YC_EVENT_STYLUSDOWN, 7, 30, 40);
  r.Send(YC_EVENT_STYLUSMOVE, 0, 31, 41);
  r.Send(YC_EVENT_STYLUSUP, 0, 32, 42);
  EXPECT_EQ(r.log, (Log{"OnStylusDown 10,20", "OnStylusDouble 10,20", "OnStylusDown 30,40", "OnStylusMove 31,41",
                        "OnStylusUp 32,42"}));
  ASSERT_EQ(r.app.input.eventCount, 4);
  EXPECT_EQ(r.app.input.events[0].code, 225);  // button number 1
  EXPECT_EQ(r.app.input.events[0].type, YINPUT_DOWN);
  EXPECT_EQ(r.app.input.events[1].type, YINPUT_DOUBLE);
  EXPECT_EQ(r.app.input.events[2].code, 224);  // p1 7: button number 0
  EXPECT_EQ(r.app.input.events[3].type, YINPUT_UP);
  // Buttons 2 and 3 reach only the input module.
  r.log.clear();
  r.app.input.ResetEvents();
  r.Send(YC_EVENT_STYLUSDOWN, 2, 5, 6);
  EXPECT_TRUE(r.log.empty());
  ASSERT_EQ(r.app.input.eventCount, 1);
  EXPECT_EQ(r.app.input.events[0].code, 227);
  Y_INPUTEVENT e;
  EXPECT_EQ(r.app.input.GetClickEvent(&e), 0u);  // never button 3
  // Not running: nothing.
  r.app.status = YARV_SUSPENDED;
  r.Send(YC_EVENT_STYLUSDOWN, 0, 1, 1);
  EXPECT_TRUE(r.log.empty());
}

TEST(Dispatch, WheelCharactersNativeAndOtherEvents) {
  Running r;
  r.Send(YC_EVENT_WHEEL, 5);
  r.Send(YC_EVENT_WHEEL, -2);
  EXPECT_EQ(r.log, (Log{"OnWheel 5", "OnWheel -2"}));
  EXPECT_EQ(r.app.input.GetWheelScroll(), 0);
  EXPECT_EQ(r.Send(YC_EVENT_CHAR, 0x10041, 13), 1u);
  uint32_t key = 0;
  EXPECT_EQ(r.app.input.GetChar(&key), 0x41u);  // the low 16 bits
  EXPECT_EQ(key, 13u);
  r.app.answer = [](const std::string& name) { return name == "OnNativeEvent" ? 77 : 0; };
  EXPECT_EQ(r.Send(YC_EVENT_NATIVE, 1, 2, 3), 77u);
  EXPECT_EQ(r.log.back(), "OnNativeEvent 1,2,3");
  EXPECT_EQ(r.Send(YC_EVENT_LOOPENDED), 0u);
  EXPECT_EQ(r.Send(23), 0u);
  EXPECT_EQ(r.Send(YC_EVENT_ACCEPTED), 1u);
  EXPECT_EQ(r.Send(99), 0u);
  EXPECT_EQ(r.Send(YC_EVENT_TIMER), 1u);
}

TEST(Dispatch, SystemOrientationInDegrees) {
  Running r;
  const int degrees[] = {90, 180, 270, 0, 45, -90};
  const uint8_t turns[] = {1, 2, 3, 0, 0, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(r.Send(YC_EVENT_ORIENTATION, degrees[i]), 1u);
    EXPECT_EQ(r.app.display.systemOrientation, turns[i]) << degrees[i];
  }
}

class Tilt : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keys on, no stylus, centre 0, thresholds 3000.
    r.app.StartTiltEmulator(0, 0, false, 7000, true, 3000);
  }
  void Reading(int x, int y) {
    r.log.clear();
    r.Send(YC_EVENT_TILT, x, y);
  }
  Log Keys() const {
    Log keys;
    for (const std::string& e : r.log)
      if (e.rfind("down", 0) == 0 || e.rfind("up", 0) == 0) keys.push_back(e);
    return keys;
  }
  Running r;
};

TEST_F(Tilt, PastTheThresholdAKeyGoesDownAndBackItComesUp) {
  Reading(3100, 0);
  EXPECT_EQ(r.log, (Log{"OnDeviceTilt 96,0", "down 7"}));
  EXPECT_EQ(r.app.input.KeyHold(0xA3), 1u);
  Reading(3200, 0);
  EXPECT_TRUE(Keys().empty());
  Reading(2900, 0);
  EXPECT_EQ(Keys(), (Log{"up 7"}));
  Reading(-3000, -3000);
  EXPECT_EQ(Keys(), (Log{"down 3", "down 1"}));
}

// Deliberate: every key whose threshold the reading passes goes down, and
// comes up when it no longer does. Pressing and releasing at most one key
// a reading, the last of left, up, right, down whose threshold
// it crossed, a tilt that crosses two at once would press only one key,
// and when two held keys should come up together, one would stay down.
TEST_F(Tilt, DeliberateADiagonalTiltHoldsBothKeysAndReleasesBoth) {
  Reading(3100, 3100);
  EXPECT_EQ(Keys(), (Log{"down 7", "down 5"}));
  Reading(3100, 0);
  EXPECT_EQ(Keys(), (Log{"up 5"}));
  Reading(-3100, 0);
  EXPECT_EQ(Keys(), (Log{"up 7", "down 3"}));
  Reading(0, 0);
  EXPECT_EQ(Keys(), (Log{"up 3"}));
}

// Deliberate: a key is released only if the emulation pressed it.
// Releasing one whenever the reading comes back past its threshold, also
// one never pressed (key emulation was off, or another key won the
// reading), would hand the application key-ups without their downs.
TEST_F(Tilt, DeliberateOnlyKeysTheEmulationPressedAreReleased) {
  // A reading beyond the threshold while the keys were off...
  r.app.StartTiltEmulator(0, 0, false, 7000, false, 3000);
  Reading(-5000, 5000);
  EXPECT_TRUE(Keys().empty());
  // ...is no key held when they come on and the tilt comes back.
  r.app.StartTiltEmulator(0, 0, false, 7000, true, 3000);
  Reading(0, 0);
  EXPECT_TRUE(Keys().empty());
  // Switching the keys off releases what is held, once.
  Reading(3500, 0);
  EXPECT_EQ(Keys(), (Log{"down 7"}));
  r.app.StartTiltEmulator(0, 0, false, 7000, false, 3000);
  Reading(3500, 3500);
  EXPECT_EQ(Keys(), (Log{"up 7"}));
  Reading(0, 0);
  EXPECT_TRUE(Keys().empty());
  EXPECT_EQ(r.app.input.KeyHold(0xA3), 0u);
}

// Deliberate: a range of 0 is refused, since the stylus mapping divides by
// twice the range.
TEST_F(Tilt, DeliberateARangeOfZeroIsRefused) {
  r.app.StartTiltEmulator(5, 6, true, 0, false, 100);
  EXPECT_EQ(r.app.tilt.stylusRange, 7000);
  EXPECT_EQ(r.app.tilt.centreX, 0);
  EXPECT_EQ(r.app.tilt.keyEmulation, 1);
  EXPECT_EQ(r.app.tilt.thresholdX, 3000);
  Reading(100, 100);  // no division by zero anywhere
}

TEST_F(Tilt, TheEmulatedStylusMapsTheRangeOntoTheScreen) {
  r.app.display.buffer.LinkYCD(&r.app.coreData);
  ASSERT_EQ(r.app.display.buffer.Create(320, 240, YVT_RGB565, 1), 0u);
  r.app.StartTiltEmulator(0, 675, true, 7000, false, 3000);  // the framework's defaults
  EXPECT_EQ(r.app.tilt.centreY, 21600);
  Reading(0, 21600);
  EXPECT_EQ(r.log, (Log{"OnDeviceTilt 0,675", "OnStylusDown 160,120"}));
  Reading(7000, 21600 + 9000);  // clamped to the range
  EXPECT_EQ(r.log.back(), "OnStylusMove 320,280");
  r.app.StartTiltEmulator(0, 675, false, 7000, false, 3000);
  Reading(-7000, 21600 - 7000);
  EXPECT_EQ(r.log.back(), "OnStylusUp 0,-40");
  EXPECT_EQ(r.app.tilt.stylusHeld, 0);
  r.log.clear();
  Reading(0, 21600);
  EXPECT_EQ(r.log, (Log{"OnDeviceTilt 0,675"}));
  r.app.display.buffer.Free();
}

TEST_F(Tilt, NoReadingIsTakenWhileNotRunning) {
  r.app.status = YARV_SUSPENDED;
  Reading(5000, 5000);
  EXPECT_TRUE(r.log.empty());
}

}  // namespace
