// A display opened on the host framebuffer stand-in (platform/host.h), with
// the engine modules and configuration records the framework would hand
// it, and a naive reference for where a logical pixel lands on the panel.
#pragma once
#include <cstdint>
#include <cstring>
#include <ostream>

#include "foundation/ymod_math.h"
#include "foundation/ymod_memory.h"
#include "framework/cevent.h"
#include "foundation/records/yarvrecords.h"
#include "graphics/ymod_dsp.h"
#include "platform/host.h"

// Rectangles and points compare and print whole in the tests.
inline bool operator==(const tagRECT& a, const tagRECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator==(const tagPOINT& a, const tagPOINT& b) { return a.x == b.x && a.y == b.y; }
inline std::ostream& operator<<(std::ostream& out, const tagRECT& r) {
  return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
inline std::ostream& operator<<(std::ostream& out, const tagPOINT& p) { return out << "(" << p.x << ", " << p.y << ")"; }

struct HostDisplay {
  ClassYMemory memory;
  ClassYMath math;
  YFRAMEWORKCONFIG framework{};
  YDISPLAYCONFIG config{};
  YC_INSTANCEOBJ instance{};
  ClassYDisplay display;
  YCD ycd{};

  explicit HostDisplay(uint32_t width = 320, uint32_t height = 240, uint32_t bits = 16) {
    ycHostDspReset();
    ycHostDspSetMode(width, height, bits);
    config.width = width;
    config.height = height;
    config.displayType = 32;
    config.bufferType = 32;
    config.surfaceMemory = 1;
    config.rotateSurfaces = 1;
    instance.window = 3;  // any descriptor but 0
    ycd.display = &display;
    ycd.memory = &memory;
    ycd.math = &math;
    ycd.frameworkConfig = &framework;
    ycd.displayConfig = &config;
  }
  ~HostDisplay() { display.Close(); }

  uint32_t Open() { return display.Open(&instance, nullptr, &ycd); }

  // The stored value of panel pixel (px, py).
  static uint32_t Panel(uint32_t px, uint32_t py) {
    const uint32_t bytes = ycHostDspBitsPerPixel() / 8;
    const unsigned char* p = ycHostDspPixels() + static_cast<size_t>(py) * ycHostDspPitch() + px * bytes;
    uint32_t v = 0;
    std::memcpy(&v, p, bytes);  // little-endian host and console alike
    return v;
  }

  // Where logical (x, y) of a display turned by r quarter turns lies on a
  // W x H panel, worked out from the picture, not from the display's steps.
  static void Reference(uint32_t r, int32_t x, int32_t y, int32_t W, int32_t H, int32_t& px, int32_t& py) {
    switch (r & 3) {
      case 0: px = x, py = y; break;
      case 1: px = W - 1 - y, py = x; break;  // a quarter turn clockwise of the panel
      case 2: px = W - 1 - x, py = H - 1 - y; break;
      default: px = y, py = H - 1 - x; break;
    }
  }
};
