// The two pictures of the overlay console's on-screen keyboard (lower and
// upper case, 320 x 96), drawn once in loading step 6 from a key-face image
// and the two layouts below, and the run-time drawing of a sliding picture
// and of the label under the cursor.
#include "game/graphics.h"
#include "graphics/ymod_dsp.h"

namespace {

// The 27 half-key columns of 8 pixels span 216 pixels, so 52 leaves equal margins on each side of
// the 320-wide picture.
constexpr int32_t kLeft = 52;    // x of column 0
constexpr int32_t kTop = 5;      // y of row 0's keys
constexpr int32_t kColumn = 8;   // a half key
constexpr int32_t kRow = 16;
constexpr int32_t kCell = 8;     // the key image's grid cell
// Slides are clamped to this value; 250 shows the whole 96-row picture, and 125 shows 96 * 125 /
// 250 = 48 rows.
constexpr uint32_t kMaxSlide = 250;

}  // namespace

// Rows of 27 half-key columns; a key is a run of equal bytes, 0 no key.
// 7, 8, 9 are typed as characters, 10 Enter, 11 Shift, 12 Caps, 32 space.
const uint8_t ClassGraphics::kblayout1[kLayoutRows][kLayoutColumns] = {
    {7, 7, '1', '1', '2', '2', '3', '3', '4', '4', '5', '5', '6', '6', '7', '7', '8', '8', '9', '9', '0', '0', '-',
     '-', 8, 8, 8},
    {9, 9, 9, 'q', 'q', 'w', 'w', 'e', 'e', 'r', 'r', 't', 't', 'y', 'y', 'u', 'u', 'i', 'i', 'o', 'o', 'p', 'p',
     '=', '=', '\'', '\''},
    {12, 12, 12, 12, 'a', 'a', 's', 's', 'd', 'd', 'f', 'f', 'g', 'g', 'h', 'h', 'j', 'j', 'k', 'k', 'l', 'l', 10,
     10, 10, 10, 10},
    {11, 11, 11, 11, 11, 'z', 'z', 'x', 'x', 'c', 'c', 'v', 'v', 'b', 'b', 'n', 'n', 'm', 'm', ',', ',', '.', '.',
     ';', ';', '/', '/'},
    {0, 0, 0, 0, 0, 0, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 0, 0, 0, 0, 0},
};
const uint8_t ClassGraphics::kblayout2[kLayoutRows][kLayoutColumns] = {
    {7, 7, '!', '!', '@', '@', '#', '#', '$', '$', '%', '%', '^', '^', '&', '&', '*', '*', '(', '(', ')', ')', '_',
     '_', 8, 8, 8},
    {9, 9, 9, 'Q', 'Q', 'W', 'W', 'E', 'E', 'R', 'R', 'T', 'T', 'Y', 'Y', 'U', 'U', 'I', 'I', 'O', 'O', 'P', 'P',
     '+', '+', '~', '~'},
    {12, 12, 12, 12, 'A', 'A', 'S', 'S', 'D', 'D', 'F', 'F', 'G', 'G', 'H', 'H', 'J', 'J', 'K', 'K', 'L', 'L', 10,
     10, 10, 10, 10},
    {11, 11, 11, 11, 11, 'Z', 'Z', 'X', 'X', 'C', 'C', 'V', 'V', 'B', 'B', 'N', 'N', 'M', 'M', '<', '<', '>', '>',
     ':', ':', '?', '?'},
    {0, 0, 0, 0, 0, 0, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 0, 0, 0, 0, 0},
};

// Turns the layout's control codes 7-12 into label glyphs 24-31, with Shift and Caps differing per
// layout; every other code is its own glyph.
uint8_t ClassGraphics::KBGlyph(uint8_t code, uint32_t layout) {
  switch (code) {
    case 7: return 28;
    case 8: return 31;
    case 9: return 30;
    case 10: return 29;
    case 11: return layout == 0 ? 24 : 25;  // Shift, in each case's form
    case 12: return layout == 0 ? 26 : 27;  // Caps
    default: return code;
  }
}

