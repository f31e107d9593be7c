// ypack: builds and inspects the game's pack archives through the engine's
// own archive functions (ClassYFile), so that a pack the tool writes is a
// pack the game reads.
//
// A command that writes a pack holds an exclusive lock on it from opening to
// closing, and one that reads holds a shared lock: a second writer is
// refused, never interleaved. Every change either completes or leaves the
// pack as it was (ClassYFile writes a new pack and renames it into place),
// and the exit status says which. Names that the format would store as
// another entry's name, or as no file name, are refused before anything is
// written. Messages name the file and give the system's reason.
#include "tools/ypack.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/ymod_file.h"
#include "foundation/ymod_std.h"
#include "platform/cfile.h"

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

std::u16string Wide(const std::string& utf8) {
  std::vector<char16_t> out(utf8.size() + 1);
  ClassYStd::Utf8ToStr(out.data(), utf8.c_str(), static_cast<int32_t>(out.size()));
  return out.data();
}

std::string Hex(unsigned char c) {
  static const char kDigits[] = "0123456789abcdef";
  return std::string("\\x") + kDigits[c >> 4] + kDigits[c & 15];
}

// Text from the command line or the file system (UTF-8) as printed: control
// bytes escaped, so that no name can move the cursor or fake a line.
std::string Shown(const std::string& text) {
  std::string out;
  for (unsigned char c : text) out += c < 0x20 || c == 0x7F ? Hex(c) : std::string(1, static_cast<char>(c));
  return out;
}

// An entry name (8-bit, each byte a Latin-1 character) as printed: control
// bytes of either set escaped, the other high bytes in UTF-8.
std::string ShownEntry(const char* name) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
    unsigned char c = *p;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      out += Hex(c);
    } else if (c >= 0x80) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The system's reason for the file layer's last failure.
std::string Reason(const char* otherwise) {
  int32_t error = ycFLastError();
  return error != 0 ? std::strerror(error) : otherwise;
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
        std::fprintf(err, "ypack: unknown method %s\n", Shown(m).c_str());
        return false;
      }
      o.method = static_cast<uint8_t>(found - std::begin(kMethodNames));
    } else if (a == "-t" && hasValue) {
      char* end = nullptr;
      unsigned long long t = std::strtoull(argv[++i], &end, 10);
      if (*end != 0 || t >= YPK_TIME_NOW) {
        std::fprintf(err, "ypack: bad time %s\n", Shown(argv[i]).c_str());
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
      std::fprintf(err, "ypack: unknown option %s\n", Shown(a).c_str());
      return false;
    } else {
      o.operands.push_back(a);
    }
  }
  return true;
}

// A pack opened and locked for one command.
class Pack {
 public:
  Pack(const std::string& name, FILE* err) : name_(name), shown_(Shown(name)), err_(err) {}
  ClassYFile file;
  const char* shown() const { return shown_.c_str(); }

  // Opens an existing pack, locked shared for reading or exclusively for
  // writing; false with a message.
  bool Open(bool write) {
    ycFClearError();
    if (!file.Open(Wide(name_).c_str(), write ? 0 : 1)) {
      std::fprintf(err_, "ypack: %s: cannot open%s: %s\n", shown(), write ? " for writing" : "",
                   Reason("failed").c_str());
      return false;
    }
    return LockAndCheck(write);
  }

  // Opens the pack for writing, creating an empty one when it is missing.
  bool OpenOrCreate(const std::string& vendor) {
    std::u16string wide = Wide(name_);
    if (file.Exists(wide.c_str())) return Open(true);
    ycFClearError();
    std::u16string code = Wide(vendor);
    uint32_t r = file.PackNew(wide.c_str(), vendor.empty() ? nullptr : code.c_str());
    if (r == YPK_EXISTS) return Open(true);  // made by another process meanwhile
    if (r != YPK_OK) {
      std::fprintf(err_, "ypack: %s: cannot create: %s\n", shown(), Reason("failed").c_str());
      return false;
    }
    created_ = LockAndCheck(true);
    return created_;
  }

  // Closes the pack; 0, or 1 with a message. When the command failed, a
  // pack it created and left empty is removed again: no trace remains.
  int Close(bool failed = false) {
    bool remove = failed && created_ && file.PackValid() && file.PackContainFiles() == 0;
    ycFClearError();
    bool closed = file.Close() != 0;
    if (remove) file.Delete(Wide(name_).c_str());
    if (closed) return 0;
    std::fprintf(err_, "ypack: %s: closing failed: %s\n", shown(), Reason("failed").c_str());
    return 1;
  }

