#include "loaders/yldr_register.h"

#include "graphics/ymod_dsp.h"
#include "loaders/yldr_base.h"
#include "loaders/yldr_bmp.h"
#include "loaders/yldr_gif.h"
#include "loaders/yldr_png.h"
#include "loaders/yldr_tga.h"

uint32_t YLoader_Register(ClassYDisplay* display, ClassYLoaderBase* loader) {
  if (loader == nullptr) return 0;
  if (display == nullptr || display->RegisterLoader(loader) == 0) {
    delete loader;
    return 0;
  }
  return 1;
}

namespace {

// The readers that exist so far, in registration order.
uint32_t (*const kReaders[])(ClassYDisplay*) = {
    YLoader_RegisterBMP,
    YLoader_RegisterGIF,
    YLoader_RegisterPNG,
    YLoader_RegisterTGA,
};

}  // namespace

uint32_t RegisterDisplayLoaders(ClassYDisplay* display) {
  if (display == nullptr) return 0;
  for (auto add : kReaders)
    if (add(display) == 0) return 0;
  return 1;
}
