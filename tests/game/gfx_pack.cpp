/*
 * Builds in memory the pictures, fonts and 3D model of a graphics pack and writes them into a pack
 * file. Bmp and Png encode pixels given by callbacks as 24-bit bottom-up BMP and 8-bit RGBA PNG,
 * and Model3ds writes a box mesh as nested 3DS chunks. The pattern and font functions choose each
 * pixel from its coordinates alone, so every call gives the same bytes. MakeEntries names each
 * encoded file, Entries builds that map once and hands out copies, and WritePack stores every
 * entry through the pack fixture.
 */
#include "tests/game/gfx_pack.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "tests/foundation/pack_fixture.h"
#include "tests/support/temp_dir.h"

namespace gfxpack {

namespace {

// Little-endian, low byte first; only the low 16 bits of v are written.
void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

}  // namespace

std::map<std::string, std::string> MakeEntries();

std::string Bmp(uint32_t w, uint32_t h, const PixelFn& pixel) {
  // Each BMP row is padded to a multiple of 4 bytes: w = 5 gives 15 bytes, rounded up to 16.
  const uint32_t row = (w * 3 + 3) & ~3u;
  std::string s = "BM";
  // File size is the 14-byte file header plus the 40-byte info header plus the pixels; the same 54
  // is the pixel offset written two fields later.
  Put32(s, 54 + row * h);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, w);
  Put32(s, h);
  Put16(s, 1);
  Put16(s, 24);
  Put32(s, 0);
  Put32(s, row * h);
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, 0);
  Put32(s, 0);
  // Counting y down from h - 1 to 0 stores the top row last; the post-decrement test stops before
  // the unsigned y wraps.
  for (uint32_t y = h; y-- > 0;) {  // bottom-up
    std::string line(row, '\0');
    for (uint32_t x = 0; x < w; ++x) {
      // Colours are 0xBBGGRR, red in the low byte, and both encoders read them that way.
      const uint32_t c = pixel(x, y);
      line[x * 3] = static_cast<char>(c >> 16);  // blue
      line[x * 3 + 1] = static_cast<char>(c >> 8);
      line[x * 3 + 2] = static_cast<char>(c);  // red
    }
    s += line;
  }
  return s;
}

std::string Png(uint32_t w, uint32_t h, const PixelFn& pixel, const AlphaFn& alpha) {
  auto be32 = [](std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto chunk = [&](std::string& out, const char* type, const std::string& body) {
    be32(out, static_cast<uint32_t>(body.size()));
    const std::string typed = std::string(type, 4) + body;
    out += typed;
    // The PNG CRC covers the chunk type and body, not the length.
    be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
  };
  std::string header;
  be32(header, w);
  be32(header, h);
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, no interlace
  std::string raw;
  for (uint32_t y = 0; y < h; ++y) {
    // Every PNG scanline starts with its filter byte.
    raw.push_back(0);  // filter: none
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t c = pixel(x, y);
      raw.push_back(static_cast<char>(c));
      raw.push_back(static_cast<char>(c >> 8));
      raw.push_back(static_cast<char>(c >> 16));
      raw.push_back(static_cast<char>(alpha(x, y)));
    }
  }
  uLongf packedSize = compressBound(raw.size());
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  // compress sets packedSize to the real stream length, so the bound-sized buffer is trimmed to
  // it.
  packed.resize(packedSize);
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", "");
  return png;
}

std::string Model3ds() {
  auto chunk = [](uint16_t id, const std::string& body) {
    std::string c;
    Put16(c, id);
    // A 3DS chunk's length counts its own 6-byte header (2-byte id, 4-byte length) as well as the
    // body.
    Put32(c, static_cast<uint32_t>(body.size() + 6));
    return c + body;
  };
  // A flat box, wider than high, so that its turn shows.
  const float corners[8][3] = {{-300, -100, -50}, {300, -100, -50}, {300, 100, -50}, {-300, 100, -50},
                               {-300, -100, 50},  {300, -100, 50},  {300, 100, 50},  {-300, 100, 50}};
  const uint16_t faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                 {3, 6, 2}, {3, 7, 6}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};
  std::string vertices, triangles;
  Put16(vertices, 8);
  for (const auto& v : corners)
    for (float f : v) {
      uint32_t bits;
      // The float's bits go out unchanged as a little-endian 32-bit word.
      std::memcpy(&bits, &f, 4);
      Put32(vertices, bits);
    }
  Put16(triangles, 12);
  for (const auto& f : faces) {
    for (uint16_t i : f) Put16(triangles, i);
    // Each face ends with a flags word after its three corner indices.
    Put16(triangles, 0);
  }
  const std::string mesh = chunk(0x4100, chunk(0x4110, vertices) + chunk(0x4120, triangles));
  // Main chunk, then editor, then a named object ("logo" with its terminating zero, 5 bytes), then
  // the triangle mesh holding the vertex and face lists.
  return chunk(0x4D4D, chunk(0x3D3D, chunk(0x4000, std::string("logo", 5) + mesh)));
}

