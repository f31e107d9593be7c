#include "loaders/yldr_bmp.h"

#include <cstring>
#include <new>

#include "foundation/ymod_file.h"
#include "foundation/ymod_memory.h"
#include "graphics/ysurf_2d.h"
#include "loaders/yldr_register.h"
#include "loaders/yldr_write_detail.h"

namespace {

constexpr uint32_t kFileHeaderSize = 14;  // magic to pixel offset; the info header follows

uint32_t OpaqueFromBGR(const uint8_t* p) {
  return 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// Bytes of one stored row: width x bits rounded up to whole 32-bit words.
uint64_t Stride(uint64_t width, uint32_t bits) { return ((width * bits + 31) >> 5) * 4; }

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

}  // namespace

YLoader_BMP::YLoader_BMP() : header{} {}

YLoader_BMP::~YLoader_BMP() = default;

uint32_t YLoader_BMP::ReadHeader(YBMP_HEADER* out) {
  const uint32_t start = Tell();
  // Every field starts at 0: a read that fails leaves its field alone.
  YBMP_HEADER h{};
  uint32_t complete = Read16(&h.magic);
  uint32_t* const longs1[] = {&h.fileSize, &h.reserved, &h.pixelOffset, &h.infoSize, &h.width, &h.height};
  for (uint32_t* field : longs1) complete &= Read32(field);
  complete &= Read16(&h.planes);
  complete &= Read16(&h.bitCount);
  uint32_t* const longs2[] = {&h.compression,     &h.imageSize,   &h.xPixelsPerMetre,
                              &h.yPixelsPerMetre, &h.coloursUsed, &h.coloursImportant};
  for (uint32_t* field : longs2) complete &= Read32(field);
  SeekSet(start);
  *out = h;
  if (h.magic != YBMP_MAGIC) return YLDR_NOTFORMAT;
  if (!complete) return YLDR_DAMAGED;
  // Under 40 bytes the info header has another layout (16-bit sizes,
  // three-byte palette entries): not ours.
  const bool depthKnown = h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8 || h.bitCount == 24;
  if (h.infoSize < YBMP_INFOSIZE || h.compression != 0 || h.planes != 1 || !depthKnown) return YLDR_NOTFORMAT;
  return YLDR_OK;
}

uint32_t YLoader_BMP::Start(Y2DSurfaceBase* surface, void* block, uint32_t blockSize, uint8_t colorFormat,
                            uint32_t flags) {
  LinkData(block, blockSize);
  SetByteOrder(false);
  YBMP_HEADER h;
  if (uint32_t result = ReadHeader(&h)) return result;
  if (surface == nullptr) return YLDR_BADARGUMENT;

  const uint32_t bits = h.bitCount;
  // A negative height stores the rows top-down.
  const bool topDown = static_cast<int32_t>(h.height) < 0;
  const uint32_t width = h.width;
  const uint32_t height = topDown ? 0u - h.height : h.height;
  if (width == 0) return YLDR_DAMAGED;
  // Everything sized from the header is checked before any allocation or
  // callback; pixelIndex (row x width) must fit its 32 bits.
  const uint64_t stride = Stride(width, bits);
  const uint64_t rowBytes = bits == 24 ? uint64_t{width} * 4 : width;
  if (stride > YLDR_MAXROW || rowBytes > YLDR_MAXROW || uint64_t{width} * height > 0xFFFFFFFFu)
    return YLDR_NOMEMORY;
  if (height != 0 && h.pixelOffset >= size) return YLDR_DAMAGED;  // no pixel data at all

  // One stored row, and the row handed over (indices or colours) unless the
  // stored bytes are the indices themselves.
  YMemoryBlock<uint8_t> fileRow(stride);
  YMemoryBlock<uint8_t> deliveredRow;
  if (fileRow.Get() == nullptr || (bits != 8 && !deliveredRow.Allocate(rowBytes))) return YLDR_NOMEMORY;

  YLDR_2DCALLBACKINFO info{};
  info.colorFormat = colorFormat;
  info.flags = flags;
  info.indexed = bits != 24;
  info.width = width;
  info.height = height;
  if (uint32_t result = surface->LdrOnCreate(&info)) return result;

  if (bits != 24) {
    // The palette stands behind the info header, whatever its size; entries
    // the file does not hold are opaque black.
    const uint32_t entries = 1u << bits;
    uint32_t table[256];
    uint8_t raw[256 * 4];
    uint32_t got = 0;
    const uint64_t paletteOffset = uint64_t{kFileHeaderSize} + h.infoSize;
    if (paletteOffset < size) {
      SeekSet(static_cast<uint32_t>(paletteOffset));
      got = BytesLeft() < entries * 4 ? BytesLeft() : entries * 4;
      ReadStream(raw, got);
    }
    for (uint32_t i = 0; i < entries; ++i) table[i] = (i + 1) * 4 <= got ? OpaqueFromBGR(raw + i * 4) : 0xFF000000u;
    info.data = table;
    info.dataSize = entries * 4;
    info.paletteIndex = 0;
    surface->LdrOnPaletteStream(&info);  // a palette it cannot take does not stop the pixels
  }

  info.data = bits == 8 ? fileRow.Get() : deliveredRow.Get();
  info.dataSize = static_cast<uint32_t>(rowBytes);
  uint8_t* const indices = deliveredRow.Get();
  uint32_t* const colours = reinterpret_cast<uint32_t*>(deliveredRow.Get());  // block alignment suits any type
  for (uint32_t y = 0; y < height; ++y) {
    // What the file does not hold reads as zeros, never as the last row.
    uint32_t got = 0;
    const uint64_t offset = h.pixelOffset + y * stride;
    if (offset < size) {
      SeekSet(static_cast<uint32_t>(offset));
      got = BytesLeft() < stride ? BytesLeft() : static_cast<uint32_t>(stride);
    }
    // A whole row that is unpacked is read where it lies; the rest is copied
    // (8-bit rows are handed over as they are stored).
    const uint8_t* in = fileRow.Get();
    if (got == stride && bits != 8) {
      in = data + position;
      SeekRelative(static_cast<int32_t>(got));
    } else {
      if (got != 0) ReadStream(fileRow.Get(), got);
      std::memset(fileRow.Get() + got, 0, static_cast<size_t>(stride - got));
    }

    switch (bits) {
      case 1:
        for (uint32_t x = 0; x < width; ++x) indices[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
        break;
      case 4:
        for (uint32_t x = 0; x < width; ++x) indices[x] = (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
        break;
      case 24:
        for (uint32_t x = 0; x < width; ++x) colours[x] = OpaqueFromBGR(in + 3 * x);
        break;
      default:
        break;  // 8 bits: the stored bytes are the indices
    }
    info.pixelIndex = width * (topDown ? y : height - 1 - y);
    if (uint32_t result = surface->LdrOnPixelStream(&info)) return result;
  }
  return YLDR_OK;
}

uint32_t YLoader_BMP::WriteHeader(ClassYFile* file, uint32_t width, uint32_t height) {
  const uint64_t imageSize = Stride(width, 24) * height;
  header = YBMP_HEADER{};
  if (file == nullptr || width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX ||
      imageSize > YLDR_MAXBLOCK)
    return YLDR_BADARGUMENT;
  header.magic = YBMP_MAGIC;
  header.fileSize = static_cast<uint32_t>(YBMP_HEADERSIZE + imageSize);
  header.pixelOffset = YBMP_HEADERSIZE;
  header.infoSize = YBMP_INFOSIZE;
  header.width = width;
  header.height = height;
  header.planes = 1;
  header.bitCount = 24;
  header.imageSize = static_cast<uint32_t>(imageSize);
  header.xPixelsPerMetre = 2834;  // 72 dots per inch
  header.yPixelsPerMetre = 2834;

  uint8_t bytes[YBMP_HEADERSIZE];
  Put16(bytes, header.magic);
  const uint32_t longs1[] = {header.fileSize, header.reserved, header.pixelOffset,
                             header.infoSize, header.width,    header.height};
  for (int i = 0; i < 6; ++i) Put32(bytes + 2 + 4 * i, longs1[i]);
  Put16(bytes + 26, header.planes);
  Put16(bytes + 28, header.bitCount);
  const uint32_t longs2[] = {header.compression,     header.imageSize,   header.xPixelsPerMetre,
                             header.yPixelsPerMetre, header.coloursUsed, header.coloursImportant};
  for (int i = 0; i < 6; ++i) Put32(bytes + 30 + 4 * i, longs2[i]);
  return file->Write(bytes, sizeof bytes) ? YLDR_OK : YLDR_DAMAGED;
}

uint32_t YLoader_BMP::WritePixelData(ClassYFile* file, Y2DSurface* surface, const tagRECT* rect) {
  if (file == nullptr || surface == nullptr) return YLDR_BADARGUMENT;
  // The kept header decides the size, so that the rows match it.
  const uint32_t width = header.width, height = header.height;
  const uint64_t stride = Stride(width, 24);
  const uint64_t total = stride * height;
  if (total == 0 || total > YLDR_MAXBLOCK) return YLDR_BADARGUMENT;
  const tagRECT area = ywrite_detail::AreaOf(surface, rect);
  const uint32_t* palette = ywrite_detail::ShownPalette(surface);

  YMemoryBlock<uint8_t> image(total);
  uint8_t* const out = image.Get();
  if (out == nullptr) return YLDR_NOMEMORY;
  std::memset(out, 0, static_cast<size_t>(total));  // the row padding
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = out + y * stride;
    const int64_t sy = int64_t{area.bottom} - 1 - y;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t c = ywrite_detail::ShownColour(surface, palette, int64_t{area.left} + x, sy);
      row[3 * x] = static_cast<uint8_t>(c >> 16);
      row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(c);
    }
  }
  return file->Write(out, static_cast<uint32_t>(total)) ? YLDR_OK : YLDR_DAMAGED;
}

uint32_t YLoader_RegisterBMP(ClassYDisplay* display) { return YLoader_Register(display, new (std::nothrow) YLoader_BMP); }
