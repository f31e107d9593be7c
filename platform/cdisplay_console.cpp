#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

#include <new>

#include "platform/cdisplay.h"

namespace ycdsp_device {

YC_DISPLAYOBJ* NewHandle() { return new (std::nothrow) YC_DISPLAYOBJ{nullptr, 0, -1}; }

bool ScreenInfo(int descriptor, uint32_t& width, uint32_t& height, uint32_t& depth) {
  fb_var_screeninfo info{};
  if (ioctl(descriptor, FBIOGET_VSCREENINFO, &info) != 0) return false;
  // The visible mode only: the virtual resolution and panning offsets are
  // ignored, and the pitch is computed from the visible width.
  width = info.xres;
  height = info.yres;
  depth = info.bits_per_pixel;
  return true;
}

unsigned char* Map(int descriptor, uint32_t length) {
  void* address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
  return address == MAP_FAILED ? nullptr : static_cast<unsigned char*>(address);
}

void Unmap(unsigned char* address, uint32_t length) { munmap(address, length); }

}  // namespace ycdsp_device
