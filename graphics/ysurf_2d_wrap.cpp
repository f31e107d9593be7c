// Word-wrapped text over the bitmap fonts: one break rule, walked by
// PrepareFontWrap (a copy with "\n" at each wrap), GetFontHeightWrap and
// DrawFontWrap, so that the prepared copy drawn with DrawFont gives the
// wrapped drawing.
//
// The rule: a line grows character by character; once it holds more than
// its first character and its width reaches the wrap width, it ends before
// its last whitespace (after the character just added when there is none
// but at its start), and takes in the whitespace that follows, up to and
// including one line break. A line that is exactly as wide as the wrap
// width fits: when only the end of the text follows it, no wrap is made.
// LF, CR and CR LF also end lines, as in DrawFont.
#include "foundation/ymod_std.h"
#include "graphics/ysurf_2d.h"
#include "graphics/ysurf_2d_font_detail.h"

using namespace yfont_detail;

namespace {

enum class End { kBreak, kWrap, kLast };

// One line of the wrapped text. kBreak: the line before a line break, whose
// last unit is the break itself (it begins the next line's text); kWrap:
// the line ended by the width; kLast: the rest of the text.
struct Line {
  End end;
  uint32_t start;
  uint32_t count;     // units of the line: through the unit that reached the width for kWrap
  uint32_t consumed;  // units until the next line's start
  bool tookBreak;     // kWrap: the whitespace taken in held a line break
  bool final;         // kWrap: nothing but the end of the text follows
};

// Past the whitespace from unit from on: blanks and the other whitespace,
// and one line break (LF, CR or CR LF) with which it stops.
uint32_t TakeWhiteSpace(const Text& t, uint32_t from, uint32_t length, bool* tookBreak) {
  uint32_t j = from;
  bool broke = false;
  while (j < length) {
    const uint16_t c = t[j];
    if (c == kLF || c == kCR) {
      ++j;
      if (c == kCR && j < length && t[j] == kLF) ++j;
      broke = true;
      break;
    }
    if (!IsWhiteSpace(c)) break;
    ++j;
  }
  if (tookBreak != nullptr) *tookBreak = broke;
  return j;
}

// Walks the break rule over the text and hands each line to emit.
template <typename Emit>
void WalkLines(const Text& t, uint32_t length, const Font& f, uint32_t width, Emit emit) {
  uint32_t start = 0;
  int64_t w = 0;
  uint16_t previous = 0;
  uint32_t i = 0;
  while (i < length) {
    const uint16_t c = t[i];
    if (StartsLine(previous, c)) {
      emit(Line{End::kBreak, start, i - 1 - start, i - 1 - start, false, false});
      start = i - 1;
      w = 0;
    }
    previous = c;
    if (!IsBreak(c)) w += f.Advance(c);
    if (start < i && w >= static_cast<int64_t>(width)) {
      uint32_t end = i + 1;  // the line through unit i
      for (uint32_t k = i; k > start; --k)
        if (IsWhiteSpace(t[k])) {
          end = k;  // ends before its last whitespace
          break;
        }
      Line line{End::kWrap, start, i - start + 1, 0, false, false};
      const uint32_t next = TakeWhiteSpace(t, end, length, &line.tookBreak);
      line.consumed = next - start;
      line.final = next >= length;
      emit(line);
      if (line.final) return;
      start = next;
      w = 0;
      previous = 0;
      i = start;
      continue;
    }
    ++i;
  }
  emit(Line{End::kLast, start, length - start, length - start, false, true});
}

// Collects the wrapped copy into a destination of capacity units.
struct Output {
  void* destination;
  uint32_t capacity;
  bool wide;
  uint32_t count = 0;

  void Put(uint16_t unit) {
    if (destination != nullptr && count + 1 < capacity) {
      if (wide)
        static_cast<char16_t*>(destination)[count] = unit;
      else
        static_cast<char*>(destination)[count] = static_cast<char>(unit);
    }
    ++count;
  }
  void Finish() {
    if (destination == nullptr || capacity == 0) return;
    const uint32_t at = count < capacity ? count : capacity - 1;
    if (wide)
      static_cast<char16_t*>(destination)[at] = 0;
    else
      static_cast<char*>(destination)[at] = 0;
  }
};

void DrawUnits(int32_t& pen, int32_t y, Y2DSurface* destination, Y2DSurface* font, const Text& t, uint32_t from,
               uint32_t to, const Font& f, int32_t flags, uint32_t property) {
  for (uint32_t i = from; i < to; ++i) {
    const uint16_t c = t[i];
    if (IsBreak(c)) continue;
    const int32_t glyph = f.Index(c);
    if (glyph < 0) continue;
    tagRECT r = f.Rect(glyph);
    destination->BltFast(pen, y, font, &r, flags & 255, property);
    pen += f.AdvanceOf(glyph);
  }
}

Text Offset(const void* text, uint32_t start, bool wide) {
  return Text{wide ? static_cast<const void*>(static_cast<const char16_t*>(text) + start)
                   : static_cast<const void*>(static_cast<const char*>(text) + start),
              wide};
}

}  // namespace

uint32_t Y2DSurface_PrepareFontWrap(void* destination, uint32_t capacity, const void* source, uint32_t width,
                                    const char16_t* set, const void* glyphs, bool wide) {
  const Text t{source, wide};
  const uint32_t length = t.Length();
  Output out{destination, capacity, wide};
  auto copy = [&](uint32_t from, uint32_t count) {
    for (uint32_t i = from; i < from + count; ++i) out.Put(t[i]);
  };
  if (glyphs == nullptr) {
    copy(0, length);  // no font, nothing to measure: the text as it is
  } else {
    WalkLines(t, length, Font(set, glyphs), width, [&](const Line& line) {
      copy(line.start, line.consumed);
      // A line that took in a break, or the last one, needs no inserted break.
      if (line.end == End::kWrap && !line.tookBreak && !line.final) out.Put(kLF);
    });
  }
  out.Finish();
  return out.count;
}

