// Results of the display's and the surfaces' operations: 0 for success,
// small positive codes for failure. The loader callbacks of the surfaces
// answer the loaders' codes (YLDR_*, loaders/yldr_base.h) instead.
#pragma once
#include <cstdint>

enum : uint32_t {
  YDSP_OK = 0,
  YDSP_FAILED = 1,         // not created, or a step that failed
  YDSP_NOMEMORY = 2,
  YDSP_UNSUPPORTED = 3,    // a depth, layout, orientation or operation not supported
  YDSP_BADARGUMENT = 4,    // also: nothing left to draw after clipping; no window
  YDSP_MODEFAILED = 5,     // the platform could not set up the display mode
  YDSP_OPACITYZERO = 10,   // the opacity quantises to 0
  YDSP_NODRIVER = 10,      // the 3D driver's answer when there is none
  YDSP_TYPESDIFFER = 11,   // source and destination video types differ
  YDSP_NOTLOCKED = 12,     // the pixels could not be locked
};
