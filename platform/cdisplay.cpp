/*
 * Implements the framebuffer display back end on top of ycdsp_device. ycDspOpen probes the mode
 * into the caller's config and maps the frame memory, ycDspLock hands out that mapping, and
 * ycDspClose unmaps it. The handle's address and length are its only mapping state, and a null
 * address means unmapped. Every open closes first, so a handle holds at most one mapping. Native
 * surfaces and hardware blits report unsupported or not done, so callers draw in software.
 */
#include "platform/cdisplay.h"

#include <cstdlib>

#include "platform/cmemory.h"

namespace {

// Probes the mode, fills the record and maps the frame memory: the part of
// ycDspOpen that every framebuffer back end shares. A previous mapping of the
// handle must already be gone.
uint32_t ProbeAndMap(YC_DISPLAYOBJ* display, int descriptor, YC_DISPLAYCONFIG* config) {
  // Zeroed outputs keep a failed probe defined: depth 0 falls to the default case and the open
  // fails with 3.
  uint32_t width = 0, height = 0, depth = 0;
  ycdsp_device::ScreenInfo(descriptor, width, height, depth);  // a failed request leaves depth 0
  config->bitsPerPixel = static_cast<uint8_t>(depth);
  // Depths below 8 give 0 bytes per pixel; for example, depth 4 passes the switch, but its length
  // is 0, so the test below still returns 3.
  config->bytesPerPixel = depth / 8;
  config->width = width;
  config->height = height;
  config->pitch = width * config->bytesPerPixel;
  switch (depth) {
    case 1: case 2: case 4: case 8: config->pixelFormat = 0; break;
    case 16: config->pixelFormat = 0x050605; break;
    case 24: case 32: config->pixelFormat = 0x080808; break;
    default: return 3;
  }
  // The device's numbers are not trusted to fit: a mode whose frame memory
  // does not fit in 32 bits cannot be mapped.
  uint64_t length = static_cast<uint64_t>(width) * (depth / 8) * height;
  // For example, 65536 x 4 x 16385 exceeds 2^32 and is refused; the second test bounds the width
  // times bytes per pixel.
  if (length == 0 || length > 0xFFFFFFFFu || static_cast<uint64_t>(width) * (depth / 8) > 0xFFFFFFFFu) return 3;
  unsigned char* address = ycdsp_device::Map(descriptor, static_cast<uint32_t>(length));
  if (address == nullptr) return 3;
  // The handle is written only after a successful map, so every failing path above leaves it
  // unmapped.
  display->address = address;
  display->length = static_cast<uint32_t>(length);
  return 0;
}

}  // namespace

YC_DISPLAYOBJ* ycDspCreate() { return ycdsp_device::NewHandle(); }

void ycDspDestroy(YC_DISPLAYOBJ* display) { delete display; }

uint32_t ycDspOpen(YC_DISPLAYOBJ* display, int descriptor, YC_DISPLAYCONFIG* config) {
  if (display == nullptr || config == nullptr) return 3;
  // Opening a handle that is still mapped releases the old mapping rather
  // than losing track of it.
  ycDspClose(display);
  // The descriptor is stored before the orientation test, so even a refused open leaves it for
  // ycDspInfNativeResolution.
  display->descriptor = descriptor;
  if (config->orientation != 0) return 2;
  uint32_t result = ProbeAndMap(display, descriptor, config);
  if (result != 0) ycDspClose(display);
  return result;
}

void ycDspClose(YC_DISPLAYOBJ* display) {
  // Acting only when an address is held makes repeated closes harmless and leaves a never-opened
  // handle untouched.
  if (display == nullptr || display->address == nullptr) return;
  ycdsp_device::Unmap(display->address, display->length);
  display->address = nullptr;
  display->length = 0;
}

// No locking is done: the mapping stays valid until ycDspClose, and null comes back for a null or
// unmapped handle.
void* ycDspLock(YC_DISPLAYOBJ* display, int32_t*) { return display != nullptr ? display->address : nullptr; }
void ycDspUnlock(YC_DISPLAYOBJ*) {}

