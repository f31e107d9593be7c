/*
 * Registers loaders with a display: YLoader_Register hands one loader over or deletes it, and
 * RegisterDisplayLoaders runs each format's register function in a fixed order, stopping at the
 * first refusal.
 */
#include "loaders/yldr_register.h"

#include "graphics/ymod_dsp.h"
#include "loaders/yldr_3ds.h"
#include "loaders/yldr_base.h"
#include "loaders/yldr_bmp.h"
#include "loaders/yldr_gif.h"
#include "loaders/yldr_jpg.h"
#include "loaders/yldr_ms3d.h"
#include "loaders/yldr_png.h"
#include "loaders/yldr_tga.h"
#include "loaders/yldr_y3d.h"

uint32_t YLoader_Register(ClassYDisplay* display, ClassYLoaderBase* loader) {
  if (loader == nullptr) return 0;
  // Deleting a loader that was not taken means the caller never owns it after the call, whatever
  // the result.
  if (display == nullptr || display->RegisterLoader(loader) == 0) {
    delete loader;
    return 0;
  }
  return 1;
}

uint32_t RegisterDisplayLoaders(ClassYDisplay* display) {
  // This order is the order in which loads try the readers, so TGA, which has no signature, comes
  // after the readers that have one.
  uint32_t (*const readers[])(ClassYDisplay*) = {
      YLoader_RegisterBMP,
      YLoader_RegisterGIF,
      YLoader_RegisterPNG,
      YLoader_RegisterJPEG,
      YLoader_RegisterTGA,
      YLoader_Register3DS,
      YLoader_RegisterMS3D,
      YLoader_RegisterY3D,
  };
  // Stops at the first failure; readers already registered stay with the display.
  for (auto reader : readers)
    if (reader(display) == 0) return 0;
  return 1;
}
