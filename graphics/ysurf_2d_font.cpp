// Bitmap fonts: any Y2DSurface can be a font sheet. BuildFont finds the
// glyphs on the sheet (a grid, or runs marked on each glyph row's first
// line); DrawFont blits them glyph by glyph with BltFast, so every blit
// effect applies to text. The display's internal font and every game font
// go through here.
#include "foundation/records/yarvrecords.h"
#include "foundation/ymod_memory.h"
#include "foundation/ymod_std.h"
#include "graphics/yeffect.h"
#include "graphics/ysurf_2d.h"
#include "graphics/ysurf_2d_font_detail.h"

namespace yfont_detail {

// ok_ stays false, and nothing is drawn, when either surface is null, not created, or the font has
// no glyph table. Otherwise it is set on one of two paths: the native path, which takes no locks,
// or after both surfaces lock.
TextLock::TextLock(Y2DSurface* destination, Y2DSurface* font, int32_t flags)
    : destination_(destination), font_(font) {
  if (destination == nullptr || font == nullptr || !destination->IsCreated() || !font->IsCreated() ||
      font->glyphs == nullptr)
    return;
  const uint32_t f = static_cast<uint32_t>(flags);
  const YDISPLAYCONFIG* config = destination->coreData != nullptr ? destination->coreData->displayConfig : nullptr;
  // YFX_NATIVE always asks for the native path. Otherwise the display config's nativeBlit asks for
  // it, unless YFX_NONATIVE is set.
  const bool nativeAsked =
      (f & YFX_NATIVE) != 0 || (config != nullptr && config->nativeBlit != 0 && (f & YFX_NONATIVE) == 0);
  // The native path also needs both surfaces native and unlocked, and none of flag bits 1 to 7
  // set.
  if (destination->native != nullptr && font->native != nullptr && destination->lockCount == 0 &&
      font->lockCount == 0 && nativeAsked && (f & 254) == 0) {
    ok_ = true;  // the platform blits each glyph itself
    return;
  }
  if ((destination->state & 15) == 4 || (font->state & 15) == 4) return;
  if (destination->Lock(nullptr) == nullptr) return;
  // If the font fails to lock, the destination is unlocked again and locked_ stays false, so the
  // destructor releases nothing.
  if (font->Lock(nullptr) == nullptr) {
    destination->Unlock();
    return;
  }
  locked_ = true;
  ok_ = true;
}

// Only the lock path set locked_, so the native path ends here without unlocking.
TextLock::~TextLock() {
  if (!locked_) return;
  destination_->Unlock();
  font_->Unlock();
}

}  // namespace yfont_detail

using namespace yfont_detail;

namespace {

constexpr int32_t kMaxGlyphs = 32767;  // what the table's i16 count holds

// Counts 1 plus each unit that StartsLine says begins a line. For "a\r\nb" only the 'b' after LF
// counts, giving 2 lines. For "a\n" the break has no following unit, so the result stays 1.
uint32_t CountLines(const Text& t, uint32_t length) {
  if (length == 0) return 0;
  uint32_t lines = 1;
  for (uint32_t i = 1; i < length; ++i)
    if (StartsLine(t[i - 1], t[i])) ++lines;
  return lines;
}

// Copies a set of either width as UTF-16 (8-bit characters widened) into a
// tracked block; the old set goes at once, null leaves none.
template <typename Unit>
void ReplaceCharacterSet(Y2DSurface& font, const Unit* set) {
  // Without a memory module the old set is kept, not freed.
  ClassYMemory* memory = font.coreData != nullptr ? font.coreData->memory : nullptr;
  if (memory == nullptr) return;
  memory->DeAllocList(font.charset);
  font.charset = nullptr;
  if (set == nullptr) return;
  const Text t{set, sizeof(Unit) == 2};
  const uint32_t n = t.Length();
  // One extra unit holds the terminator. If allocation fails, charset stays null and lookups fall
  // back to the firstChar range.
  auto* copy = static_cast<char16_t*>(memory->AllocList((n + 1) * sizeof(char16_t)));
  if (copy == nullptr) return;
  for (uint32_t i = 0; i < n; ++i) copy[i] = t[i];
  copy[n] = 0;
  font.charset = copy;
}

// Null text gives one line height, while an empty string gives 0 because CountLines of length 0 is
// 0.
int32_t FontHeight(const Y2DSurface& font, const Text& t) {
  if (font.glyphs == nullptr) return 0;
  const Font f(font.charset, font.glyphs);
  if (t.units == nullptr) return f.LineHeight();
  return static_cast<int32_t>(CountLines(t, t.Length())) * f.LineHeight();
}

void DrawText(Y2DSurface& destination, int32_t x, int32_t y, Y2DSurface* font, const Text& t, int32_t flags,
              uint32_t property) {
  if (t.units == nullptr) return;
  TextLock lock(&destination, font, flags);
  if (!lock.ok()) return;
  const Font f(font->charset, font->glyphs);
  const uint32_t length = t.Length();
  const int32_t lineHeight = f.LineHeight();
  const int32_t textHeight = static_cast<int32_t>(CountLines(t, length)) * lineHeight;
  // Three lines of height 10 move y up 30 for bottom alignment or 15 for middle. PadY is not
  // included here, though drawing adds it per line.
  if (flags & kAlignBottom)
    y -= textHeight;
  else if (flags & kAlignMiddle)
    y -= textHeight / 2;
  // Each line is aligned by its own width, so the pen is recomputed at every line start.
  int32_t pen = AlignX(x, LineWidth(t, 0, length, f), flags);
  uint16_t previous = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const uint16_t c = t[i];
    // In CR LF the LF does not start a line, so the pair advances y once; the LF itself is then
    // skipped as a break.
    if (StartsLine(previous, c)) {
      pen = AlignX(x, LineWidth(t, i, length, f), flags);
      y += lineHeight + f.PadY();
    }
    previous = c;
    if (IsBreak(c)) continue;
    const int32_t glyph = f.Index(c);
    if (glyph < 0) continue;  // no glyph: neither drawn nor advanced
    tagRECT r = f.Rect(glyph);
    // Only the low byte of flags goes to BltFast as the blit effect, so the alignment bits from
    // 0x100 up never reach it.
    destination.BltFast(pen, y, font, &r, flags & 255, property);
    // The advance is the glyph rect's width plus the table's padding X.
    pen += f.AdvanceOf(glyph);
  }
}

}  // namespace

