// Pack archives from arbitrary bytes: every entry is looked up, read and
// expanded, the name index is built, and a valid pack is changed once (which
// converts an old pack first) and has its first entry extracted.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/ymod_file.h"
#include "foundation/ymod_memory.h"

namespace {

char gFolder[] = "/dev/shm/fuzz_pack_XXXXXX";
char gPack[sizeof gFolder + 16];
// Where /dev/shm is missing: a folder on disk, whose syncs are slower.
const char kFallback[] = "/tmp/fuzz_pack_XXXXXX";

void RemoveFolder() {
  unlink(gPack);
  rmdir(gFolder);
}

// A folder of this process's own, made once and removed at exit. In memory
// where possible: every pack change syncs its file.
std::string Folder() {
  static const bool made = [] {
    if (mkdtemp(gFolder) == nullptr) {
      std::snprintf(gFolder, sizeof gFolder, "%s", kFallback);
      if (mkdtemp(gFolder) == nullptr) std::abort();
    }
    std::snprintf(gPack, sizeof gPack, "%s/pack.ypk", gFolder);
    std::atexit(RemoveFolder);
    return true;
  }();
  (void)made;
  return gFolder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::string path = Folder() + "/pack.ypk";
  std::string out = Folder() + "/out";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  ClassYFile pack;
  if (pack.Open(path.c_str(), 0) && pack.PackValid()) {
    uint32_t count = pack.PackContainFiles();
    for (uint32_t i = 0; i < count && i < 64; ++i) {
      YPK_FILEINFO info;
      if (pack.PackGetFileInfo(&info, i, true)) {
        uint32_t found;
        pack.PackSearchFile(info.name, found);
      }
      uint8_t* bytes = nullptr;
      uint32_t length = 0;
      if (pack.PackGetFileData(bytes, length, i) == YPK_OK) ClassYMemory::DeAlloc(bytes);
    }
    if (count < 4096) {
      char* index = pack.PackBuildIndex();  // searched through until handed back
      uint32_t found;
      pack.PackSearchFile("level.dat", found);
      pack.PackUseIndex(nullptr);
      ClassYMemory::DeAlloc(index);
    }
    pack.PackExtractFile(out.c_str(), 0u, true);
    static const uint8_t kEntry[] = "fuzzed entry data, fuzzed entry data";
    pack.PackAddFileData("fuzz.bin", kEntry, sizeof kEntry, true, size % 3, 0, 0);
    if (pack.PackValid()) pack.PackDeleteFile(0u);
  }
  pack.Close();
  unlink((path + "_tmp").c_str());
  return 0;
}
