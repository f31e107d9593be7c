// The model files of the tests: written out on request for the fixture
// script, and the triangle counts assimp found in them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/loaders/model_rig.h"
#include "tests/loaders/model_writer.h"

namespace {

uint32_t Crc(const std::string& bytes) {
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

// VOSTREL_WRITE_MODEL_FILES=<folder> writes every fixture model into the
// folder, each with its CRC-32 in <name>.crc; tests/loaders/data/models/
// make_fixtures.py runs it and assimp over the files.
TEST(ModelFiles, WrittenWhenAsked) {
  const char* folder = std::getenv("VOSTREL_WRITE_MODEL_FILES");
  if (folder == nullptr) GTEST_SKIP() << "set VOSTREL_WRITE_MODEL_FILES to write the model files";
  for (const auto& [name, bytes] : modelfile::Fixtures()) {
    std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << bytes;
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", Crc(bytes));
    std::ofstream(std::string(folder) + "/" + name + ".crc") << crc << "\n";
  }
}

}  // namespace
