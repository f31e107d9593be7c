// ClassYarv: the application status, one frame per frame event, the frame
// limiter and the frame-rate measurement.
#include "framework/cevent.h"
#include "framework/ymod_connect.h"
#include "platform/cclock.h"

namespace {

// Sleep times are in microseconds (100 ms while frames are stopped, 1 ms idle), and the measuring
// window is in milliseconds.
constexpr uint32_t kSuspendedSleepMicros = 100000;
constexpr uint32_t kIdleSleepMicros = 1000;
constexpr uint32_t kMeasureMs = 500;
// The limiter's clock and target wrap together at ten seconds.
constexpr uint32_t kPaceWrap = 10000000;

enum : uint32_t {
  // Speeds passed to vtimer.SetSpeed; 1000 is the normal speed that StartDisplay also sets.
  kSpeedNormal = 1000,
  kSpeedSlow = 400,
  kSpeedFast = 2500,
};

}  // namespace

// A transition that is not allowed leaves the status unchanged. Going from STARTING to RUNNING
// only sets the status, because nothing was suspended yet. A return from INACTIVE calls OnRestore
// only when suspendOnInactive is set, which is also the only case in which FramesRun stops frames
// while inactive.
void ClassYarv::ChangeAppStatus(uint8_t newStatus) {
  const uint8_t old = status;
  switch (newStatus) {
    case YARV_SUSPENDED:
      if (old != YARV_RUNNING && old != YARV_INACTIVE) return;
      status = YARV_SUSPENDED;
      OnMinimize();
      vtimer.Suspend();
      display.Suspend();
      sound.Suspend();
      return;
    case YARV_RUNNING:
      if (old == YARV_STARTING) {
        status = YARV_RUNNING;
        return;
      }
      if (old != YARV_INACTIVE && old != YARV_SUSPENDED) return;
      status = YARV_RUNNING;
      sound.Resume();
      display.Resume();
      input.ResetState();
      if (old == YARV_SUSPENDED || frameworkConfig.suspendOnInactive) {
        vtimer.Resume();
        OnRestore();
      }
      return;
    case YARV_INACTIVE:
      if (old != YARV_RUNNING) return;
      status = YARV_INACTIVE;
      if (frameworkConfig.suspendOnInactive || displayConfig.fullScreen) display.Suspend();
      return;
    case YARV_STARTING:
      status = YARV_STARTING;
      return;
    case YARV_CLOSING:
      if (old > YARV_STARTING) return;
      status = YARV_CLOSING;
      return;
    case YARV_ENDED:
      // Ending from STARTING calls no OnExit and closes nothing. Ending from CLOSING gives the
      // application OnExit before the display and sound close.
      if (old == YARV_STARTING) {
        status = YARV_ENDED;
      } else if (old == YARV_CLOSING) {
        status = YARV_ENDED;
        OnExit(static_cast<int>(yarvData.param));
        display.Close();
        sound.Close();
      }
      return;
    default: return;
  }
}

bool ClassYarv::FramesRun() const {
  return status == YARV_RUNNING || (status == YARV_INACTIVE && !frameworkConfig.suspendOnInactive);
}

