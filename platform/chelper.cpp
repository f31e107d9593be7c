/*
 * The string helpers declared in chelper.h, each written once as a template in the anonymous
 * namespace and instantiated for the 8-bit and 16-bit overloads. Every scan stops after kMaxUnits
 * units, so a buffer with no terminator is read no further than that. Conversion to UTF-8 walks
 * the source one character at a time through NextChar, Utf8Bytes and PutUtf8. Conversion back goes
 * through Utf8Sequence, which answers a valid shortest sequence or 0, and Utf8Decode turns each
 * refused byte into a raw-byte unit. ycUtf8Length uses the same walk as ycStrToUtf8, so callers
 * can check its count against a buffer before converting.
 */
#include "platform/chelper.h"

#include <type_traits>

namespace {

// The bound on every scan, and the room that a negative limit stands for.
constexpr uint32_t kMaxUnits = 16384;

template <typename T>
uint32_t Unit(T c) {
  // Widens through the unsigned type, so the char byte 0xE9 gives 233 rather than a sign-extended
  // value. When the callers narrow it into char, a UTF-16 unit above 0xFF keeps only its low byte.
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
  // n + 1 < room keeps the last slot for the terminator: with limit 4, "abcdef" is copied as
  // "abc".
  while (n + 1 < room && src[n] != 0) {
    dst[n] = static_cast<D>(Unit(src[n]));
    ++n;
  }
  dst[n] = 0;
}

template <typename D, typename S>
void Append(D* dst, const S* src) {
  // The end is searched for at most 16384 units in, and nothing here checks the destination's
  // size.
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
  // With isSigned false the bits are read as unsigned: -1 in base 16 gives "FFFFFFFF".
  uint32_t magnitude = static_cast<uint32_t>(value);
  uint32_t pos = 0;
  if (isSigned && value < 0) {
    dst[pos++] = '-';
    magnitude = 0u - magnitude;  // unsigned negation: INT32_MIN gives 2147483648
  }
  // 32 base-2 digits of the largest magnitude, plus one spare.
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
  // A null, empty or bad-base input gives 0. So does "-" alone, because any stays false. A "+" is
  // an unknown character and also gives 0.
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
    // Overflow wraps silently in 32 bits.
    value = value * base + d;
    any = true;
  }
  if (!any) return 0;
  // The negation is done unsigned before the cast: "-2147483648" gives INT32_MIN, and "4294967295"
  // gives -1.
  return static_cast<int32_t>(negative ? 0u - value : value);
}

bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The units that stand for one raw byte of a name.
bool IsRawByte(uint32_t u) {
  // Only bytes 0x80-0xFF can be refused, since every ASCII byte is a valid sequence. The backslash
  // unit 0xDC5C is the only other unit taken here.
  return u == YC_UNIT_BACKSLASH || (u >= YC_UNIT_RAWBYTE + 0x80u && u <= YC_UNIT_RAWBYTE + 0xFFu);
}

// One character of src at i: its code point (or a raw-byte unit) and the
// units it takes.
struct Char16 {
  uint32_t code;
  uint32_t units;
};

Char16 NextChar(const char16_t* src, uint32_t i) {
  const uint32_t u = src[i];
  // A pair is joined into one code point, for example D83D DE00 gives 0x1F600. A terminator after
  // a high surrogate is no low surrogate, so nothing past it is read.
  if (IsHighSurrogate(u) && i + 1 < kMaxUnits && IsLowSurrogate(src[i + 1]))
    return {0x10000 + ((u - 0xD800) << 10) + (src[i + 1] - 0xDC00u), 2};
  // This is checked before the lone-surrogate test below, because the raw-byte units lie inside
  // the low-surrogate range.
  if (IsRawByte(u)) return {u, 1};
  if (IsHighSurrogate(u) || IsLowSurrogate(u)) return {0xFFFD, 1};  // made by the program, not from the system
  return {u, 1};
}

