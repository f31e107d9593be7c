// The one way a reader joins the display's loader slots, shared by the
// YLoader_Register* functions until the framework registers one reader of
// each format at start-up.
#pragma once
#include <cstdint>
#include <new>

#include "graphics/ymod_dsp.h"

// Makes a Reader and hands it to the display, which then owns it. 1
// registered; 0 for no display, no memory, or all slots taken (the reader is
// deleted again).
template <class Reader>
uint32_t YLoader_RegisterNew(ClassYDisplay* display) {
  if (display == nullptr) return 0;
  auto* loader = new (std::nothrow) Reader;
  if (loader == nullptr) return 0;
  if (display->RegisterLoader(loader) == 0) {
    delete loader;
    return 0;
  }
  return 1;
}
