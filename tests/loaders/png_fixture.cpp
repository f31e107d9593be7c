/*
 * Loads the PNG fixtures and their expected pixels from the source tree, and builds and takes
 * apart PNG byte streams. Chunk frames data as PNG does, with a big-endian length and a zlib CRC
 * over type and data, and Ihdr and Png are built on it, with Png putting all the pixel data in one
 * deflated IDAT. HeaderOf, Chunks and EndOfImageData read such a stream back, and Inflate
 * decompresses a zlib stream.
 */
#include "tests/loaders/png_fixture.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "tests/foundation/pack_fixture.h"
#include "tests/support/temp_dir.h"

namespace png_fixture {

const char kSignature[9] = "\x89PNG\r\n\x1a\n";

// The fixture names; each one has a .png file and a matching .rgba reference beside it.
const std::vector<const char*> kAll = {
    "g1",        "g2",          "g4",           "g8",          "g16",          "ga8",
    "ga16",      "rgb8",        "rgb16",        "rgba8",       "rgba16",       "p1",
    "p2",        "p4",          "p8",           "p8_trns",     "p4_trns",      "g8_trns",
    "g2_trns",   "g16_trns",    "rgb8_trns",    "rgb16_trns",  "i1x1_rgba8",   "i2x3_g8",
    "i3x2_rgb16", "i4x4_g4_trns", "i5x5_p4",    "i8x8_rgb8",   "i9x9_ga8",     "i17x33_p2",
    "i33x17_g1", "i33x17_rgba8", "im_palette",  "im_rgb8_adam7", "im_rgba16",  "x_rgb16_key_high_bytes",
    "x_rgba8_key", "x_ga8_key", "x_ga1",        "x_ga2",       "x_ga4",        "x_type1",
    "x_type5",   "x_type7",     "x_idat_between",
};

std::string Fixture(const std::string& name) {
  return ReadFile(std::string(VOSTREL_SOURCE_DIR) + "/tests/loaders/data/png/" + name + ".png");
}

std::vector<uint32_t> Reference(const std::string& name) {
  const std::string raw = ReadFile(std::string(VOSTREL_SOURCE_DIR) + "/tests/loaders/data/png/" + name + ".rgba");
  std::vector<uint32_t> words(raw.size() / 4);
  // Four bytes per pixel, the first in the lowest bits; trailing bytes that do not fill a word are
  // dropped. The last byte is widened to uint32_t before the shift by 24.
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = uint8_t(raw[4 * i]) | uint8_t(raw[4 * i + 1]) << 8 | uint8_t(raw[4 * i + 2]) << 16 |
               uint32_t(uint8_t(raw[4 * i + 3])) << 24;
  return words;
}

namespace {

std::string Be32(uint32_t v) {
  return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
uint32_t GetBe32(const std::string& b, size_t at) {
  // Reads four bytes with the first as the most significant.
  return uint32_t(uint8_t(b[at])) << 24 | uint8_t(b[at + 1]) << 16 | uint8_t(b[at + 2]) << 8 | uint8_t(b[at + 3]);
}
uint32_t Crc(const std::string& bytes) {
  // zlib's CRC-32, started from 0, over the whole string.
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

}  // namespace

std::string Chunk(const std::string& type, const std::string& data) {
  // The CRC covers the type and the data but not the length, as PNG requires.
  return Be32(uint32_t(data.size())) + type + data + Be32(Crc(type + data));
}

std::string Ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, uint8_t interlace,
                 uint8_t compression, uint8_t filter) {
  // interlace comes before compression and filter in the arguments but is written after them, in
  // the header's own byte order.
  return Chunk("IHDR", Be32(width) + Be32(height) +
                           std::string{char(depth), char(colourType), char(compression), char(filter), char(interlace)});
}

std::string Png(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, const std::vector<std::string>& rows,
                const std::string& extra, uint8_t interlace) {
  std::string raw;
  for (const std::string& row : rows) raw += row;
  // The rows are joined and deflated as one stream into a single IDAT; extra chunks go between
  // IHDR and IDAT.
  return kSignature + Ihdr(width, height, depth, colourType, interlace) + extra + Chunk("IDAT", fixture::Deflate(raw)) +
         Chunk("IEND", "");
}

Header HeaderOf(const std::string& png) {
  // Fixed offsets that hold only when IHDR is the first chunk: 8 signature bytes and 8 bytes of
  // length and type put the width at 16 and the height at 20, then the depth, colour type and, at
  // 28, the interlace byte.
  return Header{GetBe32(png, 16), GetBe32(png, 20), uint8_t(png[24]), uint8_t(png[25]), uint8_t(png[28])};
}

std::vector<Parsed> Chunks(const std::string& png) {
  std::vector<Parsed> out;
  // Each chunk costs 12 bytes beyond its data; parsing stops at the first chunk whose stated
  // length runs past the end.
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = GetBe32(png, at);
    if (at + 12 + length > png.size()) break;
    Parsed p{png.substr(at + 4, 4), png.substr(at + 8, length), false};
    // A bad CRC is recorded in crcValid and the chunk is still kept.
    p.crcValid = Crc(p.type + p.data) == GetBe32(png, at + 8 + length);
    out.push_back(p);
    at += 12 + length;
  }
  return out;
}

size_t EndOfImageData(const std::string& png) {
  size_t end = 0;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = GetBe32(png, at);
    // Keeps the offset just past the data of the last IDAT, before its CRC; 0 when there is none.
    if (png.compare(at + 4, 4, "IDAT") == 0) end = at + 8 + length;
    at += 12 + length;
  }
  return end;
}

std::string Inflate(const std::string& stream) {
  std::string out(1 << 20, '\0');
  uLongf size = uLongf(out.size());
  // The output buffer is fixed at 1 MiB, so a stream that inflates to more fails and throws like
  // any other zlib error.
  if (uncompress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(stream.data()),
                 uLong(stream.size())) != Z_OK)
    throw std::runtime_error("inflate failed");
  out.resize(size);
  return out;
}

}  // namespace png_fixture
