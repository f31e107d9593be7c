/*
 * Checks ClassYRTimer's wrap-safe delta and ClassYVTimer, a virtual clock driven by real times
 * passed to Update. It scales each real interval by speed, with 1000 as real time, and carries the
 * fractional part in remainder. It adds nothing while suspended, and Increase advances it at the
 * same scale.
 */
#include "foundation/ymod_vtimer.h"

#include <gtest/gtest.h>

namespace {

TEST(RealTimer, DeltaAcrossTheWrap) {
  // From 0xFFFFFFFB to 0 is 5 steps and on to 5 is 5 more, so the delta is 10 across the wrap.
  EXPECT_EQ(10u, ClassYRTimer::Delta(5, 0xFFFFFFFFu - 4));
  ClassYRTimer t;
  t.Update();
  t.Update();
  EXPECT_LT(t.RetrieveDelta(), 1000u);
}

TEST(VirtualTimer, RealSpeed) {
  ClassYVTimer v;
  v.Reset(1000);
  for (uint32_t now = 1016; now <= 1016 * 4; now += 16) {
    v.Update(now);
    EXPECT_EQ(16u, v.RetrieveDelta());
  }
}

TEST(VirtualTimer, RemainderCarries) {
  ClassYVTimer v;
  v.Reset(0);
  // Each 1 ms adds 400 thousandths. The remainder goes 400, 800, then 1200 gives a delta of 1 and
  // leaves 200, then 600, then 1000 gives 1 and leaves 0.
  v.SetSpeed(400);
  const uint32_t deltas[] = {0, 0, 1, 0, 1};
  const uint32_t rests[] = {400, 800, 200, 600, 0};
  for (int i = 0; i < 5; ++i) {
    v.Update(i + 1);
    EXPECT_EQ(deltas[i], v.RetrieveDelta()) << i;
    EXPECT_EQ(rests[i], v.remainder) << i;
  }
  v.Reset(0);
  v.SetSpeed(2500);
  // 3 ms at 2500 is 7500 thousandths, a delta of 7 with 500 left over. The next 3 ms makes 7500 +
  // 500 = 8000, a delta of 8.
  v.Update(3);
  EXPECT_EQ(7u, v.RetrieveDelta());
  EXPECT_EQ(500u, v.remainder);
  v.Update(6);
  EXPECT_EQ(8u, v.RetrieveDelta());
}

TEST(VirtualTimer, SuspendSkipsTheSuspendedPeriod) {
  ClassYVTimer v;
  v.Reset(0);
  v.Update(100);
  v.Suspend();
  v.Update(3000);
  EXPECT_EQ(0u, v.RetrieveDelta());
  EXPECT_EQ(100u, v.timeLastReal) << "an update while suspended keeps the last real time";
  // Resume moves the last real time to 5100, so the 5000 ms spent suspended never count, and the
  // virtual time is 100 + 10.
  v.Resume(5100);
  v.Update(5110);
  EXPECT_EQ(10u, v.RetrieveDelta());
  EXPECT_EQ(110u, v.RetrieveTime());
  v.Resume(9999);  // not suspended: no effect
  EXPECT_EQ(5110u, v.timeLastReal);
}

TEST(VirtualTimer, SpeedChangeAppliesToTheWholeInterval) {
  ClassYVTimer v;
  v.Reset(0);
  v.Update(10);
  // The speed in force at Update scales the whole 10 ms since the last update: 10 * 2 = 20.
  v.SetSpeed(2000);
  v.Update(20);
  EXPECT_EQ(20u, v.RetrieveDelta());
}

TEST(VirtualTimer, IncreaseAndReset) {
  ClassYVTimer v;
  v.Reset(0);
  v.SetSpeed(1500);
  // Increase is scaled like real time: 3 * 1500 = 4500 gives 4 with 500 carried. While suspended
  // it adds nothing.
  v.Increase(3);
  EXPECT_EQ(4u, v.RetrieveDelta());
  EXPECT_EQ(500u, v.remainder);
  v.Suspend();
  v.Increase(100);
  EXPECT_EQ(0u, v.RetrieveDelta());
  v.Reset(50);
  EXPECT_EQ(0u, v.suspended);
  EXPECT_EQ(0u, v.RetrieveTime());
  EXPECT_EQ(1500u, v.speed) << "Reset keeps the speed";
}

}  // namespace
