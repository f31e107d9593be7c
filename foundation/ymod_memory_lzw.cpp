// The engine's own LZW: dictionary entries are (offset, length) references
// into the data itself, codes grow from 9 to 12 bits and the dictionary
// resets after 3745 entries. Pack entries of method 1 and the display's
// built-in font use it.
#include <cstring>

#include "foundation/ymod_memory.h"

namespace {

constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kTableEntries = 4096;
constexpr uint32_t kCodeCeiling = 4000;  // 256 + entries at which both sides reset
constexpr uint32_t kLongestSearched = 191;
constexpr uint32_t kLongestEntry = 255;  // what the u8 length can hold

uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void FreeTables(ClassYMemory& m) {
  ClassYMemory::DeAlloc(m.lzwOffsets);
  ClassYMemory::DeAlloc(m.lzwLengths);
  m.lzwOffsets = nullptr;
  m.lzwLengths = nullptr;
  m.lzwCount = 0;
}

bool AllocTables(ClassYMemory& m) {
  FreeTables(m);
  m.lzwOffsets = static_cast<uint32_t*>(ClassYMemory::Alloc(kTableEntries * sizeof(uint32_t)));
  m.lzwLengths = static_cast<uint8_t*>(ClassYMemory::Alloc(kTableEntries));
  if (m.lzwOffsets == nullptr || m.lzwLengths == nullptr) {
    FreeTables(m);
    return false;
  }
  return true;
}

// Code width and limit, shared by both directions: after each code the
// caller passes its view of 256 + entries (the expander runs one behind).
struct CodeWidth {
  uint32_t width = 9;
  uint32_t limit = 512;
  // True when the dictionary must be emptied; a fresh one is below every limit.
  bool Advance(uint32_t& entries, uint32_t codesInUse) {
    if (codesInUse >= kCodeCeiling) {
      entries = 0;
      width = 9;
      limit = 512;
      return true;
    }
    if (codesInUse >= limit) {
      limit *= 2;
      ++width;
    }
    return false;
  }
};

struct BitWriter {
  uint8_t* out;
  uint32_t position;
  uint32_t held = 0;  // at most 7 + 12 bits
  uint32_t bits = 0;
  void Put(uint32_t code, uint32_t width) {
    held = held << width | code;
    bits += width;
    while (bits >= 8) {
      bits -= 8;
      out[position++] = static_cast<uint8_t>(held >> bits);
    }
    held &= (1u << bits) - 1;
  }
  void Flush() {
    if (bits > 0) out[position++] = static_cast<uint8_t>(held << (8 - bits));
    bits = 0;
  }
};

// The compressor finds "string + byte" through a hash of (code, byte). The
// dictionary never holds one searchable string twice, so this finds exactly
// the entry that FindString's linear search would.
class Lookup {
 public:
  bool Init() {
    block_ = static_cast<uint16_t*>(ClassYMemory::Alloc((kBuckets + 2 * kTableEntries) * sizeof(uint16_t)));
    if (block_ == nullptr) return false;
    next_ = block_ + kBuckets;
    key_ = next_ + kTableEntries;  // prefix code; the byte is checked in the data
    Clear();
    return true;
  }
  ~Lookup() { ClassYMemory::DeAlloc(block_); }
  void Clear() { std::memset(block_, 0xFF, kBuckets * sizeof(uint16_t)); }
  // Entry index or -1.
  int32_t Find(const ClassYMemory& m, const uint8_t* src, uint32_t code, uint8_t c) const {
    for (uint16_t e = block_[Hash(code, c)]; e != kNone; e = next_[e]) {
      if (key_[e] == code && src[m.lzwOffsets[e] + m.lzwLengths[e] - 1] == c) return e;
    }
    return -1;
  }
  void Add(uint32_t entry, uint32_t code, uint8_t c) {
    uint32_t h = Hash(code, c);
    key_[entry] = static_cast<uint16_t>(code);
    next_[entry] = block_[h];
    block_[h] = static_cast<uint16_t>(entry);
  }

 private:
  static constexpr uint32_t kBuckets = 8192;
  static constexpr uint16_t kNone = 0xFFFF;
  static uint32_t Hash(uint32_t code, uint8_t c) { return ((code << 8 | c) * 2654435761u) >> 19; }
  uint16_t* block_ = nullptr;
  uint16_t* next_ = nullptr;
  uint16_t* key_ = nullptr;
};

}  // namespace

uint32_t ClassYMemory::FindString(const uint8_t* base, const uint8_t* string, uint32_t length) {
  if (length == 0 || string == nullptr) return 0;
  if (length == 1) return string[0] + 1u;
  if (length > kLongestSearched || lzwOffsets == nullptr || lzwLengths == nullptr) return 0;
  for (uint32_t e = 0; e < lzwCount; ++e) {
    if (lzwLengths[e] != length) continue;
    const uint8_t* entry = base + lzwOffsets[e];
    if (entry[length - 1] != string[length - 1] || entry[0] != string[0]) continue;
    if (std::memcmp(entry + 1, string + 1, length - 2) == 0) return 256 + e + 1;
  }
  return 0;
}

