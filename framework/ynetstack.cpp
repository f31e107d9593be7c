#include "framework/ynetstack.h"

#include "foundation/ymod_memory.h"

const uint8_t YNET_PINGREQUEST[YNET_PINGSIZE] = {0xFF, 0xFA, 0x0A, 0x00, 0xFF, 0xFC, 0xF7, 0x04, 0xFF, 0xFB};
const uint8_t YNET_PINGANSWER[YNET_PINGSIZE] = {0xFF, 0xFA, 0x0A, 0x00, 0xFF, 0xFD, 0xF9, 0x03, 0xFF, 0xFB};

namespace {

constexpr uint8_t kMark = 0xFF;
constexpr uint8_t kStart = 0xFA;
constexpr uint8_t kEnd = 0xFB;
constexpr uint32_t kHeader = 4;
constexpr uint32_t kTrailer = 4;
constexpr uint32_t kEscapeReach = 255;

// Sums of the two checksums, fed one body byte at a time.
struct Sums {
  uint32_t number = 0;
  uint32_t weighted = 0;
  uint32_t simple = 0;
  void Add(uint8_t b) {
    ++number;
    weighted += number * b;
    simple += b & 0x7Fu;
  }
  uint8_t Weighted() const { return static_cast<uint8_t>(weighted); }
  uint8_t Simple() const { return static_cast<uint8_t>(~simple & 0x7Fu); }
};

}  // namespace

void YNet_Checksums(const uint8_t* body, uint32_t length, uint8_t& weighted, uint8_t& simple) {
  Sums sums;
  for (uint32_t i = 0; i < length; ++i) sums.Add(body[i]);
  weighted = sums.Weighted();
  simple = sums.Simple();
}

