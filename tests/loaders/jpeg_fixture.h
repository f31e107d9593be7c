// JPEG files for the tests: the committed fixtures of tests/loaders/data/jpeg
// with libjpeg-turbo's pixels for them, and a writer of small JPEG files
// built from the format's rules (marker segments, canonical Huffman codes,
// byte stuffing). None of it calls the engine.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace jpeg_fixture {

std::string Fixture(const std::string& name);  // NAME.jpg

// "djpeg -dct int -nosmooth" of a fixture: 1 (grey) or 3 bytes a pixel.
struct Picture {
  uint32_t width = 0, height = 0, channels = 0;
  std::string pixels;
};
Picture Reference(const std::string& name);  // NAME.ppm or NAME.pgm

// Offsets of every marker (0xFF followed by a byte other than 0x00 and
// 0xFF) in a file, entropy-coded data included.
std::vector<size_t> Markers(const std::string& jpeg);
// Offset of the first marker of that code, or npos.
size_t Find(const std::string& jpeg, uint8_t code);

// Bits, most significant first, with 0xFF stuffed by 0x00 and the last byte
// padded with 1-bits.
class BitWriter {
 public:
  void Put(uint32_t bits, int count);
  std::string Finish();

 private:
  std::string bytes_;
  uint32_t held_ = 0;
  int count_ = 0;
};

// One Huffman table: counts[i] codes of length i + 1, then the symbols.
struct Huffman {
  std::vector<uint8_t> counts;  // 16 entries
  std::vector<uint8_t> symbols;
  // The canonical code and its length for a symbol of the table.
  void Code(uint8_t symbol, uint32_t& code, int& length) const;
  void Put(BitWriter& w, uint8_t symbol) const;
};

struct Component {
  uint8_t id, sampling, table;  // sampling: h << 4 | v
};
struct ScanComponent {
  uint8_t id, tables;  // DC table << 4 | AC table
};

// Marker segments, each with its length.
std::string Segment(uint8_t code, const std::string& payload);
std::string Soi();
std::string Eoi();
std::string Dqt(uint8_t table, uint8_t value);  // 64 8-bit values alike
std::string Dht(uint8_t classAndNumber, const Huffman& table);
std::string Sof(uint8_t code, uint16_t width, uint16_t height, const std::vector<Component>& components,
                uint8_t precision = 8);
std::string Dri(uint16_t interval);
std::string Sos(const std::vector<ScanComponent>& components, uint8_t start = 0, uint8_t end = 63,
                uint8_t approximation = 0);

}  // namespace jpeg_fixture
