// ypack: builds and inspects the game's pack archives through the engine's
// own archive functions (ClassYFile), so that a pack the tool writes is a
// pack the game reads.
#include "tools/ypack.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/ymod_file.h"
#include "foundation/ymod_std.h"

namespace {

const char kUsage[] =
    "usage: ypack list PACK\n"
    "       ypack add [-m store|lzw|zlib] [-o] [-t SECONDS] [-v CODE] PACK FILE|FOLDER...\n"
    "       ypack extract [-o] PACK FOLDER [NAME...]\n"
    "       ypack delete PACK NAME...\n"
    "       ypack convert PACK\n"
    "  -m  compression (kept only when it saves more than 4 bytes; default zlib)\n"
    "  -o  overwrite entries or files of the same name\n"
    "  -t  both time stamps of every added entry (a pack built twice is then identical)\n"
    "  -v  vendor code of a new pack (4 characters)\n";

const char* const kMethodNames[] = {"store", "lzw", "zlib"};

std::u16string Wide(const char* utf8) {
  std::vector<char16_t> out(std::strlen(utf8) + 1);
  ClassYStd::Utf8ToStr(out.data(), utf8, static_cast<int32_t>(out.size()));
  return out.data();
}

struct Options {
  uint8_t method = YPK_ZLIB;
  bool overwrite = false;
  uint32_t time = YPK_TIME_NOW;
  std::string vendor;
  std::vector<std::string> operands;
};

// Options may stand anywhere before the operands; false on a bad one.
bool ParseOptions(int argc, char** argv, Options& o, FILE* err) {
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "-o") {
      o.overwrite = true;
    } else if (a == "-m" && hasValue) {
      std::string m = argv[++i];
      auto* end = std::end(kMethodNames);
      auto* found = std::find_if(std::begin(kMethodNames), end, [&](const char* n) { return m == n; });
      if (found == end) {
        std::fprintf(err, "ypack: unknown method %s\n", m.c_str());
        return false;
      }
      o.method = static_cast<uint8_t>(found - std::begin(kMethodNames));
    } else if (a == "-t" && hasValue) {
      char* end = nullptr;
      unsigned long long t = std::strtoull(argv[++i], &end, 10);
      if (*end != 0 || t >= YPK_TIME_NOW) {
        std::fprintf(err, "ypack: bad time %s\n", argv[i]);
        return false;
      }
      o.time = static_cast<uint32_t>(t);
    } else if (a == "-v" && hasValue) {
      o.vendor = argv[++i];
      if (o.vendor.size() != 4) {
        std::fprintf(err, "ypack: the vendor code has 4 characters\n");
        return false;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(err, "ypack: unknown option %s\n", a.c_str());
      return false;
    } else {
      o.operands.push_back(a);
    }
  }
  return true;
}

const char* ResultText(uint32_t code) {
  switch (code) {
    case YPK_OK: return "done";
    case YPK_FAILED: return "read, write or conversion failed";
    case YPK_NOMEMORY: return "out of memory";
    case YPK_NOPACK: return "not a valid pack";
    case YPK_FULL: return "the pack is full";
    case YPK_NOTFOUND: return "no such entry or file";
    case YPK_BADDATA: return "damaged entry data";
    case YPK_EXISTS: return "already there (use -o to overwrite)";
    default: return "failed";
  }
}

bool OpenPack(ClassYFile& pack, const std::string& name, uint8_t mode, FILE* err) {
  if (!pack.Open(Wide(name.c_str()).c_str(), mode) || !pack.PackValid()) {
    std::fprintf(err, "ypack: %s is not a pack\n", name.c_str());
    return false;
  }
  return true;
}

int List(const Options& o, FILE* out, FILE* err) {
  ClassYFile pack;
  if (o.operands.size() != 1 || !OpenPack(pack, o.operands[0], 1, err)) return o.operands.size() != 1 ? 2 : 1;
  char vendor[5];
  pack.PackGetVendor(vendor);
  uint32_t count = pack.PackContainFiles();
  std::fprintf(out, "%s: %s, vendor %s, %u entries\n", o.operands[0].c_str(),
               pack.packHeader[12] >= 200 ? "YPK2" : "YPCK", vendor, count);
  int status = 0;
  for (uint32_t i = 0; i < count; ++i) {
    YPK_FILEINFO info;
    if (!pack.PackGetFileInfo(&info, i, false)) {
      std::fprintf(out, "%5u  (unreadable record)\n", i);
      status = 1;
      continue;
    }
    const char* method = info.method < 3 ? kMethodNames[info.method] : "?";
    std::fprintf(out, "%5u %10u %10u %-5s %10u %s\n", i, info.originalSize, info.storedSize, method, info.fileTime,
                 info.name);
  }
  return status;
}

