// YLoader_PNG: the PNG reader (every colour type and bit depth, palettes,
// tRNS transparency, Adam7 interlacing, the five row filters) and the 8-bit
// RGBA PNG writer behind the surfaces' WritePNG.
//
// The reader hands rows over as the loader interface asks: one byte per pixel
// (a palette index) for palette pictures, else 0xAABBGGRR words. 16-bit
// samples keep their high byte; ancillary chunks other than tRNS are skipped;
// chunk CRCs are not checked. A tRNS colour is compared on those high bytes
// too, and it also applies to pictures that carry an alpha channel.
#pragma once
#include <cstdint>

#include "foundation/yrect.h"
#include "loaders/yldr_base.h"

class ClassYFile;
class Y2DSurface;
class Y2DSurfaceRGBA;

// Widening of sub-byte grey samples (and tRNS grey keys) to 8 bits.
extern const uint8_t ypng_ldr_c1bit[2];
extern const uint8_t ypng_ldr_c2bit[4];
extern const uint8_t ypng_ldr_c4bit[16];

// Bytes of one stored row of width pixels: the filter byte and the packed
// samples. Worked out in 64 bits, so any header's values fit.
uint64_t YLoader_PNG_Linesize(uint32_t width, uint8_t depth, uint8_t samples);

class YLoader_PNG : public ClassYLoaderBase {
 public:
  YLoader_PNG();
  ~YLoader_PNG() override;

  // 0 loaded; 1 damaged: no IHDR before the image data, a header cut short,
  // zero width or height, a colour type and depth pair that has no meaning
  // (palette at 16 bits, colour below 8, depths other than 1, 2, 4, 8, 16),
  // a PLTE not of whole entries or above 256, no IDAT, image data that do
  // not inflate to exactly the picture; 2 a picture too large to hold or no
  // memory; 3 not a PNG, or a compression or filter method other than 0; or
  // the nonzero result of LdrOnCreate or LdrOnPixelStream (which stops the
  // rows).
  uint32_t Start(Y2DSurfaceBase* surface, void* data, uint32_t size, uint8_t colorFormat, uint32_t flags) override;
  using ClassYLoaderBase::Start;

  // The writer: WriteHeader writes the signature and the IHDR of an 8-bit
  // RGBA picture of width x height; WritePixelData then writes the rows of
  // rect (null: the whole surface) as one IDAT, and the IEND. Pixels outside
  // the surface are written as 0 (transparent black on an RGBA surface,
  // opaque black on the others); an 8-bit surface writes the colours of its
  // palette, an RGBA surface its straight (un-premultiplied) colours.
  // Results: 0 written; 1 the file refused a write; 2 no memory for the rows
  // or their compressed form, or a picture too large for one block; 4 no
  // file or surface, or an empty, inverted or oversized size (nothing is
  // written then).
  uint32_t WriteHeader(ClassYFile* file, uint32_t width, uint32_t height);
  uint32_t WritePixelData(ClassYFile* file, Y2DSurface* surface, const tagRECT* rect);
  uint32_t WritePixelData(ClassYFile* file, Y2DSurfaceRGBA* surface, const tagRECT* rect);
};

// Makes a PNG reader and registers it with the display (which then owns it),
// in the loader order BMP, GIF, PNG, JPEG, TGA. 1 registered; 0 when the
// display refused it (the reader is deleted) or for no display.
uint32_t YLoader_RegisterPNG(ClassYDisplay* display);
