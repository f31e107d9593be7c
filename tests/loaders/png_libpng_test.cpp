// libpng as the oracle: the committed fixtures' expected pixels are libpng's
// (with expand, strip-16, grey-to-RGB and tRNS-to-alpha), files libpng
// writes in every colour type, depth, filter and interlace decode alike in
// both readers, libpng reads what our writers write, and the files where the
// engine's rules differ from libpng's really do differ. Native builds only.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "graphics/ysurf_2drgba.h"
#include "loaders/yldr_png.h"
#include "tests/graphics/rgba_rig.h"
#include "tests/loaders/png_fixture.h"
#include "tests/loaders/recording_surface.h"
#include "tests/support/temp_dir.h"

namespace {

struct Memory {
  const uint8_t* data;
  size_t size, at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
  auto* m = static_cast<Memory*>(png_get_io_ptr(png));
  if (n > m->size - m->at) png_error(png, "read past the end");
  std::memcpy(out, m->data + m->at, n);
  m->at += n;
}

void Silent(png_structp, png_const_charp) {}
[[noreturn]] void Refuse(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Decodes with libpng into 8-bit RGBA; false when libpng refuses the file.
// Only plain data lives across the jump.
bool LibpngDecodeRaw(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height, uint8_t** pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Refuse, Silent);
  png_infop info = png_create_info_struct(png);
  png_bytep* volatile rows = nullptr;
  uint8_t* volatile out = nullptr;
  Memory m{data, size, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    std::free(out);
    return false;
  }
  png_set_read_fn(png, &m, ReadFromMemory);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_tRNS_to_alpha(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != size_t{w} * 4) png_error(png, "not RGBA");
  out = static_cast<uint8_t*>(std::malloc(size_t{w} * h * 4));
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
  for (uint32_t y = 0; y < h; ++y) rows[y] = out + size_t{y} * w * 4;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::free(rows);
  *width = w;
  *height = h;
  *pixels = out;
  return true;
}

// libpng's pixels as 0xAABBGGRR words; empty when it refuses the file.
std::vector<uint32_t> Libpng(const std::string& file, uint32_t* width = nullptr) {
  uint32_t w = 0, h = 0;
  uint8_t* bytes = nullptr;
  if (!LibpngDecodeRaw(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &w, &h, &bytes)) return {};
  std::vector<uint32_t> words(size_t{w} * h);
  std::memcpy(words.data(), bytes, words.size() * 4);  // R, G, B, A bytes on a little-endian machine
  std::free(bytes);
  if (width != nullptr) *width = w;
  return words;
}

std::vector<uint32_t> Ours(std::string file) {
  RecordingSurface s;
  YLoader_PNG reader;
  if (reader.Start(&s, &file[0], uint32_t(file.size()), 4, 1) != 0) return {};
  return s.pixels;
}

TEST(PngLibpng, FixturePixelsAreLibpngsAndOursAlike) {
  for (const char* name : png_fixture::kAll) {
    if (name[0] == 'x') continue;
    SCOPED_TRACE(name);
    const std::string file = png_fixture::Fixture(name);
    const std::vector<uint32_t> theirs = Libpng(file);
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(png_fixture::Reference(name), theirs);
    EXPECT_EQ(theirs, Ours(file));
  }
}

// Deliberate: the engine reads these as its own rules say (16-bit keys on
// their high bytes, keys on pictures with alpha, grey with alpha below 8
// bits, colour types 1, 5 and 7 as palettes, IDATs apart): libpng refuses
// them or gives other pixels.
TEST(PngLibpng, DeliberateDeparturesDifferFromLibpng) {
  for (const char* name : png_fixture::kAll) {
    if (name[0] != 'x') continue;
    SCOPED_TRACE(name);
    const std::string file = png_fixture::Fixture(name);
    EXPECT_NE(png_fixture::Reference(name), Libpng(file));
    EXPECT_EQ(png_fixture::Reference(name), Ours(file));
  }
}

struct WriteTarget {
  std::string bytes;
};
void WriteToMemory(png_structp png, png_bytep data, png_size_t n) {
  static_cast<WriteTarget*>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<const char*>(data), n);
}
void NoFlush(png_structp) {}

// libpng writes samples given row by row (already packed at the depth).
std::string LibpngWrite(uint32_t w, uint32_t h, int depth, int colourType, int interlace, int filters,
                        const std::vector<std::vector<uint8_t>>& rows, const std::vector<png_color>& palette,
                        const std::vector<uint8_t>& trnsIndexed, const png_color_16* key) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Refuse, Silent);
  png_infop info = png_create_info_struct(png);
  WriteTarget target;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "";
  }
  png_set_write_fn(png, &target, WriteToMemory, NoFlush);
  png_set_IHDR(png, info, w, h, depth, colourType, interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  if (!trnsIndexed.empty()) png_set_tRNS(png, info, trnsIndexed.data(), int(trnsIndexed.size()), nullptr);
  if (key != nullptr) png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(key));
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  for (const auto& r : rows) pointers.push_back(const_cast<png_bytep>(r.data()));
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return target.bytes;
}

