/*
 * Backs the display device with one shared Panel of heap memory. The Panel holds a mode the host
 * sets, failure bits that make handle creation, the probe or the map fail, and a count of live
 * mappings. Tests read the pixels and pitch back after drawing.
 */
#include <cstddef>
#include <new>
#include <vector>

#include "platform/cdisplay.h"
#include "platform/host.h"

namespace {

struct Panel {
  uint32_t width = 320;
  uint32_t height = 240;
  uint32_t depth = 16;
  uint32_t failures = 0;
  uint32_t mappings = 0;
  std::vector<unsigned char> memory = std::vector<unsigned char>(320 * 240 * 2);
};

Panel& ThePanel() {
  static Panel panel;
  return panel;
}

uint32_t PitchOf(const Panel& p) { return p.width * (p.depth / 8); }

}  // namespace

void ycHostDspReset() {
  ycHostDspSetMode(320, 240, 16);
  ycHostDspFail(0);
}

void ycHostDspSetMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
  Panel& p = ThePanel();
  p.width = width;
  p.height = height;
  p.depth = bitsPerPixel;
  // Resizes and zeroes the memory to pitch x height; for example, 320 x 240 at 16 bits is 640 x
  // 240 = 153600 bytes.
  p.memory.assign(static_cast<size_t>(PitchOf(p)) * height, 0);
}

void ycHostDspFail(uint32_t failures) { ThePanel().failures = failures; }
const unsigned char* ycHostDspPixels() { return ThePanel().memory.data(); }
uint32_t ycHostDspPitch() { return PitchOf(ThePanel()); }
uint32_t ycHostDspWidth() { return ThePanel().width; }
uint32_t ycHostDspHeight() { return ThePanel().height; }
uint32_t ycHostDspBitsPerPixel() { return ThePanel().depth; }
uint32_t ycHostDspMappings() { return ThePanel().mappings; }

namespace ycdsp_device {

YC_DISPLAYOBJ* NewHandle() {
  if (ThePanel().failures & YC_HOSTDSP_FAIL_CREATE) return nullptr;
  return new (std::nothrow) YC_DISPLAYOBJ{nullptr, 0, -1};
}

bool ScreenInfo(int descriptor, uint32_t& width, uint32_t& height, uint32_t& depth) {
  const Panel& p = ThePanel();
  if (descriptor < 0 || (p.failures & YC_HOSTDSP_FAIL_PROBE)) return false;
  width = p.width;
  height = p.height;
  depth = p.depth;
  return true;
}

unsigned char* Map(int descriptor, uint32_t length) {
  Panel& p = ThePanel();
  // Lengths beyond the panel are refused; each successful map returns the same buffer start and
  // raises the count.
  if (descriptor < 0 || (p.failures & YC_HOSTDSP_FAIL_MAP) || length > p.memory.size() || p.memory.empty())
    return nullptr;
  ++p.mappings;
  return p.memory.data();
}

// Each unmap lowers the count, so matched opens and closes bring ycHostDspMappings back to its
// start.
void Unmap(unsigned char*, uint32_t) { --ThePanel().mappings; }

}  // namespace ycdsp_device
