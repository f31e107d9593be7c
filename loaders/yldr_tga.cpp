#include "loaders/yldr_tga.h"

#include <cstring>
#include <new>

#include "foundation/ymod_memory.h"
#include "graphics/ysurf_2dbase.h"
#include "loaders/yldr_register.h"

namespace {

// 16 bits: x rrrrr ggggg bbbbb, each channel moved to the top of its byte
// (at most 248); the top bit is not alpha here.
uint32_t From555(const uint8_t* p) {
  const uint32_t v = p[0] | uint32_t{p[1]} << 8;
  return 0xFF000000u | (v & 31) << 19 | ((v >> 5) & 31) << 11 | ((v >> 10) & 31) << 3;
}

// Blue, green, red, and alpha from the fourth byte or opaque.
uint32_t FromBGR(const uint8_t* p) { return 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]; }
uint32_t FromBGRA(const uint8_t* p) { return uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]; }
uint32_t FromGrey(const uint8_t* p) { return 0xFF000000u | uint32_t{p[0]} * 0x010101u; }

}  // namespace

YLoader_TGA::YLoader_TGA() = default;

YLoader_TGA::~YLoader_TGA() = default;

uint32_t YLoader_TGA::ReadHeader(YTGA_HEADER* out) {
  const uint32_t start = Tell();
  YTGA_HEADER h{};
  // Without a signature a header cut short is simply not a TGA.
  const bool complete = BytesLeft() >= YTGA_HEADERSIZE;
  Read8(&h.idLength);
  Read8(&h.mapType);
  Read8(&h.imageType);
  Read16(&h.mapFirst);
  Read16(&h.mapLength);
  Read8(&h.mapEntrySize);
  Read16(&h.xOrigin);
  Read16(&h.yOrigin);
  Read16(&h.width);
  Read16(&h.height);
  Read8(&h.depth);
  Read8(&h.descriptor);
  SeekSet(start);
  *out = h;
  if (!complete) return YLDR_NOTFORMAT;
  if (h.mapType > 1) return YLDR_NOTFORMAT;
  if (h.imageType < 1 || h.imageType > 3) return YLDR_NOTFORMAT;  // run-length kinds 9 to 11 included
  if (h.mapType == 1 && h.mapEntrySize != 24 && h.mapEntrySize != 32) return YLDR_NOTFORMAT;
  if (h.depth != 8 && h.depth != 16 && h.depth != 24 && h.depth != 32) return YLDR_NOTFORMAT;
  if (h.imageType == 3 && h.depth != 8) return YLDR_NOTFORMAT;
  if (h.descriptor & YTGA_RIGHTTOLEFT) return YLDR_NOTFORMAT;
  return YLDR_OK;
}

uint32_t YLoader_TGA::Start(Y2DSurfaceBase* surface, void* block, uint32_t blockSize, uint8_t colorFormat,
                            uint32_t flags) {
  LinkData(block, blockSize);
  SetByteOrder(false);
  YTGA_HEADER h;
  if (uint32_t result = ReadHeader(&h)) return result;
  if (surface == nullptr) return YLDR_BADARGUMENT;

  // Any pairing the header checks let through loads without harm: a map
  // makes the picture indexed whatever the image type says, and a row of
  // more than one byte a pixel then hands over its first width bytes.
  YLDR_2DCALLBACKINFO info{};
  info.colorFormat = colorFormat;
  info.flags = flags;
  info.width = h.width;
  info.height = h.height;
  info.indexed = h.mapType == 1;
  if (uint32_t result = surface->LdrOnCreate(&info)) return result;

  uint64_t offset = YTGA_HEADERSIZE + h.idLength;
  if (info.indexed) {
    // The palette holds 256 entries: the map's entries from the first-entry
    // field on are handed over up to index 255, the rest are skipped, and
    // the rows still start behind the whole map.
    const uint32_t entryBytes = h.mapEntrySize / 8;
    const uint32_t room = h.mapFirst < 256 ? 256u - h.mapFirst : 0;
    const uint32_t kept = h.mapLength < room ? h.mapLength : room;
    uint8_t raw[256 * 4] = {};
    if (offset < size) {
      SeekSet(static_cast<uint32_t>(offset));
      ReadStream(raw, kept * entryBytes);
    }
    uint32_t table[256];
    for (uint32_t i = 0; i < kept; ++i)
      table[i] = entryBytes == 4 ? FromBGRA(raw + 4 * i) : FromBGR(raw + 3 * i);
    if (entryBytes == 4) info.hasAlpha = 1;
    info.data = table;
    info.dataSize = kept * 4;
    info.paletteIndex = h.mapFirst;
    surface->LdrOnPaletteStream(&info);  // a map it cannot take does not stop the pixels
    offset += uint64_t{h.mapLength} * entryBytes;
  }

  const uint32_t pixelBytes = h.depth / 8u;
  const uint32_t fileRow = pixelBytes * h.width;  // at most 65535 x 4
  const uint32_t deliveredRow = info.indexed ? h.width : 4u * h.width;
  if (fileRow == 0 || deliveredRow == 0) return YLDR_DAMAGED;

  // One block: the file row, then (for colours) the delivered row.
  const uint32_t blockBytes = fileRow + (info.indexed ? 0 : deliveredRow);
  YMemoryBlock<uint8_t> rows(blockBytes);
  if (rows.Get() == nullptr) return YLDR_NOMEMORY;
  uint8_t* const fileBytes = rows.Get();
  uint8_t* const colours = fileBytes + fileRow;

  uint32_t (*const convert)(const uint8_t*) =
      pixelBytes == 1 ? FromGrey : pixelBytes == 2 ? From555 : pixelBytes == 3 ? FromBGR : FromBGRA;
  info.data = info.indexed ? fileBytes : colours;  // indexed rows are the stored bytes themselves
  info.dataSize = deliveredRow;
  for (uint32_t y = 0; y < h.height; ++y) {
    // What the file does not hold reads as zeros, never as the row before.
    uint32_t got = 0;
    const uint64_t at = offset + uint64_t{y} * fileRow;
    if (at < size) {
      SeekSet(static_cast<uint32_t>(at));
      got = BytesLeft() < fileRow ? BytesLeft() : fileRow;
      ReadStream(fileBytes, got);
    }
    std::memset(fileBytes + got, 0, fileRow - got);

    if (!info.indexed) {
      for (uint32_t x = 0; x < h.width; ++x) {
        const uint32_t word = convert(fileBytes + pixelBytes * x);
        std::memcpy(colours + 4 * x, &word, 4);
      }
      if (pixelBytes == 4) info.hasAlpha = 1;
    }
    const uint32_t target = (h.descriptor & YTGA_TOPDOWN) ? y : h.height - 1u - y;
    info.pixelIndex = uint32_t{h.width} * target;
    if (uint32_t result = surface->LdrOnPixelStream(&info)) return result;
  }
  return YLDR_OK;
}

uint32_t YLoader_RegisterTGA(ClassYDisplay* display) { return YLoader_Register(display, new (std::nothrow) YLoader_TGA); }