// Each frame event does its work in this order: replayed events, connection polling, the deferred
// minimize, the backlight, then either a short sleep or a full frame. In a full frame the
// application sees input before the sound update and the flip.
void ClassYarv::MainLoop() {
  // A recording's events before its next frame come where live ones would.
  if (playback != nullptr) ReplayRecordedEvents();
  for (uint32_t i = 0; i < frameworkConfig.connections && i < 16; ++i) {
    if (coreData.connect[i] == nullptr) continue;
    coreData.connect[i]->CheckSockets();
    coreData.connect[i]->CheckBluetoothDevices();
  }
  if (pendingMinimize) {
    ycInstMinimize(instance);
    pendingMinimize = 0;
  }
  // The backlight call goes to the platform only when the wanted state changes.
  if (status == YARV_RUNNING && frameworkConfig.sustainBacklight) {
    if (!backlightSustained) {
      ycInstSustainBacklight(instance, true);
      backlightSustained = 1;
    }
  } else if (backlightSustained) {
    ycInstSustainBacklight(instance, false);
    backlightSustained = 0;
  }
  // While frames are stopped, no frame record is written and OnNextFrame is not called. The
  // virtual timer still updates every 100 ms.
  if (!FramesRun()) {
    ycClockSleep(kSuspendedSleepMicros);
    vtimer.Update();
    return;
  }
  // When both keys are held, slow motion wins.
  vtimer.SetSpeed(slowMotionHeld ? kSpeedSlow : fastForwardHeld ? kSpeedFast : kSpeedNormal);
  vtimer.Update();
  const uint32_t elapsed = vtimer.RetrieveDelta();
  LockFPS();
  CalculateFPS();
  AddRecord(YARV_RECORD_FRAME, static_cast<int32_t>(elapsed), 0, 0);
  if (playback != nullptr) {
    PlayRecordingLoop(elapsed);
  } else {
    input.CheckRepeat(elapsed);
    OnNextFrame(&display, elapsed);
    input.ResetEvents();
  }
  sound.Update(elapsed);
  if (!(frameworkConfig.flags & 0x01)) display.Flip(false);
}

// The target advances by one frame period in microseconds, with the division's remainder carried
// over. At 60 fps the steps are 16666, 16667 and 16667, which is exactly 50000 over three frames,
// so no drift builds up.
void ClassYarv::LockFPS() {
  const uint32_t maxFps = frameworkConfig.maxFps;
  const uint32_t idle = frameworkConfig.idleSleep ? kIdleSleepMicros : 0;
  uint32_t wait;
  if (maxFps != 0) {
    // The virtual delta: fast forward shortens the waits, slow motion lengthens them.
    paceClock += vtimer.RetrieveDelta() * 1000u;
    const uint32_t period = paceRemainder + 1000000u;
    paceTarget += period / maxFps;
    paceRemainder = period % maxFps;
    if (paceTarget <= paceClock) {
      paceTarget = paceClock;  // late: no catching up
      wait = idle;
    } else {
      // Only whole milliseconds are slept. For example, 5500 µs ahead sleeps 5000, and less than 1
      // ms ahead falls back to the idle sleep.
      const uint32_t ms = (paceTarget - paceClock) / 1000u;
      wait = ms != 0 ? ms * 1000u : idle;
    }
  } else {
    paceTarget = paceClock;
    wait = idle;
  }
  ycClockSleep(wait);
  // Both values wrap together, and only once both are past 10 s, so the gap between them survives:
  // 10,000,500 and 10,016,000 become 500 and 16,000.
  if (paceClock >= kPaceWrap && paceTarget >= kPaceWrap) {
    paceClock %= kPaceWrap;
    paceTarget %= kPaceWrap;
  }
}

// measuredFps is in hundredths of a frame per second. For example, 30 frames in 501 ms give
// 3,000,000 / 501 = 5988, which is 59.88. Unsigned subtraction keeps the span correct when the
// counter wraps.
void ClassYarv::CalculateFPS() {
  const uint32_t now = ClassYRTimer::Count();
  const uint32_t span = now - measureTime;
  if (span > kMeasureMs) {
    measuredFps = static_cast<uint32_t>(static_cast<uint64_t>(frameCount) * 100000u / span);
    measureTime = now;
    frameCount = 0;
  }
  ++frameCount;
}

void ClassYarv::GetFPS(uint32_t& whole, uint32_t& hundredths) const {
  whole = measuredFps / 100;
  hundredths = measuredFps % 100;
}

uint32_t ClassYarv::GetFPS() const { return measuredFps / 100; }

void ClassYarv::Minimize() {
  ChangeAppStatus(YARV_SUSPENDED);
  pendingMinimize = 1;
}

void ClassYarv::Quit() { ycInstExit(instance); }
