// CRC-32 for the PNG code and MD5 for the pack headers and general use.
#include <cstring>

#include "foundation/ymod_file.h"
#include "foundation/ymod_memory.h"
#include "foundation/ymod_std.h"

namespace {

// A multiple of 64, so each full read feeds whole MD5 blocks.
constexpr uint32_t kMD5Block = 8192;  // file hashing reads this much at a time

// Per-round shift amounts and the sine-derived constants of RFC 1321.
constexpr uint8_t kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
// kSine[i] is added in transform step i, and kShift[round][i % 4] is that step's rotation.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Called only with kShift values (4 to 23), so neither shift reaches 32.
uint32_t Rotl(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

// High nibble first; a digit above '9' moves 39 further, so 10 becomes 'a' (58 + 39 = 97).
void HexText(char* text, const uint8_t digest[16]) {
  for (int i = 0; i < 16; ++i) {
    for (int half = 0; half < 2; ++half) {
      int nibble = half == 0 ? digest[i] >> 4 : digest[i] & 15;
      char c = static_cast<char>('0' + nibble);
      if (c > '9') c = static_cast<char>(c + 39);  // 'a' to 'f'
      text[i * 2 + half] = c;
    }
  }
  text[32] = 0;
}

}  // namespace

// Each entry shifts its byte out bit by bit, XORing the reflected polynomial whenever a 1 falls
// off.
void ClassYStd_MakeCRCTable(uint32_t table[256]) {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
}

uint32_t ClassYStd_UpdateCRC(const uint32_t table[256], uint32_t crc, const uint8_t* bytes, int32_t length) {
  for (int32_t i = 0; i < length; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// Rebuilds the table on every call. The all-ones start and the final inversion give the standard
// value, and a null pointer also gives 0.
uint32_t ClassYStd::CRCData(const void* bytes, uint32_t length) {
  if (length == 0 || bytes == nullptr) return 0;
  uint32_t table[256];
  ClassYStd_MakeCRCTable(table);
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  uint32_t crc = 0xFFFFFFFFu;
  // The update takes a signed length: feed it in pieces below 2 GB.
  while (length > 0) {
    uint32_t piece = length > 0x40000000u ? 0x40000000u : length;
    crc = ClassYStd_UpdateCRC(table, crc, p, static_cast<int32_t>(piece));
    p += piece;
    length -= piece;
  }
  return ~crc;
}

// Little-endian: byte i holds bits 8 * (i % 4) of word i / 4.
void ClassYStd_MD5Encode(uint8_t* out, const uint32_t* words, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
}

// Bytes beyond a multiple of 4 are ignored. The top byte is widened to uint32_t before its shift
// by 24.
void ClassYStd_MD5Decode(uint32_t* words, const uint8_t* in, uint32_t length) {
  for (uint32_t i = 0; i < length / 4; ++i)
    words[i] = in[i * 4] | in[i * 4 + 1] << 8 | in[i * 4 + 2] << 16 | static_cast<uint32_t>(in[i * 4 + 3]) << 24;
}

// The round, i / 16, picks the mixing function f and the word index g. After each step the
// registers rotate one place with the new sum in b, and adding into state at the end chains this
// block to the previous ones.
void ClassYStd_MD5Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t x[16];
  ClassYStd_MD5Decode(x, block, 64);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (uint32_t i = 0; i < 64; ++i) {
    uint32_t round = i / 16, f, g;
    switch (round) {
      case 0: f = (b & c) | (~b & d); g = i; break;
      case 1: f = (b & d) | (c & ~d); g = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
    }
    uint32_t rotated = b + Rotl(a + f + kSine[i] + x[g], kShift[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b = rotated;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void ClassYStd_MD5Init(YMD5_CONTEXT* context) {
  context->count[0] = context->count[1] = 0;
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
  std::memset(context->buffer, 0, sizeof context->buffer);
}

void ClassYStd_MD5Update(YMD5_CONTEXT* context, const uint8_t* bytes, uint32_t length) {
  // used is the number of bytes waiting in the buffer, taken from the bit count. The 64-bit count
  // spans two words: a wrapped low word carries into the high one, and length >> 29 adds the bits
  // that length << 3 lost.
  uint32_t used = (context->count[0] >> 3) & 63;
  uint32_t bitsLow = length << 3;
  context->count[0] += bitsLow;
  if (context->count[0] < bitsLow) ++context->count[1];
  context->count[1] += length >> 29;
  uint32_t i = 0;
  uint32_t room = 64 - used;
  // Once the input fills the buffer, the buffer is hashed, then whole blocks are hashed straight
  // from the input, and fewer than 64 bytes stay buffered. Example: with used 10 and length 200,
  // 54 bytes fill the buffer, blocks at 54 and 118 are hashed, and 18 bytes remain.
  if (length >= room) {
    std::memcpy(context->buffer + used, bytes, room);
    ClassYStd_MD5Transform(context->state, context->buffer);
    for (i = room; i + 63 < length; i += 64) ClassYStd_MD5Transform(context->state, bytes + i);
    used = 0;
  }
  if (length > i) std::memcpy(context->buffer + used, bytes + i, length - i);
}

void ClassYStd_MD5Finalize(char* text, YMD5_CONTEXT* context) {
  uint8_t bits[8];
  // The count is captured here because the padding updates below change it.
  ClassYStd_MD5Encode(bits, context->count, 8);
  uint32_t used = (context->count[0] >> 3) & 63;
  // Padding ends at 56 mod 64, so the 8 count bytes close a block: used 20 pads 36, used 60 pads
  // 60.
  uint32_t padLength = used < 56 ? 56 - used : 120 - used;
  static const uint8_t kPadding[64] = {0x80};
  ClassYStd_MD5Update(context, kPadding, padLength);
  ClassYStd_MD5Update(context, bits, 8);
  uint8_t digest[16];
  ClassYStd_MD5Encode(digest, context->state, 16);
  HexText(text, digest);
  // The cleared context needs Init again before any reuse.
  std::memset(context, 0, sizeof *context);
}

void ClassYStd::MD5Data(char* text, const void* bytes, uint32_t length) {
  YMD5_CONTEXT context;
  ClassYStd_MD5Init(&context);
  // A null pointer hashes as no data.
  if (bytes != nullptr) ClassYStd_MD5Update(&context, static_cast<const uint8_t*>(bytes), length);
  ClassYStd_MD5Finalize(text, &context);
}

void ClassYStd::MD5Str(char* text, const char* s) { MD5Data(text, s, StrLen(s, kMaxLength)); }

void ClassYStd::MD5Str(char* text, const char16_t* s) {
  YMD5_CONTEXT context;
  ClassYStd_MD5Init(&context);
  uint32_t n = StrLen(s, kMaxLength);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t unit[2] = {static_cast<uint8_t>(s[i]), static_cast<uint8_t>(s[i] >> 8)};
    ClassYStd_MD5Update(&context, unit, 2);
  }
  ClassYStd_MD5Finalize(text, &context);
}

void ClassYStd::MD5File(char* text, ClassYFile* file) {
  YMD5_CONTEXT context;
  ClassYStd_MD5Init(&context);
  Y_FILEINFO info;
  // Only bytes from Tell to the reported size are hashed. A failed allocation hashes nothing, and
  // a failed read stops early, keeping what was already hashed.
  if (file != nullptr && file->GetInformation(&info, static_cast<const char16_t*>(nullptr), false)) {
    // Whatever lies between the current position and the end.
    uint32_t position = file->Tell();
    uint32_t left = info.size > position ? info.size - position : 0;
    static_assert(kMD5Block % 64 == 0, "whole MD5 blocks");
    uint8_t* block = static_cast<uint8_t*>(ClassYMemory::Alloc(kMD5Block));
    while (block != nullptr && left > 0) {
      uint32_t n = left < kMD5Block ? left : kMD5Block;
      if (!file->Read(block, n)) break;
      ClassYStd_MD5Update(&context, block, n);
      left -= n;
    }
    ClassYMemory::DeAlloc(block);
  }
  ClassYStd_MD5Finalize(text, &context);
}

void ClassYStd::MD5File(char* text, const char* name) {
  ClassYFile file;
  if (name != nullptr && file.Open(name, 1)) {
    MD5File(text, &file);
    file.Close();
  } else {
    MD5Data(text, nullptr, 0);
  }
}
