// The GIF reader against files of three independent writers (ImageMagick,
// giflib's gifbuild and an encoder of the fixture script; tests/loaders/data/
// gif) and ImageMagick's pixels of their first frames; the LZW expander on
// code streams packed here; the blocks before an image; transparency; frames
// placed on and clipped to the screen; damaged files.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "graphics/ypixelformat.h"
#include "graphics/ysurf_2d.h"
#include "loaders/yldr_bmp.h"
#include "loaders/yldr_gif.h"
#include "loaders/yldr_tga.h"
#include "tests/graphics/surface_rig.h"
#include "tests/loaders/fixture_files.h"

namespace {

std::string GifFile(const std::string& name) { return LoaderFixture("gif/" + name + ".gif"); }

uint32_t Decode(const std::string& bytes, RecordingSurface& s) {
  s.partialRows = true;
  return DecodeWith<YLoader_GIF>(bytes, s);
}

std::string Le16(uint32_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }

// Codes of the given widths, least significant bit first, cut into
// sub-blocks of at most `block` bytes and closed by an empty one.
std::string Pack(const std::vector<std::pair<uint32_t, uint32_t>>& codes, size_t block = 255) {
  std::string bytes;
  uint32_t held = 0, bits = 0;
  for (const auto& [code, width] : codes) {
    held |= code << bits;
    bits += width;
    while (bits >= 8) {
      bytes += char(held & 0xFF);
      held >>= 8;
      bits -= 8;
    }
  }
  if (bits != 0) bytes += char(held & 0xFF);
  std::string chain;
  for (size_t i = 0; i < bytes.size(); i += block) {
    const std::string part = bytes.substr(i, block);
    chain += char(part.size()) + part;
  }
  return chain + '\0';
}

// Indices as literal codes only: a clear code before every run short enough
// that the width never grows (the expander adds a string per code).
std::string Literals(const std::vector<uint8_t>& indices, uint8_t minSize) {
  const uint32_t clear = 1u << minSize, width = minSize + 1u, run = clear - 2;
  std::vector<std::pair<uint32_t, uint32_t>> codes;
  for (size_t i = 0; i < indices.size(); ++i) {
    if (i % run == 0) codes.push_back({clear, width});
    codes.push_back({indices[i], width});
  }
  codes.push_back({clear + 1, width});
  return Pack(codes);
}

struct Frame {
  uint16_t left = 0, top = 0, width = 1, height = 1;
  std::string localTable;  // red, green, blue bytes; 2^n entries
  bool interlaced = false;
  uint8_t minSize = 2;
  std::string data;        // the LZW sub-blocks; empty: literals of `indices`
  std::vector<uint8_t> indices;
};

// Bits 0-2 of a packed byte for a table of that many bytes.
uint8_t TableBits(const std::string& table) {
  uint8_t n = 0;
  while ((6u << n) < table.size()) ++n;
  return n;
}

std::string Gif(uint16_t screenW, uint16_t screenH, const std::string& global, const std::string& blocks,
                const Frame& f, const std::string& tail = ";") {
  std::string g = "GIF89a" + Le16(screenW) + Le16(screenH);
  g += char(global.empty() ? 0 : 0x80 | TableBits(global));
  g += std::string(2, '\0') + global + blocks;
  g += ',' + Le16(f.left) + Le16(f.top) + Le16(f.width) + Le16(f.height);
  g += char((f.localTable.empty() ? 0 : 0x80 | TableBits(f.localTable)) | (f.interlaced ? 0x40 : 0));
  g += f.localTable + char(f.minSize);
  g += f.data.empty() ? Literals(f.indices, f.minSize) : f.data;
  return g + tail;
}

// Four colours: index i is red 10 + i.
const std::string kGlobal4("\x0A\x00\x00" "\x0B\x00\x00" "\x0C\x00\x00" "\x0D\x00\x00", 12);

std::string Control(uint8_t packed, uint8_t index, uint8_t fifth = 0) {
  return std::string("\x21\xF9\x04", 3) + char(packed) + Le16(10) + char(index) + char(fifth);
}

TEST(GifReader, FixturesDecodeToImageMagicksPixels) {
  struct Case {
    const char* name;
    uint32_t screenW, screenH, left, top, width, height;
    uint8_t hasAlpha;
  } cases[] = {
      {"c2_w13", 13, 5, 0, 0, 13, 5, 0},           {"c12_w11", 11, 6, 0, 0, 11, 6, 0},
      {"c256_w17", 17, 16, 0, 0, 17, 16, 0},       {"interlaced_w9", 9, 10, 0, 0, 9, 10, 0},
      {"transparent_w7", 7, 5, 0, 0, 7, 5, 1},     {"frame_local", 12, 10, 3, 2, 5, 4, 1},
      {"frame_overhang", 6, 5, 4, 3, 4, 4, 0},     {"deferred_clear", 64, 72, 0, 0, 64, 72, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSurface s;
    s.partialRows = true;
    ASSERT_EQ(0u, DecodeWith<YLoader_GIF>(GifFile(c.name), s, 5, 0x0011));
    EXPECT_EQ(1, s.creates);
    EXPECT_EQ(c.screenW, s.created.width);
    EXPECT_EQ(c.screenH, s.created.height);
    EXPECT_EQ(1, s.created.indexed);
    EXPECT_EQ(5, s.created.colorFormat);
    EXPECT_EQ(0x0011u, s.created.flags);
    EXPECT_TRUE(s.rowsInRange);
    for (const auto& row : s.delivered) EXPECT_EQ(c.hasAlpha, row.hasAlpha);
    // Inside the frame ImageMagick's pixels; outside it nothing was delivered.
    const std::vector<uint32_t> reference = LoaderReference("gif/" + std::string(c.name));
    ASSERT_EQ(size_t(c.width) * c.height, reference.size());
    for (uint32_t y = 0; y < c.screenH; ++y)
      for (uint32_t x = 0; x < c.screenW; ++x) {
        const bool inside = x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
        const uint32_t expected =
            inside ? reference[(y - c.top) * c.width + (x - c.left)] : RecordingSurface::kUnset;
        ASSERT_EQ(expected, s.pixels[y * c.screenW + x]) << x << "," << y;
      }
  }
}

TEST(GifReader, VersionBytes) {
  const std::string good = GifFile("c2_w13");
  struct Case {
    const char* head;
    uint32_t result;
  } cases[] = {{"GIF87a", 0}, {"GIF89a", 0}, {"GIF89z", 0}, {"GIF8:a", 0},
               {"GIF86a", 3}, {"GIF79a", 3}, {"GIG89a", 3}, {"gif89a", 3}};
  for (const Case& c : cases) {
    RecordingSurface s;
    EXPECT_EQ(c.result, Decode(c.head + good.substr(6), s)) << c.head;
    EXPECT_EQ(c.result == 0 ? 1 : 0, s.creates) << c.head;
  }
  for (size_t n = 0; n < 6; ++n) {
    RecordingSurface s;
    EXPECT_EQ(3u, Decode(good.substr(0, n), s)) << n;
  }
}

// The k-th decoded row goes to frame row 0, 8, 16, ..., then 4, 12, ...,
// then 2, 6, ..., then the odd rows.
TEST(GifReader, InterlacedRowsComeInFourPasses) {
  struct Case {
    uint16_t height;
    std::vector<uint32_t> order;
  } cases[] = {{10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
               {2, {0, 1}},
               {1, {0}},
               {5, {0, 4, 2, 1, 3}},
               {17, {0, 8, 16, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    Frame f;
    f.height = c.height;
    f.interlaced = true;
    for (uint32_t k = 0; k < c.height; ++k) f.indices.push_back(uint8_t(k & 3));
    RecordingSurface s;
    ASSERT_EQ(0u, Decode(Gif(1, c.height, kGlobal4, "", f), s));
    ASSERT_EQ(c.order.size(), s.delivered.size());
    for (size_t k = 0; k < c.order.size(); ++k) {
      EXPECT_EQ(c.order[k], s.delivered[k].pixelIndex) << k;
      EXPECT_EQ(0xFF000000u | (10 + (k & 3)), s.pixels[c.order[k]]) << k;  // decoded row k landed there
    }
  }
}

// For each frame row, the decoded row that lands there.
std::vector<uint32_t> DecodedRowOf(uint32_t height, bool interlaced) {
  std::vector<uint32_t> of(height);
  uint32_t k = 0;
  const uint32_t first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
    for (uint32_t r = interlaced ? first[pass] : 0; r < height; r += interlaced ? step[pass] : 1) of[r] = k++;
  return of;
}

// A frame stands at its place on the screen; what reaches past the screen
// is cut off before it is handed over.
TEST(GifReader, FramesArePlacedAndClippedToTheScreen) {
  struct Case {
    const char* what;
    uint16_t screenW, screenH, left, top, width, height;
    bool interlaced;
    uint32_t rows, shown;  // rows delivered, pixels of each
  } cases[] = {
      {"10 x 10 at (5, 3) of 20 x 20", 20, 20, 5, 3, 10, 10, false, 10, 10},
      {"past the right edge", 8, 6, 5, 1, 6, 3, false, 3, 3},
      {"past the bottom", 8, 6, 0, 4, 8, 5, false, 2, 8},
      {"past both, interlaced", 8, 6, 6, 3, 4, 9, true, 3, 2},
      {"left at the screen width", 8, 6, 8, 0, 2, 2, false, 0, 0},
      {"top at the screen height", 8, 6, 0, 6, 2, 2, false, 0, 0},
      {"at the far corner", 8, 6, 65535, 65535, 3, 3, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f;
    f.left = c.left;
    f.top = c.top;
    f.width = c.width;
    f.height = c.height;
    f.interlaced = c.interlaced;
    for (uint32_t i = 0; i < uint32_t(c.width) * c.height; ++i) f.indices.push_back(uint8_t(i % 3 + 1));
    RecordingSurface s;
    ASSERT_EQ(0u, Decode(Gif(c.screenW, c.screenH, kGlobal4, "", f), s));
    EXPECT_TRUE(s.rowsInRange);
    ASSERT_EQ(c.rows, s.delivered.size());
    for (const auto& row : s.delivered) EXPECT_EQ(c.shown, row.count);
    // Every screen pixel holds the frame's pixel there, or was never reached.
    const std::vector<uint32_t> decodedRow = DecodedRowOf(c.height, c.interlaced);
    for (uint32_t y = 0; y < c.screenH; ++y)
      for (uint32_t x = 0; x < c.screenW; ++x) {
        const bool inside = x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
        const uint32_t i = inside ? decodedRow[y - c.top] * c.width + (x - c.left) : 0;
        ASSERT_EQ(inside ? 0xFF000000u | (10 + i % 3 + 1) : RecordingSurface::kUnset, s.pixels[y * c.screenW + x])
            << x << "," << y;
      }
  }
  // The edge case of the placement rule, row by row.
  Frame f;
  f.left = 5, f.top = 3, f.width = 10, f.height = 10;
  f.indices.assign(100, 1);
  RecordingSurface s;
  ASSERT_EQ(0u, Decode(Gif(20, 20, kGlobal4, "", f), s));
  for (uint32_t k = 0; k < 10; ++k) EXPECT_EQ(20 * (k + 3) + 5, s.delivered[k].pixelIndex);
}

TEST(GifExpander, CodeStreams) {
  using Codes = std::vector<std::pair<uint32_t, uint32_t>>;
  struct Case {
    const char* what;
    uint8_t minSize;
    Codes codes;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"literals, first string 258", 8, {{256, 9}, {65, 9}, {66, 9}, {258, 9}, {257, 9}}, {65, 66, 65, 66}},
      {"a code equal to the next free one", 8, {{256, 9}, {65, 9}, {258, 9}, {257, 9}}, {65, 65, 65}},
      {"a code past the next free one", 8, {{256, 9}, {65, 9}, {300, 9}, {257, 9}}, {65, 65, 65}},
      {"a clear code starts the table again", 2, {{4, 3}, {1, 3}, {2, 3}, {4, 3}, {3, 3}, {6, 3}, {5, 3}},
       {1, 2, 3, 3, 3}},
      {"the width grows once the next code reaches 8", 2,
       {{4, 3}, {1, 3}, {1, 3}, {6, 3}, {7, 4}, {5, 4}}, {1, 1, 1, 1, 1, 1}},
      // The pad bits of the last byte still make two codes of index 0.
      {"no end code: the data run out", 2, {{4, 3}, {1, 3}, {2, 3}}, {1, 2, 0, 0}},
      {"a first code from the table is written as a byte", 2, {{4, 3}, {6, 3}, {5, 3}}, {6}},
      {"minimum size 11: 12-bit codes", 11, {{2048, 12}, {7, 12}, {2050, 12}, {2049, 12}}, {7, 7, 7}},
      {"minimum size 0: clear 1, end 2, one-bit codes", 0,
       {{1, 1}, {0, 1}, {0, 1}, {3, 2}, {2, 3}}, {0, 0, 0, 0}},
      {"minimum size 1", 1, {{2, 2}, {1, 2}, {0, 2}, {4, 3}, {3, 3}}, {1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t block : {size_t(255), size_t(1)}) {  // one sub-block, or one byte each
      const std::string src = Pack(c.codes, block);
      std::vector<uint8_t> out(16, 0xEE);
      uint32_t written = 99;
      YLoader_GIF gif;
      ASSERT_EQ(1u, gif.UnCompress(out.data(), 16, src.data(), uint32_t(src.size()), c.minSize, &written));
      ASSERT_EQ(c.bytes.size(), written);
      EXPECT_EQ(c.bytes, std::vector<uint8_t>(out.begin(), out.begin() + written));
      EXPECT_EQ(nullptr, gif.stringOffsets);
      EXPECT_EQ(nullptr, gif.stringLengths);
    }
  }
}

TEST(GifExpander, RefusalsAndTheOutputBound) {
  YLoader_GIF gif;
  uint8_t out[8];
  const std::string src = Pack({{4, 3}, {1, 3}, {2, 3}, {5, 3}});
  EXPECT_EQ(0u, gif.UnCompress(out, 8, nullptr, 10, 2));
  EXPECT_EQ(0u, gif.UnCompress(out, 8, src.data(), 0, 2));
  EXPECT_EQ(0u, gif.UnCompress(out, 8, src.data(), uint32_t(src.size()), 12));
  EXPECT_EQ(0u, gif.UnCompress(out, 8, src.data(), uint32_t(src.size()), 255));
  // A long string meets the end of the output: cut there, nothing past it.
  std::vector<uint8_t> room(7, 0xEE);
  uint32_t written = 0;
  const std::string runs = Pack({{256, 9}, {9, 9}, {258, 9}, {259, 9}, {260, 9}, {257, 9}});  // 1 + 2 + 3 + 4
  ASSERT_EQ(1u, gif.UnCompress(room.data(), 5, runs.data(), uint32_t(runs.size()), 8, &written));
  EXPECT_EQ(5u, written);
  EXPECT_EQ((std::vector<uint8_t>{9, 9, 9, 9, 9, 0xEE, 0xEE}), room);
}

// The table's two operations keep strings as places in the output.
TEST(GifExpander, StringTable) {
  YLoader_GIF gif;
  std::vector<uint32_t> offsets(YLoader_GIF::kMaxStrings), lengths(YLoader_GIF::kMaxStrings);
  gif.stringOffsets = offsets.data();
  gif.stringLengths = lengths.data();
  gif.stringCount = 0;
  const uint8_t output[] = {'a', 'b', 'c', 'd', 'e'};
  gif.AddUCmpString(2, 3);  // "abc"
  gif.AddUCmpString(4, 2);  // "de"
  uint8_t dest[8] = {};
  uint32_t length = 0;
  gif.GetString(output, 0, dest, 8, length);
  EXPECT_EQ(3u, length);
  EXPECT_EQ(std::string("abc"), std::string(reinterpret_cast<char*>(dest), 3));
  gif.GetString(output, 1, dest, 1, length);  // room for one byte only
  EXPECT_EQ(2u, length);
  EXPECT_EQ('d', dest[0]);
  EXPECT_EQ('b', dest[1]);
  gif.GetString(output, 2, dest, 8, length);
  EXPECT_EQ(0u, length);
  gif.stringCount = YLoader_GIF::kMaxStrings;
  gif.AddUCmpString(0, 1);
  EXPECT_EQ(YLoader_GIF::kMaxStrings, gif.stringCount);
  gif.stringOffsets = gif.stringLengths = nullptr;
}

// Deliberate: extensions before the image are skipped whole, whatever their
// sub-blocks, and a stray 0x00 alone. Skipping only an
// extension's first sub-block (an application extension's first two) and a
// 0x00 together with the byte after it, a comment of two sub-blocks, or
// a 0x00 before an image descriptor, leaves the reader inside data it then
// takes for blocks: a valid picture found as no image.
TEST(GifReader, DeliberateExtensionsBeforeTheImageAreSkippedWhole) {
  const std::string netscape = std::string("\x21\xFF\x0B" "NETSCAPE2.0" "\x03\x01\x00\x00" "\x00", 19);
  const std::string comment = std::string("\x21\xFE\x05" "first" "\x06" "second" "\x01" "!" "\x00", 18);
  const std::string plainText = std::string("\x21\x01\x0C", 3) + std::string(12, '\x01') + "\x02xy" + '\0';
  const std::string unknown = std::string("\x21\x77\x00", 3);  // an empty first sub-block ends it
  struct Case {
    const char* what;
    std::string blocks;
    uint32_t result;
  } cases[] = {
      {"nothing", "", 0},
      {"NETSCAPE2.0", netscape, 0},
      {"a comment of three sub-blocks", comment, 0},
      {"plain text and an unknown label", plainText + unknown, 0},
      {"a lone 0x00 byte", std::string(1, '\0'), 0},
      {"0x00 bytes between extensions", netscape + std::string(2, '\0') + comment + std::string(1, '\0'), 0},
      {"a graphic control, then the rest", Control(0, 0) + netscape + comment, 0},
      {"a graphic control whose fifth byte is not 0", Control(0, 0, 1), 7},
      {"the trailer", ";", 7},
      {"another block byte", "\x22", 7},
      {"an extension reaching past the end", std::string("\x21\xFE\xF0", 3), 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f;
    f.indices = {1};
    RecordingSurface s;
    EXPECT_EQ(c.result, Decode(Gif(1, 1, kGlobal4, c.blocks, f), s));
    EXPECT_EQ(c.result == 0 ? 1 : 0, s.rows);
  }
  // Data that end inside the blocks.
  RecordingSurface s;
  EXPECT_EQ(7u, Decode(("GIF89a" + Le16(1) + Le16(1) + std::string(3, '\0') + comment).substr(0, 22), s));
}

TEST(GifReader, TheTransparentEntryIsSentAgainWithoutAlpha) {
  struct Watch : RecordingSurface {
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> calls;  // index, entries
    uint32_t LdrOnPaletteStream(YLDR_2DCALLBACKINFO* info) override {
      const auto* words = static_cast<const uint32_t*>(info->data);
      calls.push_back({info->paletteIndex, std::vector<uint32_t>(words, words + info->dataSize / 4)});
      return RecordingSurface::LdrOnPaletteStream(info);
    }
  };
  std::string global8 = kGlobal4 + kGlobal4;
  global8[23] = '\x77';  // entry 7: red 13, green 0, blue 0x77
  Frame f;
  f.indices = {7, 1};
  f.width = 2;
  f.minSize = 3;
  {
    SCOPED_TRACE("global table only, index 7");
    Watch s;
    ASSERT_EQ(0u, Decode(Gif(2, 1, global8, Control(0x01, 7), f), s));
    ASSERT_EQ(2u, s.calls.size());
    EXPECT_EQ(0u, s.calls[0].first);
    EXPECT_EQ(8u, s.calls[0].second.size());
    EXPECT_EQ(0xFF77000Du, s.calls[0].second[7]);
    EXPECT_EQ(7u, s.calls[1].first);
    EXPECT_EQ(std::vector<uint32_t>{0x0077000Du}, s.calls[1].second);
    EXPECT_EQ(0, s.created.hasAlpha);
    EXPECT_EQ(1, s.delivered[0].hasAlpha);
    EXPECT_EQ((std::vector<uint32_t>{0x0077000Du, 0xFF00000Bu}), s.pixels);
  }
  {
    SCOPED_TRACE("a local table is the one in force");
    Frame local = f;
    local.localTable = std::string(24, '\x05');
    Watch s;
    ASSERT_EQ(0u, Decode(Gif(2, 1, global8, Control(0x01, 7), local), s));
    ASSERT_EQ(3u, s.calls.size());
    EXPECT_EQ(std::vector<uint32_t>{0x00050505u}, s.calls[2].second);
    EXPECT_EQ((std::vector<uint32_t>{0x00050505u, 0xFF050505u}), s.pixels);
  }
  {
    SCOPED_TRACE("no colour table at all");
    Watch s;
    ASSERT_EQ(0u, Decode(Gif(2, 1, "", Control(0x01, 200), f), s));
    ASSERT_EQ(1u, s.calls.size());
    EXPECT_EQ(200u, s.calls[0].first);
    EXPECT_EQ(std::vector<uint32_t>{0u}, s.calls[0].second);  // opaque black, its alpha cleared
  }
  {
    SCOPED_TRACE("the transparent bit clear");
    Watch s;
    ASSERT_EQ(0u, Decode(Gif(2, 1, global8, Control(0x00, 7), f), s));
    EXPECT_EQ(1u, s.calls.size());
    EXPECT_EQ(0, s.delivered[0].hasAlpha);
  }
}

// Bytes that no code reached are index 0, also in a block that held other
// pixels before (the sanitizer fills new blocks with garbage).
TEST(GifReader, PixelsTheDataDoNotReachAreIndexZero) {
  Frame full;
  full.width = 9, full.height = 8;
  full.indices.assign(72, 3);
  Frame cut = full;
  cut.indices.assign(20, 2);
  YLoader_GIF reader;  // one reader for both, as the display keeps it
  for (const Frame* f : {&full, &cut}) {
    std::string gif = Gif(9, 8, kGlobal4, "", *f);
    RecordingSurface s;
    s.partialRows = true;
    ASSERT_EQ(0u, reader.Start(&s, &gif[0], uint32_t(gif.size()), 4, 1));
    for (uint32_t i = 0; i < 72; ++i) {
      const uint32_t index = f == &full ? 3 : i < 20 ? 2 : 0;
      ASSERT_EQ(0xFF000000u | (10 + index), s.pixels[i]) << i;
    }
  }
  // Data that stop in the middle of a sub-block.
  std::string gif = Gif(9, 8, kGlobal4, "", full, "");
  RecordingSurface s;
  ASSERT_EQ(0u, Decode(gif.substr(0, gif.size() - 30), s));
  EXPECT_EQ(8, s.rows);
  EXPECT_EQ(0xFF00000Au, s.pixels[71]);
}

TEST(GifReader, DamagedFilesAnswerTheirCodes) {
  Frame one;
  one.indices = {1};
  auto with = [](Frame f, auto change) {
    change(f);
    return f;
  };
  const std::string good = GifFile("c12_w11");
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t result;
    int creates;
  } cases[] = {
      {"screen descriptor cut short", good.substr(0, 12), 1, 0},
      {"signature and screen only", good.substr(0, 13), 7, 1},
      {"minimum code size 12", Gif(1, 1, kGlobal4, "", with(one, [](Frame& f) { f.minSize = 12; })), 1, 1},
      {"minimum code size 255", Gif(1, 1, kGlobal4, "", with(one, [](Frame& f) {
                                        f.minSize = 255;
                                        f.data = Pack({{0, 8}});
                                      })),
       1, 1},
      {"minimum code size 11", Gif(1, 1, kGlobal4, "", with(one, [](Frame& f) {
                                       f.minSize = 11;
                                       f.data = Pack({{2048, 12}, {1, 12}, {2049, 12}});
                                     })),
       0, 1},
      {"frame of width 0", Gif(4, 4, kGlobal4, "", with(one, [](Frame& f) { f.width = 0; })), 1, 1},
      {"frame of height 0", Gif(4, 4, kGlobal4, "", with(one, [](Frame& f) { f.height = 0; })), 1, 1},
      {"frame of 65535 x 65535", Gif(4, 4, kGlobal4, "", with(one, [](Frame& f) { f.width = f.height = 65535; })),
       1, 1},
      {"frame of 65535 x 32770", Gif(4, 4, kGlobal4, "", with(one, [](Frame& f) {
                                       f.width = 65535;
                                       f.height = 32770;
                                     })),
       1, 1},
      {"a frame of 4000 x 4000 on a screen of 4 x 4",
       Gif(4, 4, kGlobal4, "", with(one, [](Frame& f) { f.width = f.height = 4000; })), 0, 1},
      {"a frame of 8192 x 8192: a block past 64 MB",
       Gif(4, 4, kGlobal4, "", with(one, [](Frame& f) { f.width = f.height = 8192; })), 1, 1},
      {"no LZW data", Gif(1, 1, kGlobal4, "", one).substr(0, 13 + 12 + 10), 1, 1},
      {"an empty first sub-block", Gif(1, 1, kGlobal4, "", with(one, [](Frame& f) { f.data = std::string(1, '\0'); })),
       0, 1},
      {"a table cut short", good.substr(0, 20), 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSurface s;
    EXPECT_EQ(c.result, Decode(c.bytes, s));
    EXPECT_EQ(c.creates, s.creates);
    EXPECT_TRUE(s.rowsInRange);
  }

  ExpectCallbackResultsEndTheLoad<YLoader_GIF>(GifFile("interlaced_w9"), true);
  ExpectCallbackResultsEndTheLoad<YLoader_GIF>(GifFile("frame_local"), true);
}

// The whole road: the readers registered in their order (BMP, GIF, TGA)
// take each file by content. A TGA lands upright; a GIF frame lands at its
// place, the surface outside it stays as it was made, and its transparent
// colour becomes the colour key.
TEST(ReaderOrder, EachFileGoesToItsReaderAndLandsInASurface) {
  SurfaceRig rig;
  ASSERT_EQ(1u, YLoader_RegisterBMP(&rig.display));
  ASSERT_EQ(1u, YLoader_RegisterGIF(&rig.display));
  ASSERT_EQ(1u, YLoader_RegisterTGA(&rig.display));
  EXPECT_NE(nullptr, dynamic_cast<YLoader_GIF*>(rig.display.loaders[1]));
  EXPECT_NE(nullptr, dynamic_cast<YLoader_TGA*>(rig.display.loaders[2]));
  EXPECT_EQ(0u, YLoader_RegisterGIF(nullptr));
  EXPECT_EQ(0u, YLoader_RegisterTGA(nullptr));
  auto load = [&](Y2DSurface& s, std::string bytes) {
    s.LinkYCD(&rig.ycd);
    return s.LoadImage(&bytes[0], uint32_t(bytes.size()), YVT_XRGB8888, 1);
  };

  const std::vector<uint32_t> tgaPixels = LoaderReference("tga/tc24_bottom_id");
  Y2DSurface tga;
  ASSERT_EQ(0u, load(tga, LoaderFixture("tga/tc24_bottom_id.tga")));
  ASSERT_EQ(7u, tga.GetWidth());
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(tgaPixels[y * 7 + x] & 0xFFFFFF, tga.GetPixel(x, y)) << x << "," << y;

  const std::vector<uint32_t> gifPixels = LoaderReference("gif/frame_local");
  Y2DSurface gif;
  ASSERT_EQ(0u, load(gif, GifFile("frame_local")));
  ASSERT_EQ(12u, gif.GetWidth());
  ASSERT_EQ(10u, gif.GetHeight());
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) {
      uint32_t expected = 0;
      if (x >= 3 && x < 8 && y >= 2 && y < 6) {
        const uint32_t word = gifPixels[(y - 2) * 5 + (x - 3)];
        expected = (word >> 24) == 0xFF ? word & 0xFFFFFF : 0;
      }
      EXPECT_EQ(expected, gif.GetPixel(x, y)) << x << "," << y;
    }

  Y2DSurface none;
  EXPECT_EQ(3u, load(none, std::string(40, '\x7F')));  // no reader takes it
}

}  // namespace
