#include "loaders/yldr_gif.h"

#include <cstring>
#include <new>

#include "foundation/ymod_memory.h"
#include "graphics/ysurf_2dbase.h"
#include "loaders/yldr_register.h"

namespace {

// Table entries the file does not give: opaque black. A transparent index
// beyond the tables (or with no table at all) then edits a defined entry.
constexpr uint32_t kUnsetEntry = 0xFF000000u;

// count entries of red, green, blue at the cursor into table as 0xAABBGGRR;
// bytes past the end of the data read as 0.
void ReadColourTable(ClassYLoaderBase& in, uint32_t* table, uint32_t count) {
  uint8_t raw[256 * 3] = {};
  in.ReadStream(raw, count * 3);
  for (uint32_t i = 0; i < count; ++i)
    table[i] = 0xFF000000u | uint32_t{raw[3 * i + 2]} << 16 | uint32_t{raw[3 * i + 1]} << 8 | raw[3 * i];
}

// From the cursor, sub-blocks (a count byte, that many bytes) up to and
// including the empty one that ends them, or the end of the data.
void SkipSubBlocks(ClassYLoaderBase& in) {
  uint8_t count;
  while (in.Read8(&count) && count != 0) {
    if (count > in.BytesLeft()) {
      in.SeekSet(in.size);
      return;
    }
    in.SeekRelative(count);
  }
}

// The decoded rows of a frame onto the screen: the k-th decoded row is frame
// row r (in the four passes of an interlaced frame), clipped to the screen;
// bytes the LZW data did not reach are index 0.
uint32_t DeliverRows(Y2DSurfaceBase* surface, YLDR_2DCALLBACKINFO& info, const YLDR_GIFSTREAMINFO& screen,
                     const YLDR_GIFFRAMEINFO& frame, uint8_t* pixels, uint32_t decoded) {
  if (frame.left >= screen.width || frame.top >= screen.height) return YLDR_OK;
  const uint32_t width = frame.width;
  const uint32_t room = screen.width - frame.left;
  const uint32_t shown = width < room ? width : room;
  static const uint8_t kFirst[4] = {0, 4, 2, 1};
  static const uint8_t kStep[4] = {8, 8, 4, 2};
  const int passes = frame.interlaced ? 4 : 1;
  uint32_t k = 0;
  for (int pass = 0; pass < passes; ++pass) {
    const uint32_t step = frame.interlaced ? kStep[pass] : 1;
    for (uint32_t r = frame.interlaced ? kFirst[pass] : 0; r < frame.height; r += step, ++k) {
      const uint32_t y = frame.top + r;
      if (y >= screen.height || shown == 0) continue;
      const uint32_t begin = width * k, end = begin + shown;
      if (end > decoded) {
        const uint32_t from = begin > decoded ? begin : decoded;
        std::memset(pixels + from, 0, end - from);
      }
      info.pixelIndex = uint32_t{screen.width} * y + frame.left;
      info.data = pixels + begin;
      info.dataSize = shown;
      if (uint32_t result = surface->LdrOnPixelStream(&info)) return result;
    }
  }
  return YLDR_OK;
}

// The compressed data: sub-blocks of a count byte and that many bytes, read
// byte by byte; an empty sub-block or the end of the source ends them.
struct SubBlockInput {
  const uint8_t* next;
  uint32_t left;       // source bytes from next on
  uint32_t blockLeft;  // data bytes left in the current sub-block

  bool Take(uint8_t& byte) {
    if (blockLeft == 0 || left == 0) return false;
    byte = *next++;
    --left;
    if (--blockLeft == 0 && left != 0) {
      blockLeft = *next++;
      --left;
    }
    return true;
  }
};

}  // namespace

YLoader_GIF::YLoader_GIF() : stringOffsets(nullptr), stringLengths(nullptr), stringCount(0) {}

YLoader_GIF::~YLoader_GIF() {
  ClassYMemory::DeAlloc(stringOffsets);
  ClassYMemory::DeAlloc(stringLengths);
}

