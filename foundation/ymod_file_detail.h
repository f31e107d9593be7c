// Private helpers of the ClassYFile sources (ymod_file*.cpp, ymod_ini.cpp):
// little-endian fields and the conversions between 8-bit and UTF-16 names.
#pragma once
#include <cstdint>

namespace yfile_detail {

inline uint32_t Get32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// A name in the other width: short names in a fixed buffer, longer ones in a
// heap copy, or cut to 255 characters when that copy cannot be had. A null
// name stays null.
template <typename To, typename From>
class OtherWidth {
 public:
  explicit OtherWidth(const From* name);
  ~OtherWidth();
  OtherWidth(const OtherWidth&) = delete;
  OtherWidth& operator=(const OtherWidth&) = delete;
  const To* get() const { return text_; }

 private:
  To small_[256];
  To* heap_ = nullptr;
  const To* text_ = nullptr;
};

using WideName = OtherWidth<char16_t, char>;   // the system's bytes decoded (ycUtf8ToStr)
using NarrowName = OtherWidth<char, char16_t>;  // UTF-16 cut to the low bytes

}  // namespace yfile_detail
