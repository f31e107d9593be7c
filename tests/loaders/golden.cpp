/*
 * Stores and checks CRC-32 checksums of drawn frames in one text file under the source tree, one
 * line per test name followed by its checksums as space-separated eight-digit hex words.
 * FrameChecksum locks a surface, hashes each row's visible bytes and unlocks it again. Expect
 * reads the whole file into a map sorted by name, then either compares the named entry or, when
 * VOSTREL_UPDATE_GOLDEN is "1", replaces that entry and rewrites every line in name order.
 */
#include "tests/loaders/golden.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "graphics/ysurf_2d.h"

namespace golden {

namespace {

std::string Path() { return std::string(VOSTREL_SOURCE_DIR) + "/tests/loaders/data/models/golden_frames.txt"; }

std::map<std::string, std::string> Read() {
  std::map<std::string, std::string> lines;
  std::ifstream in(Path());
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    // A line without a space maps its whole text to an empty value, and a name that appears twice
    // keeps its last line.
    lines[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
  }
  return lines;
}

std::string Text(const std::vector<uint32_t>& checksums) {
  std::string text;
  char word[16];
  for (uint32_t c : checksums) {
    // Sixteen bytes hold a separating space, eight hex digits and the terminator; checksums {1,
    // 0xABC} give "00000001 00000abc".
    std::snprintf(word, sizeof word, "%s%08x", text.empty() ? "" : " ", c);
    text += word;
  }
  return text;
}

}  // namespace

uint32_t FrameChecksum(Y2DSurface& s) {
  const uint8_t* pixels = s.Lock(nullptr);
  uLong crc = crc32(0, nullptr, 0);
  // The row start multiplies pitch by bytes per pixel, so pitch counts pixels here. Only realWidth
  // pixels of each row are hashed, leaving any padding out. A failed lock hashes nothing and
  // returns the initial CRC.
  for (uint32_t y = 0; pixels != nullptr && y < s.realHeight; ++y)
    crc = crc32(crc, pixels + size_t{y} * s.pitch * (s.bitsPerPixel / 8), uInt(s.realWidth * (s.bitsPerPixel / 8)));
  s.Unlock();
  return uint32_t(crc);
}

void Expect(const std::string& name, const std::vector<uint32_t>& checksums) {
  std::map<std::string, std::string> lines = Read();
  const char* update = std::getenv("VOSTREL_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    lines[name] = Text(checksums);
    // Comment lines were skipped on reading, so the rewrite keeps only the fresh header and the
    // name lines.
    std::ofstream out(Path());
    out << "# Checksums of model frames (tests/loaders/golden.cpp); VOSTREL_UPDATE_GOLDEN=1 rewrites them.\n";
    for (const auto& [key, value] : lines) out << key << " " << value << "\n";
    std::printf("golden frames of %s stored\n", name.c_str());
    return;
  }
  // ASSERT ends the test when the name is missing, so the comparison below never invents an empty
  // entry.
  ASSERT_EQ(1u, lines.count(name)) << "no golden frames for " << name << ": run with VOSTREL_UPDATE_GOLDEN=1";
  EXPECT_EQ(lines[name], Text(checksums)) << name << ": the frames changed (VOSTREL_UPDATE_GOLDEN=1 stores them)";
}

}  // namespace golden