  // Why a change of the pack failed, on err.
  void ReportWrite(const std::string& what) {
    if (ycFLastError() == EEXIST)
      std::fprintf(err_, "ypack: %s: cannot %s: %s_tmp is in the way (left by an interrupted run?); remove it\n",
                   shown(), what.c_str(), shown());
    else
      std::fprintf(err_, "ypack: %s: cannot %s: %s; the pack is unchanged\n", shown(), what.c_str(),
                   Reason("read or write failed").c_str());
  }

 private:
  bool LockAndCheck(bool write) {
    ycFClearError();
    uint32_t locked = ycFLock(file.file, write ? YC_FLOCK_EXCLUSIVE : YC_FLOCK_SHARED);
    if (locked == 3) {
      std::fprintf(err_, "ypack: %s: %s\n", shown(),
                   write ? "in use by another process; refusing a second writer (try again when it is done)"
                         : "being written by another process (try again when it is done)");
      return false;
    }
    if (locked != 0) {
      std::fprintf(err_, "ypack: %s: cannot lock: %s\n", shown(), Reason("failed").c_str());
      return false;
    }
    if (!file.PackValid()) {
      std::fprintf(err_, "ypack: %s: not a pack (no YPK2 or YPCK header, or a damaged one)\n", shown());
      return false;
    }
    return true;
  }

  std::string name_, shown_;
  FILE* err_;
  bool created_ = false;
};

int List(const Options& o, FILE* out, FILE* err) {
  if (o.operands.size() != 1) return 2;
  Pack pack(o.operands[0], err);
  if (!pack.Open(false)) return 1;
  char vendor[5];
  pack.file.PackGetVendor(vendor);
  uint32_t count = pack.file.PackContainFiles();
  std::fprintf(out, "%s: %s, vendor %s, %u entries\n", pack.shown(), pack.file.packHeader[12] >= 200 ? "YPK2" : "YPCK",
               ShownEntry(vendor).c_str(), count);
  int status = 0;
  for (uint32_t i = 0; i < count; ++i) {
    YPK_FILEINFO info;
    if (!pack.file.PackGetFileInfo(&info, i, false)) {
      std::fprintf(out, "%5u  (unreadable record)\n", i);
      status = 1;
      continue;
    }
    const char* method = info.method < 3 ? kMethodNames[info.method] : "?";
    std::fprintf(out, "%5u %10u %10u %-5s %10u %s\n", i, info.originalSize, info.storedSize, method, info.fileTime,
                 ShownEntry(info.name).c_str());
  }
  return std::max(status, pack.Close());
}

// A file to add and the name the pack would keep for it.
struct Source {
  std::u16string path;
  std::string shown;
  char stored[64];
  bool faithful;  // stored is the file's own name, unchanged
};

Source MakeSource(const std::u16string& path, const std::string& shown) {
  Source s{path, shown, {}, false};
  YFile_CheckStoreName(s.stored, path.c_str());  // as ClassYFile::PackAddFile stores it
  size_t slash = path.find_last_of(u"/");
  std::u16string plain = slash == std::u16string::npos ? path : path.substr(slash + 1);
  std::u16string kept;
  for (const char* c = s.stored; *c != 0; ++c) kept.push_back(static_cast<unsigned char>(*c));
  s.faithful = kept == plain;
  return s;
}

