// YLoader_BMP: the reader of uncompressed Windows bitmaps (1, 4, 8 and 24
// bits per pixel, bottom-up or top-down, any info header of 40 bytes or more)
// and the 24-bit BMP writer behind Y2DSurface::WriteBMP.
#pragma once
#include <cstdint>

#include "foundation/yrect.h"
#include "loaders/yldr_base.h"

class ClassYFile;
class Y2DSurface;

// The file header and the 40-byte info header, field by field, little-endian
// in the file (offsets 0 to 53).
struct YBMP_HEADER {
  uint16_t magic;          // "BM"
  uint32_t fileSize;
  uint32_t reserved;
  uint32_t pixelOffset;    // of the first stored row from the start of the file
  uint32_t infoSize;       // the palette follows the info header
  uint32_t width;
  uint32_t height;         // negative (as i32): rows stored top-down
  uint16_t planes;
  uint16_t bitCount;
  uint32_t compression;
  uint32_t imageSize;
  uint32_t xPixelsPerMetre;
  uint32_t yPixelsPerMetre;
  uint32_t coloursUsed;
  uint32_t coloursImportant;
};

constexpr uint16_t YBMP_MAGIC = 0x4D42;
constexpr uint32_t YBMP_HEADERSIZE = 54;
constexpr uint32_t YBMP_INFOSIZE = 40;

class YLoader_BMP : public ClassYLoaderBase {
 public:
  YLoader_BMP();
  ~YLoader_BMP() override;

  // 0 loaded; 1 damaged (a header cut short, no pixel data in the file, zero
  // width); 2 a row or image too large to hold or no memory; 3 not a BMP this
  // reader takes (magic, compression, planes, depth, an info header under 40
  // bytes); or a callback's nonzero result. Rows the file does not hold load
  // as zeros (index 0 or black).
  uint32_t Start(Y2DSurfaceBase* surface, void* data, uint32_t size, uint8_t colorFormat, uint32_t flags) override;
  using ClassYLoaderBase::Start;

  // The probe: reads and checks the header at the cursor, which it leaves
  // where it found it. 0 a BMP this reader takes, 1 cut short, 3 not one.
  uint32_t ReadHeader(YBMP_HEADER* out);

  // The writer: WriteHeader for a 24-bit bottom-up image of width x height,
  // kept in the object; WritePixelData then writes the rows of rect (null:
  // the whole surface), each pixel in the colour the surface shows (an 8-bit
  // surface through the display palette), black outside the surface.
  // Results: 0 written; 1 the file refused the write; 2 no memory for the
  // rows; 4 no file or surface, a zero size, or an image too large for one
  // block (nothing is written then; WritePixelData also refuses when no
  // header was kept).
  uint32_t WriteHeader(ClassYFile* file, uint32_t width, uint32_t height);
  uint32_t WritePixelData(ClassYFile* file, Y2DSurface* surface, const tagRECT* rect);

  YBMP_HEADER header;  // the header last built by WriteHeader
};

// Until the framework registers one reader of each format at start-up: makes
// a BMP reader and registers it with the display (which then owns it). 1
// registered; 0 when the display refused it (the reader is deleted) or for no
// display.
uint32_t YLoader_RegisterBMP(ClassYDisplay* display);
