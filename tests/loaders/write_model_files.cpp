// write_model_files FOLDER: writes every model file of the tests' own
// generator (model_writer.cpp) into FOLDER, each beside <name>.crc holding the
// CRC-32 of its bytes. tests/loaders/data/models/make_fixtures.py runs it and
// has assimp count the triangles of the 3DS and MS3D files.
#include <zlib.h>

#include <cstdio>
#include <string>

#include "tests/loaders/model_writer.h"

namespace {

bool Write(const std::string& path, const std::string& bytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_model_files FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (const auto& [name, bytes] : modelfile::Fixtures()) {
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08lx\n",
                  static_cast<unsigned long>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size()))));
    if (!Write(folder + "/" + name, bytes) || !Write(folder + "/" + name + ".crc", crc)) {
      std::fprintf(stderr, "write_model_files: cannot write %s/%s\n", folder.c_str(), name.c_str());
      return 1;
    }
  }
  return 0;
}
