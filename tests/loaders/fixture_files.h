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
