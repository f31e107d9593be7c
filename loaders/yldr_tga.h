// YLoader_TGA: the reader of uncompressed TGA pictures: colour-mapped (24- or
// 32-bit map entries), true colour of 16, 24 and 32 bits, and 8-bit grey,
// stored bottom-up or top-down. Run-length files, right-to-left rows and
// 15/16-bit maps are not ours (3), so the slots after this one get them.
// TGA has no signature: only a header of known kinds passes the probe, and
// the reader comes after every reader that has one.
#pragma once
#include <cstdint>

#include "loaders/yldr_base.h"

// The 18-byte file header, field by field, little-endian in the file.
struct YTGA_HEADER {
  uint8_t idLength;      // bytes of image ID behind the header, skipped
  uint8_t mapType;       // 0 none, 1 a colour map follows the ID
  uint8_t imageType;     // 1 colour-mapped, 2 true colour, 3 grey
  uint16_t mapFirst;     // palette index of the first map entry
  uint16_t mapLength;    // entries in the map
  uint8_t mapEntrySize;  // bits per map entry: 24 or 32
  uint16_t xOrigin;      // not used
  uint16_t yOrigin;
  uint16_t width;
  uint16_t height;
  uint8_t depth;         // bits per pixel: 8, 16, 24, 32
  uint8_t descriptor;    // 0x20: the first row is the top row; 0x10: right to left
};

constexpr uint32_t YTGA_HEADERSIZE = 18;
constexpr uint8_t YTGA_TOPDOWN = 0x20;
constexpr uint8_t YTGA_RIGHTTOLEFT = 0x10;

class YLoader_TGA : public ClassYLoaderBase {
 public:
  YLoader_TGA();
  ~YLoader_TGA() override;

  // 0 loaded; 1 a width of 0; 2 no memory for a row; 3 not a TGA this reader
  // takes (also a header cut short); or the nonzero result of LdrOnCreate or
  // LdrOnPixelStream. The picture is indexed exactly when the file has a
  // map. Map entries and rows the file does not hold arrive as zero bytes.
  uint32_t Start(Y2DSurfaceBase* surface, void* data, uint32_t size, uint8_t colorFormat, uint32_t flags) override;
  using ClassYLoaderBase::Start;

  // The probe: reads and checks the header at the cursor, which it leaves
  // where it found it. 0 a TGA this reader takes, 3 anything else.
  uint32_t ReadHeader(YTGA_HEADER* out);
};

// Makes a TGA reader and registers it with the display (which then owns it).
// 1 registered; 0 when the display refused it (the reader is deleted) or for
// no display.
uint32_t YLoader_RegisterTGA(ClassYDisplay* display);
