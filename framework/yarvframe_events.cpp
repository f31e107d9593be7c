// ClassYarv: the core events of a running application (frames, keys,
// characters, stylus, wheel, tilt, system status and orientation) and the
// tilt emulation.
#include <algorithm>

#include "framework/cevent.h"

namespace {

// Differences of raw tilt readings wrap instead of overflowing.
int32_t Minus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

}  // namespace

// Returns 1 for every code it handles and 0 for any other; only the native event passes its
// handler's own result back, narrowed to unsigned. Keys and stylus check the running status inside
// their handlers, while wheel and tilt check it here.
uint32_t ClassYarv::OnRunningEvent(int code, int p1, int p2, int p3) {
  // While a recording plays back, its input stands in for the live input.
  if (playback != nullptr && code >= YC_EVENT_KEYDOWN && code <= YC_EVENT_TILT) return 1;
  switch (code) {
    case YC_EVENT_NATIVE: return static_cast<uint32_t>(OnNativeEvent(static_cast<int>(windowHandle), p1, p2, p3));
    case YC_EVENT_FRAME: MainLoop(); return 1;
    case YC_EVENT_TIMER: vtimer.Update(); return 1;
    case YC_EVENT_ORIENTATION: OnSystemOrientation(p1); return 1;
    case YC_EVENT_STATUS:
      // Going inactive with minimizeOnInactive set suspends at once, but the window is minimized
      // later, by MainLoop on the next frame event through pendingMinimize. Minimize() uses the
      // same pair of steps.
      if (p1 == YARV_INACTIVE) {
        if (frameworkConfig.minimizeOnInactive) {
          ChangeAppStatus(YARV_SUSPENDED);
          pendingMinimize = 1;
        } else {
          ChangeAppStatus(YARV_INACTIVE);
        }
      } else if (p1 == YARV_RUNNING || p1 == YARV_SUSPENDED) {
        ChangeAppStatus(static_cast<uint8_t>(p1));
      }
      return 1;
    case YC_EVENT_ACCEPTED: return 1;
    case YC_EVENT_KEYDOWN:
    case YC_EVENT_KEYUP: OnKeyEvent(code, p1); return 1;
    // Only the low 16 bits of p1 become the character, and p2 is passed on as it is. Characters
    // are never recorded, so playback cannot reproduce them.
    case YC_EVENT_CHAR: input.PutChar(static_cast<char16_t>(p1 & 0xFFFF), static_cast<uint32_t>(p2)); return 1;
    case YC_EVENT_STYLUSUP:
    case YC_EVENT_STYLUSDOWN:
    case YC_EVENT_STYLUSDOUBLE:
    case YC_EVENT_STYLUSMOVE: OnStylusEvent(code, p1, p2, p3); return 1;
    case YC_EVENT_WHEEL:
      if (status == YARV_RUNNING) WheelInput(p1);
      return 1;
    case YC_EVENT_TILT:
      if (status == YARV_RUNNING) OnTiltEvent(p1, p2);
      return 1;
    default: return 0;  // 20, 23 and codes without a handler
  }
}

// The degrees become quarter turns from 0 to 3, and any other value, such as 45, counts as 0. Full
// screen with a configured orientation other than 6 re-applies the display's own orientation;
// every other case follows the system.
void ClassYarv::OnSystemOrientation(int degrees) {
  display.systemOrientation = degrees == 90 ? 1 : degrees == 180 ? 2 : degrees == 270 ? 3 : 0;
  if (displayConfig.fullScreen && displayConfig.orientation != 6)
    display.ChangeOrientation(display.orientation);
  else
    display.ChangeOrientation(display.systemOrientation);
}

void ClassYarv::OnKeyEvent(int code, int key) {
  // Any key event while not running clears both time-warp holds. Fast forward or slow motion
  // therefore cannot stay stuck after its key-up arrives during a suspension.
  if (status != YARV_RUNNING) {
    fastForwardHeld = 0;
    slowMotionHeld = 0;
    return;
  }
  // Key codes below 1 are dropped; replay applies the same rule before it calls KeyInput.
  if (key < 1) return;
  uint32_t turned = static_cast<uint32_t>(key);
  display.VirtualDPad(turned, &buttonList);
  KeyInput(code == YC_EVENT_KEYDOWN, turned);
}