void ClassYMemory::GetString(const uint8_t* base, uint8_t* out, uint32_t& length, uint32_t code) {
  length = 0;
  if (code < 256) {
    out[0] = static_cast<uint8_t>(code);
    length = 1;
  } else if (code < 256 + lzwCount && lzwOffsets != nullptr && lzwLengths != nullptr) {
    uint32_t e = code - 256;
    length = lzwLengths[e];
    std::memmove(out, base + lzwOffsets[e], length);
  }
}

void ClassYMemory::AddCmpString(const uint8_t* base, uint32_t lastPosition, uint32_t length) {
  if (lzwOffsets == nullptr || lzwLengths == nullptr || 256 + lzwCount > kCodeCeiling) return;
  if (length == 0 || length > kLongestEntry) return;
  lzwOffsets[lzwCount] = lastPosition - length + 1;
  lzwLengths[lzwCount] = static_cast<uint8_t>(length);
  ++lzwCount;
}

void ClassYMemory::AddUCmpString(const uint8_t* base, uint32_t lastPosition, uint32_t length) {
  AddCmpString(base, lastPosition, length);
}

uint32_t ClassYMemory::Compress(void* dstv, uint32_t& dstLength, const void* srcv, uint32_t n) {
  if (srcv == nullptr || n == 0 || dstv == nullptr) return 0;
  const uint8_t* src = static_cast<const uint8_t*>(srcv);
  uint8_t* dst = static_cast<uint8_t*>(dstv);
  Lookup lookup;
  if (!AllocTables(*this) || !lookup.Init()) {
    FreeTables(*this);
    return 0;
  }
  CodeWidth width;
  BitWriter writer{dst, kHeaderSize};
  uint32_t currentCode = src[0], currentLength = 1;
  for (uint32_t i = 1; i < n; ++i) {
    uint8_t c = src[i];
    uint32_t candidateLength = currentLength + 1;
    if (candidateLength <= kLongestSearched && lzwCount > 0) {
      int32_t found = lookup.Find(*this, src, currentCode, c);
      if (found >= 0) {
        currentCode = 256 + static_cast<uint32_t>(found);
        currentLength = candidateLength;
        continue;
      }
    }
    uint32_t before = lzwCount;
    AddCmpString(src, i, candidateLength);
    if (lzwCount != before) lookup.Add(before, currentCode, c);
    writer.Put(currentCode, width.width);
    if (width.Advance(lzwCount, lzwCount + 255)) lookup.Clear();
    if (static_cast<uint64_t>(writer.position) + 6 >= n) {
      dstLength = writer.position;
      FreeTables(*this);
      return 0;  // not paying
    }
    currentCode = c;
    currentLength = 1;
  }
  writer.Put(currentCode, width.width);
  writer.Flush();
  FreeTables(*this);
  std::memset(dst, 0, 8);  // reserved: zeros, never leftover buffer bytes
  Put32(dst + 8, writer.position);
  Put32(dst + 12, n);
  dstLength = writer.position;
  return 1;
}

uint32_t ClassYMemory::UnCompress(void* dstv, uint32_t& dstLength, const void* srcv, uint32_t m) {
  uint32_t capacity = dstv == nullptr ? 0 : dstLength;
  dstLength = 0;
  if (srcv == nullptr || m == 0) return 0;
  const uint8_t* src = static_cast<const uint8_t*>(srcv);
  uint8_t* dst = static_cast<uint8_t*>(dstv);
  if (!AllocTables(*this)) return 0;
  // Decode no further than the stream's own total size when it claims less.
  uint32_t end = m;
  if (m >= kHeaderSize) {
    uint32_t total = Get32(src + 8);
    if (total >= kHeaderSize && total < end) end = total;
  }
  CodeWidth width;
  uint32_t position = kHeaderSize, held = 0, bits = 0, out = 0;
  bool havePrevious = false;
  uint32_t previousStart = 0, previousLength = 0;
  for (;;) {
    while (bits < width.width) {
      if (position >= end) goto done;  // padding bits are dropped
      held = held << 8 | src[position++];
      bits += 8;
    }
    bits -= width.width;
    uint32_t code = held >> bits;
    held &= (1u << bits) - 1;

    if (!havePrevious) {
      if (out >= capacity) goto done;
      dst[out] = static_cast<uint8_t>(code);
      previousStart = out++;
      previousLength = 1;
      havePrevious = true;
      continue;  // no entry and no width change after a single first byte
    }
    if (previousLength + 1 > kLongestEntry) goto done;  // no valid stream grows this far
    uint8_t piece[kLongestEntry];
    uint32_t length;
    if (code >= 256 + lzwCount) {
      // The entry being defined: the previous string and its own first byte.
      AddUCmpString(dst, out + previousLength, previousLength + 1);
      length = previousLength + 1;
      std::memcpy(piece, dst + previousStart, previousLength);
      piece[previousLength] = dst[previousStart];
    } else {
      AddUCmpString(dst, out, previousLength + 1);
      GetString(dst, piece, length, code);
    }
    // Stop at the capacity, keeping what fits.
    uint32_t room = capacity - out;
    std::memcpy(dst + out, piece, length < room ? length : room);
    if (length > room) {
      out = capacity;
      goto done;
    }
    previousStart = out;
    out += length;
    previousLength = length;
    if (width.Advance(lzwCount, 256 + lzwCount)) havePrevious = false;
  }
done:
  FreeTables(*this);
  dstLength = out;
  return 1;
}