// Returns 1 once both pictures have their gradient, bevel and keys. It returns 0 if the display is
// missing, a surface can't be made or the key image doesn't load.
uint32_t ClassGraphics::BuildKeyboards() {
  if (display == nullptr) return 0;
  Y2DSurfaceRGBA key;
  for (Y2DSurface& picture : keyboard)
    if (display->CreateSurface(&picture, kKeyboardWidth, kKeyboardHeight, 0) != 0) return 0;
  for (Y2DSurface& picture : keyboard) picture.GradientRect(nullptr, 0x808080, 0xE0E0E0, 0xA0A0A0, 0xFFFFFF, 0x100);
  // A bevel: lighter top and left edges, darker bottom and right, fading inward.
  for (int32_t i = 0; i < 4; ++i) {
    // Opacity is 191 (765 / 4) on the outer line, then 127, 63 and 0, so the innermost line adds
    // nothing.
    const uint32_t opacity = static_cast<uint32_t>((765 - 255 * i) / 4);
    for (Y2DSurface& p : keyboard) {
      p.DrawLine(i, i, 319 - i, i, 0x404040, 0x18, opacity);
      // Side lines start below and end above the horizontal ones, so each corner pixel is blended
      // only once.
      p.DrawLine(i, i + 1, i, 95 - i, 0x404040, 0x18, opacity);
      p.DrawLine(i + 1, 95 - i, 319 - i, 95 - i, 0x404040, 0x28, opacity);
      p.DrawLine(319 - i, i + 1, 319 - i, 94 - i, 0x404040, 0x28, opacity);
    }
  }
  if (!QuickLoadFileSurface("kbkey.png", &key)) return 0;
  for (uint32_t layout = 0; layout < 2; ++layout) {
    const uint8_t(*table)[kLayoutColumns] = layout == 0 ? kblayout1 : kblayout2;
    for (uint32_t r = 0; r < kLayoutRows; ++r) {
      uint32_t s = 0;
      // Walks each row in runs, with s the first column and e the one after the run. Row 0's 7, 7
      // gives s 0, e 2 and a key from x 52 to 68, y 5 to 21; the space bar, columns 6 to 21, spans
      // x 100 to 228.
      while (s < kLayoutColumns) {
        uint32_t e = s + 1;
        while (e < kLayoutColumns && table[r][e] == table[r][s]) ++e;
        if (table[r][s] != 0) {
          tagRECT rect = {kLeft + kColumn * static_cast<int32_t>(s), kRow * static_cast<int32_t>(r) + kTop,
                          kLeft + kColumn * static_cast<int32_t>(e), kRow * static_cast<int32_t>(r) + kTop + kRow};
          // DrawKBKey moves rect.bottom down by the key image's extra height, so key faces
          // overhang the 16-pixel row.
          DrawKBKey(&keyboard[layout], &key, &rect);
          DrawKBChar(&keyboard[layout], s, r, layout, 0, true, false);
        }
        s = e;
      }
    }
  }
  return 1;
}

// Draws a key face in nine slices: the corners come from the image's corner cells, and the edges
// and centre repeat its middle cell in 8-pixel strips. Rect's bottom grows by the image's extra
// height even when nothing is drawn.
void ClassGraphics::DrawKBKey(Y2DSurface* picture, Y2DSurfaceRGBA* key, tagRECT* rect) {
  if (picture == nullptr || key == nullptr || rect == nullptr) return;
  const int32_t kw = static_cast<int32_t>(key->GetWidth()), kh = static_cast<int32_t>(key->GetHeight());
  // The image is a 24 x 24 grid of 8-pixel cells, its outer columns widened
  // by m on each side and its bottom row by extra.
  const int32_t m = (kw - 24) / 2, extra = kh - 24;
  rect->bottom += extra;
  if (m < 0 || extra < 0) return;  // smaller than the grid: no face to cut
  const int32_t left = rect->left, top = rect->top, right = rect->right, bottom = rect->bottom;
  const int32_t w = right - left, h = bottom - top;
  if (w < 0 || h < extra) return;
  // Keys wider than 15 get 8-pixel corners; a narrower key splits its width, so a width of 11
  // gives 6 on the left and 5 on the right. The keys built here are 16 to 128 wide.
  const int32_t cl = w > 15 ? kCell : (w + 1) / 2, cr = w > 15 ? kCell : w / 2;
  const int32_t ct = h >= extra + 16 ? kCell : (h - extra + 1) / 2;
  const int32_t cb = h >= extra + 16 ? extra + kCell : extra + (h - extra) / 2;
  auto piece = [&](int32_t x, int32_t y, int32_t sl, int32_t st, int32_t sr, int32_t sb) {
    const tagRECT source = {sl, st, sr, sb};
    picture->BltFast(x, y, key, &source, 0, 255);
  };
  const int32_t leftCols = m + cl, rightCol = m + 24 - cr, rightEnd = 2 * m + 24;
  // Left pieces start m pixels before rect and right pieces end m pixels past it, so the image's
  // widened margins lie outside the rect.
  piece(left - m, top, 0, 0, leftCols, ct);
  piece(right - cr, top, rightCol, 0, rightEnd, ct);
  piece(left - m, bottom - cb, 0, kh - cb, leftCols, kh);
  piece(right - cr, bottom - cb, rightCol, kh - cb, rightEnd, kh);
  // The sides and the centre repeat the middle cell, the last piece cut.
  const int32_t columns = w > 16 ? ((w - 16) >> 3) + 1 : 0;
  const int32_t v = h - extra;
  // Every key built here has v 16, so only the corners and the top and bottom edges are drawn.
  const int32_t rows = v > 16 ? ((v - 16) >> 3) + 1 : 0;
  auto span = [](int32_t i, int32_t n, int32_t total) { return i == n - 1 ? total % kCell : kCell; };
  for (int32_t i = 0; i < columns; ++i) {
    const int32_t x = left + kCell + kCell * i, cw = span(i, columns, w);
    piece(x, top, m + 8, 0, m + 8 + cw, ct);
    piece(x, bottom - cb, m + 8, kh - cb, m + 8 + cw, kh);
  }
  for (int32_t j = 0; j < rows; ++j) {
    const int32_t y = top + kCell + kCell * j, rh = span(j, rows, v);
    piece(left - m, y, 0, 8, leftCols, 8 + rh);
    piece(right - cr, y, rightCol, 8, rightEnd, 8 + rh);
    for (int32_t i = 0; i < columns; ++i)
      piece(left + kCell + kCell * i, y, m + 8, 8, m + 8 + span(i, columns, w), 8 + rh);
  }
}