// Live keys and replayed keys both pass through here, in one order: application callback, input
// state, time-warp holds, then the record. A playback therefore drives fast forward and slow
// motion exactly as live keys would.
void ClassYarv::KeyInput(bool down, uint32_t turned) {
  if (down) {
    OnButtonDown(turned, &buttonList);
    input.OnKeyDown(turned);
  } else {
    OnButtonUp(turned, &buttonList);
    input.OnKeyUp(turned);
  }
  // A configured key of 0 means unbound, so no key can match it.
  if (frameworkConfig.keyFastForward != 0 && frameworkConfig.keyFastForward == turned) fastForwardHeld = down;
  if (frameworkConfig.keySlowMotion != 0 && frameworkConfig.keySlowMotion == turned) slowMotionHeld = down;
  AddRecord(down ? YARV_RECORD_KEYDOWN : YARV_RECORD_KEYUP, static_cast<int32_t>(turned), 0, 0);
}

void ClassYarv::OnStylusEvent(int code, int p1, int32_t x, int32_t y) {
  if (status != YARV_RUNNING) return;
  // Platform buttons 0 to 2 become 1 to 3, and anything else becomes 0. Only 0 and 1 reach the
  // OnStylus callbacks below, while the input object gets every button.
  const uint8_t button = p1 >= 0 && p1 <= 2 ? static_cast<uint8_t>(p1 + 1) : 0;
  display.VirtualMouse(x, y);
  StylusInput(code, button, x, y);
}

void ClassYarv::StylusInput(int code, uint8_t button, int32_t x, int32_t y) {
  const tagPOINT point{x, y};
  if (button <= 1) {
    switch (code) {
      case YC_EVENT_STYLUSUP: OnStylusUp(point); break;
      case YC_EVENT_STYLUSDOWN: OnStylusDown(point); break;
      // A double tap is delivered as a down followed by a double, both to the callbacks and to the
      // input object.
      case YC_EVENT_STYLUSDOUBLE:
        OnStylusDown(point);
        OnStylusDouble(point);
        break;
      default: OnStylusMove(point); break;
    }
  }
  switch (code) {
    case YC_EVENT_STYLUSUP: input.OnClickUp(x, y, button); break;
    case YC_EVENT_STYLUSDOWN: input.OnClickDown(x, y, button); break;
    case YC_EVENT_STYLUSDOUBLE:
      input.OnClickDown(x, y, button);
      input.OnClickDouble(x, y, button);
      break;
    default: input.OnClickMove(x, y); break;
  }
  // A move record carries no button, which is why replay feeds moves as button 1.
  if (code == YC_EVENT_STYLUSMOVE)
    AddRecord(YARV_RECORD_STYLUSMOVE, x, y, 0);
  else
    AddRecord(code == YC_EVENT_STYLUSUP     ? YARV_RECORD_STYLUSUP
              : code == YC_EVENT_STYLUSDOWN ? YARV_RECORD_STYLUSDOWN
                                            : YARV_RECORD_STYLUSDOUBLE,
              x, y, button);
}

void ClassYarv::WheelInput(int32_t amount) {
  OnWheel(amount);
  input.OnWheelScroll(amount);
  // A wheel record keeps only the direction: an amount of 0, which scrolls
  // nothing, is left out rather than replayed as a step up.
  if (amount != 0) AddRecord(YARV_RECORD_WHEEL, amount, 0, 0);
}

