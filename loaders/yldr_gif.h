// YLoader_GIF: the reader of GIF87a and GIF89a pictures into an indexed
// surface: global and local colour tables, the transparent colour of a
// graphic control extension, interlaced frames, and its own LZW expander.
// The first frame is read, placed on the logical screen and clipped to it;
// screen pixels outside it stay as the surface was created.
#pragma once
#include <cstdint>

#include "loaders/yldr_base.h"

// One frame, as SearchImageData finds it and DecodeImage reads it.
struct YLDR_GIFFRAMEINFO {
  uint16_t delay;            // graphic control delay (read, not used)
  uint8_t disposal;          // (packed >> 2) & 7 of the graphic control (read, not used)
  uint8_t transparentIndex;
  uint8_t userInput;         // packed bit 1 (read, not used)
  uint8_t transparent;       // packed bit 0: transparentIndex is see-through
  uint32_t dataStart;        // the count byte of the first LZW sub-block
  uint32_t dataLength;       // bytes from dataStart to the end of the data
  uint16_t left, top, width, height;  // on the logical screen
  uint16_t paletteCount;     // local colour table entries, 0 for none
  uint8_t minCodeSize;       // LZW minimum code size
  uint8_t hasControl;        // a graphic control extension came before the frame
  uint8_t interlaced;        // descriptor bit 6
  uint32_t palette[256];     // the local table as 0xAABBGGRR
};

// What Start keeps for the whole file.
struct YLDR_GIFSTREAMINFO {
  uint8_t signature[3];      // "GIF"
  uint8_t version[3];        // "87a", "89a"
  uint32_t position;         // behind the last block read
  uint16_t width, height;    // the logical screen
  uint16_t paletteCount;     // global colour table entries, 0 for none
  uint32_t palette[256];     // the global table as 0xAABBGGRR
};

class YLoader_GIF : public ClassYLoaderBase {
 public:
  // The string table's capacity: codes are at most 12 bits.
  static constexpr uint32_t kMaxStrings = 4096;
  // The largest minimum code size whose clear and end codes leave 12-bit
  // codes room for strings (the format itself defines 2 to 8).
  static constexpr uint8_t kMaxMinCodeSize = 11;
  // The largest frame block: 64 MB, 60 million pixels, far past any picture
  // this console can hold. Larger frames are refused before allocating.
  static constexpr uint32_t kMaxFrameBytes = 0x4000000;

  YLoader_GIF();
  ~YLoader_GIF() override;

  // 0 loaded; 1 a screen descriptor cut short, a frame of no pixels, one
  // whose block would pass kMaxFrameBytes, no LZW data, a minimum code size above 11, no memory
  // for the frame; 3 not a GIF; 7 no image before the trailer, another block
  // byte or the end of the data, or a graphic control whose fifth byte is
  // not 0; or a callback's nonzero result.
  uint32_t Start(Y2DSurfaceBase* surface, void* data, uint32_t size, uint8_t colorFormat, uint32_t flags) override;
  using ClassYLoaderBase::Start;

  // From stream->position on, reads blocks up to the next image descriptor:
  // extensions are skipped whole (the graphic control's fields kept), lone
  // 0x00 bytes one by one. Fills the frame with the descriptor, its local
  // table and where its LZW data start, skips the data and stores the
  // position behind them. 1 a frame found; 0 none.
  uint32_t SearchImageData(YLDR_2DCALLBACKINFO* info, YLDR_GIFSTREAMINFO* stream, YLDR_GIFFRAMEINFO* frame);

  // The frame's indices, width x height bytes in decoding order (a block of
  // width x height x 10 / 9 bytes, freed with ClassYMemory::DeAlloc), or
  // null: no pixels, a block past kMaxFrameBytes, no memory, no LZW data. *decoded (when given) is how many leading bytes the LZW data
  // filled; the caller takes the rest as index 0.
  uint8_t* DecodeImage(YLDR_GIFFRAMEINFO* frame, uint32_t* decoded = nullptr);

  // The LZW expander over GIF sub-blocks (src[0] is the first count byte).
  // Writes at most outSize bytes from out on; a string that does not fit
  // whole is cut there and ends the expansion. *written (when given) is the
  // count written. 1 it ran (also on data that end early); 0 no source, a
  // minimum code size above 11, or no memory for the string table.
  uint32_t UnCompress(void* out, uint32_t outSize, const void* src, uint32_t srcLength, uint8_t minCodeSize,
                      uint32_t* written = nullptr);

  // The string table, kept as places in the output already written: add the
  // string of length bytes that ends at lastPosition (while there is room);
  // copy out at most room bytes of entry (its code minus clear + 2) to dest,
  // with its whole length in length (0 for an entry not in the table).
  void AddUCmpString(uint32_t lastPosition, uint32_t length);
  void GetString(const uint8_t* base, uint32_t entry, uint8_t* dest, uint32_t room, uint32_t& length) const;

  // Only during UnCompress; null outside it.
  uint32_t* stringOffsets;
  uint32_t* stringLengths;
  uint32_t stringCount;
};

// Makes a GIF reader and registers it with the display (which then owns it).
// 1 registered; 0 when the display refused it (the reader is deleted) or for
// no display.
uint32_t YLoader_RegisterGIF(ClassYDisplay* display);