void YLoader_GIF::AddUCmpString(uint32_t lastPosition, uint32_t length) {
  if (stringOffsets == nullptr || stringCount >= kMaxStrings || length == 0) return;
  stringOffsets[stringCount] = lastPosition + 1 - length;
  stringLengths[stringCount] = length;
  ++stringCount;
}

void YLoader_GIF::GetString(const uint8_t* base, uint32_t entry, uint8_t* dest, uint32_t room,
                            uint32_t& length) const {
  if (stringOffsets == nullptr || entry >= stringCount) {
    length = 0;
    return;
  }
  length = stringLengths[entry];
  const uint32_t n = length < room ? length : room;
  const uint8_t* from = base + stringOffsets[entry];
  // Most strings are a few bytes: a loop beats a call.
  if (n <= 16) {
    for (uint32_t i = 0; i < n; ++i) dest[i] = from[i];
  } else {
    std::memcpy(dest, from, n);
  }
}

uint32_t YLoader_GIF::UnCompress(void* outBlock, uint32_t outSize, const void* srcBlock, uint32_t srcLength,
                                 uint8_t minCodeSize, uint32_t* written) {
  if (written != nullptr) *written = 0;
  if (srcBlock == nullptr || srcLength == 0) return 0;
  // Above 11 the clear and end codes leave 12-bit codes no room.
  if (minCodeSize > kMaxMinCodeSize) return 0;
  ClassYMemory::DeAlloc(stringOffsets);
  ClassYMemory::DeAlloc(stringLengths);
  stringOffsets = static_cast<uint32_t*>(ClassYMemory::Alloc(kMaxStrings * 4));
  stringLengths = static_cast<uint32_t*>(ClassYMemory::Alloc(kMaxStrings * 4));
  auto release = [this] {
    ClassYMemory::DeAlloc(stringOffsets);
    ClassYMemory::DeAlloc(stringLengths);
    stringOffsets = stringLengths = nullptr;
  };
  if (stringOffsets == nullptr || stringLengths == nullptr) {
    release();
    return 0;
  }

  auto* const out = static_cast<uint8_t*>(outBlock);
  if (out == nullptr) outSize = 0;
  const auto* src = static_cast<const uint8_t*>(srcBlock);
  SubBlockInput input{src + 1, srcLength - 1, src[0]};

  const uint32_t clear = 1u << minCodeSize, end = clear + 1;
  // With minimum size 0: clear 1, end 2, one-bit codes and a limit of 2.
  const uint32_t firstWidth = minCodeSize + 1u, firstLimit = 1u << firstWidth;
  uint32_t width = firstWidth, limit = firstLimit;
  uint32_t held = 0, bits = 0;  // codes come least significant bit first
  uint32_t pos = 0;             // output written
  uint32_t previous = 0;        // length of the previous string; 0 none
  uint8_t previousFirst = 0;
  stringCount = 0;

  for (;;) {
    uint8_t byte;
    while (bits < width && input.Take(byte)) {
      held |= uint32_t{byte} << bits;
      bits += 8;
    }
    if (bits < width) break;  // the data cannot complete another code
    const uint32_t code = held & ((1u << width) - 1);
    held >>= width;
    bits -= width;

    if (code == clear) {
      width = firstWidth;
      limit = firstLimit;
      stringCount = 0;
      previous = 0;
      continue;
    }
    if (code == end) break;
    const uint32_t room = outSize - pos;
    if (previous == 0) {
      if (room == 0) break;
      out[pos++] = static_cast<uint8_t>(code);
      previous = 1;
      previousFirst = static_cast<uint8_t>(code);
      continue;
    }

    const uint32_t next = clear + stringCount + 2;  // the next free code
    uint32_t length;
    uint8_t first;
    if (code >= next) {
      // Not in the table yet: the previous string and its own first byte.
      length = previous + 1;
      first = previousFirst;
      if (next < kMaxStrings) AddUCmpString(pos + previous, length);
      const uint32_t n = previous < room ? previous : room;
      std::memmove(out + pos, out + pos - previous, n);
      if (room > previous) out[pos + previous] = first;
    } else {
      if (code < clear) {
        length = 1;
        first = static_cast<uint8_t>(code);
      } else {
        const uint32_t entry = code - clear - 2;
        length = stringLengths[entry];
        first = out[stringOffsets[entry]];
      }
      // The previous string and the first byte of this one, which lands at pos.
      if (next < kMaxStrings) AddUCmpString(pos, previous + 1);
      if (code < clear) {
        if (room != 0) out[pos] = first;
      } else {
        GetString(out, code - clear - 2, out + pos, room, length);
      }
    }
    if (length > room) {
      pos = outSize;  // cut at the end of the output: nothing further can land
      break;
    }
    pos += length;
    previous = length;
    previousFirst = first;
    if (clear + stringCount + 2 >= limit && width <= 11) {
      ++width;
      limit <<= 1;
    }
  }
  release();
  if (written != nullptr) *written = pos;
  return 1;
}

