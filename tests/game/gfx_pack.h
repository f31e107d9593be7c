// The graphics pack of the game's tests, generated in code: every picture
// the loading steps read, as 24-bit BMP and RGBA PNG files written here from
// the formats alone (PNG image data deflated by zlib), each filled by a pixel
// function the tests use as their reference, and a small 3DS model.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>


namespace gfxpack {

constexpr uint32_t kKey = 0xFF00FF;  // 0x00BBGGRR, as everywhere

using PixelFn = std::function<uint32_t(uint32_t x, uint32_t y)>;  // 0x00BBGGRR

using AlphaFn = std::function<uint32_t(uint32_t x, uint32_t y)>;  // 0-255

// A 24-bit bottom-up BMP of w x h pixels.
std::string Bmp(uint32_t w, uint32_t h, const PixelFn& pixel);
// A 3DS file of one object: a flat box of 8 vertices and 12 triangles.
std::string Model3ds();
// An 8-bit RGBA PNG, its image data deflated by zlib.
std::string Png(uint32_t w, uint32_t h, const PixelFn& pixel, const AlphaFn& alpha);

// The reference pictures.
uint32_t Sheet(uint32_t x, uint32_t y);  // 64 x 48, diagonal bands of key
constexpr uint32_t kSheetW = 64, kSheetH = 48;
uint32_t KeyFace(uint32_t x, uint32_t y);  // 28 x 26: red = 8x, green = 8y
constexpr uint32_t kKeyW = 28, kKeyH = 26;
uint32_t Logo(uint32_t x, uint32_t y);  // 64 x 48
uint32_t Title(uint32_t x, uint32_t y);  // 320 x 240
// Fonts: the fixed grid (128 cells of 6 x 8) and the proportional sheets
// (glyph c is 2 + c % 4 pixels wide, one key column between glyphs, the top
// line marking each glyph's run, glyph rows 2-9).
std::string FixedFont();
std::string ProportionalFont(uint32_t ink);
constexpr uint32_t kFixedCell = 6, kFixedHeight = 8, kPropHeight = 10;
uint32_t PropWidth(uint32_t c);

// Every entry the loading steps read, by name.
std::map<std::string, std::string> Entries();
// A pack of these entries (YPK2), written to path.
void WritePack(const std::string& path, const std::map<std::string, std::string>& entries);

}  // namespace gfxpack
