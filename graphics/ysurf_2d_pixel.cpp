// Y2DSurface::PutPixel: one pixel with effects, in virtual coordinates.
#include "graphics/ymod_dsp.h"
#include "graphics/ysurf_2d.h"

void Y2DSurface::PutPixel(int32_t x, int32_t y, uint32_t colour, int32_t flags, uint32_t property) {
  ClassYDisplay* display = Display();
  if (display != nullptr) display->VirtualPos(x, y, realWidth, realHeight);
  // Dropped before any locking when outside the clip rectangle.
  if (x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom) return;
  uint8_t* base = LockPixels();
  if (base == nullptr) return;
  PutPixelRaw(x, y, colour, flags, property, base);
  Unlock();
}
