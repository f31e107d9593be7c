// The application status machine, entry by entry, on an application whose
// display is open on the host panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework_rig.h"

namespace {

using Log = std::vector<std::string>;

struct StatusRig {
  Log log;
  YC_INSTANCEOBJ instance{};
  LogApp app{&log};

  StatusRig() {
    ResetHost();
    instance.window = 7;  // any descriptor but 0
    app.instance = &instance;
    app.InitConfig();
    app.displayConfig.width = 320;
    app.displayConfig.height = 240;
    app.math.Init();
    app.input.SetDefaultMappings();
    EXPECT_EQ(app.display.Open(&instance, nullptr, &app.coreData), 0u);
  }
  ~StatusRig() { ResetHost(); }

  // The state each status has when reached the ordinary way; action A0
  // (key 1) held.
  void Enter(uint8_t status) {
    app.status = status;
    app.vtimer.Reset(0);
    app.display.Resume();
    app.sound.Resume();
    if (status == YARV_SUSPENDED) {
      app.vtimer.Suspend();
      app.display.Suspend();
      app.sound.Suspend();
    }
    if (status == YARV_INACTIVE) app.display.Suspend();
    app.input.ResetState();
    app.input.OnKeyDown(1);
    log.clear();
  }
};

struct Row {
  uint8_t from, to;
  uint8_t suspendOnInactive, fullScreen;
  uint8_t status;  // after
  Log calls;
  uint8_t timerSuspended, displaySuspended, soundSuspended, inputReset;
};

TEST(Status, TheTransitionTable) {
  const Row rows[] = {
      // Suspending: from running or inactive only.
      {0, 2, 1, 1, 2, {"OnMinimize"}, 1, 1, 1, 0},
      {1, 2, 1, 1, 2, {"OnMinimize"}, 1, 1, 1, 0},
      {3, 2, 1, 1, 3, {}, 0, 0, 0, 0},
      {4, 2, 1, 1, 4, {}, 0, 0, 0, 0},
      // Running again: the modules resume, the input starts afresh; OnRestore
      // only after a suspension (or an inactive status that suspends).
      {2, 0, 1, 1, 0, {"OnRestore"}, 0, 0, 0, 1},
      {1, 0, 1, 1, 0, {"OnRestore"}, 0, 0, 0, 1},
      {1, 0, 0, 1, 0, {}, 0, 0, 0, 1},
      {3, 0, 1, 1, 0, {}, 0, 0, 0, 0},
      {4, 0, 1, 1, 4, {}, 0, 0, 0, 0},
      {255, 0, 1, 1, 255, {}, 0, 0, 0, 0},
      // Inactive: the display pauses when either option asks for it.
      {0, 1, 1, 0, 1, {}, 0, 1, 0, 0},
      {0, 1, 0, 1, 1, {}, 0, 1, 0, 0},
      {0, 1, 0, 0, 1, {}, 0, 0, 0, 0},
      {2, 1, 1, 1, 2, {}, 1, 1, 1, 0},
      // Starting from anywhere; closing from 0-3.
      {255, 3, 1, 1, 3, {}, 0, 0, 0, 0},
      {0, 4, 1, 1, 4, {}, 0, 0, 0, 0},
      {2, 4, 1, 1, 4, {}, 1, 1, 1, 0},
      {3, 4, 1, 1, 4, {}, 0, 0, 0, 0},
      {255, 4, 1, 1, 255, {}, 0, 0, 0, 0},
      // Ended: from starting silently, from running not at all.
      {3, 255, 1, 1, 255, {}, 0, 0, 0, 0},
      {0, 255, 1, 1, 0, {}, 0, 0, 0, 0},
  };
  StatusRig rig;  // opening a display is the costly part: one for all rows
  for (const Row& r : rows) {
    rig.app.frameworkConfig.suspendOnInactive = r.suspendOnInactive;
    rig.app.displayConfig.fullScreen = r.fullScreen;
    rig.Enter(r.from);
    rig.app.ChangeAppStatus(r.to);
    SCOPED_TRACE(std::to_string(r.from) + " -> " + std::to_string(r.to));
    EXPECT_EQ(rig.app.status, r.status);
    EXPECT_EQ(rig.log, r.calls);
    EXPECT_EQ(rig.app.vtimer.suspended, r.timerSuspended);
    EXPECT_EQ(rig.app.display.suspended, r.displaySuspended);
    EXPECT_EQ(rig.app.sound.suspended, r.soundSuspended);
    EXPECT_EQ(rig.app.input.KeyHold(0xA0), r.inputReset ? 0u : 1u);
  }
}

TEST(Status, EndingFromClosingCallsOnExitAndClosesTheDisplay) {
  StatusRig rig;
  rig.Enter(YARV_CLOSING);
  rig.app.ChangeAppStatus(YARV_ENDED);
  EXPECT_EQ(rig.log, (Log{"OnExit"}));
  EXPECT_EQ(rig.app.status, YARV_ENDED);
  EXPECT_EQ(rig.app.display.bufferType, 0);  // closed
}

TEST(Status, ClosingEventWhileStartingEndsWithOnExit) {
  StatusRig rig;
  rig.Enter(YARV_STARTING);
  EXPECT_EQ(rig.app.OnCoreEvent(&rig.instance, YC_EVENT_CLOSING, 0, 0, 0), 1u);
  EXPECT_EQ(rig.log, (Log{"OnExit"}));
  EXPECT_EQ(rig.app.status, YARV_ENDED);
}

TEST(Status, MinimizeDuringStartUpOnlyLeavesTheRequest) {
  StatusRig rig;
  rig.Enter(YARV_STARTING);
  rig.app.Minimize();
  EXPECT_EQ(rig.app.status, YARV_STARTING);
  EXPECT_EQ(rig.app.pendingMinimize, 1);
  EXPECT_TRUE(rig.log.empty());
}

TEST(Status, SystemStatusEvents) {
  struct Case {
    uint8_t minimizeOnInactive;
    int p1;
    uint8_t status;
    uint8_t pending;
  } cases[] = {
      {1, 1, YARV_SUSPENDED, 1},  // inactive minimises
      {0, 1, YARV_INACTIVE, 0},
      {1, 2, YARV_SUSPENDED, 0},
      {1, 0, YARV_RUNNING, 0},
      {1, 7, YARV_RUNNING, 0},  // unknown: nothing
  };
  StatusRig rig;
  for (const Case& c : cases) {
    rig.app.pendingMinimize = 0;
    rig.app.frameworkConfig.minimizeOnInactive = c.minimizeOnInactive;
    rig.Enter(YARV_RUNNING);
    EXPECT_EQ(rig.app.OnCoreEvent(&rig.instance, YC_EVENT_STATUS, c.p1, 0, 0), 1u);
    EXPECT_EQ(rig.app.status, c.status) << c.p1;
    EXPECT_EQ(rig.app.pendingMinimize, c.pending) << c.p1;
  }
}

TEST(Status, SuspendedFramesSleepATenthOfASecondAndRunNothing) {
  StatusRig rig;
  rig.Enter(YARV_SUSPENDED);
  const uint64_t before = ycClockMicros();
  rig.app.MainLoop();
  EXPECT_EQ(ycClockMicros() - before, 100000u);
  EXPECT_TRUE(rig.log.empty());
  // Inactive without suspendOnInactive runs its frames.
  rig.app.frameworkConfig.suspendOnInactive = 0;
  rig.Enter(YARV_INACTIVE);
  rig.app.MainLoop();
  EXPECT_EQ(rig.log, (Log{"OnNextFrame"}));
}

}  // namespace