// The regular files of a folder, in name order, or the path itself.
std::vector<std::u16string> Expand(ClassYFile& fs, const std::string& path) {
  std::u16string wide = Wide(path.c_str());
  if (!fs.IsFolder(wide.c_str())) return {wide};
  if (wide.back() != u'/') wide += u'/';
  std::vector<std::u16string> files;
  if (fs.OpenFolder(wide.c_str(), nullptr)) {
    char16_t name[YC_MAXPATH];
    while (fs.ReadFolder(name)) {
      std::u16string full = wide + name;
      if (fs.GetAttributes(full.c_str()) & Y_FILEATTR_REGULAR) files.push_back(full);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

int Add(const Options& o, FILE* out, FILE* err) {
  if (o.operands.size() < 2) return 2;
  std::u16string packName = Wide(o.operands[0].c_str());
  ClassYFile pack;
  if (!pack.Exists(packName.c_str())) {
    std::u16string vendor = Wide(o.vendor.c_str());
    uint32_t r = pack.PackNew(packName.c_str(), o.vendor.empty() ? nullptr : vendor.c_str());
    if (r != YPK_OK) {
      std::fprintf(err, "ypack: cannot create %s: %s\n", o.operands[0].c_str(), ResultText(r));
      return 1;
    }
  } else if (!OpenPack(pack, o.operands[0], 0, err)) {
    return 1;
  }
  int status = 0;
  for (size_t k = 1; k < o.operands.size(); ++k) {
    for (const std::u16string& file : Expand(pack, o.operands[k])) {
      uint32_t r = pack.PackAddFile(file.c_str(), o.overwrite, o.method, o.time);
      std::string shown(file.begin(), file.end());
      if (r != YPK_OK) {
        std::fprintf(err, "ypack: %s: %s\n", shown.c_str(), ResultText(r));
        status = 1;
      } else {
        std::fprintf(out, "added %s\n", shown.c_str());
      }
    }
  }
  return status;
}

int Extract(const Options& o, FILE* out, FILE* err) {
  if (o.operands.size() < 2) return 2;
  ClassYFile pack;
  if (!OpenPack(pack, o.operands[0], 1, err)) return 1;
  std::u16string folder = Wide(o.operands[1].c_str());
  int status = 0;
  auto report = [&](uint32_t r, const std::string& what) {
    if (r == YPK_OK) {
      std::fprintf(out, "extracted %s\n", what.c_str());
    } else {
      std::fprintf(err, "ypack: %s: %s\n", what.c_str(), ResultText(r));
      status = 1;
    }
  };
  if (o.operands.size() == 2) {
    uint32_t count = pack.PackContainFiles();
    for (uint32_t i = 0; i < count; ++i) {
      YPK_FILEINFO info;
      std::string name = pack.PackGetFileInfo(&info, i, false) ? info.name : "#" + std::to_string(i);
      report(pack.PackExtractFile(folder.c_str(), i, o.overwrite), name);
    }
  } else {
    for (size_t k = 2; k < o.operands.size(); ++k)
      report(pack.PackExtractFile(folder.c_str(), Wide(o.operands[k].c_str()).c_str(), o.overwrite), o.operands[k]);
  }
  return status;
}

int Delete(const Options& o, FILE* out, FILE* err) {
  if (o.operands.size() < 2) return 2;
  ClassYFile pack;
  if (!OpenPack(pack, o.operands[0], 0, err)) return 1;
  int status = 0;
  for (size_t k = 1; k < o.operands.size(); ++k) {
    uint32_t r = pack.PackDeleteFile(o.operands[k].c_str());
    if (r != YPK_OK) {
      std::fprintf(err, "ypack: %s: %s\n", o.operands[k].c_str(), ResultText(r));
      status = 1;
    } else {
      std::fprintf(out, "deleted %s\n", o.operands[k].c_str());
    }
  }
  return status;
}

int Convert(const Options& o, FILE* out, FILE* err) {
  if (o.operands.size() != 1) return 2;
  ClassYFile pack;
  if (!OpenPack(pack, o.operands[0], 0, err)) return 1;
  if (pack.packHeader[12] >= 200) {
    std::fprintf(out, "%s is already YPK2\n", o.operands[0].c_str());
    return 0;
  }
  if (!pack.ConvertPackFile()) {
    std::fprintf(err, "ypack: %s: conversion failed\n", o.operands[0].c_str());
    return 1;
  }
  std::fprintf(out, "converted %s to YPK2\n", o.operands[0].c_str());
  return 0;
}

}  // namespace

int YPackRun(int argc, char** argv, FILE* out, FILE* err) {
  struct Command {
    const char* name;
    int (*run)(const Options&, FILE*, FILE*);
  };
  static const Command kCommands[] = {
      {"list", List}, {"add", Add}, {"extract", Extract}, {"delete", Delete}, {"convert", Convert}};
  Options options;
  if (argc >= 2) {
    for (const Command& c : kCommands) {
      if (std::strcmp(argv[1], c.name) != 0) continue;
      if (!ParseOptions(argc - 2, argv + 2, options, err)) return 2;
      int status = c.run(options, out, err);
      if (status == 2) std::fputs(kUsage, err);
      return status;
    }
  }
  std::fputs(kUsage, err);
  return 2;
}