void ClassYarv::OnTiltEvent(int32_t x, int32_t y) {
  display.VirtualTilt(x, y);
  // The callbacks get the raw reading divided by 32 by an arithmetic shift, which rounds negatives
  // down: -33 becomes -2.
  OnDeviceTilt(x >> 5, y >> 5);
  input.OnTilt(x >> 5, y >> 5);
  // The emulation below works on the offset from the centre, and Minus wraps extreme values
  // instead of overflowing.
  x = Minus(x, tilt.centreX);
  y = Minus(y, tilt.centreY);

  // Direction keys: every key whose threshold the reading passes is down,
  // every key the emulation holds whose threshold it no longer passes comes
  // up (a diagonal tilt holds two keys), and only keys it pressed are
  // released.
  const uint32_t keys[4] = {buttonList.keyLeft, buttonList.keyUp, buttonList.keyRight, buttonList.keyDown};
  uint8_t wanted = 0;
  if (tilt.keyEmulation) {
    const int64_t tx = tilt.thresholdX, ty = tilt.thresholdY;
    // The bit order (1 left, 2 up, 4 right, 8 down) matches keys[]. With thresholds of 3000, x =
    // -4000 and y = 3500 give 1|8 = 9, so left and down are held.
    wanted = static_cast<uint8_t>((x <= -tx ? 1 : 0) | (y <= -ty ? 2 : 0) | (x >= tx ? 4 : 0) | (y >= ty ? 8 : 0));
  }
  // keyActive allows one more pass after emulation is switched off. In that pass wanted is 0, so
  // every held key is released, and then keyActive becomes false.
  if (tilt.keyEmulation || tilt.keyActive) {
    // Releases come before presses, so a swing from left to right in a single reading lifts left
    // before right goes down.
    for (int d = 0; d < 4; ++d)
      if ((tilt.heldKeys >> d & 1) && !(wanted >> d & 1)) {
        OnButtonUp(keys[d], &buttonList);
        input.OnKeyUp(keys[d]);
        tilt.heldKeys = static_cast<uint8_t>(tilt.heldKeys & ~(1u << d));
      }
    for (int d = 0; d < 4; ++d)
      if ((wanted >> d & 1) && !(tilt.heldKeys >> d & 1)) {
        OnButtonDown(keys[d], &buttonList);
        input.OnKeyDown(keys[d]);
        tilt.heldKeys = static_cast<uint8_t>(tilt.heldKeys | 1u << d);
      }
    tilt.keyActive = tilt.keyEmulation;
  }

  // stylusHeld works like keyActive: it lets the first pass after emulation stops lift the stylus.
  // A range of 0 disables this whole block.
  if ((tilt.stylusEmulation || tilt.stylusHeld) && tilt.stylusRange > 0) {
    const int64_t w = display.buffer.GetWidth(), h = display.buffer.GetHeight();
    int64_t d = std::max(w, h);
    if (d == 0) d = 1;
    const int64_t r = tilt.stylusRange;
    const int64_t cx = std::min(std::max<int64_t>(x, -r), r), cy = std::min(std::max<int64_t>(y, -r), r);
    // The clamped offset from -r to r spans a square whose side is the buffer's longer side,
    // centred on the buffer. With a 240x320 buffer and r = 7000, d is 320. An x offset of 0 gives
    // 160 - 40 = 120, the middle of the width, and -7000 gives -40, just off the left edge.
    const int32_t sx = static_cast<int32_t>((cx + r) * d / (2 * r) - (d - w) / 2);
    const int32_t sy = static_cast<int32_t>((cy + r) * d / (2 * r) - (d - h) / 2);
    if (tilt.stylusEmulation) {
      // The first emulated reading presses the stylus, and later readings move it.
      if (!tilt.stylusHeld) {
        input.OnClickDown(sx, sy, 0);
        OnStylusDown(tagPOINT{sx, sy});
      } else {
        input.OnClickMove(sx, sy);
        OnStylusMove(tagPOINT{sx, sy});
      }
      tilt.stylusHeld = 1;
    } else {
      // Emulation was switched off while the stylus was down, so it is lifted at the point this
      // reading maps to.
      OnStylusUp(tagPOINT{sx, sy});
      input.OnClickUp(sx, sy, 0);
      tilt.stylusHeld = 0;
    }
  }
  tilt.previousThresholdX = tilt.thresholdX;
  tilt.previousThresholdY = tilt.thresholdY;
  // Stores the offsets from the centre, not the raw reading.
  tilt.lastX = x;
  tilt.lastY = y;
}
