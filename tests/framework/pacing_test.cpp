// The frame limiter, the time-warp speeds and the frame-rate measurement, on
// the virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "framework_rig.h"

namespace {

struct Paced {
  LogApp app{nullptr};

  explicit Paced(uint32_t maxFps, uint8_t idleSleep = 1) {
    ycHostClockSetVirtual(true, 0);
    app.InitConfig();
    app.frameworkConfig.maxFps = maxFps;
    app.frameworkConfig.idleSleep = idleSleep;
    app.vtimer.Reset();
    app.status = YARV_RUNNING;
  }
  ~Paced() { ycHostClockSetVirtual(false, 0); }
  // One LockFPS: how long it slept.
  uint64_t Lock() {
    const uint64_t before = ycClockMicros();
    app.LockFPS();
    return ycClockMicros() - before;
  }
};

TEST(LockFPS, SixtyFramesASecondStepWithoutDrift) {
  Paced p(60);
  const uint32_t steps[] = {16666, 16667, 16667, 16666, 16667, 16667};
  const uint32_t rests[] = {40, 20, 0, 40, 20, 0};
  uint32_t target = 0;
  for (int i = 0; i < 6; ++i) {
    p.app.vtimer.Update();  // no time passed: the whole step is ahead
    p.Lock();
    EXPECT_EQ(p.app.paceTarget - target, steps[i]) << i;
    EXPECT_EQ(p.app.paceRemainder, rests[i]) << i;
    target = p.app.paceTarget;
  }
}

TEST(LockFPS, WaitsInWholeMillisecondsAndIdles) {
  struct Case {
    uint32_t ahead;  // microseconds the target lies ahead after the step
    uint8_t idle;
    uint64_t slept;
  } cases[] = {{2500, 1, 2000}, {800, 1, 1000}, {800, 0, 0}, {16666, 0, 16000}};
  for (const Case& c : cases) {
    Paced p(60, c.idle);
    p.app.paceClock = 50000;
    p.app.paceTarget = 50000 + c.ahead - 16666;  // the step brings it c.ahead ahead
    EXPECT_EQ(p.Lock(), c.slept) << c.ahead << " idle " << int(c.idle);
  }
}

TEST(LockFPS, ALateFrameMovesTheTargetToTheClock) {
  Paced p(60);
  p.app.paceClock = 100000;
  p.app.paceTarget = 20000;  // far behind: no catching up
  EXPECT_EQ(p.Lock(), 1000u);
  EXPECT_EQ(p.app.paceTarget, 100000u);
}

TEST(LockFPS, WithoutACapOnlyTheIdleSleep) {
  Paced p(0);
  p.app.paceClock = 12345;
  EXPECT_EQ(p.Lock(), 1000u);
  EXPECT_EQ(p.app.paceTarget, 12345u);
  Paced q(0, 0);
  EXPECT_EQ(q.Lock(), 0u);
}

TEST(LockFPS, ClockAndTargetWrapTogetherAtTenSeconds) {
  Paced p(60);
  p.app.paceClock = 9999000;
  p.app.paceTarget = 9999000;
  p.app.vtimer.Reset(0);
  ycHostClockAdvance(2000);  // two virtual milliseconds pass
  p.app.vtimer.Update();
  p.Lock();
  EXPECT_EQ(p.app.paceClock, 1000u);
  EXPECT_EQ(p.app.paceTarget, 15666u);
}

TEST(LockFPS, TheLimiterHoldsAFrameRateOnTheVirtualClock) {
  Paced p(60);
  for (int frame = 0; frame < 120; ++frame) p.app.MainLoop();
  // Two seconds of virtual time in 120 frames; the limiter slept it all.
  EXPECT_NEAR(static_cast<double>(ycClockMicros()), 2000000.0, 17000.0);
  EXPECT_EQ(p.app.GetFPS(), 59u);  // whole milliseconds: a frame is 16 or 17 of them
}

struct Warp {
  uint8_t slow, fast;
  uint32_t elapsed;  // of a real 20 ms frame
};

TEST(TimeWarp, TheHeldKeySetsTheVirtualSpeed) {
  const Warp cases[] = {{0, 0, 20}, {1, 0, 8}, {0, 1, 50}, {1, 1, 8}};  // slow motion wins
  for (const Warp& w : cases) {
    Paced p(0, 0);
    p.app.slowMotionHeld = w.slow;
    p.app.fastForwardHeld = w.fast;
    ycHostClockAdvance(20000);
    p.app.MainLoop();
    ASSERT_EQ(p.app.elapsed.size(), 1u);
    EXPECT_EQ(p.app.elapsed[0], w.elapsed) << int(w.slow) << int(w.fast);
  }
}

TEST(FrameRate, MeasuredAfterHalfASecond) {
  Paced p(0, 0);
  p.app.measureTime = 0;
  p.app.frameCount = 30;
  ycHostClockAdvance(500000);
  p.app.CalculateFPS();  // exactly 500 ms: not yet
  EXPECT_EQ(p.app.measuredFps, 0u);
  EXPECT_EQ(p.app.frameCount, 31u);
  ycHostClockAdvance(1000);
  p.app.CalculateFPS();
  EXPECT_EQ(p.app.measuredFps, 31u * 100000 / 501);
  EXPECT_EQ(p.app.frameCount, 1u);
  EXPECT_EQ(p.app.measureTime, 501u);
  p.app.measuredFps = 5987;
  uint32_t whole = 0, hundredths = 0;
  p.app.GetFPS(whole, hundredths);
  EXPECT_EQ(whole, 59u);
  EXPECT_EQ(hundredths, 87u);
  EXPECT_EQ(p.app.GetFPS(), 59u);
}

TEST(VirtualClock, APassWithoutSleepStillMovesIt) {
  // A headless run with no frame cap and no idle sleep: every pass costs a
  // millisecond, so the application's time goes on.
  ResetHost();
  ycHostRunFrameLimit(5);
  std::vector<uint32_t> elapsed;
  g_makeApp = [&](YARVSTARTUP*) {
    auto* app = new LogApp(nullptr);
    app->changeFramework = [](YFRAMEWORKCONFIG* f) {
      f->maxFps = 0;
      f->idleSleep = 0;
    };
    app->onDestroy = [&](LogApp& a) { elapsed = a.elapsed; };
    return app;
  };
  RunProcess();
  g_makeApp = nullptr;
  EXPECT_EQ(elapsed, (std::vector<uint32_t>{0, 1, 1, 1, 1}));
  ResetHost();
}

}  // namespace
