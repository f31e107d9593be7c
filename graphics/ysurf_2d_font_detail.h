// Private to the bitmap fonts and word wrap (ysurf_2d_font.cpp,
// ysurf_2d_wrap.cpp): reading text of either width, glyph lookup and
// metrics, the line-break rule both share, and the locking of a text draw.
#pragma once
#include <cstdint>

#include "foundation/ymod_std.h"
#include "foundation/yrect.h"
#include "graphics/ysurf_2d.h"

namespace yfont_detail {

constexpr uint32_t kMaxText = ClassYStd::kMaxLength;
constexpr uint16_t kLF = 10;
constexpr uint16_t kCR = 13;
enum : int32_t { kAlignRight = 0x100, kAlignCentre = 0x200, kAlignBottom = 0x400, kAlignMiddle = 0x800 };

// 8-bit or UTF-16 text; 8-bit characters are read as 0-255.
struct Text {
  const void* units;
  bool wide;

  uint16_t operator[](uint32_t i) const {
    return wide ? static_cast<const char16_t*>(units)[i] : static_cast<const unsigned char*>(units)[i];
  }
  // Units before the terminator, at most 16384; 0 for null text.
  uint32_t Length() const {
    if (units == nullptr) return 0;
    return wide ? ClassYStd::StrLen(static_cast<const char16_t*>(units), kMaxText)
                : ClassYStd::StrLen(static_cast<const char*>(units), kMaxText);
  }
};

// The glyph table with the character set: lookup and metrics.
struct Font {
  const char16_t* set;
  const int16_t* table;  // the glyph table; callers pass a font that has one

  Font(const char16_t* s, const void* glyphs) : set(s), table(static_cast<const int16_t*>(glyphs)) {}
  int32_t Count() const { return table[3]; }
  // Glyph of character c, or -1.
  int32_t Index(uint16_t c) const {
    int32_t i = set != nullptr ? ClassYStd::StrFind(set, static_cast<char16_t>(c))
                               : static_cast<int32_t>(c) - static_cast<uint16_t>(table[2]);
    return i >= 0 && i < Count() ? i : -1;
  }
  const int16_t* Glyph(int32_t i) const { return table + 4 + 4 * i; }
  tagRECT Rect(int32_t i) const {
    const int16_t* g = Glyph(i);
    return tagRECT{g[0], g[1], g[2], g[3]};
  }
  int32_t AdvanceOf(int32_t i) const { return Glyph(i)[2] - Glyph(i)[0] + table[0]; }
  // Advance of c, 0 when it has no glyph.
  int32_t Advance(uint16_t c) const {
    const int32_t i = Index(c);
    return i < 0 ? 0 : AdvanceOf(i);
  }
  // The height of glyph 0 (a table always holds at least one glyph).
  int32_t LineHeight() const { return table[7] - table[5]; }
  int32_t PadY() const { return table[1]; }
};

inline bool IsBreak(uint16_t c) { return c == kLF || c == kCR; }
inline bool IsWhiteSpace(uint16_t c) { return ClassYStd::IsWhiteSpace(c); }

// One rule for drawing, measuring and wrapping: a line ends at LF, at CR,
// and at the pair CR LF (one break). So the unit c starts a new line when
// previous (the unit before it, 0 for none) is LF, or CR not followed by c
// = LF.
inline bool StartsLine(uint16_t previous, uint16_t c) { return previous == kLF || (previous == kCR && c != kLF); }

// Width of the line that starts at unit from: up to the next CR or LF.
inline int32_t LineWidth(const Text& t, uint32_t from, uint32_t length, const Font& f) {
  int32_t w = 0;
  for (uint32_t i = from; i < length && !IsBreak(t[i]); ++i) w += f.Advance(t[i]);
  return w;
}

inline int32_t AlignX(int32_t x, int32_t width, int32_t flags) {
  if (flags & kAlignRight) return x - width;
  if (flags & kAlignCentre) return x - width / 2;
  return x;
}

// Holds both surfaces of a text draw locked for its duration (nothing is
// locked when both are native surfaces and the platform may blit); ok()
// false means nothing is to be drawn.
class TextLock {
 public:
  TextLock(Y2DSurface* destination, Y2DSurface* font, int32_t flags);
  ~TextLock();
  TextLock(const TextLock&) = delete;
  TextLock& operator=(const TextLock&) = delete;
  bool ok() const { return ok_; }

 private:
  Y2DSurface* destination_;
  Y2DSurface* font_;
  bool locked_ = false;
  bool ok_ = false;
};

}  // namespace yfont_detail