// Returns the widest line; with firstLineOnly, the first CR or LF ends the scan. Characters
// without a glyph add 0. In CR LF the second break only resets an already empty line.
int32_t Y2DSurface_GetFontWidth(const void* text, const char16_t* set, const void* glyphs, bool wide,
                                bool firstLineOnly) {
  if (glyphs == nullptr || text == nullptr) return 0;
  const Text t{text, wide};
  const Font f(set, glyphs);
  const uint32_t length = t.Length();
  int32_t widest = 0, current = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const uint16_t c = t[i];
    if (IsBreak(c)) {
      if (firstLineOnly) break;
      if (current > widest) widest = current;
      current = 0;
      continue;
    }
    current += f.Advance(c);
  }
  return current > widest ? current : widest;
}

// The table header is updated too, so a font already built sees the new padding; values are cut to
// 16 bits.
void Y2DSurface::SetFontPadding(int32_t x, int32_t y) {
  fontPadX = x;
  fontPadY = y;
  if (glyphs != nullptr) {
    static_cast<int16_t*>(glyphs)[0] = static_cast<int16_t>(x);
    static_cast<int16_t*>(glyphs)[1] = static_cast<int16_t>(y);
  }
}

// The range is used only when there is no character set, and it takes effect at the next
// BuildFont.
void Y2DSurface::SetFontCharacters(uint16_t first, uint16_t last) {
  firstChar = first;
  lastChar = last;
}

void Y2DSurface::SetFontCharacterSet(const char* set) { ReplaceCharacterSet(*this, set); }
void Y2DSurface::SetFontCharacterSet(const char16_t* set) { ReplaceCharacterSet(*this, set); }

void Y2DSurface::SetFontSheetLayout(uint8_t rows, int16_t perRow) {
  sheetRows = rows;
  sheetPerRow = perRow;
}

