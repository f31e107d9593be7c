// The loader interface: every image reader, model reader and image writer
// derives from ClassYLoaderBase. The display keeps the registered loaders in
// its 16 slots and deletes them through the virtual destructor; image loads
// offer their data to each slot's 2D Start in turn, model loads to the 3D one
// (YLoader_Walk2D, YLoader_Walk3D). The choice is made by content alone.
//
// A reader is a probe and a load: Start links the data, checks the format's
// signature and header before any callback (3 when it is not its format),
// and only then drives the surface's callbacks. Every byte it reads goes
// through the bounded cursor below, which never reads past the linked block.
#pragma once
#include <cstdint>

class ClassYDisplay;
class ClassYMemory;
class Y2DSurfaceBase;
class Y3DSurface;

// Results shared by every loader Start, the surface callbacks and the loads.
enum : uint32_t {
  YLDR_OK = 0,
  YLDR_DAMAGED = 1,      // damaged or incomplete data, a failed decoding step
  YLDR_NOMEMORY = 2,     // memory exhausted, or a size no block can hold
  YLDR_NOTFORMAT = 3,    // not this reader's format; from a walk: nobody took it
  YLDR_BADARGUMENT = 4,  // zero counts, memory type above 3
  YLDR_NOFILE = 7,       // the file did not open
  YLDR_EMPTYFILE = 8,    // the file is empty
  YLDR_BADPALETTE = 10,  // palette index beyond 255
  YLDR_TRYNEXT = 14,     // walks treat it like 3
};

// The largest block a loader asks for. Sizes that come from files are worked
// out in 64 bits and compared with this before anything is allocated.
constexpr uint64_t YLDR_MAXBLOCK = 0x7FFFFF00u;
// The longest row a reader buffers: 16 million pixels of 32 bits, far past any
// picture this console shows, so that a damaged width fails before the
// allocation instead of asking for a gigabyte.
constexpr uint64_t YLDR_MAXROW = 0x4000000u;

// Filled by an image reader for the three loader callbacks of a 2D surface
// (LdrOnCreate, LdrOnPaletteStream, LdrOnPixelStream). A reader starts with
// every field 0. Colours are 0xAABBGGRR (red in the low byte, alpha 255
// opaque).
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

// Filled by a model reader for the 3D surface's callbacks. Each stream has its
// own running index, set to 0 at the start and advanced by its callback by
// the records of each batch. Batch records are little-endian machine words:
// vertex 12 bytes (x, y, z); polygon 16 (a, b, c, unused); texel 12 per
// vertex (u, v, w) or 24 per triangle; colour 4; normal 12 per vertex or 36
// per triangle; joint 4 (u16 vertex, u16 joint); key frame 16.
struct YLDR_3DCALLBACKINFO {
  uint32_t vertexCount;   // given to LdrOnCreate
  uint32_t polygonCount;
  uint8_t vertexTexels;   // 1: texture coordinates per vertex; 0: per triangle corner
  uint8_t vertexColors;   // 1: colours per vertex; 0: one per triangle
  uint8_t vertexNormals;  // 1: normals per vertex; 0: per triangle corner
  void* data;             // the batch being handed over
  uint32_t dataSize;      // bytes of the batch
  uint32_t flags;         // Y3DSurface::Create flags (Start's flags)
  uint32_t vertexIndex;
  uint32_t polygonIndex;
  uint32_t texelIndex;
  uint32_t colorIndex;
  uint32_t normalIndex;
  uint32_t jointIndex;    // joint whose key frames are streamed
  uint32_t keyIndex;      // first key frame of the next batch within that joint
  uint8_t keyKind;        // 1: rotation keys; otherwise position keys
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

  // The bounded cursor. Reads answer 1, or 0 with the output untouched when
  // the bytes are not there; a position moved past the end by a seek makes
  // every read fail.
  void LinkData(void* block, uint32_t blockSize);  // position 0
  void SetByteOrder(bool big) { bigEndian = big; }
  uint32_t Read8(uint8_t* out);
  uint32_t Read16(uint16_t* out);
  uint32_t Read32(uint32_t* out);
  // Copies min(count, BytesLeft()) bytes; 0 only when nothing is left.
  uint32_t ReadStream(void* dest, uint32_t count);
  void SeekSet(uint32_t offset) { position = offset; }
  // Unchecked, wrapping at 32 bits like the position itself.
  void SeekRelative(int32_t delta) { position += static_cast<uint32_t>(delta); }
  uint32_t Tell() const { return position; }
  bool HaveData() const { return position < size; }
  // 0 once the position is at or past the end.
  uint32_t BytesLeft() const { return position < size ? size - position : 0; }

  // The read cursor over a block the loader does not own.
  bool bigEndian;
  uint8_t* data;
  uint32_t position;
  uint32_t size;
};

// The load walks: slots 0 to 15 in order, empty ones skipped; the first
// result that is neither 3 nor 14 ends the walk. 3 when nobody took the data
// (also for no slots at all).
uint32_t YLoader_Walk2D(ClassYLoaderBase* const* slots, Y2DSurfaceBase* surface, void* data, uint32_t size,
                        uint8_t colorFormat, uint32_t flags);
uint32_t YLoader_Walk3D(ClassYLoaderBase* const* slots, Y3DSurface* surface, void* data, uint32_t size,
                        int8_t scaleShift, uint32_t flags);

// The file side of the loads from a file name: the whole file in a new
// tracked block of memory (released with memory->DeAllocList). 0 read;
// 7 the file did not open; 8 it is empty; 2 no block; 1 the read failed.
uint32_t YLoader_ReadFile(ClassYMemory* memory, const char16_t* name, uint8_t*& block, uint32_t& blockSize);
