// ClassYMemory: heap blocks, fills, copies, tracked blocks and compression.
// One instance lives in the application (YCD.memory); the block services are
// static and used everywhere. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

class ClassYMemory {
 public:
  ClassYMemory();
  ~ClassYMemory();
  ClassYMemory(const ClassYMemory&) = delete;
  ClassYMemory& operator=(const ClassYMemory&) = delete;

  // Plain blocks.
  static void* Alloc(uint32_t size);  // null for 0 bytes
  static void DeAlloc(void* block);
  static void* ReAlloc(void* block, uint32_t size);
  static void* Copy(void* dst, const void* src, int32_t count, bool mayOverlap);
  static void Set(void* dst, uint8_t value, int32_t count);
  static void Set16(void* dst, uint32_t value, uint32_t count);
  static void Set24(void* dst, uint32_t value, uint32_t count);
  static void Set32(void* dst, uint32_t value, uint32_t count);
  static int32_t Compare(const void* a, const void* b, int32_t count);

  // Tracked blocks, counted by InUse.
  void* AllocList(uint32_t size);
  void DeAllocList(void* block);
  uint32_t InUse() const;

  // The engine's LZW streams: a 16-byte header (8 zero bytes, total size,
  // uncompressed size) and 9- to 12-bit codes, most significant bit first.
  // The dictionary lives in the lzw fields for the duration of one call.
  // Compress: 1 done, 0 failed or not smaller than the source; dst holds
  // max(srcLength, 18) bytes and dstLength becomes the stream size.
  uint32_t Compress(void* dst, uint32_t& dstLength, const void* src, uint32_t srcLength);
  // UnCompress: dstLength is the capacity on entry and the count produced on
  // return; decoding stops at the capacity and at the stream's end. 1 done
  // (also for a stream cut short: compare the count), 0 for no stream or no
  // memory. The stream's own uncompressed size is bytes 12-15 of its header.
  uint32_t UnCompress(void* dst, uint32_t& dstLength, const void* src, uint32_t srcLength);
  // Code of a string + 1, 0 when the dictionary does not hold it.
  uint32_t FindString(const uint8_t* base, const uint8_t* string, uint32_t length);
  // The bytes of a code into out (room for 255 bytes); length 0 when unknown.
  void GetString(const uint8_t* base, uint8_t* out, uint32_t& length, uint32_t code);
  // Add the entry (lastPosition - length + 1, length) while the dictionary has room.
  void AddCmpString(const uint8_t* base, uint32_t lastPosition, uint32_t length);
  void AddUCmpString(const uint8_t* base, uint32_t lastPosition, uint32_t length);

  // One-shot zlib: dstLength is the capacity on entry and the produced size
  // on success (unchanged on failure). 1 when the whole input was processed.
  static uint32_t CompressZLib(void* dst, uint32_t& dstLength, const void* src, uint32_t srcLength);
  static uint32_t UnCompressZLib(void* dst, uint32_t& dstLength, const void* src, uint32_t srcLength);

  // Fields, in this order: the tracked-block list (starts, sizes), the LZW
  // dictionary (offsets, lengths), then the list capacity and the LZW count.
  void** listBlocks;     // per slot: the block start (its prefix)
  uint32_t* listSizes;   // per slot: caller's size + 4; 0 marks a free slot
  uint32_t* lzwOffsets;  // LZW dictionary, only during a compression call
  uint8_t* lzwLengths;
  uint32_t listCapacity;
  uint32_t lzwCount;
};

// zlib's allocation hooks: zlib's memory comes from the engine's allocator.
void* zcalloc(void* opaque, uint32_t items, uint32_t size);  // zero-filled
void zcfree(void* opaque, void* block);

struct z_stream_s;

// One zlib stream, each zlib stream function forwarded one to one; results
// are zlib's own codes. End a running stream before destroying the object.
class CZLib {
 public:
  CZLib();
  ~CZLib();
  CZLib(const CZLib&) = delete;
  CZLib& operator=(const CZLib&) = delete;

