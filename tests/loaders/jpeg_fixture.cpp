/*
 * Loads committed JPEG fixtures with their PNM reference pixels, and assembles small JPEG files
 * byte by byte. Huffman::Put turns symbols into canonical codes that BitWriter packs with byte
 * stuffing. The segment functions wrap payloads in a marker and a big-endian length. Tests
 * concatenate Soi, tables, Sof, Sos, the writer's Finish output and Eoi in that order.
 */
#include "tests/loaders/jpeg_fixture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace jpeg_fixture {

namespace {

std::string Dir() { return std::string(VOSTREL_SOURCE_DIR) + "/tests/loaders/data/jpeg/"; }

// Keeps the low 16 bits, high byte first: 0x1234 gives 0x12 then 0x34.
std::string Be16(uint32_t v) { return std::string{char(v >> 8), char(v)}; }

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

}  // namespace

std::string Fixture(const std::string& name) { return ReadFile(Dir() + name + ".jpg"); }

Picture Reference(const std::string& name) {
  // A colour reference (.ppm) is preferred; otherwise the grey .pgm is read.
  const std::string path = Exists(Dir() + name + ".ppm") ? Dir() + name + ".ppm" : Dir() + name + ".pgm";
  const std::string pnm = ReadFile(path);
  std::istringstream in(pnm);
  std::string magic;
  uint32_t maxValue = 0;
  Picture p;
  in >> magic >> p.width >> p.height >> maxValue;
  in.get();  // the one white-space byte before the samples
  p.channels = magic == "P6" ? 3 : 1;
  // The samples are everything after the header, so the size check also rejects trailing bytes.
  p.pixels = pnm.substr(size_t(in.tellg()));
  if ((magic != "P5" && magic != "P6") || maxValue != 255 || p.pixels.size() != size_t{p.width} * p.height * p.channels)
    throw std::runtime_error("bad reference " + path);
  return p;
}

std::vector<size_t> Markers(const std::string& jpeg) {
  std::vector<size_t> at;
  // 0xFF00 is a stuffed data byte and 0xFFFF is fill, so neither counts as a marker.
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (uint8_t(jpeg[i]) == 0xFF && uint8_t(jpeg[i + 1]) != 0 && uint8_t(jpeg[i + 1]) != 0xFF) at.push_back(i);
  return at;
}

size_t Find(const std::string& jpeg, uint8_t code) {
  for (size_t i : Markers(jpeg))
    if (uint8_t(jpeg[i + 1]) == code) return i;
  return std::string::npos;
}

void BitWriter::Put(uint32_t bits, int count) {
  for (int i = count - 1; i >= 0; --i) {
    // Bits enter from the most significant end: Put(5, 3) appends 1, 0, 1.
    held_ = held_ << 1 | ((bits >> i) & 1);
    if (++count_ == 8) {
      bytes_ += char(held_);
      // A stuffed 0x00 after each 0xFF byte stops a decoder from reading it as a marker.
      if (held_ == 0xFF) bytes_ += '\0';
      held_ = 0;
      count_ = 0;
    }
  }
}

std::string BitWriter::Finish() {
  // The low bits of 0xFF are all ones, so any partial byte is padded with 1-bits. Finish leaves
  // the writer's state as it is.
  if (count_ != 0) Put(0xFF, 8 - count_);
  return bytes_;
}

void Huffman::Code(uint8_t symbol, uint32_t& code, int& length) const {
  uint32_t next = 0;
  size_t index = 0;
  // Canonical order: codes of one length rise by one, and each step to the next length doubles the
  // next code. kAc's counts {0, 3} give 0x00 → 00, 0xF0 → 01 and 0x01 → 10.
  for (int l = 1; l <= 16; ++l, next <<= 1)
    for (int i = 0; i < counts[l - 1]; ++i, ++index, ++next)
      if (symbols[index] == symbol) {
        code = next;
        length = l;
        return;
      }
  throw std::runtime_error("symbol not in the table");
}

void Huffman::Put(BitWriter& w, uint8_t symbol) const {
  uint32_t code;
  int length;
  Code(symbol, code, length);
  w.Put(code, length);
}

std::string Segment(uint8_t code, const std::string& payload) {
  // The length counts its own two bytes plus the payload, but not the marker.
  return std::string{char(0xFF), char(code)} + Be16(uint32_t(payload.size() + 2)) + payload;
}

std::string Soi() { return "\xFF\xD8"; }
std::string Eoi() { return "\xFF\xD9"; }

// Each value takes one byte, so the table byte's high nibble must stay 0 for 8-bit precision.
std::string Dqt(uint8_t table, uint8_t value) { return Segment(0xDB, char(table) + std::string(64, char(value))); }

std::string Dht(uint8_t classAndNumber, const Huffman& table) {
  std::string payload(1, char(classAndNumber));
  for (uint8_t c : table.counts) payload += char(c);
  for (uint8_t s : table.symbols) payload += char(s);
  return Segment(0xC4, payload);
}

std::string Sof(uint8_t code, uint16_t width, uint16_t height, const std::vector<Component>& components,
                uint8_t precision) {
  // Height comes before width, as the frame header lays them out.
  std::string payload = char(precision) + Be16(height) + Be16(width) + char(components.size());
  for (const Component& c : components) payload += std::string{char(c.id), char(c.sampling), char(c.table)};
  return Segment(code, payload);
}

std::string Dri(uint16_t interval) { return Segment(0xDD, Be16(interval)); }

std::string Sos(const std::vector<ScanComponent>& components, uint8_t start, uint8_t end, uint8_t approximation) {
  std::string payload(1, char(components.size()));
  for (const ScanComponent& c : components) payload += std::string{char(c.id), char(c.tables)};
  // Spectral start, spectral end and the successive-approximation byte close the scan header.
  payload += std::string{char(start), char(end), char(approximation)};
  return Segment(0xDA, payload);
}

}  // namespace jpeg_fixture
