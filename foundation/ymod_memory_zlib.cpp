// zlib services: the one-shot calls used by the pack archives and the PNG
// code, and the CZLib stream wrapper. zlib's memory comes from our hooks.
#include <zlib.h>

#include <cstring>
#include <new>

#include "foundation/ymod_memory.h"

// The byte count is taken in 64 bits so items times size cannot wrap. For example, 65536 items of
// 65536 bytes is 2^32, which is over the limit and yields null, and zlib reads null as out of
// memory. Blocks are cleared because zlib expects zeroed memory from this hook.
void* zcalloc(void* opaque, uint32_t items, uint32_t size) {
  uint64_t bytes = static_cast<uint64_t>(items) * size;
  if (bytes == 0 || bytes > 0x7FFFFFFFu) return nullptr;
  void* block = ClassYMemory::Alloc(static_cast<uint32_t>(bytes));
  if (block != nullptr) std::memset(block, 0, static_cast<size_t>(bytes));
  return block;
}

void zcfree(void* opaque, void* block) { ClassYMemory::DeAlloc(block); }

namespace {

// These adapters have zlib's own allocator signatures and forward to the engine hooks above.
voidpf HookAlloc(voidpf opaque, uInt items, uInt size) { return zcalloc(opaque, items, size); }
void HookFree(voidpf opaque, voidpf block) { zcfree(opaque, block); }

// This must run before any Init call, since zlib allocates its state through these hooks during
// init; opaque is left null and is never read.
void InstallHooks(z_stream& stream) {
  stream.zalloc = HookAlloc;
  stream.zfree = HookFree;
  stream.opaque = Z_NULL;
}

// The deflate and inflate sides of a one-shot call differ only in these.
struct DeflateSide {
  static int Init(z_stream& s, int level) { return deflateInit(&s, level); }
  static int Run(z_stream& s) { return deflate(&s, Z_FINISH); }
  static int End(z_stream& s) { return deflateEnd(&s); }
};
struct InflateSide {
  // Inflate takes no level, so the level argument is ignored here.
  static int Init(z_stream& s, int) { return inflateInit(&s); }
  static int Run(z_stream& s) { return inflate(&s, Z_FINISH); }
  static int End(z_stream& s) { return inflateEnd(&s); }
};

// Runs the whole input through in one finishing call; zlib's final code.
template <typename Side>
int OneShot(void* dst, uint32_t& dstLength, const void* src, uint32_t srcLength, int level) {
  z_stream stream;
  // Zeroing clears every field zlib reads at init, including the running totals that later give
  // the produced size.
  std::memset(&stream, 0, sizeof stream);
  stream.next_in = static_cast<Bytef*>(const_cast<void*>(src));
  stream.avail_in = srcLength;
  stream.next_out = static_cast<Bytef*>(dst);
  stream.avail_out = dstLength;
  InstallHooks(stream);
  int result = Side::Init(stream, level);
  // When init fails, the code is returned at once with no End call.
  if (result != Z_OK) return result;
  result = Side::Run(stream);
  // Only Z_STREAM_END means all input went through and the output is complete. dstLength changes
  // only when End also succeeds, so any failure leaves it as the caller's capacity.
  if (result == Z_STREAM_END) {
    uLong produced = stream.total_out;
    result = Side::End(stream);
    if (result == Z_OK) dstLength = static_cast<uint32_t>(produced);
    return result;
  }
  Side::End(stream);
  // A finishing call that returns Z_OK still had work left because the output ran out, so it is
  // reported as Z_BUF_ERROR. That way Z_OK always means a complete result.
  return result == Z_OK ? Z_BUF_ERROR : result;
}

}  // namespace

uint32_t ClassYMemory::CompressZLib(void* dst, uint32_t& dstLength, const void* src, uint32_t srcLength) {
  // All zlib codes are folded to 1 for Z_OK and 0 otherwise, using zlib's default level.
  return OneShot<DeflateSide>(dst, dstLength, src, srcLength, Z_DEFAULT_COMPRESSION) == Z_OK ? 1 : 0;
}

uint32_t ClassYMemory::UnCompressZLib(void* dst, uint32_t& dstLength, const void* src, uint32_t srcLength) {
  return OneShot<InflateSide>(dst, dstLength, src, srcLength, 0) == Z_OK ? 1 : 0;
}

int CZLib::Compress(void* dst, uint32_t& dstLength, const void* src, uint32_t srcLength, int level) {
  // Unlike the ClassYMemory wrappers, this returns zlib's code unchanged so callers can tell the
  // failures apart.
  return OneShot<DeflateSide>(dst, dstLength, src, srcLength, level);
}

