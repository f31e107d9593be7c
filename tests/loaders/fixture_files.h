// The loader tests' committed fixtures (tests/loaders/data) and a one-call
// decode into a RecordingSurface.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/loaders/recording_surface.h"
#include "tests/support/temp_dir.h"

inline std::string LoaderFixture(const std::string& name) {
  return ReadFile(std::string(VOSTREL_SOURCE_DIR) + "/tests/loaders/data/" + name);
}

// The expected pixels of name + ".rgba" (raw RGBA, 8 bits a channel, red
// first) as the readers' words 0xAABBGGRR.
inline std::vector<uint32_t> LoaderReference(const std::string& name) {
  const std::string raw = LoaderFixture(name + ".rgba");
  std::vector<uint32_t> words(raw.size() / 4);
  std::memcpy(words.data(), raw.data(), words.size() * 4);
  return words;
}

template <class Reader>
uint32_t DecodeWith(std::string bytes, RecordingSurface& surface, uint8_t type = 4, uint32_t flags = 1) {
  Reader reader;
  return reader.Start(&surface, bytes.empty() ? nullptr : &bytes[0], uint32_t(bytes.size()), type, flags);
}

// What every image reader does with its callbacks' results, on a file it
// takes: a refused create ends the load with that result before any palette
// or row; a refused third row stops the rows with that result; and a model
// is not an image, whatever the bytes.
template <class Reader>
void ExpectCallbackResultsEndTheLoad(const std::string& file, bool partialRows = false) {
  RecordingSurface refused;
  refused.createResult = 9;
  refused.partialRows = partialRows;
  EXPECT_EQ(9u, DecodeWith<Reader>(file, refused));
  EXPECT_EQ(0, refused.palettes + refused.rows);

  RecordingSurface stopped;
  stopped.failRow = 2;
  stopped.rowResult = 6;
  stopped.partialRows = partialRows;
  EXPECT_EQ(6u, DecodeWith<Reader>(file, stopped));
  EXPECT_EQ(2, stopped.rows);

  Reader reader;
  std::string bytes = file;
  EXPECT_EQ(3u, reader.Start(static_cast<Y3DSurface*>(nullptr), &bytes[0], uint32_t(bytes.size()), 0, 0));
}
