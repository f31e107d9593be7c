// The loader interface: every image reader, model reader and image writer
// derives from ClassYLoaderBase. The display keeps the registered loaders in
// its 16 slots and deletes them through the virtual destructor; image loads
// offer their data to each slot's 2D Start in turn, model loads to the 3D one.
#pragma once
#include <cstdint>

class Y2DSurfaceBase;
class Y3DSurface;

// Filled by an image reader for the three loader callbacks of a 2D surface.
// Colours are 0xAABBGGRR (red in the low byte, alpha 255 opaque).
struct YLDR_2DCALLBACKINFO {
  uint32_t width;         // pixels, set before LdrOnCreate
  uint32_t height;        // rows
  uint8_t indexed;        // 1: rows hold one-byte palette indices; 0: u32 colours
  uint8_t hasAlpha;       // 1: alpha or a transparent colour
  void* data;             // the palette entries or the one row being handed over
  uint32_t dataSize;      // bytes of data
  uint32_t frameLimit;    // further animation frames wanted; 0 the first only
  uint8_t colorFormat;    // the video type asked for (Start's colorFormat)
  uint32_t flags;         // the load flags (Start's flags)
  uint32_t paletteIndex;  // next palette entry; the palette callback advances it
  uint32_t pixelIndex;    // y x width + x of the next pixel; the pixel callback advances it
};

class ClassYLoaderBase {
 public:
  // Little-endian, no data, position and size 0.
  ClassYLoaderBase();
  virtual ~ClassYLoaderBase();

  // Decodes an image into a 2D surface: 0 decoded, 3 (or 14) not this
  // reader's format, else the failing callback's result or a failure code.
  // The base knows no format.
  virtual uint32_t Start(Y2DSurfaceBase* surface, void* data, uint32_t size, uint8_t colorFormat, uint32_t flags);
  // The same for a model and a 3D surface.
  virtual uint32_t Start(Y3DSurface* surface, void* data, uint32_t size, int8_t scaleShift, uint32_t flags);

  // The read cursor over a block the loader does not own.
  bool bigEndian;
  uint8_t* data;
  uint32_t position;
  uint32_t size;
};
