// The engine's packet framing over a TCP byte stream, and YNetStack, the
// receiving side's ring buffer that finds and unwraps frames.
//
// A frame: 0xFF 0xFA, the frame's total length (16 bits, low byte first),
// the body, then a weighted checksum, a simple checksum, 0xFF 0xFB. The body
// is the payload with an escape 0xFF 0xFF k in front of every run that begins
// with a 0xFF: the k bytes after the escape (at most 255, to the end of the
// payload) are plain data. Checksums run over the body as sent, its bytes
// numbered from 1: weighted = low byte of the sum of number x byte; simple =
// the complement of the sum of (byte & 0x7F), & 0x7F. Pings are the fixed
// frames YNET_PINGREQUEST and YNET_PINGANSWER (body 0xFF 0xFC / 0xFF 0xFD,
// sent without an escape, so that no data frame ever looks like one).
//
// ClassYConnect::Send frames; the application pushes the chunks of message 4
// into a YNetStack and pops frames. Main thread only.
#pragma once
#include <cstdint>

constexpr uint32_t YNET_FRAMEMAX = 65535;  // the length field's reach
constexpr uint32_t YNET_PINGSIZE = 10;
extern const uint8_t YNET_PINGREQUEST[YNET_PINGSIZE];
extern const uint8_t YNET_PINGANSWER[YNET_PINGSIZE];

// Writes the frame of a payload into out (null: only measures). The frame's
// total length; above YNET_FRAMEMAX the frame cannot be sent and out, when
// given, must still hold that many bytes.
uint32_t YNet_WriteFrame(uint8_t* out, const uint8_t* payload, uint32_t length);
// The two checksum bytes of a body.
void YNet_Checksums(const uint8_t* body, uint32_t length, uint8_t& weighted, uint8_t& simple);

// Pop's results.
enum : uint32_t {
  YNET_POP_NONE = 0,         // no complete frame (length 0), or the payload does not fit (nothing changed)
  YNET_POP_DATA = 1,
  YNET_POP_PINGREQUEST = 2,
  YNET_POP_PINGANSWER = 3,
};

class YNetStack {
 public:
  // At most this capacity (the ring's positions stay far from 32-bit wrap).
  static constexpr uint32_t kMaxCapacity = 16u << 20;

  YNetStack();
  ~YNetStack();
  YNetStack(const YNetStack&) = delete;
  YNetStack& operator=(const YNetStack&) = delete;

  // A new, empty ring. A frame longer than the capacity is never found; a
  // capacity of YNET_FRAMEMAX + 1024 holds any frame with one chunk of
  // message 4 behind it. 1, or 0 (no memory, 0 bytes, or above kMaxCapacity).
  uint32_t Alloc(uint32_t capacity);
  void DeAlloc();
  // Appends the bytes whole: 1, or 0 (nothing stored) without a buffer,
  // with more bytes than the capacity, while complete frames fill the ring
  // (pop them first), or when the bytes complete a frame begun in the ring
  // but do not fit with it (push the chunk in smaller pieces; a capacity of
  // YNET_FRAMEMAX + the largest chunk never needs this). Junk and broken
  // frames, also those the bytes show to be broken, are dropped to make room.
  uint32_t Push(const void* data, uint32_t length);
  // Payload bytes of the first complete frame; 0 when there is none (frames
  // with an empty payload are dropped: they carry nothing).
  uint32_t Peek();
  // Removes the first complete frame and copies its payload when length (in:
  // room) holds it; length out: the payload's bytes. YNET_POP_* results.
  uint32_t Pop(void* out, uint32_t& length);
  // The frame finder: drops what cannot begin a frame and frames that fail
  // their checks. 1 with the first frame's ring position and payload length,
  // 0 (length 0) when no complete frame is held.
  uint32_t ScanYarv(uint32_t& start, uint32_t& length);

  // Fields, in order.
  uint8_t scanned;  // 1: packetLength / packetStart hold the last scan's answer
  uint8_t* buffer;  // owned
  uint32_t readPosition;
  uint32_t capacity;
  uint32_t count;  // bytes held
  uint32_t packetLength;  // payload bytes of the frame found, 0 = none
  uint32_t packetStart;   // ring position of its first byte

 private:
  uint8_t At(uint32_t offset) const;
  void Drop(uint32_t bytes);
  uint32_t FrameLength() const;  // of the frame at the ring's start
  uint8_t Byte(uint32_t offset, const uint8_t* tail) const;
  bool Check(uint32_t frameLength, uint32_t& payload, const uint8_t* tail) const;
  bool CompletedBy(const uint8_t* chunk, uint32_t length) const;
};