// The old table is freed first, so any early return leaves glyphs null and DrawFont draws nothing.
// The table holds four i16 values (padX, padY, firstChar, count), then l, t, r, b for each glyph.
// For example, firstChar 32 and lastChar 126 give 95 glyphs.
void Y2DSurface::BuildFont(bool proportional, uint32_t key) {
  ClassYMemory* memory = coreData != nullptr ? coreData->memory : nullptr;
  if (memory == nullptr) return;
  memory->DeAllocList(glyphs);
  glyphs = nullptr;
  const int32_t w = static_cast<int32_t>(GetWidth()), h = static_cast<int32_t>(GetHeight());
  // A range whose last character lies below its first is empty; the count
  // is capped to what the table's header holds.
  int64_t count = charset != nullptr ? ClassYStd::StrLen(charset, kMaxText)
                                     : static_cast<int64_t>(lastChar) - static_cast<int64_t>(firstChar) + 1;
  if (count <= 0) return;
  if (count > kMaxGlyphs) count = kMaxGlyphs;
  const int32_t n = static_cast<int32_t>(count);
  // Zero rows is stored back as 1. rowHeight is the height split evenly, with any remainder
  // unused.
  if (sheetRows == 0) sheetRows = 1;
  const int32_t rowHeight = static_cast<int32_t>(static_cast<uint32_t>(h) / sheetRows);
  if (sheetRows == 1) sheetPerRow = n;

  // n times 8 plus 8 bytes is 4n+4 i16 values, which matches the zeroing loop below.
  auto* table = static_cast<int16_t*>(memory->AllocList(static_cast<uint32_t>(n) * 8 + 8));
  if (table == nullptr) return;
  // Glyphs the scan never reaches keep the rect 0,0,0,0, so they draw nothing and advance by
  // padding X only.
  for (int32_t i = 0; i < 4 * n + 4; ++i) table[i] = 0;
  table[0] = static_cast<int16_t>(fontPadX);
  table[1] = static_cast<int16_t>(fontPadY);
  table[2] = static_cast<int16_t>(firstChar);
  table[3] = static_cast<int16_t>(n);
  glyphs = table;

  SetColorKey(key);
  const uint32_t readKey = GetColorKey();  // as the pixels read back (0xFF00FF is 0xF800F8 at 16 bits)
  auto set = [&](int32_t i, int32_t l, int32_t t, int32_t r, int32_t b) {
    int16_t* g = table + 4 + 4 * i;
    g[0] = static_cast<int16_t>(l);
    g[1] = static_cast<int16_t>(t);
    g[2] = static_cast<int16_t>(r);
    g[3] = static_cast<int16_t>(b);
  };

  if (!proportional) {
    // Without a per-row count, the glyphs are split over the rows; 96 glyphs on 4 rows gives 24
    // per row, each w/24 wide.
    if (sheetPerRow < 1) {
      sheetPerRow = n / static_cast<int32_t>(sheetRows);
      if (sheetPerRow == 0) return;
    }
    const int32_t cellWidth = w / sheetPerRow;
    if (h < 1) return;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t left = (i % sheetPerRow) * cellWidth, top = (i / sheetPerRow) * rowHeight;
      set(i, left, top, left + cellWidth, top + rowHeight);
      // With 16 per row, rowHeight 8 and h 16, glyph 31 is set, then 32/16*8 = 16 reaches h and
      // the loop stops.
      if ((i + 1) / sheetPerRow * rowHeight >= h) break;
    }
    return;
  }

  // Proportional: scan each glyph row's marker line for runs other than the
  // key. A sheet row of no height would never advance the scan.
  if (rowHeight < 1) return;
  // Each run of non-key pixels on a row's top line is one glyph, spanning the run's columns. Its
  // rect starts two lines below that top line and ends at the row's bottom.
  int32_t row = 0, y = 0, x = 0, i = 0;
  while (i < n) {
    while (x < w && GetPixel(x, y) == readKey) ++x;
    int32_t right = x;
    while (right < w && GetPixel(right, y) != readKey) ++right;
    if (right > x) {
      set(i++, x, y + 2, right, y + rowHeight);
      x = right;
      continue;
    }
    // When the marker line has no run left, the scan moves to the next sheet row. Past the sheet's
    // height it stops, leaving the remaining glyphs empty.
    y = ++row * rowHeight;
    if (y >= h) break;
    x = 0;
  }
}

int32_t Y2DSurface::GetFontWidth(const char* text) { return Y2DSurface_GetFontWidth(text, charset, glyphs, false, false); }
int32_t Y2DSurface::GetFontWidth(const char16_t* text) {
  return Y2DSurface_GetFontWidth(text, charset, glyphs, true, false);
}
int32_t Y2DSurface::GetFontHeight(const char* text) { return FontHeight(*this, Text{text, false}); }
int32_t Y2DSurface::GetFontHeight(const char16_t* text) { return FontHeight(*this, Text{text, true}); }

void Y2DSurface::DrawFont(int32_t x, int32_t y, Y2DSurface* font, const char* text, int32_t flags,
                          uint32_t property) {
  DrawText(*this, x, y, font, Text{text, false}, flags, property);
}

void Y2DSurface::DrawFont(int32_t x, int32_t y, Y2DSurface* font, const char16_t* text, int32_t flags,
                          uint32_t property) {
  DrawText(*this, x, y, font, Text{text, true}, flags, property);
}

// Sixteen chars hold a sign, ten digits and the terminator.
void Y2DSurface::DrawFont(int32_t x, int32_t y, Y2DSurface* font, int32_t value, int32_t flags, uint32_t property) {
  // The signed conversion negates in unsigned arithmetic, so -2^31 is written whole.
  char text[16];
  ClassYStd::IntToStr(text, value, 10, true);
  DrawFont(x, y, font, text, flags, property);
}