uint8_t* YLoader_GIF::DecodeImage(YLDR_GIFFRAMEINFO* frame, uint32_t* decoded) {
  if (decoded != nullptr) *decoded = 0;
  if (frame == nullptr) return nullptr;
  // A ninth of slack, worked out in 64 bits (two 16-bit sides overflow 32).
  const uint64_t outSize = uint64_t{frame->width} * frame->height * 10 / 9;
  if (outSize == 0 || outSize > kMaxFrameBytes) return nullptr;
  auto* buffer = static_cast<uint8_t*>(ClassYMemory::Alloc(static_cast<uint32_t>(outSize)));
  if (buffer == nullptr) return nullptr;
  // The buffer is not cleared here: only the rows handed over are read, and
  // their bytes past *decoded are cleared then, so that a large frame with
  // little data does not touch its whole block.
  SeekSet(frame->dataStart);
  const uint32_t length = frame->dataLength < BytesLeft() ? frame->dataLength : BytesLeft();
  const uint8_t* source = length != 0 ? data + position : nullptr;
  if (UnCompress(buffer, static_cast<uint32_t>(outSize), source, length, frame->minCodeSize, decoded) == 0) {
    ClassYMemory::DeAlloc(buffer);
    return nullptr;
  }
  return buffer;
}

uint32_t YLoader_GIF::SearchImageData(YLDR_2DCALLBACKINFO* info, YLDR_GIFSTREAMINFO* stream,
                                      YLDR_GIFFRAMEINFO* frame) {
  if (stream == nullptr || frame == nullptr) return 0;
  *frame = YLDR_GIFFRAMEINFO{};
  for (uint32_t& entry : frame->palette) entry = kUnsetEntry;
  SeekSet(stream->position);
  for (;;) {
    uint8_t kind;
    if (!Read8(&kind)) return 0;
    if (kind == 0x00) continue;  // a stray block terminator, alone
    if (kind == 0x21) {
      // An extension: a label, then sub-blocks; all of them are skipped.
      uint8_t label, firstSize;
      if (!Read8(&label) || !Read8(&firstSize)) return 0;
      const uint32_t firstBlock = Tell();
      if (label == 0xF9) {
        uint8_t packed = 0, index = 0, terminator = 0;
        uint16_t delay = 0;
        Read8(&packed);
        Read16(&delay);
        Read8(&index);
        Read8(&terminator);
        if (terminator != 0) return 0;
        frame->hasControl = 1;
        frame->delay = delay;
        frame->disposal = (packed >> 2) & 7;
        frame->userInput = (packed >> 1) & 1;
        frame->transparent = packed & 1;
        frame->transparentIndex = index;
      }
      // An empty first sub-block is the terminator itself.
      if (firstSize > uint64_t{size} - firstBlock) return 0;
      SeekSet(firstBlock + firstSize);
      if (firstSize != 0) SkipSubBlocks(*this);
      continue;
    }
    if (kind != 0x2C) return 0;  // the trailer, or anything else

    uint8_t packed = 0;
    Read16(&frame->left);
    Read16(&frame->top);
    Read16(&frame->width);
    Read16(&frame->height);
    Read8(&packed);
    frame->interlaced = (packed >> 6) & 1;
    if (packed & 0x80) {
      frame->paletteCount = static_cast<uint16_t>(2u << (packed & 7));
      ReadColourTable(*this, frame->palette, frame->paletteCount);
    }
    Read8(&frame->minCodeSize);
    frame->dataStart = Tell();
    frame->dataLength = BytesLeft();
    SkipSubBlocks(*this);
    stream->position = Tell();
    return 1;
  }
}