uint32_t YNet_WriteFrame(uint8_t* out, const uint8_t* payload, uint32_t length) {
  uint64_t at = kHeader;
  uint32_t covered = 0;  // payload bytes an escape still covers
  for (uint32_t i = 0; i < length; ++i) {
    const uint8_t b = payload[i];
    if (covered == 0 && b == kMark) {
      covered = length - i < kEscapeReach ? length - i : kEscapeReach;
      if (out != nullptr) {
        out[at] = kMark;
        out[at + 1] = kMark;
        out[at + 2] = static_cast<uint8_t>(covered);
      }
      at += 3;
    }
    if (out != nullptr) out[at] = b;
    ++at;
    if (covered > 0) --covered;
  }
  const uint64_t total = at + kTrailer;
  if (total > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  if (out != nullptr) {
    out[0] = kMark;
    out[1] = kStart;
    out[2] = static_cast<uint8_t>(total);
    out[3] = static_cast<uint8_t>(total >> 8);
    YNet_Checksums(out + kHeader, static_cast<uint32_t>(at - kHeader), out[at], out[at + 1]);
    out[at + 2] = kMark;
    out[at + 3] = kEnd;
  }
  return static_cast<uint32_t>(total);
}

YNetStack::YNetStack()
    : scanned(0), buffer(nullptr), readPosition(0), capacity(0), count(0), packetLength(0), packetStart(0) {}

YNetStack::~YNetStack() { DeAlloc(); }

uint32_t YNetStack::Alloc(uint32_t size) {
  if (size == 0 || size > kMaxCapacity) return 0;
  auto* block = static_cast<uint8_t*>(ClassYMemory::Alloc(size));
  if (block == nullptr) return 0;
  DeAlloc();
  buffer = block;
  capacity = size;
  return 1;
}

void YNetStack::DeAlloc() {
  ClassYMemory::DeAlloc(buffer);
  buffer = nullptr;
  capacity = 0;
  readPosition = 0;
  count = 0;
  scanned = 0;
  packetLength = 0;
  packetStart = 0;
}

uint8_t YNetStack::At(uint32_t offset) const { return buffer[(readPosition + offset) % capacity]; }

void YNetStack::Drop(uint32_t bytes) {
  readPosition = (readPosition + bytes) % capacity;
  count -= bytes;
  scanned = 0;
  packetLength = 0;
}

uint32_t YNetStack::FrameLength() const { return At(2) | (static_cast<uint32_t>(At(3)) << 8); }

// Byte `offset` of the ring's contents followed by `tail` (the bytes of a
// chunk not yet stored).
uint8_t YNetStack::Byte(uint32_t offset, const uint8_t* tail) const {
  return offset < count ? At(offset) : tail[offset - count];
}

// The frame of frameLength bytes at the ring's start, all of them held or
// (with tail) held and then taken from tail: the walk must end with the end
// mark exactly at the frame's end, every escape within the frame, and both
// checksums must match. payload: its payload bytes.
bool YNetStack::Check(uint32_t frameLength, uint32_t& payload, const uint8_t* tail) const {
  const uint32_t L = frameLength;
  auto at = [this, tail](uint32_t offset) { return Byte(offset, tail); };
  if (at(L - 2) != kMark || at(L - 1) != kEnd) return false;
  uint32_t walked = 0;  // the payload bytes the walk passes, checksums included
  uint32_t pos = kHeader;
  bool ended = false;
  while (pos < L) {
    if (at(pos) == kMark && pos + 1 < L) {
      const uint8_t next = at(pos + 1);
      if (next == kEnd) {
        ended = pos + 2 == L;
        break;
      }
      if (next == kMark && pos + 2 < L && at(pos + 2) != 0) {
        const uint32_t k = at(pos + 2);
        if (pos + 3 + k > L) return false;
        walked += k;
        pos += 3 + k;
        continue;
      }
    }
    ++walked;
    ++pos;
  }
  if (!ended || walked < 2) return false;
  Sums sums;
  for (uint32_t i = kHeader; i < L - kTrailer; ++i) sums.Add(at(i));
  if (sums.Weighted() != at(L - 4) || sums.Simple() != at(L - 3)) return false;
  payload = walked - 2;
  return true;
}

// Whether the bytes held, followed by the chunk's, begin with a frame that
// passes its checks and carries a payload: a frame the chunk would complete.
bool YNetStack::CompletedBy(const uint8_t* chunk, uint32_t length) const {
  const uint64_t have = uint64_t{count} + length;
  if (have < kHeader) return false;
  auto at = [this, chunk](uint32_t offset) { return Byte(offset, chunk); };
  if (at(0) != kMark || at(1) != kStart) return false;
  const uint32_t L = at(2) | (static_cast<uint32_t>(at(3)) << 8);
  if (L < kHeader + kTrailer || L > capacity || L > have) return false;
  uint32_t payload = 0;
  return Check(L, payload, chunk) && payload > 0;
}

uint32_t YNetStack::ScanYarv(uint32_t& start, uint32_t& length) {
  start = 0;
  length = 0;
  if (buffer == nullptr) return 0;
  if (!scanned) {
    for (;;) {
      // Nothing before a frame is kept: skip to a possible start mark.
      while (count > 0 && !(At(0) == kMark && (count == 1 || At(1) == kStart))) Drop(1);
      if (count < kHeader) break;
      const uint32_t L = FrameLength();
      if (L < kHeader + kTrailer || L > capacity) {
        Drop(1);
        continue;
      }
      if (count < L) break;  // not all there yet
      uint32_t payload = 0;
      if (!Check(L, payload, nullptr)) {
        Drop(1);
        continue;
      }
      if (payload == 0) {
        Drop(L);
        continue;
      }
      packetStart = readPosition;
      packetLength = payload;
      break;
    }
    scanned = 1;
  }
  if (packetLength == 0) return 0;
  start = packetStart;
  length = packetLength;
  return 1;
}

uint32_t YNetStack::Peek() {
  uint32_t start = 0;
  uint32_t length = 0;
  ScanYarv(start, length);
  return length;
}

uint32_t YNetStack::Pop(void* out, uint32_t& length) {
  uint32_t start = 0;
  uint32_t payload = 0;
  if (!ScanYarv(start, payload)) {
    length = 0;
    return YNET_POP_NONE;
  }
  if (out == nullptr || length < payload) return YNET_POP_NONE;
  const uint32_t L = FrameLength();
  uint32_t result = YNET_POP_DATA;
  if (L == YNET_PINGSIZE && At(4) == kMark) {
    if (At(5) == YNET_PINGREQUEST[5]) result = YNET_POP_PINGREQUEST;
    if (At(5) == YNET_PINGANSWER[5]) result = YNET_POP_PINGANSWER;
  }
  // The same walk as Check, writing the first `payload` bytes it passes.
  auto* to = static_cast<uint8_t*>(out);
  uint32_t written = 0;
  uint32_t pos = kHeader;
  while (written < payload) {
    if (At(pos) == kMark && pos + 2 < L && At(pos + 1) == kMark && At(pos + 2) != 0) {
      const uint32_t k = At(pos + 2);
      pos += 3;
      for (uint32_t i = 0; i < k && written < payload; ++i) to[written++] = At(pos + i);
      pos += k;
      continue;
    }
    to[written++] = At(pos++);
  }
  Drop(L);
  length = payload;
  return result;
}

uint32_t YNetStack::Push(const void* data, uint32_t length) {
  if (buffer == nullptr || (data == nullptr && length != 0) || length > capacity) return 0;
  if (length == 0) return 1;
  const auto* from = static_cast<const uint8_t*>(data);
  while (capacity - count < length) {
    uint32_t start = 0;
    uint32_t payload = 0;
    if (ScanYarv(start, payload)) return 0;  // frames wait to be popped
    // What is held is the beginning of one frame, no longer than the ring,
    // so the chunk holds the rest of it. A frame the chunk completes is
    // kept and the chunk refused (the caller pushes less of it); a header
    // that the chunk's bytes show to be broken goes, as the scanner would
    // drop it once those bytes were held.
    if (CompletedBy(from, length)) return 0;
    Drop(1);
  }
  uint32_t at = (readPosition + count) % capacity;
  for (uint32_t i = 0; i < length; ++i) {
    buffer[at] = from[i];
    at = at + 1 == capacity ? 0 : at + 1;
  }
  count += length;
  if (packetLength == 0) scanned = 0;
  return 1;
}