int32_t ycDspInfNativeResolution(YC_DISPLAYOBJ* display, int32_t size[2]) {
  // Sizes are zeroed first so that a null handle or a failed probe still leaves defined output.
  size[0] = 0;
  size[1] = 0;
  uint32_t width = 0, height = 0, depth = 0;
  if (display == nullptr || !ycdsp_device::ScreenInfo(display->descriptor, width, height, depth)) return -1;
  size[0] = static_cast<int32_t>(width);
  size[1] = static_cast<int32_t>(height);
  return 0;
}

uint32_t ycDspInfHandleOrientation(YC_DISPLAYOBJ*) { return 0; }
uint32_t ycDspInfGetOrientation(int) { return 0; }
uint32_t ycDspGetVideoMemory(YC_DISPLAYOBJ*, uint32_t*) { return 1; }

void ycDspWaitSync(YC_DISPLAYOBJ*) {}
void ycDspSuspend(YC_DISPLAYOBJ*) {}
void ycDspResume(YC_DISPLAYOBJ*) {}
void ycDspSetPalette(YC_DISPLAYOBJ*, const uint32_t*) {}

void* ycDspCreateNativeSurface(YC_DISPLAYOBJ*, int32_t& error, bool, bool, int32_t, int32_t) {
  // The probe allocation tells "unsupported" (2) from "out of memory" (1).
  void* probe = ycMemAlloc(16);
  error = probe != nullptr ? 2 : 1;
  ycMemFree(probe);
  return nullptr;
}

void ycDspDestroyNativeSurface(YC_DISPLAYOBJ*, void* surface) { ycMemFree(surface); }

uint32_t ycDspNativeSurfaceType(void* surface) {
  return surface != nullptr ? *static_cast<const uint32_t*>(surface) : 0;
}

void* ycDspLockNativeSurface(YC_DISPLAYOBJ*, void*, int32_t*) { return nullptr; }
void ycDspUnLockNativeSurface(YC_DISPLAYOBJ*, void*) {}
void ycDspNativeSetColorkey(YC_DISPLAYOBJ*, void*, uint32_t) {}
void ycDspFlipNativeSurface(YC_DISPLAYOBJ*, void*, int32_t, int32_t, tagRECT*) {}
uint32_t ycDspNativeFillRect(YC_DISPLAYOBJ*, void*, tagRECT*, uint32_t) { return 0; }
uint32_t ycDspNativeBltFast(YC_DISPLAYOBJ*, void*, int32_t, int32_t, void*, tagRECT*, uint32_t, uint32_t) {
  return 0;
}
uint32_t ycDspNativeBlt(YC_DISPLAYOBJ*, void*, tagRECT*, void*, tagRECT*, uint32_t, uint32_t) { return 0; }

uint32_t yciDspOpenDDraw(YC_DISPLAYOBJ*, int, YC_DISPLAYCONFIG*) { return 2; }
uint32_t yciDspOpenGapi(YC_DISPLAYOBJ*, int, YC_DISPLAYCONFIG*) { return 2; }
uint32_t yciDspOpenExtEscape(YC_DISPLAYOBJ*, int, YC_DISPLAYCONFIG*) { return 2; }
uint32_t yciDspOpenDirectScreenAccess(YC_DISPLAYOBJ*, int, YC_DISPLAYCONFIG*) { return 2; }
uint32_t yciDspOpenBitGc(YC_DISPLAYOBJ*, int, YC_DISPLAYCONFIG*) { return 2; }
uint32_t yciDspOpenSymbianFramebuffer(YC_DISPLAYOBJ*, int, YC_DISPLAYCONFIG*) { return 2; }
uint32_t yciDspGetSymbianFrameBufOffs(YC_DISPLAYOBJ*) { return 0; }

uint32_t yciDspOpenLinuxFramebuffer(YC_DISPLAYOBJ* display, int descriptor, YC_DISPLAYCONFIG* config) {
  if (display == nullptr || config == nullptr) return 3;
  ycDspClose(display);
  // Closing first drops any older mapping, since ProbeAndMap expects the handle to be unmapped.
  return ProbeAndMap(display, descriptor, config);
}