  void SetupInput(const void* buffer, uint32_t length);
  void SetupInputBuffer(const void* buffer);
  void SetupInputLength(uint32_t length);
  const uint8_t* NextInput() const;
  uint32_t AvailableInput() const;
  uint32_t TotalInput() const;
  void SetupOutput(void* buffer, uint32_t length);
  void SetupOutputBuffer(void* buffer);
  void SetupOutputLength(uint32_t length);
  uint8_t* NextOutput() const;
  uint32_t AvailableOutput() const;
  uint32_t TotalOutput() const;
  int DataType() const;
  uint32_t Adler() const;

  int InflateInit(int windowBits);
  int Inflate(int flush);
  int InflateEnd();
  int InflateSetDictionary(const uint8_t* bytes, uint32_t length);
  int InflateSync();
  int InflateReset();
  int DeflateInit(int level, int method, int windowBits, int memLevel, int strategy);
  int Deflate(int flush);
  int DeflateEnd();
  int DeflateSetDictionary(const uint8_t* bytes, uint32_t length);
  int DeflateCopy(CZLib& source);
  int DeflateReset();
  int DeflateParams(int level, int strategy);

  // One-shot calls; dstLength as for ClassYMemory::CompressZLib.
  static int Compress(void* dst, uint32_t& dstLength, const void* src, uint32_t srcLength, int level);
  static int Uncompress(void* dst, uint32_t& dstLength, const void* src, uint32_t srcLength);
  static uint32_t Adler32(uint32_t value, const uint8_t* bytes, uint32_t length);
  static uint32_t Crc32(uint32_t value, const uint8_t* bytes, uint32_t length);

 private:
  z_stream_s* stream;
};

// Writes count bytes repeating the 32-bit pattern, low byte first.
void YMemory_Set(void* dst, uint32_t pattern, uint32_t count);

// The owner of one plain ClassYMemory block (Alloc / DeAlloc), freed when the
// owner goes out of scope: the engine's one guard for a block that must not
// leak on an early return. Sizes are counted in 64 bits and checked against
// a limit before anything is allocated.
template <typename T>
class YMemoryBlock {
 public:
  YMemoryBlock() = default;
  // Room for count elements; null (no block) for 0, for more than limit
  // bytes, or when memory is out.
  explicit YMemoryBlock(uint64_t count, uint64_t limit = 0xFFFFFFFFu) { Allocate(count, limit); }
  ~YMemoryBlock() { ClassYMemory::DeAlloc(block_); }
  YMemoryBlock(const YMemoryBlock&) = delete;
  YMemoryBlock& operator=(const YMemoryBlock&) = delete;

  // Frees the block held and takes a new one as above; true when there is one.
  bool Allocate(uint64_t count, uint64_t limit = 0xFFFFFFFFu) {
    Reset(nullptr);
    if (limit > 0xFFFFFFFFu) limit = 0xFFFFFFFFu;
    if (count == 0 || count > limit / sizeof(T)) return false;
    block_ = static_cast<T*>(ClassYMemory::Alloc(static_cast<uint32_t>(count * sizeof(T))));
    return block_ != nullptr;
  }
  // Frees the block held and owns adopted (a block from ClassYMemory::Alloc, or null).
  void Reset(T* adopted) {
    if (adopted != block_) ClassYMemory::DeAlloc(block_);
    block_ = adopted;
  }
  // Hands the block over without freeing it.
  T* Release() {
    T* block = block_;
    block_ = nullptr;
    return block;
  }
  void Swap(YMemoryBlock& other) {
    T* block = block_;
    block_ = other.block_;
    other.block_ = block;
  }
  T* Get() const { return block_; }
  T& operator[](size_t i) const { return block_[i]; }

 private:
  T* block_ = nullptr;
};
