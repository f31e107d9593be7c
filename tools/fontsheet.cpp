/*
 * Parses a text glyph source into rows of '.' and '#' per character code, then lays the glyphs
 * left to right across the packed 4-bit sheet, wrapping to the next glyph row when one does not
 * fit. Parse must succeed first. It guarantees that every code from kFirstCode to kLastCode has
 * exactly kGlyphRows rows of one non-zero width, which Build then indexes without further checks.
 * Each glyph gets a marker run on its row's first line, and its ink with a one-pixel shadow below
 * and to the right a few lines lower.
 */
#include "tools/fontsheet.h"

#include <map>
#include <sstream>

namespace fontsheet {
namespace {

constexpr int kGlyphRows = 9;  // rows of a glyph block in the source
constexpr int kInkTop = 3;     // sheet line of block row 0, within a sheet row

struct Glyph {
  std::vector<std::string> rows;
  int width = 0;
};

void Set(std::vector<uint8_t>& image, int x, int y, uint8_t v) {
  // Each sheet line is 63 bytes, and even x takes the high nibble. For example x=5, y=1 lands in
  // byte 63+2=65, low nibble. The value v must fit in four bits.
  uint8_t& b = image[y * (kWidth / 2) + x / 2];
  b = (x & 1) ? uint8_t((b & 0xF0) | v) : uint8_t((b & 0x0F) | (v << 4));
}

bool Parse(const std::string& source, std::map<int, Glyph>& glyphs, std::string& error) {
  std::istringstream in(source);
  std::string line;
  int code = -1;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;  // comment
    if (line.rfind("== ", 0) == 0) {
      code = std::atoi(line.c_str() + 3);
      if (code < kFirstCode || code > kLastCode || glyphs.count(code)) {
        error = "line " + std::to_string(lineNo) + ": bad or repeated code";
        return false;
      }
      // Creates an empty entry so a header repeated before any rows is still caught. A header
      // never followed by rows fails the final check.
      glyphs[code];
      continue;
    }
    if (code < 0) {
      error = "line " + std::to_string(lineNo) + ": pixels before the first code";
      return false;
    }
    Glyph& g = glyphs[code];
    // Rejects a row with characters other than '.' and '#', a width different from the glyph's
    // first row, or a tenth row. Empty lines were skipped above, so the width is never 0 here.
    if (line.find_first_not_of(".#") != std::string::npos || (!g.rows.empty() && line.size() != g.rows[0].size()) ||
        g.rows.size() == kGlyphRows) {
      error = "line " + std::to_string(lineNo) + ": malformed row of code " + std::to_string(code);
      return false;
    }
    g.rows.push_back(line);
    g.width = static_cast<int>(line.size());
  }
  for (int c = kFirstCode; c <= kLastCode; ++c) {
    auto it = glyphs.find(c);
    // Every code from 32 through 130 must be present with all nine rows. A gap anywhere fails the
    // whole source.
    if (it == glyphs.end() || it->second.rows.size() != kGlyphRows || it->second.width == 0) {
      error = "code " + std::to_string(c) + " is missing or incomplete";
      return false;
    }
  }
  return true;
}

}  // namespace

bool Build(const std::string& source, std::vector<uint8_t>& image, std::string& error) {
  std::map<int, Glyph> glyphs;
  if (!Parse(source, glyphs, error)) return false;
  image.assign(kImageBytes, 0);
  int x = 0, row = 0;
  for (int c = kFirstCode; c <= kLastCode; ++c) {
    const Glyph& g = glyphs[c];
    int run = g.width + 1;  // ink plus the shadow column
    // Wraps when the marker run would pass the right edge. For example x=120 with width 6 gives a
    // run of 7, and 127 > 126 moves the glyph to the next row.
    if (x + run > kWidth) {
      x = 0;
      ++row;
    }
    // A glyph wider than the sheet, or a seventh row (6 × 14 = 84), cannot be placed.
    if (run > kWidth || row * kRowHeight >= kHeight) {
      error = "the glyphs do not fit the sheet (code " + std::to_string(c) + ")";
      return false;
    }
    int top = row * kRowHeight;
    for (int i = 0; i < run; ++i) Set(image, x + i, top, kMarker);
    auto ink = [&](int cx, int cy) {
      return cx >= 0 && cy >= 0 && cx < g.width && cy < kGlyphRows && g.rows[cy][cx] == '#';
    };
    for (int r = 0; r <= kGlyphRows; ++r)
      for (int cx = 0; cx < run; ++cx) {
        // The loops go one row and one column past the ink so the shadow of the bottom and right
        // edges is drawn. A pixel is shadow when it is clear and its upper-left neighbour is ink.
        // Ink always wins over shadow.
        uint8_t v = ink(cx, r) ? kInk : ink(cx - 1, r - 1) ? kShadow : kClear;
        if (v != kClear) Set(image, x + cx, top + kInkTop + r, v);
      }
    x += run + 1;  // one clear column between marker runs
  }
  return true;
}

}  // namespace fontsheet
