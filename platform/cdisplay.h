// Framebuffer display layer. ClassYDisplay is the only caller: it creates one
// handle, opens it on the descriptor that the window creation opened, draws
// into its own buffer and copies each frame into the block ycDspLock returns.
// The handle never opens or closes the descriptor itself.
// Results of ycDspOpen: 0 opened, 2 orientation refused, 3 depth unusable or
// mapping failed; ClassYDisplay maps them through ycExMapError.
// Main thread only.
#pragma once
#include <cstdint>

#include "platform/ytypes.h"

struct YC_DISPLAYOBJ {
  unsigned char* address;  // first byte of the mapped frame memory; null when unmapped
  uint32_t length;         // bytes mapped: height x pitch
  int descriptor;          // the framebuffer descriptor given to ycDspOpen
};

// The mode record ycDspOpen fills. The caller sets bitsPerPixel to the depth it
// would like and orientation to the turn it asks of the platform.
struct YC_DISPLAYCONFIG {
  uint32_t width;          // visible pixels
  uint32_t height;         // visible rows
  uint32_t bytesPerPixel;  // depth / 8
  uint32_t pitch;          // width x bytesPerPixel (computed, not read from the device)
  uint32_t pixelFormat;    // 0 palette, 0x050605 for 5:6:5, 0x080808 for 8:8:8; red count in the high byte
  uint8_t bitsPerPixel;    // out: the framebuffer's depth
  uint8_t orientation;     // in: only 0 is accepted here
  uint8_t option1;         // filled by the caller, not read
  uint8_t option2;
};

// Handle life cycle: created (unmapped) -> opened (mapped) -> closed -> destroyed.
YC_DISPLAYOBJ* ycDspCreate();
void ycDspDestroy(YC_DISPLAYOBJ* display);  // does not unmap
uint32_t ycDspOpen(YC_DISPLAYOBJ* display, int descriptor, YC_DISPLAYCONFIG* config);
void ycDspClose(YC_DISPLAYOBJ* display);  // unmaps once; the descriptor stays open
// The mapped frame memory; its pitch is the one ycDspOpen reported. The second
// argument is not written.
void* ycDspLock(YC_DISPLAYOBJ* display, int32_t* unused);
void ycDspUnlock(YC_DISPLAYOBJ* display);
// Visible width and height of the framebuffer, both 0 when the request fails;
// answers the request's own result (0 or -1).
int32_t ycDspInfNativeResolution(YC_DISPLAYOBJ* display, int32_t size[2]);
// The platform never turns the picture itself: 0.
uint32_t ycDspInfHandleOrientation(YC_DISPLAYOBJ* display);
uint32_t ycDspInfGetOrientation(int which);
uint32_t ycDspGetVideoMemory(YC_DISPLAYOBJ* display, uint32_t* out);  // 1: no information

void ycDspWaitSync(YC_DISPLAYOBJ* display);
void ycDspSuspend(YC_DISPLAYOBJ* display);
void ycDspResume(YC_DISPLAYOBJ* display);
void ycDspSetPalette(YC_DISPLAYOBJ* display, const uint32_t* colours);

// Native surfaces: this platform has none; surfaces keep their pixels in
// ordinary memory. Creation answers null with error 2 (1 when even a small
// allocation fails).
void* ycDspCreateNativeSurface(YC_DISPLAYOBJ* display, int32_t& error, bool flag1, bool flag2, int32_t width,
                               int32_t height);
void ycDspDestroyNativeSurface(YC_DISPLAYOBJ* display, void* surface);
uint32_t ycDspNativeSurfaceType(void* surface);  // the object's first word
void* ycDspLockNativeSurface(YC_DISPLAYOBJ* display, void* surface, int32_t* pitchBytes);  // null
void ycDspUnLockNativeSurface(YC_DISPLAYOBJ* display, void* surface);
void ycDspNativeSetColorkey(YC_DISPLAYOBJ* display, void* surface, uint32_t key);
void ycDspFlipNativeSurface(YC_DISPLAYOBJ* display, void* surface, int32_t x, int32_t y, tagRECT* rect);
// 0: not done, the caller draws in software.
uint32_t ycDspNativeFillRect(YC_DISPLAYOBJ* display, void* surface, tagRECT* rect, uint32_t colour);
uint32_t ycDspNativeBltFast(YC_DISPLAYOBJ* display, void* dst, int32_t x, int32_t y, void* src, tagRECT* rect,
                            uint32_t flags, uint32_t property);
uint32_t ycDspNativeBlt(YC_DISPLAYOBJ* display, void* dst, tagRECT* dstRect, void* src, tagRECT* srcRect,
                        uint32_t flags, uint32_t property);

// Open routines of other back ends, called by nothing here. All but the Linux
// framebuffer one refuse with 2; that one probes and maps like ycDspOpen but
// neither tests the orientation nor stores the descriptor nor cleans up.
uint32_t yciDspOpenDDraw(YC_DISPLAYOBJ* display, int descriptor, YC_DISPLAYCONFIG* config);
uint32_t yciDspOpenGapi(YC_DISPLAYOBJ* display, int descriptor, YC_DISPLAYCONFIG* config);
uint32_t yciDspOpenExtEscape(YC_DISPLAYOBJ* display, int descriptor, YC_DISPLAYCONFIG* config);
uint32_t yciDspOpenDirectScreenAccess(YC_DISPLAYOBJ* display, int descriptor, YC_DISPLAYCONFIG* config);
uint32_t yciDspOpenBitGc(YC_DISPLAYOBJ* display, int descriptor, YC_DISPLAYCONFIG* config);
uint32_t yciDspOpenSymbianFramebuffer(YC_DISPLAYOBJ* display, int descriptor, YC_DISPLAYCONFIG* config);
uint32_t yciDspGetSymbianFrameBufOffs(YC_DISPLAYOBJ* display);
uint32_t yciDspOpenLinuxFramebuffer(YC_DISPLAYOBJ* display, int descriptor, YC_DISPLAYCONFIG* config);

// The device under the layer above, one implementation per back end
// (cdisplay_console.cpp: FBIOGET_VSCREENINFO and mmap of "/dev/fb0";
// cdisplay_host.cpp: an off-screen panel that tests read back).
namespace ycdsp_device {
// A new handle with a null address, or null.
YC_DISPLAYOBJ* NewHandle();
// Visible size and depth of the framebuffer behind the descriptor; false when
// the request fails (the outputs are then untouched).
bool ScreenInfo(int descriptor, uint32_t& width, uint32_t& height, uint32_t& depth);
// Maps length bytes of the frame memory for reading and writing; null on failure.
unsigned char* Map(int descriptor, uint32_t length);
void Unmap(unsigned char* address, uint32_t length);
}  // namespace ycdsp_device