int CZLib::Uncompress(void* dst, uint32_t& dstLength, const void* src, uint32_t srcLength) {
  return OneShot<InflateSide>(dst, dstLength, src, srcLength, 0);
}

uint32_t CZLib::Adler32(uint32_t value, const uint8_t* bytes, uint32_t length) {
  // Pass 1 to start a fresh Adler-32, or a previous result to continue one across buffers.
  return static_cast<uint32_t>(adler32(value, bytes, length));
}

uint32_t CZLib::Crc32(uint32_t value, const uint8_t* bytes, uint32_t length) {
  return static_cast<uint32_t>(crc32(value, bytes, length));
}

// With nothrow new a failed allocation leaves stream null, and every member checks for that. The
// record is cleared and given the hooks before any Init.
CZLib::CZLib() : stream(new (std::nothrow) z_stream_s) {
  if (stream == nullptr) return;
  std::memset(stream, 0, sizeof *stream);
  InstallHooks(*stream);
}

// This frees only the record; state made by an Init stays allocated unless the matching End ran
// first.
CZLib::~CZLib() { delete stream; }

// A wrapper whose record could not be allocated answers every call with
// zlib's memory error and reads as empty.
#define CZLIB_CALL(expr) return stream == nullptr ? Z_MEM_ERROR : (expr)

// zlib advances next_in and avail_in as it consumes input, so NextInput and AvailableInput report
// progress after each call.
void CZLib::SetupInput(const void* buffer, uint32_t length) {
  SetupInputBuffer(buffer);
  SetupInputLength(length);
}
void CZLib::SetupInputBuffer(const void* buffer) {
  if (stream) stream->next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
}
void CZLib::SetupInputLength(uint32_t length) {
  if (stream) stream->avail_in = length;
}
const uint8_t* CZLib::NextInput() const { return stream ? stream->next_in : nullptr; }
uint32_t CZLib::AvailableInput() const { return stream ? stream->avail_in : 0; }
// zlib's running total is cut to 32 bits here.
uint32_t CZLib::TotalInput() const { return stream ? static_cast<uint32_t>(stream->total_in) : 0; }

void CZLib::SetupOutput(void* buffer, uint32_t length) {
  SetupOutputBuffer(buffer);
  SetupOutputLength(length);
}
void CZLib::SetupOutputBuffer(void* buffer) {
  if (stream) stream->next_out = static_cast<Bytef*>(buffer);
}
void CZLib::SetupOutputLength(uint32_t length) {
  if (stream) stream->avail_out = length;
}
uint8_t* CZLib::NextOutput() const { return stream ? stream->next_out : nullptr; }
uint32_t CZLib::AvailableOutput() const { return stream ? stream->avail_out : 0; }
uint32_t CZLib::TotalOutput() const { return stream ? static_cast<uint32_t>(stream->total_out) : 0; }
int CZLib::DataType() const { return stream ? stream->data_type : 0; }
uint32_t CZLib::Adler() const { return stream ? static_cast<uint32_t>(stream->adler) : 0; }

int CZLib::InflateInit(int windowBits) { CZLIB_CALL(inflateInit2(stream, windowBits)); }
int CZLib::Inflate(int flush) { CZLIB_CALL(inflate(stream, flush)); }
int CZLib::InflateEnd() { CZLIB_CALL(inflateEnd(stream)); }
int CZLib::InflateSetDictionary(const uint8_t* bytes, uint32_t length) {
  CZLIB_CALL(inflateSetDictionary(stream, bytes, length));
}
int CZLib::InflateSync() { CZLIB_CALL(inflateSync(stream)); }
int CZLib::InflateReset() { CZLIB_CALL(inflateReset(stream)); }

int CZLib::DeflateInit(int level, int method, int windowBits, int memLevel, int strategy) {
  CZLIB_CALL(deflateInit2(stream, level, method, windowBits, memLevel, strategy));
}
int CZLib::Deflate(int flush) { CZLIB_CALL(deflate(stream, flush)); }
int CZLib::DeflateEnd() { CZLIB_CALL(deflateEnd(stream)); }
int CZLib::DeflateSetDictionary(const uint8_t* bytes, uint32_t length) {
  CZLIB_CALL(deflateSetDictionary(stream, bytes, length));
}
int CZLib::DeflateCopy(CZLib& source) {
  // Both records must exist: a missing destination gives Z_MEM_ERROR through the macro, and a
  // missing source gives Z_STREAM_ERROR.
  CZLIB_CALL(source.stream == nullptr ? Z_STREAM_ERROR : deflateCopy(stream, source.stream));
}
int CZLib::DeflateReset() { CZLIB_CALL(deflateReset(stream)); }
int CZLib::DeflateParams(int level, int strategy) { CZLIB_CALL(deflateParams(stream, level, strategy)); }

#undef CZLIB_CALL