std::string Folded(const char* name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The regular files of a folder in name order, or the path itself; false
// with a message when the folder cannot be listed.
bool Expand(ClassYFile& fs, const std::string& path, std::vector<Source>& files, FILE* err) {
  std::u16string wide = Wide(path);
  if (!fs.IsFolder(wide.c_str())) {
    files.push_back(MakeSource(wide, Shown(path)));
    return true;
  }
  if (wide.back() != u'/') wide += u'/';
  ycFClearError();
  if (!fs.OpenFolder(wide.c_str(), nullptr)) {
    std::fprintf(err, "ypack: %s: cannot list the folder: %s\n", Shown(path).c_str(), Reason("failed").c_str());
    return false;
  }
  std::vector<std::u16string> names;
  char16_t name[YC_MAXPATH];
  while (fs.ReadFolder(name)) {
    std::u16string full = wide + name;
    if (fs.GetAttributes(full.c_str()) & Y_FILEATTR_REGULAR) names.push_back(full);
  }
  std::sort(names.begin(), names.end());
  std::string base = path.back() == '/' ? path : path + "/";
  for (const std::u16string& full : names) {
    char text[4 * YC_MAXPATH];
    ClassYStd::StrToUtf8(text, full.c_str() + wide.size(), static_cast<int32_t>(sizeof text));
    files.push_back(MakeSource(full, Shown(base + text)));
  }
  return true;
}

// False, with a message for each, when a name would be stored as no file
// name or as the name of another file given, or (pack open) of an entry that
// is not plainly the same name.
bool NamesAreSafe(const std::vector<Source>& files, ClassYFile* pack, const std::string& packShown, FILE* err) {
  bool safe = true;
  std::map<std::string, const Source*> seen;
  for (const Source& s : files) {
    std::string stored = s.stored;
    if (stored.empty() || stored == "." || stored == "..") {
      std::fprintf(err, "ypack: %s: the pack would store it as \"%s\", which names no file; rename it\n",
                   s.shown.c_str(), ShownEntry(s.stored).c_str());
      safe = false;
      continue;
    }
    auto [it, fresh] = seen.emplace(Folded(s.stored), &s);
    if (!fresh && it->second->path != s.path) {
      std::fprintf(err,
                   "ypack: %s and %s would both be stored as \"%s\" (names are kept to 63 characters of 8 bits "
                   "and compared without case); rename one\n",
                   it->second->shown.c_str(), s.shown.c_str(), ShownEntry(s.stored).c_str());
      safe = false;
    }
    uint32_t index;
    YPK_FILEINFO entry;
    if (pack != nullptr && pack->PackSearchFile(s.stored, index) && pack->PackGetFileInfo(&entry, index, false) &&
        !(s.faithful && stored == entry.name)) {
      std::fprintf(err,
                   "ypack: %s: would be stored as \"%s\", which is the entry \"%s\" of %s under another name; "
                   "delete that entry first or rename the file\n",
                   s.shown.c_str(), ShownEntry(s.stored).c_str(), ShownEntry(entry.name).c_str(), packShown.c_str());
      safe = false;
    }
  }
  return safe;
}

int Add(const Options& o, FILE* out, FILE* err) {
  if (o.operands.size() < 2) return 2;
  Pack pack(o.operands[0], err);
  std::vector<Source> files;
  for (size_t k = 1; k < o.operands.size(); ++k)
    if (!Expand(pack.file, o.operands[k], files, err)) return 1;
  // The same file given twice is added once.
  std::vector<Source> unique;
  for (const Source& s : files)
    if (std::none_of(unique.begin(), unique.end(), [&](const Source& u) { return u.path == s.path; }))
      unique.push_back(s);
  if (!NamesAreSafe(unique, nullptr, pack.shown(), err)) return 1;
  if (!pack.OpenOrCreate(o.vendor)) return 1;
  if (!NamesAreSafe(unique, &pack.file, pack.shown(), err)) return std::max(1, pack.Close(true));

  int status = 0;
  for (const Source& s : unique) {
    ycFClearError();
    uint32_t r = pack.file.PackAddFile(s.path.c_str(), o.overwrite, o.method, o.time);
    switch (r) {
      case YPK_OK:
        std::fprintf(out, "added %s\n", s.shown.c_str());
        continue;
      case YPK_EXISTS:
        std::fprintf(err, "ypack: %s: already holds \"%s\" (use -o to replace it)\n", pack.shown(),
                     ShownEntry(s.stored).c_str());
        break;
      case YPK_NOTFOUND:
        std::fprintf(err, "ypack: %s: cannot read: %s\n", s.shown.c_str(), Reason("failed").c_str());
        break;
      case YPK_FULL:
        std::fprintf(err, "ypack: %s: holds %u entries, the most a pack can; %s not added\n", pack.shown(),
                     YPK_MAXENTRIES, s.shown.c_str());
        break;
      case YPK_NOMEMORY:
        std::fprintf(err, "ypack: %s: out of memory adding %s\n", pack.shown(), s.shown.c_str());
        break;
      default:
        pack.ReportWrite("add " + s.shown);
        break;
    }
    status = 1;
  }
  return std::max(status, pack.Close(status != 0));
}

int Extract(const Options& o, FILE* out, FILE* err) {
  if (o.operands.size() < 2) return 2;
  Pack pack(o.operands[0], err);
  if (!pack.Open(false)) return 1;
  std::string folder = o.operands[1];
  std::u16string wideFolder = Wide(folder);
  std::string base = Shown(folder.empty() || folder.back() == '/' ? folder : folder + "/");
  int status = 0;
  auto extract = [&](uint32_t i) {
    YPK_FILEINFO info;
    if (!pack.file.PackGetFileInfo(&info, i, false)) {
      std::fprintf(err, "ypack: %s: entry %u: unreadable record\n", pack.shown(), i);
      status = 1;
      return;
    }
    std::string name = ShownEntry(info.name);
    const char* plain = std::strrchr(info.name, '/');
    plain = plain != nullptr ? plain + 1 : info.name;
    if (const char* back = std::strrchr(plain, '\\')) plain = back + 1;
    if (plain[0] == 0 || std::strcmp(plain, ".") == 0 || std::strcmp(plain, "..") == 0) {
      std::fprintf(err, "ypack: %s: entry \"%s\" names no file; not extracted\n", pack.shown(), name.c_str());
      status = 1;
      return;
    }
    std::string target = base + ShownEntry(plain);
    ycFClearError();
    uint32_t r = pack.file.PackExtractFile(wideFolder.c_str(), i, o.overwrite);
    switch (r) {
      case YPK_OK:
        std::fprintf(out, "extracted %s\n", name.c_str());
        return;
      case YPK_EXISTS:
        std::fprintf(err, "ypack: %s: exists (use -o to overwrite)\n", target.c_str());
        break;
      case YPK_BADDATA:
        std::fprintf(err, "ypack: %s: entry \"%s\" is damaged (its data do not expand)\n", pack.shown(),
                     name.c_str());
        break;
      case YPK_NOMEMORY:
        std::fprintf(err, "ypack: %s: out of memory reading \"%s\"\n", pack.shown(), name.c_str());
        break;
      default:
        if (ycFLastError() != 0)
          std::fprintf(err, "ypack: %s: cannot write: %s\n", target.c_str(), Reason("failed").c_str());
        else
          std::fprintf(err, "ypack: %s: entry \"%s\" cannot be read (the pack is cut short or damaged)\n",
                       pack.shown(), name.c_str());
        break;
    }
    status = 1;
  };
  if (o.operands.size() == 2) {
    uint32_t count = pack.file.PackContainFiles();
    for (uint32_t i = 0; i < count; ++i) extract(i);
  } else {
    for (size_t k = 2; k < o.operands.size(); ++k) {
      uint32_t index;
      if (pack.file.PackSearchFile(Wide(o.operands[k]).c_str(), index)) {
        extract(index);
      } else {
        std::fprintf(err, "ypack: %s: no entry \"%s\"\n", pack.shown(), Shown(o.operands[k]).c_str());
        status = 1;
      }
    }
  }
  return std::max(status, pack.Close());
}

int Delete(const Options& o, FILE* out, FILE* err) {
  if (o.operands.size() < 2) return 2;
  Pack pack(o.operands[0], err);
  if (!pack.Open(true)) return 1;
  int status = 0;
  for (size_t k = 1; k < o.operands.size(); ++k) {
    std::string shown = Shown(o.operands[k]);
    ycFClearError();
    uint32_t r = pack.file.PackDeleteFile(o.operands[k].c_str());
    if (r == YPK_OK) {
      std::fprintf(out, "deleted %s\n", shown.c_str());
      continue;
    }
    if (r == YPK_NOTFOUND)
      std::fprintf(err, "ypack: %s: no entry \"%s\"\n", pack.shown(), shown.c_str());
    else if (r == YPK_NOMEMORY)
      std::fprintf(err, "ypack: %s: out of memory deleting \"%s\"\n", pack.shown(), shown.c_str());
    else
      pack.ReportWrite("delete \"" + shown + "\"");
    status = 1;
  }
  return std::max(status, pack.Close());
}

int Convert(const Options& o, FILE* out, FILE* err) {
  if (o.operands.size() != 1) return 2;
  Pack pack(o.operands[0], err);
  if (!pack.Open(true)) return 1;
  if (pack.file.packHeader[12] >= 200) {
    std::fprintf(out, "%s is already YPK2\n", pack.shown());
    return pack.Close();
  }
  ycFClearError();
  if (!pack.file.ConvertPackFile()) {
    pack.ReportWrite("convert it");
    return std::max(1, pack.Close());
  }
  std::fprintf(out, "converted %s to YPK2\n", pack.shown());
  return pack.Close();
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
  int status = 2;
  const Command* command = nullptr;
  for (const Command& c : kCommands)
    if (argc >= 2 && std::strcmp(argv[1], c.name) == 0) command = &c;
  if (command != nullptr && ParseOptions(argc - 2, argv + 2, options, err))
    status = command->run(options, out, err);
  if (status == 2) std::fputs(kUsage, err);
  // What was printed must have arrived: a listing into a full disk is no listing.
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(err, "ypack: cannot write the output: %s\n", std::strerror(errno));
    if (status == 0) status = 1;
  }
  return status;
}
