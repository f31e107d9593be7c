#include "loaders/yldr_register.h"

#include "graphics/ymod_dsp.h"
#include "loaders/yldr_base.h"

uint32_t YLoader_Register(ClassYDisplay* display, ClassYLoaderBase* loader) {
  if (loader == nullptr) return 0;
  if (display == nullptr || display->RegisterLoader(loader) == 0) {
    delete loader;
    return 0;
  }
  return 1;
}
