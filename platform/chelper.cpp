#include "platform/chelper.h"

#include <type_traits>

namespace {

constexpr uint32_t kMaxUnits = 16384;

template <typename T>
uint32_t Unit(T c) {
  return static_cast<uint32_t>(static_cast<std::make_unsigned_t<T>>(c));
}

template <typename C>
uint32_t LenOf(const C* s, uint32_t max) {
  uint32_t n = 0;
  while (n < max && s[n] != 0) ++n;
  return n;
}

template <typename D, typename S>
void CopyBounded(D* dst, const S* src, int32_t limit) {
  if (limit == 0) return;
  uint32_t room = limit < 0 ? kMaxUnits : static_cast<uint32_t>(limit);
  uint32_t n = 0;
  while (n + 1 < room && src[n] != 0) {
    dst[n] = static_cast<D>(Unit(src[n]));
    ++n;
  }
  dst[n] = 0;
}

template <typename D, typename S>
void Append(D* dst, const S* src) {
  uint32_t end = LenOf(dst, kMaxUnits);
  uint32_t n = 0;
  while (n < kMaxUnits - 1 && src[n] != 0) {
    dst[end + n] = static_cast<D>(Unit(src[n]));
    ++n;
  }
  dst[end + n] = 0;
}

template <typename D>
void IntText(D* dst, int32_t value, uint8_t base, bool isSigned) {
  if (base < 2 || base > 36) return;
  uint32_t magnitude = static_cast<uint32_t>(value);
  uint32_t pos = 0;
  if (isSigned && value < 0) {
    dst[pos++] = '-';
    magnitude = 0u - magnitude;  // unsigned negation: INT32_MIN gives 2147483648
  }
  char digits[33];
  uint32_t count = 0;
  do {
    uint32_t r = magnitude % base;
    digits[count++] = static_cast<char>(r < 10 ? '0' + r : 'A' + r - 10);
    magnitude /= base;
  } while (magnitude != 0);
  while (count > 0) dst[pos++] = static_cast<D>(digits[--count]);
  dst[pos] = 0;
}

template <typename C>
int32_t TextInt(const C* text, uint8_t base) {
  if (base < 2 || base > 36 || text == nullptr || text[0] == 0) return 0;
  uint32_t i = 0;
  bool negative = false;
  if (text[0] == '-') {
    negative = true;
    i = 1;
  }
  uint32_t value = 0;
  bool any = false;
  for (; i < kMaxUnits && text[i] != 0; ++i) {
    uint32_t c = Unit(text[i]);
    uint32_t d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
    else return 0;
    if (d >= base) return 0;
    value = value * base + d;
    any = true;
  }
  if (!any) return 0;
  return static_cast<int32_t>(negative ? 0u - value : value);
}

uint32_t Utf8Bytes(uint32_t u) { return u < 0x80 ? 1 : u < 0x800 ? 2 : 3; }

}  // namespace

uint32_t ycStrLen(const char16_t* s, uint32_t max) { return s ? LenOf(s, max) : 0; }
uint32_t ycStrLen(const char* s, uint32_t max) { return s ? LenOf(s, max) : 0; }

void ycStrCpy(char* dst, const char* src, int32_t limit) { CopyBounded(dst, src, limit); }
void ycStrCpy(char* dst, const char16_t* src, int32_t limit) { CopyBounded(dst, src, limit); }
void ycStrCpy(char16_t* dst, const char* src, int32_t limit) { CopyBounded(dst, src, limit); }
void ycStrCpy(char16_t* dst, const char16_t* src, int32_t limit) { CopyBounded(dst, src, limit); }

void ycStrCat(char* dst, const char* src) { Append(dst, src); }
void ycStrCat(char16_t* dst, const char* src) { Append(dst, src); }
void ycStrCat(char* dst, const char16_t* src) { Append(dst, src); }
void ycStrCat(char16_t* dst, const char16_t* src) { Append(dst, src); }

void ycIntToStr(char* dst, int32_t value, uint8_t base, bool isSigned) {
  IntText(dst, value, base, isSigned);
}
void ycIntToStr(char16_t* dst, int32_t value, uint8_t base, bool isSigned) {
  IntText(dst, value, base, isSigned);
}

int32_t ycStrToInt(const char16_t* text, uint8_t base) { return TextInt(text, base); }
int32_t ycStrToInt(const char* text, uint8_t base) { return TextInt(text, base); }

uint32_t ycUtf8Length(const char16_t* src) {
  uint32_t total = 0;
  for (uint32_t i = 0; i < kMaxUnits && src[i] != 0; ++i) total += Utf8Bytes(src[i]);
  return total;
}

void ycStrToUtf8(char* dst, const char16_t* src, int32_t limit) {
  if (limit == 0) return;
  uint32_t pos = 0;
  for (uint32_t i = 0; i < kMaxUnits && src[i] != 0; ++i) {
    uint32_t u = src[i];
    uint32_t n = Utf8Bytes(u);
    if (limit > 0 && pos + n >= static_cast<uint32_t>(limit)) break;
    unsigned char* out = reinterpret_cast<unsigned char*>(dst) + pos;
    if (n == 1) {
      out[0] = static_cast<unsigned char>(u);
    } else if (n == 2) {
      out[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
      out[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    } else {
      out[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
      out[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
      out[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    }
    pos += n;
  }
  dst[pos] = 0;
}

void ycUtf8ToStr(char16_t* dst, const char* src, int32_t limit) {
  if (limit == 0) return;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
  uint32_t room = limit < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(limit) - 1;
  uint32_t out = 0;
  uint32_t i = 0;
  while (i < kMaxUnits && s[i] != 0 && out < room) {
    uint32_t b = s[i];
    uint32_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    // Continuation bytes, read no further than the terminator; missing ones count as 0.
    uint32_t c[3] = {0, 0, 0};
    uint32_t got = 1;
    bool cut = false;
    for (uint32_t k = 1; k < need; ++k) {
      if (i + k >= kMaxUnits || s[i + k] == 0) {
        cut = true;
        break;
      }
      c[k - 1] = s[i + k];
      ++got;
    }
    uint32_t unit;
    switch (need) {
      case 4: unit = ((c[0] & 0x0F) << 12) | ((c[1] & 0x3F) << 6) | (c[2] & 0x3F); break;
      case 3: unit = ((b & 0x0F) << 12) | ((c[0] & 0x3F) << 6) | (c[1] & 0x3F); break;
      case 2: unit = ((b & 0x1F) << 6) | (c[0] & 0x3F); break;
      default: unit = b; break;
    }
    dst[out++] = static_cast<char16_t>(unit);
    i += got;
    if (cut) break;
  }
  dst[out] = 0;
}

void ycExScanFilename(char16_t* dst, const char16_t* src) {
  uint32_t i = 0;
  for (; i < kMaxUnits && src[i] != 0; ++i) dst[i] = src[i] == u'\\' ? u'/' : src[i];
  dst[i] = 0;
}

int32_t ycExMapError(int32_t code, const int32_t* table, int32_t entries) {
  if (code >= 0 && code + 1 < entries) return table[code + 1];
  return table[0];
}
