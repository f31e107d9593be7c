// Small helpers of the sound library.
#pragma once
#include <cstddef>
#include <cstdint>

class yssUtility {
 public:
  static unsigned short btol16(unsigned short v);  // swap byte order
  static unsigned int btol32(unsigned int v);
  static int getDigit(signed char c);    // 0..9 for '0'..'9', else -1
  static int getUpAlpha(signed char c);  // c itself for 'A'..'Z', else -1
  // Copies the path unchanged (this system's paths need no resolving); false
  // when it does not fit in outBytes.
  static bool fullPathName(char* out, const char* in, size_t outBytes);
  static int getPlatform() { return 1; }  // the console
  static int getOSVersion() { return 0; }
};

namespace yss_detail {

// The whole file in a malloc'd buffer that the caller frees. 0, or -200 when
// it cannot be opened or read, -10 when it is too large to hold.
int ReadWholeFile(const char* path, uint8_t** bytes, uint32_t* size);
constexpr uint32_t kMaxFileBytes = 64u << 20;

// Little-endian reads from bytes that may be unaligned (data inside a caller's
// image, odd RIFF offsets): never through a wider pointer.
inline uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
inline int32_t LeS16(const uint8_t* p) { return int16_t(uint16_t(Le16(p))); }
inline uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

// Playback speed (128 = natural) and frequency of a source whose natural
// frequency is base, in 64 bits. A source without a frequency (nothing
// loaded) plays at its natural speed.
inline uint32_t SpeedFor(uint32_t frequency, uint32_t base) {
  return base ? uint32_t(((uint64_t(frequency) << 16) / base) >> 9) : 128;
}
inline uint32_t FrequencyFor(uint32_t speed, uint32_t base) {
  return uint32_t((uint64_t(base) * (uint64_t(speed) << 9)) >> 16);
}

}  // namespace yss_detail