uint32_t Utf8Bytes(uint32_t code) {
  // A reserved unit writes back only its low byte: 0xDC5C gives "\" and 0xDCFF gives 0xFF.
  if (IsRawByte(code)) return 1;
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

void PutUtf8(unsigned char* out, uint32_t code) {
  if (IsRawByte(code)) {
    out[0] = static_cast<unsigned char>(code & 0xFF);
  } else if (code < 0x80) {
    out[0] = static_cast<unsigned char>(code);
  } else if (code < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
  } else {
    out[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
  }
}

// The valid shortest sequence at s[i] (never read past a terminator or the
// 16384-byte bound): its length and code point, or length 0.
uint32_t Utf8Sequence(const unsigned char* s, uint32_t i, uint32_t& code) {
  const uint32_t b = s[i];
  if (b < 0x80) {
    code = b;
    return 1;
  }
  // Only the second byte's range depends on the lead byte; later bytes are always 0x80-0xBF.
  uint32_t need, low = 0x80, high = 0xBF;  // the second byte's range
  if (b >= 0xC2 && b <= 0xDF) {
    need = 2;
    code = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 3;
    code = b & 0x0F;
    if (b == 0xE0) low = 0xA0;   // overlong below
    if (b == 0xED) high = 0x9F;  // surrogates above
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 4;
    code = b & 0x07;
    if (b == 0xF0) low = 0x90;   // overlong below
    if (b == 0xF4) high = 0x8F;  // beyond U+10FFFF above
  } else {
    // C0 and C1 could only start overlong two-byte forms, so they are refused.
    return 0;  // a continuation byte, C0, C1 or F5-FF
  }
  for (uint32_t k = 1; k < need; ++k) {
    if (i + k >= kMaxUnits) return 0;
    const uint32_t c = s[i + k];  // the terminator fails the range check: nothing past it is read
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return 0;
    code = (code << 6) | (c & 0x3F);
  }
  return need;
}

void Utf8Decode(char16_t* dst, const char* src, int32_t limit, bool systemName) {
  if (limit == 0) return;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
  // limit - 1 keeps room for the terminator, so a limit of 1 writes an empty string.
  const uint32_t room = limit < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(limit) - 1;
  uint32_t out = 0;
  uint32_t i = 0;
  while (i < kMaxUnits && s[i] != 0 && out < room) {
    uint32_t code = 0;
    uint32_t length = Utf8Sequence(s, i, code);
    if (length == 0) {
      // A refused byte becomes one unit and the scan moves on by one byte: 0xC3 followed by "A"
      // gives 0xDCC3, then "A".
      code = YC_UNIT_RAWBYTE + s[i];
      length = 1;
    } else if (systemName && code == '\\') {
      code = YC_UNIT_BACKSLASH;
    }
    if (code >= 0x10000) {
      // When only one unit is left, the conversion stops rather than write half a pair.
      if (room - out < 2) break;
      dst[out++] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      dst[out++] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      dst[out++] = static_cast<char16_t>(code);
    }
    i += length;
  }
  dst[out] = 0;
}

}  // namespace

// A null string counts as empty.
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
  for (uint32_t i = 0; i < kMaxUnits && src[i] != 0;) {
    const Char16 c = NextChar(src, i);
    total += Utf8Bytes(c.code);
    i += c.units;
  }
  return total;
}

void ycStrToUtf8(char* dst, const char16_t* src, int32_t limit) {
  if (limit == 0) return;
  uint32_t pos = 0;
  for (uint32_t i = 0; i < kMaxUnits && src[i] != 0;) {
    const Char16 c = NextChar(src, i);
    const uint32_t n = Utf8Bytes(c.code);
    // Only whole characters are written. With limit 4, "aé€" gives "a" (1 byte) and "é" (2 bytes).
    // The euro sign would reach 6 bytes, which is not below 4, so it stops there.
    if (limit > 0 && pos + n >= static_cast<uint32_t>(limit)) break;
    PutUtf8(reinterpret_cast<unsigned char*>(dst) + pos, c.code);
    pos += n;
    i += c.units;
  }
  dst[pos] = 0;
}

void ycUtf8ToStr(char16_t* dst, const char* src, int32_t limit) { Utf8Decode(dst, src, limit, false); }
void ycUtf8ToName(char16_t* dst, const char* src, int32_t limit) { Utf8Decode(dst, src, limit, true); }

void ycExScanFilename(char16_t* dst, const char16_t* src) {
  uint32_t i = 0;
  // The same index is used for both strings, so dst needs as many units as src plus the
  // terminator.
  for (; i < kMaxUnits && src[i] != 0; ++i) dst[i] = src[i] == u'\\' ? u'/' : src[i];
  dst[i] = 0;
}

int32_t ycExMapError(int32_t code, const int32_t* table, int32_t entries) {
  // With table {-1, 0, 5} and entries 3, code 0 gives 0 and code 1 gives 5. Code 2 or a negative
  // code falls back to -1.
  if (code >= 0 && code + 1 < entries) return table[code + 1];
  return table[0];
}