// Draws the label of the key that holds column, centred on its run. Without atTop, base puts the
// picture's top where DrawKeyboard shows it on a 240-row dest, so the labels follow the slide.
void ClassGraphics::DrawKBChar(Y2DSurface* dest, uint32_t column, uint32_t row, uint32_t layout, uint32_t slide,
                               bool atTop, bool highlight) {
  if (dest == nullptr || layout > 1 || row >= kLayoutRows || column >= kLayoutColumns) return;
  const uint8_t* line = (layout == 0 ? kblayout1 : kblayout2)[row];
  const uint32_t shown = slide < kMaxSlide ? slide : kMaxSlide;
  const int32_t base =
      atTop ? 0 : 240 - static_cast<int32_t>(keyboard[layout & 1].GetHeight() * shown / kMaxSlide);
  // Steps back to the run's first column, so any column of a key gives the same label and box.
  uint32_t s = column;
  while (s > 0 && line[s - 1] == line[column]) --s;
  uint32_t w = 1;
  while (s + w < kLayoutColumns && line[s + w] == line[s]) ++w;
  const char label[2] = {static_cast<char>(KBGlyph(line[s], layout)), 0};
  // x is the run's centre: Enter, at columns 22 to 26, gives 52 + 8 * 22 + 4 * 5 = 248.
  const int32_t x = kLeft + kColumn * static_cast<int32_t>(s) + 4 * static_cast<int32_t>(w);
  const int32_t y = base + kRow * static_cast<int32_t>(row) + 12;
  if (highlight) {
    const tagRECT r = {kLeft + kColumn * static_cast<int32_t>(s), base + kRow * static_cast<int32_t>(row) + kTop,
                       kLeft + kColumn * static_cast<int32_t>(s + w), base + kRow * static_cast<int32_t>(row) + 20};
    dest->FillRect(&r, 0x000000, 8, 192);
    DrawFontFx(dest, 2, x, y, label, 0xA11, 0);
  } else {
    DrawFontFx(dest, 2, x, y, label, 0xA21, 0);
  }
}

// Copies the picture's top h rows to dest's bottom rows, so the keyboard rises from the bottom
// edge as slide grows; slide 0 draws nothing.
void ClassGraphics::DrawKeyboard(Y2DSurface* dest, uint32_t slide, uint32_t layout) {
  if (dest == nullptr) return;
  Y2DSurface& picture = keyboard[layout & 1];
  const uint32_t shown = slide < kMaxSlide ? slide : kMaxSlide;
  const int32_t h = static_cast<int32_t>(picture.GetHeight() * shown / kMaxSlide);
  if (h <= 0) return;
  const tagRECT r = {0, 0, static_cast<int32_t>(picture.GetWidth()), h};
  dest->BltFast(0, static_cast<int32_t>(dest->GetHeight()) - h, &picture, &r, 0, 0);
}
