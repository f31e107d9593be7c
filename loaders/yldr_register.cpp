#include "loaders/yldr_register.h"

#include <new>

#include "graphics/ymod_dsp.h"
#include "loaders/yldr_bmp.h"

namespace {

template <typename Loader>
ClassYLoaderBase* Make() {
  return new (std::nothrow) Loader();
}

// The readers that exist so far, in registration order.
ClassYLoaderBase* (*const kReaders[])() = {
    Make<YLoader_BMP>,
};

}  // namespace

uint32_t RegisterDisplayLoaders(ClassYDisplay* display) {
  if (display == nullptr) return 0;
  for (auto make : kReaders) {
    ClassYLoaderBase* loader = make();
    if (loader == nullptr) return 0;
    if (display->RegisterLoader(loader) == 0) {
      delete loader;
      return 0;
    }
  }
  return 1;
}