// Random pictures of every colour type, depth and filter, plain and
// interlaced, at sizes from 1x1 to 40x40, written by libpng.
TEST(PngLibpng, FilesLibpngWritesDecodeAlike) {
  struct Kind {
    int colourType;
    std::vector<int> depths;
  } kinds[] = {{PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}}, {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
               {PNG_COLOR_TYPE_RGB, {8, 16}},          {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}},
               {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}}};
  const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                         PNG_ALL_FILTERS};
  std::mt19937 random(2024);
  int made = 0;
  for (const Kind& kind : kinds)
    for (int depth : kind.depths)
      for (int interlace : {PNG_INTERLACE_NONE, PNG_INTERLACE_ADAM7})
        for (int filter : filters) {
          const uint32_t w = 1 + random() % 40, h = 1 + random() % 40;
          const int channels = kind.colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                               : kind.colourType == PNG_COLOR_TYPE_RGB     ? 3
                               : kind.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
          const size_t rowBytes = (size_t{w} * channels * depth + 7) / 8;
          std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(rowBytes));
          // Smooth rows with noise, so that every filter has work.
          for (uint32_t y = 0; y < h; ++y)
            for (size_t i = 0; i < rowBytes; ++i) rows[y][i] = uint8_t(i * 3 + y * 5 + (random() % 7));
          std::vector<png_color> palette;
          std::vector<uint8_t> alphas;
          png_color_16 key{};
          const png_color_16* keyPointer = nullptr;
          if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
            // Every index a depth can hold has an entry; some have alpha.
            for (int i = 0; i < (1 << depth); ++i)
              palette.push_back(png_color{uint8_t(random()), uint8_t(random()), uint8_t(random())});
            if (random() % 2)
              for (int i = 0; i < (1 << depth) / 2 + 1; ++i) alphas.push_back(uint8_t(random()));
          } else if (!(kind.colourType & PNG_COLOR_MASK_ALPHA) && random() % 2) {
            // A key taken from a pixel of the picture, so that it matches.
            const uint8_t* p = rows[h / 2].data();
            const int top = (1 << depth) - 1;
            if (depth == 16) {
              key.red = key.gray = uint16_t(p[0] << 8 | p[1]);
              key.green = channels >= 3 ? uint16_t(p[2] << 8 | p[3]) : 0;
              key.blue = channels >= 3 ? uint16_t(p[4] << 8 | p[5]) : 0;
            } else if (depth == 8) {
              key.red = key.gray = p[0];
              key.green = channels >= 3 ? p[1] : 0;
              key.blue = channels >= 3 ? p[2] : 0;
            } else {
              key.gray = uint16_t((p[0] >> (8 - depth)) & top);
            }
            keyPointer = &key;
          }
          SCOPED_TRACE(testing::Message() << "type " << kind.colourType << " depth " << depth << " interlace "
                                          << interlace << " filter " << filter << " " << w << "x" << h);
          const std::string file =
              LibpngWrite(w, h, depth, kind.colourType, interlace, filter, rows, palette, alphas, keyPointer);
          ASSERT_FALSE(file.empty());
          const std::vector<uint32_t> theirs = Libpng(file);
          ASSERT_EQ(size_t{w} * h, theirs.size());
          std::vector<uint32_t> ours = Ours(file);
          // A 16-bit key matches on all 16 bits in libpng, on the high bytes
          // here: only pixels whose low bytes differ may differ.
          if (depth == 16 && keyPointer != nullptr)
            for (size_t i = 0; i < ours.size(); ++i)
              if ((ours[i] >> 24) == 0 && (theirs[i] >> 24) == 0xFF) ours[i] |= 0xFF000000u;
          ASSERT_EQ(theirs, ours);
          ++made;
        }
  EXPECT_EQ(15 * 2 * 6, made);  // fifteen pairs of colour type and depth
}

// libpng reads our PNGs of every surface format as the surface shows them.
TEST(PngLibpng, LibpngReadsWhatTheWritersWrite) {
  RgbaRig rig;
  TempDir dir;
  const uint32_t palette[4] = {0x000000, 0x1020F0, 0x80FF00, 0xFFFFFF};
  rig.display.SetPalette(const_cast<uint32_t*>(palette), 0, 4);
  const uint8_t types[] = {YVT_INDEX8, YVT_RGB444, YVT_RGB555, YVT_RGB565, YVT_RGB888, YVT_XRGB8888};
  for (uint8_t type : types) {
    SCOPED_TRACE(int(type));
    Y2DSurface s;
    rig.Make(s, 13, 5, type);
    std::mt19937 random(type);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 13; ++x) s.PutPixel(x, y, type == YVT_INDEX8 ? random() % 4 : random() & 0xFFFFFF, 0, 0);
    ASSERT_EQ(0u, s.WritePNG(dir.file("s.png").c_str(), nullptr));
    uint32_t w = 0;
    const std::vector<uint32_t> theirs = Libpng(ReadFile(dir.file("s.png")), &w);
    ASSERT_EQ(13u, w);
    ASSERT_EQ(65u, theirs.size());
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 13; ++x) {
        const uint32_t c = s.GetPixel(x, y);
        ASSERT_EQ(0xFF000000u | (type == YVT_INDEX8 ? palette[c] : c), theirs[y * 13 + x]) << x << "," << y;
      }
  }
  for (uint32_t flags : {1u, 1u | Y2DSurfaceRGBA::PREMULTIPLIED}) {
    Y2DSurfaceRGBA s;
    rig.Make(s, 7, 9, YVT_XRGB8888, flags);
    FillRandom(s, flags);
    ASSERT_EQ(0u, s.WritePNG(dir.file("r.png").c_str(), nullptr));
    const std::vector<uint32_t> theirs = Libpng(ReadFile(dir.file("r.png")));
    ASSERT_EQ(63u, theirs.size());
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 7; ++x) {
        uint32_t c;
        uint8_t a;
        s.GetPixel(x, y, c, a);
        ASSERT_EQ(c | uint32_t{a} << 24, theirs[y * 7 + x]) << x << "," << y;
      }
  }
}

}  // namespace
