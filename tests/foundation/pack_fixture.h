// Independent writers for the tests: pack archives built from the format
// tables alone, an MD5 of the test's own, a reference LZW encoder written
// straight from the stream rules, and zlib streams from zlib itself. None of
// it calls the engine.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

struct Entry {
  std::string name;    // as stored (at most 63 characters for YPK2)
  std::string stored;  // the stored bytes
  uint32_t originalSize = 0;
  uint8_t method = 0;
  uint32_t fileTime = 0;
  uint32_t addedTime = 0;
  uint32_t recordSize = 92;  // 4 and up write a record of that length; 0 a whole one
};

// A stored entry of these bytes.
Entry Stored(const std::string& name, const std::string& bytes);

// YPK2 with a correct header checksum; headerSize other than 28 pads the
// header with extra zero bytes (or cuts it) and is covered by the checksum.
std::string Ypk2(const std::vector<Entry>& entries, const std::string& vendor = "TEST",
                 uint32_t headerSize = 28);
// Re-seals a YPK2 header after its bytes were changed.
void Reseal(std::string& pack);
// YPCK: 32-byte header, 152-byte directory entries, the data behind them.
std::string Ypck(const std::vector<Entry>& entries, const std::string& vendor = "OLDP");

std::string Md5Hex(const std::string& bytes);
uint32_t QuickChecksum(const std::string& bytes);
uint32_t Le32(const std::string& bytes, size_t at);
void SetLe32(std::string& bytes, size_t at, uint32_t value);

// The engine's LZW stream of the bytes, or "" when the encoder gives up
// (output not smaller than the input).
std::string Lzw(const std::string& bytes);
std::string Deflate(const std::string& bytes);

// Test data: text with repeats, runs, and bytes from a fixed-seed generator.
std::string Text(size_t n);
std::string Noise(size_t n, uint32_t seed);

}  // namespace fixture