uint32_t Sheet(uint32_t x, uint32_t y) {
  // In 4x4 cells, every third diagonal of cells is the key colour: (0,0) is key, (4,0) is not.
  if ((x / 4 + y / 4) % 3 == 0) return kKey;
  return (4 * x) | (5 * y) << 8 | (0x20 + x + y) << 16;
}

uint32_t KeyFace(uint32_t x, uint32_t y) { return (8 * x) | (8 * y) << 8 | 0x40u << 16; }

uint32_t Logo(uint32_t x, uint32_t y) { return (x & 0xFF) | y << 8 | 0x80u << 16; }

uint32_t Title(uint32_t x, uint32_t y) { return 200u | (100 + y / 4) << 8 | (50u + x / 8) << 16; }

// Glyph widths cycle 2, 3, 4, 5 by code.
uint32_t PropWidth(uint32_t c) { return 2 + c % 4; }

std::string FixedFont() {
  return Bmp(128 * kFixedCell, kFixedHeight, [](uint32_t x, uint32_t y) {
    const uint32_t c = x / kFixedCell, cx = x % kFixedCell;
    // Only the first 5 columns of each cell can hold ink, so neighbouring glyphs never touch.
    return cx < 5 && (c * 7 + cx * 3 + y * 5) % 4 == 0 ? 0xFFFFFFu : kKey;
  });
}

std::string ProportionalFont(uint32_t ink) {
  // Each glyph gets PropWidth columns and then one gap column: code 0 takes columns 0-1 with the
  // gap at 2, code 1 columns 3-5 with the gap at 6.
  std::vector<int32_t> glyphOf;  // per column: glyph or -1
  for (uint32_t c = 0; c < 128; ++c) {
    for (uint32_t i = 0; i < PropWidth(c); ++i) glyphOf.push_back(static_cast<int32_t>(c));
    glyphOf.push_back(-1);
  }
  return Bmp(static_cast<uint32_t>(glyphOf.size()), kPropHeight, [&](uint32_t x, uint32_t y) {
    const int32_t c = glyphOf[x];
    // Row 1 and the gap columns are key; row 0 is black only over a glyph's own columns, marking
    // its width.
    if (c < 0 || y == 1) return kKey;
    if (y == 0) return 0x000000u;  // the marker run
    return (static_cast<uint32_t>(c) + x * 5 + y * 3) % 3 == 0 ? ink : kKey;
  });
}

std::map<std::string, std::string> Entries() {
  // The function-local static is built on the first call only; each caller gets its own copy to
  // change.
  static const std::map<std::string, std::string> made = MakeEntries();
  return made;
}

std::map<std::string, std::string> MakeEntries() {
  std::map<std::string, std::string> e;
  e["logo.bmp"] = Bmp(64, 48, Logo);
  e["title.bmp"] = Bmp(320, 240, Title);
  e["yarvlogo.3ds"] = Model3ds();
  // The banner is see-through at its ends; the key face is opaque.
  e["yarvbanner.png"] = Png(
      120, 20, [](uint32_t x, uint32_t y) { return 0x102030u + x + (y << 8); },
      [](uint32_t x, uint32_t) { return x < 4 || x >= 116 ? 0u : 255u; });
  e["font.bmp"] = FixedFont();
  e["valuefont.bmp"] = ProportionalFont(0x40C0FF);
  e["keyfont.bmp"] = ProportionalFont(0x202020);
  e["kbkey.png"] = Png(kKeyW, kKeyH, KeyFace, [](uint32_t, uint32_t) { return 255u; });
  e["optionstxt.bmp"] = Bmp(120, 54, [](uint32_t x, uint32_t y) {
    // 54 rows in bands of 18 give three bands with red 20, 40 and 60.
    return (x + y) % 5 == 0 ? kKey : (20u * (y / 18 + 1)) | (x << 8) | 0x300000u;
  });
  e["sheet.bmp"] = Bmp(kSheetW, kSheetH, Sheet);
  e["mapstatus.bmp"] = Bmp(320, 16, [](uint32_t x, uint32_t y) { return x % 2 ? kKey : 0x00AA00u + y; });
  e["endpicture.bmp"] = Bmp(100, 50, [](uint32_t x, uint32_t y) { return 0x0000AAu + (x << 8) + (y << 16); });
  return e;
}

void WritePack(const std::string& path, const std::map<std::string, std::string>& entries) {
  std::vector<fixture::Entry> list;
  // Entries go in the map's order, sorted by name.
  for (const auto& [name, bytes] : entries) list.push_back(fixture::Stored(name, bytes));
  WriteFile(path, fixture::Ypk2(list));
}

}  // namespace gfxpack