int32_t Y2DSurface_GetFontHeightWrap(const void* text, uint32_t width, const char16_t* set, const void* glyphs,
                                     bool wide) {
  if (glyphs == nullptr) return 0;
  const Font f(set, glyphs);
  const Text t{text, wide};
  const uint32_t length = t.Length();
  int32_t height = f.LineHeight();
  if (length == 0) return height;
  WalkLines(t, length, f, width, [&](const Line& line) {
    if (line.end == End::kBreak || (line.end == End::kWrap && !line.final)) height += f.LineHeight() + f.PadY();
  });
  return height;
}

int32_t Y2DSurface_GetFontWidthWrapLine(const void* text, uint32_t n, uint32_t, bool whole, const char16_t* set,
                                        const void* glyphs, bool wide) {
  if (n == 0 || glyphs == nullptr || text == nullptr) return 0;
  const Font f(set, glyphs);
  const Text t{text, wide};
  uint32_t m = 0;
  for (uint32_t i = 0; i < n; ++i)
    if (IsWhiteSpace(t[i])) m = i;
  if (m == 0 || whole) m = n;
  int32_t w = 0;
  for (uint32_t i = 0; i < m; ++i)
    if (!IsBreak(t[i])) w += f.Advance(t[i]);
  return w;
}

uint32_t Y2DSurface_DrawFontLineWrap(int32_t x, int32_t y, Y2DSurface* destination, Y2DSurface* font,
                                     const void* text, uint32_t n, uint32_t rest, bool whole, int32_t flags,
                                     uint32_t property, const char16_t* set, const void* glyphs, bool wide) {
  if (destination == nullptr || font == nullptr || glyphs == nullptr || text == nullptr) return 0;
  const Font f(set, glyphs);
  const Text t{text, wide};
  int32_t pen = x, advance = x;
  uint32_t last = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t c = t[i];
    if (IsWhiteSpace(c)) {
      // The word before this whitespace, drawn where sequential drawing puts it.
      DrawUnits(pen, y, destination, font, t, last, i, f, flags, property);
      pen = advance;
      last = i;
    }
    if (!IsBreak(c)) advance += f.Advance(c);
  }
  if (last > 0 && !whole) {
    // The partial word after the last whitespace belongs to the next line.
    const uint32_t next = TakeWhiteSpace(t, last, rest, nullptr);
    return next < rest ? next : rest;
  }
  DrawUnits(pen, y, destination, font, t, last, n, f, flags, property);
  if (whole || rest <= n) return n;
  const uint32_t next = TakeWhiteSpace(t, n, rest, nullptr);
  return next < rest ? next : rest;
}

void Y2DSurface_DrawFontWrap(int32_t x, int32_t y, Y2DSurface* destination, Y2DSurface* font, const void* text,
                             uint32_t width, int32_t flags, uint32_t property, const char16_t* set,
                             const void* glyphs, bool wide) {
  if (destination == nullptr || font == nullptr || glyphs == nullptr) return;
  const Font f(set, glyphs);
  const Text t{text, wide};
  const uint32_t length = t.Length();
  if (flags & kAlignBottom)
    y -= Y2DSurface_GetFontHeightWrap(text, width, set, glyphs, wide);
  else if (flags & kAlignMiddle)
    y -= Y2DSurface_GetFontHeightWrap(text, width, set, glyphs, wide) / 2;
  if (length == 0) return;
  WalkLines(t, length, f, width, [&](const Line& line) {
    const Text from = Offset(text, line.start, wide);
    const uint32_t rest = length - line.start;
    const bool whole = line.end != End::kWrap;
    const int32_t lineWidth = Y2DSurface_GetFontWidthWrapLine(from.units, line.count, rest, whole, set, glyphs, wide);
    Y2DSurface_DrawFontLineWrap(AlignX(x, lineWidth, flags), y, destination, font, from.units, line.count, rest,
                                whole, flags, property, set, glyphs, wide);
    y += f.LineHeight() + f.PadY();
  });
}

uint32_t Y2DSurface::PrepareFontWrap(char* destination, const char* source, uint32_t width, uint32_t capacity) {
  return Y2DSurface_PrepareFontWrap(destination, capacity, source, width, charset, glyphs, false);
}

uint32_t Y2DSurface::PrepareFontWrap(char16_t* destination, const char16_t* source, uint32_t width,
                                     uint32_t capacity) {
  return Y2DSurface_PrepareFontWrap(destination, capacity, source, width, charset, glyphs, true);
}

void Y2DSurface::DrawFontWrap(int32_t x, int32_t y, Y2DSurface* font, const char* text, uint32_t width,
                              int32_t flags, uint32_t property) {
  TextLock lock(this, font, flags);
  if (!lock.ok()) return;
  Y2DSurface_DrawFontWrap(x, y, this, font, text, width, flags, property, font->charset, font->glyphs, false);
}

void Y2DSurface::DrawFontWrap(int32_t x, int32_t y, Y2DSurface* font, const char16_t* text, uint32_t width,
                              int32_t flags, uint32_t property) {
  TextLock lock(this, font, flags);
  if (!lock.ok()) return;
  Y2DSurface_DrawFontWrap(x, y, this, font, text, width, flags, property, font->charset, font->glyphs, true);
}
