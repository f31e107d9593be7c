// PNG files for the tests, built from the format's rules with zlib alone
// (chunks, CRCs, IHDR, deflated rows), and the committed fixtures of
// tests/loaders/data/png with their expected pixels. None of it calls the
// engine.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace png_fixture {

extern const char kSignature[9];  // the eight signature bytes

// Every committed fixture; names starting with "x_" follow the engine's own
// rules where libpng differs or refuses.
extern const std::vector<const char*> kAll;
std::string Fixture(const std::string& name);              // the PNG file
std::vector<uint32_t> Reference(const std::string& name);  // its pixels as 0xAABBGGRR

// A chunk with its length and CRC.
std::string Chunk(const std::string& type, const std::string& data);
std::string Ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, uint8_t interlace = 0,
                 uint8_t compression = 0, uint8_t filter = 0);
// A whole file: signature, IHDR, extra chunks, one IDAT of the stored rows
// (each with its filter byte), IEND.
std::string Png(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, const std::vector<std::string>& rows,
                const std::string& extra = "", uint8_t interlace = 0);

struct Header {
  uint32_t width, height;
  uint8_t depth, colourType, interlace;
};
Header HeaderOf(const std::string& png);

struct Parsed {
  std::string type, data;
  bool crcValid;
};
// The chunks of a whole file, in order.
std::vector<Parsed> Chunks(const std::string& png);
// Offset just past the data of the last IDAT.
size_t EndOfImageData(const std::string& png);
std::string Inflate(const std::string& stream);

}  // namespace png_fixture
