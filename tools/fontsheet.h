// Turns the readable glyph source of the display's internal font into its
// sheet: 126 x 84 pixels of 4 bits, six glyph rows of 14 lines, each row's
// first line marking the glyphs' extents. Used by the fontpack program and
// by the test that keeps the embedded copy in step with the source.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fontsheet {

constexpr int kWidth = 126;
constexpr int kHeight = 84;
constexpr int kRowHeight = 14;
constexpr int kFirstCode = 32;
constexpr int kLastCode = 130;
constexpr uint32_t kImageBytes = kWidth / 2 * kHeight;  // 5292

// Pixel values of the sheet, as the display reads them.
enum : uint8_t { kClear = 0, kInk = 1, kShadow = 2, kMarker = 3 };

// Builds the packed sheet (two pixels a byte, left pixel in the high
// nibble). False with a message in error when the source is malformed or
// the glyphs do not fit.
bool Build(const std::string& source, std::vector<uint8_t>& image, std::string& error);

// The nibble at (x, y) of a packed sheet.
inline uint8_t Pixel(const std::vector<uint8_t>& image, int x, int y) {
  uint8_t b = image[y * (kWidth / 2) + x / 2];
  return (x & 1) ? b & 0x0F : b >> 4;
}

}  // namespace fontsheet
