// Fonts for the font and word-wrap tests: a grid sheet of 8 x 8 glyphs with
// its own slow reference drawing, and surface helpers.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/ypixelformat.h"
#include "surface_rig.h"

constexpr uint32_t kKey = 0xFF00FF;
constexpr uint32_t kKeyRead = 0xF800F8;  // the key as a 5:6:5 sheet reads it back
constexpr int kCell = 8;

// Ink of glyph i, never the key.
inline uint32_t InkOf(int i) { return (static_cast<uint32_t>(i) * 8 & 0xF8) | 0xFC00; }
inline bool Solid(int i, int x, int y) { return (x * 3 + y * 5 + i * 7) % 4 == 0 || (x == 0 && y == 0); }

class FontRig : public ::testing::Test {
 protected:
  SurfaceRig rig;

  void Make(Y2DSurface& s, uint32_t w, uint32_t h) {
    s.LinkYCD(&rig.ycd);
    ASSERT_EQ(0u, s.Create(w, h, YVT_RGB565, 1));
  }
  // Rows of perRow cells of 8 x 8, for the characters 32 on.
  void MakeGridFont(Y2DSurface& font, int rows, int perRow = 16) {
    Make(font, perRow * kCell, rows * kCell);
    font.FillRect(nullptr, kKey, 0, 0);
    for (int i = 0; i < perRow * rows; ++i)
      for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x)
          if (Solid(i, x, y)) font.PutPixel(i % perRow * kCell + x, i / perRow * kCell + y, InkOf(i), 0, 0);
    font.SetFontCharacters(32, static_cast<uint16_t>(32 + perRow * rows - 1));
    font.SetFontSheetLayout(static_cast<uint8_t>(rows), static_cast<int16_t>(perRow));
    font.BuildFont(false, kKey);
  }
  // Draws glyph i of the grid font the slow way.
  static void RefGlyph(Y2DSurface& dst, int i, int32_t x, int32_t y) {
    for (int gy = 0; gy < kCell; ++gy)
      for (int gx = 0; gx < kCell; ++gx)
        if (Solid(i, gx, gy)) dst.PutPixel(x + gx, y + gy, InkOf(i), 0, 0);
  }
  // A line of printable characters from pen x on; returns the pen after it.
  static int32_t RefLine(Y2DSurface& dst, const std::string& line, int32_t x, int32_t y, int32_t padX = 0) {
    for (char c : line) {
      const int i = static_cast<unsigned char>(c) - 32;
      if (i < 0 || i >= 64) continue;
      RefGlyph(dst, i, x, y);
      x += kCell + padX;
    }
    return x;
  }
  static std::vector<uint32_t> Pixels(Y2DSurface& s) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < static_cast<int32_t>(s.GetHeight()); ++y)
      for (int32_t x = 0; x < static_cast<int32_t>(s.GetWidth()); ++x) out.push_back(s.GetPixel(x, y));
    return out;
  }
  static const int16_t* Table(const Y2DSurface& font) { return static_cast<const int16_t*>(font.glyphs); }
};
