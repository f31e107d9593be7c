#include "loaders/yldr_png.h"

#include <zlib.h>

#include <cstring>
#include <new>

#include "foundation/ymod_file.h"
#include "foundation/ymod_memory.h"
#include "foundation/ymod_std.h"
#include "graphics/ysurf_2d.h"
#include "graphics/ysurf_2dbase.h"
#include "graphics/ysurf_2drgba.h"
#include "loaders/yldr_register.h"
#include "loaders/yldr_write_detail.h"

const uint8_t ypng_ldr_c1bit[2] = {0x00, 0xFF};
const uint8_t ypng_ldr_c2bit[4] = {0x00, 0x55, 0xAA, 0xFF};
const uint8_t ypng_ldr_c4bit[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                    0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

uint64_t YLoader_PNG_Linesize(uint32_t width, uint8_t depth, uint8_t samples) {
  return ((uint64_t{width} * depth * samples + 7) >> 3) + 1;
}

namespace {

constexpr uint32_t kSignature1 = 0x89504E47u, kSignature2 = 0x0D0A1A0Au;
constexpr uint32_t kIHDR = 0x49484452u, kPLTE = 0x504C5445u, kTRNS = 0x74524E53u, kIDAT = 0x49444154u,
                   kIEND = 0x49454E44u;
constexpr uint32_t kNoKey = 0xFF000000u;  // a key no pixel's low 24 bits can equal

// What IHDR says; all zero until it has been read.
struct Header {
  uint32_t width, height;
  uint8_t depth, interlace, samples, unit;  // unit: bytes of a whole pixel, at least 1
  bool indexed, seen;
};

// A chunk at the cursor whose data lie wholly inside the block.
struct Chunk {
  uint32_t start, length, type, dataOffset;
};

// Reads the next chunk's length and type. False when fewer than 8 bytes are
// left or when its data run past the end: the scan ends there, and a chunk
// cut short is not used.
bool NextChunk(ClassYLoaderBase& cursor, Chunk& chunk) {
  if (cursor.BytesLeft() < 8) return false;
  chunk.start = cursor.Tell();
  cursor.Read32(&chunk.length);
  cursor.Read32(&chunk.type);
  chunk.dataOffset = cursor.Tell();
  return chunk.length <= cursor.BytesLeft();
}

// Past the chunk's data and CRC; a CRC the block does not hold ends the scan.
void SkipChunk(ClassYLoaderBase& cursor, const Chunk& chunk) {
  const uint64_t next = uint64_t{chunk.dataOffset} + chunk.length + 4;
  cursor.SeekSet(next < cursor.size ? static_cast<uint32_t>(next) : cursor.size);
}

// The Adam7 passes: first column and row, and the steps between them. A
// picture that is not interlaced is the single pass {0, 0, 1, 1}.
struct Pass {
  uint32_t x0, y0, dx, dy;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWhole = {0, 0, 1, 1};

uint32_t PassCount(uint32_t n, uint32_t first, uint32_t step) { return n > first ? (n - first + step - 1) / step : 0; }

// --- Filter reversal: row holds length bytes after the filter byte, prior
// the row above already reversed (null on a pass's first row). A filter
// type above 4 leaves the row as stored.
uint8_t Paeth(int a, int b, int c) {
  const int pa = b > c ? b - c : c - b;                   // |p - a|
  const int pb = a > c ? a - c : c - a;                   // |p - b|
  const int pc = a + b > 2 * c ? a + b - 2 * c : 2 * c - a - b;  // |p - c|
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

void RevertBytes(uint8_t filter, uint8_t* row, const uint8_t* prior, uint32_t length, uint32_t unit) {
  const uint32_t head = unit < length ? unit : length;  // bytes with no left neighbour
  switch (filter) {
    case 1:  // Sub
      for (uint32_t i = unit; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - unit]);
      break;
    case 2:  // Up
      if (prior != nullptr)
        for (uint32_t i = 0; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
      break;
    case 3:  // Average
      if (prior == nullptr) {
        for (uint32_t i = unit; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + (row[i - unit] >> 1));
      } else {
        for (uint32_t i = 0; i < head; ++i) row[i] = static_cast<uint8_t>(row[i] + (prior[i] >> 1));
        for (uint32_t i = unit; i < length; ++i)
          row[i] = static_cast<uint8_t>(row[i] + ((row[i - unit] + prior[i]) >> 1));
      }
      break;
    case 4:  // Paeth; with no row above it is Sub, in the first pixel it is Up
      if (prior == nullptr) {
        for (uint32_t i = unit; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - unit]);
      } else {
        for (uint32_t i = 0; i < head; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
        for (uint32_t i = unit; i < length; ++i)
          row[i] = static_cast<uint8_t>(row[i] + Paeth(row[i - unit], prior[i], prior[i - unit]));
      }
      break;
    default:
      break;
  }
}

// --- Sample conversion: count pixels of a reversed row into out, palette
// indices as bytes, everything else as 0xAABBGGRR words.
using Rasterizer = void (*)(const uint8_t* in, void* out, uint32_t count);

uint32_t Word(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

// Sample n of a row packed at D bits, the most significant bits first.
template <int D>
uint32_t Packed(const uint8_t* in, uint32_t n) {
  const uint32_t bit = n * D;
  return (in[bit >> 3] >> (8 - D - (bit & 7))) & ((1u << D) - 1);
}

template <int D>
uint8_t Widen(uint32_t v) {
  return D == 1 ? ypng_ldr_c1bit[v] : D == 2 ? ypng_ldr_c2bit[v] : ypng_ldr_c4bit[v];
}

template <int D>
void IndexPacked(const uint8_t* in, void* out, uint32_t count) {
  auto* o = static_cast<uint8_t*>(out);
  for (uint32_t x = 0; x < count; ++x) o[x] = static_cast<uint8_t>(Packed<D>(in, x));
}
void Index8(const uint8_t* in, void* out, uint32_t count) { std::memcpy(out, in, count); }

template <int D>
void GreyPacked(const uint8_t* in, void* out, uint32_t count) {
  auto* o = static_cast<uint32_t*>(out);
  for (uint32_t x = 0; x < count; ++x) {
    const uint32_t g = Widen<D>(Packed<D>(in, x));
    o[x] = Word(g, g, g, 0xFF);
  }
}
// S: bytes per sample (1 or 2, the high byte first).
template <int S>
void Grey(const uint8_t* in, void* out, uint32_t count) {
  auto* o = static_cast<uint32_t*>(out);
  for (uint32_t x = 0; x < count; ++x, in += S) o[x] = Word(in[0], in[0], in[0], 0xFF);
}
// Grey and alpha below 8 bits: two fields of D bits per pixel.
template <int D>
void GreyAlphaPacked(const uint8_t* in, void* out, uint32_t count) {
  auto* o = static_cast<uint32_t*>(out);
  for (uint32_t x = 0; x < count; ++x) {
    const uint32_t g = Widen<D>(Packed<D>(in, 2 * x));
    o[x] = Word(g, g, g, Widen<D>(Packed<D>(in, 2 * x + 1)));
  }
}
template <int S>
void GreyAlpha(const uint8_t* in, void* out, uint32_t count) {
  auto* o = static_cast<uint32_t*>(out);
  for (uint32_t x = 0; x < count; ++x, in += 2 * S) o[x] = Word(in[0], in[0], in[0], in[S]);
}
template <int S>
void Colour(const uint8_t* in, void* out, uint32_t count) {
  auto* o = static_cast<uint32_t*>(out);
  for (uint32_t x = 0; x < count; ++x, in += 3 * S) o[x] = Word(in[0], in[S], in[2 * S], 0xFF);
}
template <int S>
void ColourAlpha(const uint8_t* in, void* out, uint32_t count) {
  auto* o = static_cast<uint32_t*>(out);
  for (uint32_t x = 0; x < count; ++x, in += 4 * S) o[x] = Word(in[0], in[S], in[2 * S], in[3 * S]);
}

// Rasterize: the sample conversion of a header's kind and depth; null for
// pairs with no meaning.
Rasterizer Rasterize(const Header& h) {
  const int d = h.depth;
  if (h.indexed) {
    static const Rasterizer kIndex[4] = {IndexPacked<1>, IndexPacked<2>, IndexPacked<4>, Index8};
    return d == 1 ? kIndex[0] : d == 2 ? kIndex[1] : d == 4 ? kIndex[2] : d == 8 ? kIndex[3] : nullptr;
  }
  switch (h.samples) {
    case 1:
      return d == 1 ? GreyPacked<1> : d == 2 ? GreyPacked<2> : d == 4 ? GreyPacked<4> : d == 8 ? Grey<1>
             : d == 16 ? Grey<2> : nullptr;
    case 2:
      return d == 1 ? GreyAlphaPacked<1> : d == 2 ? GreyAlphaPacked<2> : d == 4 ? GreyAlphaPacked<4>
             : d == 8 ? GreyAlpha<1> : d == 16 ? GreyAlpha<2> : nullptr;
    case 3: return d == 8 ? Colour<1> : d == 16 ? Colour<2> : nullptr;
    default: return d == 8 ? ColourAlpha<1> : d == 16 ? ColourAlpha<2> : nullptr;
  }
}

// A pixel that matches the transparent key becomes transparent, its colour kept.
void ApplyKey(uint32_t* row, uint32_t count, uint32_t key) {
  if (key == kNoKey) return;
  for (uint32_t x = 0; x < count; ++x)
    if ((row[x] & 0xFFFFFFu) == key) row[x] &= 0xFFFFFFu;
}

// Inflates the data of every IDAT from the first one on, in file order (other
// chunks between them are skipped), into raw. 0 when the stream gives exactly
// rawSize bytes (a stream cut only in its checksum counts), 1 when it gives
// fewer or more or is damaged, 2 when zlib has no memory.
uint32_t InflateImageData(ClassYLoaderBase& cursor, uint32_t firstChunk, uint8_t* raw, uint32_t rawSize) {
  CZLib z;
  if (z.InflateInit(15) != Z_OK) return YLDR_NOMEMORY;
  z.SetupOutput(raw, rawSize);
  uint8_t spill;  // catches a byte beyond the picture
  bool full = rawSize == 0, ended = false;
  uint32_t result = YLDR_OK;
  cursor.SeekSet(firstChunk);
  Chunk chunk;
  while (!ended && result == YLDR_OK && NextChunk(cursor, chunk)) {
    if (chunk.type == kIDAT && chunk.length != 0) {
      z.SetupInput(cursor.data + chunk.dataOffset, chunk.length);
      while (z.AvailableInput() != 0) {
        if (full) z.SetupOutput(&spill, 1);
        const int status = z.Inflate(Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
          ended = true;
          break;
        }
        if (status == Z_MEM_ERROR) result = YLDR_NOMEMORY;
        else if (status != Z_OK) result = YLDR_DAMAGED;  // also no progress possible
        if (result != YLDR_OK) break;
        if (full && z.AvailableOutput() == 0) result = YLDR_DAMAGED;  // more pixels than the picture holds
        if (result != YLDR_OK) break;
        full = z.TotalOutput() >= rawSize;
      }
    }
    SkipChunk(cursor, chunk);
  }
  if (result == YLDR_OK && z.TotalOutput() != rawSize) result = YLDR_DAMAGED;
  z.InflateEnd();
  return result;
}

// Reverses, converts and scatters the rows of one pass into the interlaced
// picture (pixels of outSize bytes). rows points at the pass's first stored row.
void BuildPass(const Header& h, const Pass& p, uint8_t* rows, uint8_t* passRow, uint8_t* picture,
               Rasterizer rasterize, uint32_t outSize) {
  const uint32_t w = PassCount(h.width, p.x0, p.dx), n = PassCount(h.height, p.y0, p.dy);
  if (w == 0 || n == 0) return;
  const uint32_t line = static_cast<uint32_t>(YLoader_PNG_Linesize(w, h.depth, h.samples));
  const uint8_t* prior = nullptr;
  for (uint32_t r = 0; r < n; ++r, rows += line) {
    RevertBytes(rows[0], rows + 1, prior, line - 1, h.unit);
    prior = rows + 1;
    rasterize(rows + 1, passRow, w);
    uint8_t* target = picture + (uint64_t{p.y0 + r * p.dy} * h.width + p.x0) * outSize;
    const uint32_t step = p.dx * outSize;
    for (uint32_t i = 0; i < w; ++i, target += step) std::memcpy(target, passRow + i * outSize, outSize);
  }
}

}  // namespace

YLoader_PNG::YLoader_PNG() = default;

YLoader_PNG::~YLoader_PNG() = default;

namespace {

// Builds the picture from the inflated image data and hands its rows to the
// surface from top to bottom.
uint32_t DecodeImage(ClassYLoaderBase& cursor, Y2DSurfaceBase* surface, YLDR_2DCALLBACKINFO& info, const Header& h,
                     uint32_t key, uint32_t firstChunk) {
  const Rasterizer rasterize = Rasterize(h);
  const bool interlaced = h.interlace != 0;
  const Pass* passes = interlaced ? kAdam7 : &kWhole;
  const int passCount = interlaced ? 7 : 1;
  uint64_t rawSize = 0;
  for (int i = 0; i < passCount; ++i) {
    const uint32_t w = PassCount(h.width, passes[i].x0, passes[i].dx);
    const uint32_t n = PassCount(h.height, passes[i].y0, passes[i].dy);
    if (w != 0 && n != 0) rawSize += YLoader_PNG_Linesize(w, h.depth, h.samples) * n;
  }
  const uint32_t outSize = h.indexed ? 1 : 4;
  const uint64_t rowBytes = uint64_t{h.width} * outSize;
  const uint64_t pictureBytes = interlaced ? rowBytes * h.height : rowBytes;
  if (rawSize > YLDR_MAXBLOCK || pictureBytes > YLDR_MAXBLOCK) return YLDR_NOMEMORY;

  YMemoryBlock<uint8_t> raw(rawSize), picture(pictureBytes), passRow;
  if (raw.Get() == nullptr || picture.Get() == nullptr || (interlaced && !passRow.Allocate(rowBytes)))
    return YLDR_NOMEMORY;
  if (uint32_t result = InflateImageData(cursor, firstChunk, raw.Get(), static_cast<uint32_t>(rawSize)))
    return result;

  const uint32_t width = h.width;
  info.dataSize = static_cast<uint32_t>(rowBytes);
  if (interlaced) {
    // Pixels no pass reaches cannot exist, but nothing stale may show either.
    std::memset(picture.Get(), 0, static_cast<size_t>(pictureBytes));
    uint8_t* rows = raw.Get();
    for (const Pass& p : kAdam7) {
      const uint32_t w = PassCount(h.width, p.x0, p.dx), n = PassCount(h.height, p.y0, p.dy);
      if (w == 0 || n == 0) continue;
      BuildPass(h, p, rows, passRow.Get(), picture.Get(), rasterize, outSize);
      rows += YLoader_PNG_Linesize(w, h.depth, h.samples) * n;
    }
    for (uint32_t y = 0; y < h.height; ++y) {
      uint8_t* row = picture.Get() + y * rowBytes;
      if (!h.indexed) ApplyKey(reinterpret_cast<uint32_t*>(row), width, key);
      info.data = row;
      info.pixelIndex = width * y;
      if (uint32_t result = surface->LdrOnPixelStream(&info)) return result;
    }
    return YLDR_OK;
  }

  const uint32_t line = static_cast<uint32_t>(YLoader_PNG_Linesize(width, h.depth, h.samples));
  uint8_t* stored = raw.Get();
  const uint8_t* prior = nullptr;
  for (uint32_t y = 0; y < h.height; ++y, stored += line) {
    RevertBytes(stored[0], stored + 1, prior, line - 1, h.unit);
    prior = stored + 1;
    if (h.indexed && h.depth == 8) {
      info.data = stored + 1;  // the stored bytes are the indices
    } else {
      rasterize(stored + 1, picture.Get(), width);
      if (!h.indexed) ApplyKey(reinterpret_cast<uint32_t*>(picture.Get()), width, key);
      info.data = picture.Get();
    }
    info.pixelIndex = width * y;
    if (uint32_t result = surface->LdrOnPixelStream(&info)) return result;
  }
  return YLDR_OK;
}

// IHDR: the header checks, then the surface. 0 or the code to answer.
uint32_t ReadHeader(ClassYLoaderBase& cursor, const Chunk& chunk, Header& h) {
  if (h.seen || chunk.length < 13) return YLDR_DAMAGED;
  uint8_t depth = 0, type = 0, compression = 0, filter = 0, interlace = 0;
  cursor.Read32(&h.width);
  cursor.Read32(&h.height);
  cursor.Read8(&depth);
  cursor.Read8(&type);
  cursor.Read8(&compression);
  cursor.Read8(&filter);
  cursor.Read8(&interlace);
  if (h.width == 0 || h.height == 0) return YLDR_DAMAGED;
  if (compression != 0 || filter != 0) return YLDR_NOTFORMAT;
  // Colour types 1, 5 and 7 read as palette pictures, whatever the colour bit says.
  h.indexed = (type & 1) != 0;
  const bool colour = (type & 2) != 0, alpha = (type & 4) != 0;
  h.samples = h.indexed ? 1 : colour ? (alpha ? 4 : 3) : (alpha ? 2 : 1);
  h.depth = depth;
  h.interlace = interlace;
  h.unit = static_cast<uint8_t>((depth * h.samples + 7) >> 3);
  if (h.unit == 0) h.unit = 1;
  if (Rasterize(h) == nullptr) return YLDR_DAMAGED;
  // Every size that follows from the header must fit its block, and row x
  // width (the pixel index) its 32 bits.
  if (uint64_t{h.width} * 4 > YLDR_MAXROW || uint64_t{h.width} * h.height > 0xFFFFFFFFu) return YLDR_NOMEMORY;
  h.seen = true;
  return YLDR_OK;
}

}  // namespace

uint32_t YLoader_PNG::Start(Y2DSurfaceBase* surface, void* block, uint32_t blockSize, uint8_t colorFormat,
                            uint32_t flags) {
  LinkData(block, blockSize);
  SetByteOrder(true);
  uint32_t signature1 = 0, signature2 = 0;
  Read32(&signature1);
  Read32(&signature2);
  if (signature1 != kSignature1 || signature2 != kSignature2) return YLDR_NOTFORMAT;
  if (surface == nullptr) return YLDR_BADARGUMENT;

  YLDR_2DCALLBACKINFO info{};
  info.colorFormat = colorFormat;
  info.flags = flags;
  Header h{};
  uint32_t palette[256];
  for (uint32_t& entry : palette) entry = 0xFF000000u;
  uint32_t key = kNoKey;
  uint32_t firstChunk = 0, imageChunks = 0;

  Chunk chunk;
  while (NextChunk(*this, chunk)) {
    if (chunk.type == kIHDR) {
      if (uint32_t result = ReadHeader(*this, chunk, h)) return result;
      info.width = h.width;
      info.height = h.height;
      info.indexed = h.indexed;
      info.hasAlpha = h.samples == 2 || h.samples == 4;
      if (uint32_t result = surface->LdrOnCreate(&info)) return result;
    } else if (chunk.type == kIDAT) {
      if (!h.seen) return YLDR_DAMAGED;  // image data with no picture to hold them
      if (imageChunks++ == 0) firstChunk = chunk.start;
    } else if (chunk.type == kPLTE && h.seen) {
      if (chunk.length % 3 != 0 || chunk.length > 768) return YLDR_DAMAGED;
      const uint32_t entries = chunk.length / 3;
      const uint8_t* p = data + chunk.dataOffset;
      for (uint32_t i = 0; i < entries; ++i, p += 3)
        palette[i] = (palette[i] & 0xFF000000u) | Word(p[0], p[1], p[2], 0);
      info.data = palette;
      info.dataSize = 4 * entries;
      info.paletteIndex = 0;
      surface->LdrOnPaletteStream(&info);  // a palette it cannot take does not stop the pixels
    } else if (chunk.type == kTRNS && h.seen) {
      info.hasAlpha = 1;
      const uint8_t* p = data + chunk.dataOffset;
      if (h.indexed) {
        const uint32_t entries = chunk.length < 256 ? chunk.length : 256;
        for (uint32_t i = 0; i < entries; ++i) palette[i] = (palette[i] & 0xFFFFFFu) | uint32_t{p[i]} << 24;
        info.data = palette;
        info.dataSize = 4 * entries;
        info.paletteIndex = 0;
        surface->LdrOnPaletteStream(&info);
      } else {
        // Samples as 16-bit values: at 16 bits their high bytes count; at 8
        // bits a value above 255 can match no pixel; below 8 bits the low
        // bits are widened like the samples.
        const uint32_t count = h.samples >= 3 ? 3 : 1;
        uint32_t v[3] = {0, 0, 0};
        bool valid = chunk.length >= 2 * count;
        for (uint32_t i = 0; valid && i < count; ++i) {
          const uint32_t sample = uint32_t{p[2 * i]} << 8 | p[2 * i + 1];
          if (h.depth == 16)
            v[i] = sample >> 8;
          else if (h.depth == 8)
            v[i] = sample, valid = sample <= 0xFF;
          else
            v[i] = h.depth == 1 ? ypng_ldr_c1bit[sample & 1]
                   : h.depth == 2 ? ypng_ldr_c2bit[sample & 3] : ypng_ldr_c4bit[sample & 15];
        }
        if (count == 1) v[1] = v[2] = v[0];
        key = valid ? Word(v[0], v[1], v[2], 0) : kNoKey;
      }
    }
    SkipChunk(*this, chunk);
  }
  if (!h.seen || imageChunks == 0) return YLDR_DAMAGED;
  return DecodeImage(*this, surface, info, h, key, firstChunk);
}

uint32_t YLoader_RegisterPNG(ClassYDisplay* display) { return YLoader_Register(display, new (std::nothrow) YLoader_PNG); }

// --- The writer

namespace {

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

const uint32_t* CrcTable() {
  struct Table {
    uint32_t v[256];
    Table() { ClassYStd_MakeCRCTable(v); }
  };
  static const Table table;
  return table.v;
}

// One chunk: length, type, data, and the CRC of type and data.
bool WriteChunk(ClassYFile* file, uint32_t type, const uint8_t* bytes, uint32_t length) {
  uint8_t head[8];
  Put32(head, length);
  Put32(head + 4, type);
  const uint32_t* table = CrcTable();
  uint32_t crc = ClassYStd_UpdateCRC(table, 0xFFFFFFFFu, head + 4, 4);
  crc = ClassYStd_UpdateCRC(table, crc, bytes, static_cast<int32_t>(length));
  uint8_t tail[4];
  Put32(tail, ~crc);
  return file->Write(head, 8) && (length == 0 || file->Write(bytes, length)) && file->Write(tail, 4);
}

// The rows of area as filter byte 0 and R, G, B, A per pixel, deflated into
// one IDAT, then the IEND. pixel(x, y) answers 0xAABBGGRR at a virtual
// position, which may lie outside the surface.
template <class Pixel>
uint32_t WriteImageData(ClassYFile* file, const tagRECT& area, Pixel pixel) {
  const int64_t width = int64_t{area.right} - area.left, height = int64_t{area.bottom} - area.top;
  if (file == nullptr || width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
    return YLDR_BADARGUMENT;
  const uint64_t line = uint64_t(width) * 4 + 1;
  const uint64_t rawSize = line * uint64_t(height);
  const uint64_t capacity = rawSize * 110 / 100 + 12;  // above zlib's bound for any data
  if (rawSize > YLDR_MAXBLOCK || capacity > YLDR_MAXBLOCK) return YLDR_NOMEMORY;

  YMemoryBlock<uint8_t> raw(rawSize), picture;
  if (raw.Get() == nullptr) return YLDR_NOMEMORY;
  uint8_t* out = raw.Get();
  for (int64_t y = 0; y < height; ++y) {
    *out++ = 0;
    for (int64_t x = 0; x < width; ++x, out += 4) {
      const uint32_t c = pixel(area.left + x, area.top + y);
      for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(c >> (8 * i));  // R, G, B, A
    }
  }
  if (!picture.Allocate(capacity)) return YLDR_NOMEMORY;
  uint32_t packed = static_cast<uint32_t>(capacity);
  // The capacity holds any stream, so a failure can only be zlib's memory.
  if (!ClassYMemory::CompressZLib(picture.Get(), packed, raw.Get(), static_cast<uint32_t>(rawSize)))
    return YLDR_NOMEMORY;
  if (!WriteChunk(file, kIDAT, picture.Get(), packed) || !WriteChunk(file, kIEND, nullptr, 0)) return YLDR_DAMAGED;
  return YLDR_OK;
}

}  // namespace

uint32_t YLoader_PNG::WriteHeader(ClassYFile* file, uint32_t width, uint32_t height) {
  if (file == nullptr || width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
    return YLDR_BADARGUMENT;
  uint8_t bytes[8 + 13];
  Put32(bytes, kSignature1);
  Put32(bytes + 4, kSignature2);
  Put32(bytes + 8, width);
  Put32(bytes + 12, height);
  const uint8_t rest[5] = {8, 6, 0, 0, 0};  // depth 8, RGBA, deflate, adaptive filters, no interlace
  std::memcpy(bytes + 16, rest, 5);
  return file->Write(bytes, 8) && WriteChunk(file, kIHDR, bytes + 8, 13) ? YLDR_OK : YLDR_DAMAGED;
}

uint32_t YLoader_PNG::WritePixelData(ClassYFile* file, Y2DSurface* surface, const tagRECT* rect) {
  if (surface == nullptr) return YLDR_BADARGUMENT;
  const uint32_t* palette = ywrite_detail::ShownPalette(surface);
  return WriteImageData(file, ywrite_detail::AreaOf(surface, rect), [&](int64_t x, int64_t y) {
    return 0xFF000000u | ywrite_detail::ShownColour(surface, palette, x, y);
  });
}

uint32_t YLoader_PNG::WritePixelData(ClassYFile* file, Y2DSurfaceRGBA* surface, const tagRECT* rect) {
  if (surface == nullptr) return YLDR_BADARGUMENT;
  return WriteImageData(file, ywrite_detail::AreaOf(surface, rect), [&](int64_t x, int64_t y) {
    uint32_t colour = 0;
    uint8_t alpha = 0;
    if (ywrite_detail::InRange(x, y)) surface->GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), colour, alpha);
    return (colour & 0xFFFFFFu) | uint32_t{alpha} << 24;
  });
}