uint32_t YLoader_GIF::Start(Y2DSurfaceBase* surface, void* block, uint32_t blockSize, uint8_t colorFormat,
                            uint32_t flags) {
  LinkData(block, blockSize);
  SetByteOrder(false);
  YLDR_GIFSTREAMINFO stream{};
  if (BytesLeft() < 6) return YLDR_NOTFORMAT;
  ReadStream(stream.signature, 3);
  ReadStream(stream.version, 3);
  // "87a" and "89a" pass; the last version byte is free.
  if (std::memcmp(stream.signature, "GIF", 3) != 0 || stream.version[0] != '8' || stream.version[1] <= '6')
    return YLDR_NOTFORMAT;
  if (surface == nullptr) return YLDR_BADARGUMENT;

  uint8_t packed = 0, background = 0, aspect = 0;
  if (BytesLeft() < 7) return YLDR_DAMAGED;
  Read16(&stream.width);
  Read16(&stream.height);
  Read8(&packed);
  Read8(&background);
  Read8(&aspect);

  YLDR_2DCALLBACKINFO info{};
  info.colorFormat = colorFormat;
  info.flags = flags;
  info.width = stream.width;
  info.height = stream.height;
  info.indexed = 1;
  if (uint32_t result = surface->LdrOnCreate(&info)) return result;

  for (uint32_t& entry : stream.palette) entry = kUnsetEntry;
  if (packed & 0x80) {
    stream.paletteCount = static_cast<uint16_t>(2u << (packed & 7));
    ReadColourTable(*this, stream.palette, stream.paletteCount);
    info.data = stream.palette;
    info.dataSize = stream.paletteCount * 4u;
    info.paletteIndex = 0;
    surface->LdrOnPaletteStream(&info);  // palette results are not looked at
  }
  stream.position = Tell();

  YLDR_GIFFRAMEINFO frame;
  for (uint16_t frames = 0;;) {
    info.paletteIndex = 0;
    info.pixelIndex = 0;
    if (!SearchImageData(&info, &stream, &frame)) return YLDR_NOFILE;
    if (frame.paletteCount != 0) {
      info.data = frame.palette;
      info.dataSize = frame.paletteCount * 4u;
      surface->LdrOnPaletteStream(&info);
    }
    uint32_t decoded = 0;
    YMemoryBlock<uint8_t> pixels;
    pixels.Reset(DecodeImage(&frame, &decoded));
    if (pixels.Get() == nullptr) return YLDR_DAMAGED;
    if (frame.hasControl && frame.transparent) {
      // The see-through entry of the table in force, sent again alone.
      uint32_t* table = frame.paletteCount != 0 ? frame.palette : stream.palette;
      table[frame.transparentIndex] &= 0x00FFFFFFu;
      info.hasAlpha = 1;
      info.data = &table[frame.transparentIndex];
      info.dataSize = 4;
      info.paletteIndex = frame.transparentIndex;
      surface->LdrOnPaletteStream(&info);
    }
    if (uint32_t result = DeliverRows(surface, info, stream, frame, pixels.Get(), decoded)) return result;
    ++frames;
    if (frames > info.frameLimit) return YLDR_OK;
  }
}

uint32_t YLoader_RegisterGIF(ClassYDisplay* display) { return YLoader_Register(display, new (std::nothrow) YLoader_GIF); }
